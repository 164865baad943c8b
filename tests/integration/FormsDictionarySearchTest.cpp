// The dictionary file search through the DLL as the host loads it: the host's executable, the
// library and the current folder each in a folder of their own, so that every step of the search
// is seen. The list dialog's caption tells which dictionary was read.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "QexTest.h"

namespace {

using namespace qextest;

// Gives a dictionary with one translated text, the dialog's caption, so the caption shown names
// the file that was read. Deutsch is number 3 here although the host is started with language 4:
// the two numberings are separate.
std::string Dictionary(const std::string& caption)
{
    return "language 3 \"Deutsch\"\ntext \"Export print systems\"\n3 \"" + caption + "\"\n";
}

std::string CommonFilesFolder()
{
    char path[MAX_PATH] = {};
    ::SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAM_FILES_COMMON, FALSE);
    return path;
}

// Passed through EnumWindows: process is the input, found stays null until a window matches.
struct DialogSearch {
    DWORD process;
    HWND found;
};

// Called for each top-level window; TRUE goes on to the next, FALSE ends the enumeration. The
// dialog is known by its component name, since its caption is what the test wants to find out.
BOOL CALLBACK MatchListDialog(HWND wnd, LPARAM data)
{
    auto* search = reinterpret_cast<DialogSearch*>(data);
    DWORD process = 0;
    ::GetWindowThreadProcessId(wnd, &process);
    if (process != search->process || !::IsWindowVisible(wnd)) return TRUE;
    // The component name the window carries, as a global atom.
    const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(::GetPropW(wnd, L"QExName")));
    wchar_t name[64] = {};
    if (!atom || !::GlobalGetAtomNameW(atom, name, 64) || lstrcmpW(name, L"PrintSystemsForm") != 0) return TRUE;
    search->found = wnd;
    return FALSE;
}

// Runs "qexhost --dll Library edit" in Current with German as the host's language, reads the list
// dialog's caption and closes it.
std::wstring ListDialogCaption(const std::string& host, const std::string& library, const std::string& current)
{
    std::string command = "\"" + host + "qexhost.exe\" --dll \"" + library + "QExExp.dll\" --language 4 edit";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The program is taken from the quoted first part of the command line, which must be writable,
    // hence the pointer into the string. The current folder is passed here because it is one of
    // the places searched.
    if (!::CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, current.c_str(), &startup, &process))
        return L"(not started)";
    DialogSearch search{process.dwProcessId, nullptr};
    // The dialog appears some time after the start, so the windows are looked through every 20 ms
    // for up to 20 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!search.found && std::chrono::steady_clock::now() < deadline) {
        ::EnumWindows(&MatchListDialog, reinterpret_cast<LPARAM>(&search));
        if (!search.found) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // This text and "(not started)" match no expected caption, so a failed check tells how far the
    // run got.
    std::wstring caption = L"(no dialog)";
    if (search.found) {
        wchar_t text[256] = {};
        ::GetWindowTextW(search.found, text, 256);
        caption = text;
        ::PostMessageW(search.found, WM_CLOSE, 0, 0);
    }
    // A host still running would keep its executable and the library in use, and neither could
    // then be deleted from the scratch folders.
    if (::WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) ::TerminateProcess(process.hProcess, 1);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return caption;
}

TEST(FormsDictionarySearch, CurrentThenHostThenLibraryThenBrevantShared)
{
    // Powers of two, so that places can be combined: Host | Library | Brevant is 14, and 14 &
    // Current is 0.
    enum Place { Current = 1, Host = 2, Library = 4, Brevant = 8 };
    struct Case {
        const char* name;
        int places;
        const wchar_t* caption;
    };
    // Each case drops the place that won the case before, so the next in order has to win. With no
    // dictionary left, the English text itself is shown.
    const Case cases[] = {
        {"current_folder_first", Current | Host | Library | Brevant, L"from current"},
        {"host_folder_second", Host | Library | Brevant, L"from host"},
        {"library_folder_third", Library | Brevant, L"from library"},
        {"brevant_shared_last", Brevant, L"from Brevant"},
        {"nowhere_english", 0, L"Export print systems"},
    };
    HostSystemFolder system;
    ScratchFolder host, library, current;
    CopyFileTo(ExeFolder() + "qexhost.exe", host / "qexhost.exe");
    CopyFileTo(ExeFolder() + "QExExp.dll", library / "QExExp.dll");
    const std::string brevant = CommonFilesFolder() + "\\Brevant Shared\\";
    ::CreateDirectoryA(brevant.c_str(), nullptr);
    const std::pair<Place, std::string> files[] = {
        {Current, current / "QExExp.mld"},
        {Host, host / "QExExp.mld"},
        {Library, library / "QExExp.mld"},
        {Brevant, brevant + "QExExp.mld"},
    };
    // In the same order as files, since one index picks both the path and the caption.
    const char* captions[] = {"from current", "from host", "from library", "from Brevant"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < 4; ++i) {
            // Files left by the case before are deleted, or the current folder's dictionary would
            // win again in the second case.
            if (c.places & files[i].first) WriteBytes(files[i].second, Dictionary(captions[i]));
            else ::DeleteFileA(files[i].second.c_str());
        }
        EXPECT_EQ(ListDialogCaption(host.Path(), library.Path(), current.Path()), c.caption);
    }
    // The shared folder lies outside the scratch folders and is cleaned up here. RemoveDirectoryA
    // removes only an empty folder, so one that holds other files stays.
    for (const auto& file : files) ::DeleteFileA(file.second.c_str());
    ::RemoveDirectoryA(brevant.c_str());
}

}  // namespace
