// The whole road as a user of the host takes it, through the host tool in a process of its own:
// "qexhost edit" adds a print system in the list dialog and its editor, then "qexhost select"
// picks it and a target file, and the export writes the target with the new definitions.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ListDriver.h"
#include "QexTest.h"
#include "SysUtils.h"

using namespace listtest;

namespace {

constexpr bool kOtherProcess = true;

// Runs the host tool with Arguments in a thread of its own while Drive works its windows.
qextest::ProcessResult RunHost(const std::string& arguments, const std::function<void()>& drive)
{
    qextest::ProcessResult result;
    std::atomic<bool> finished{false};
    std::thread host([&] {
        result = qextest::RunProcess("\"" + qextest::ExeFolder() + "qexhost.exe\" " + arguments,
                                     qextest::ExeFolder(), 60000);
        finished = true;
    });
    drive();
    // Whatever a failed step left open is closed, so that the host tool ends.
    for (int round = 0; !finished && round < 400; ++round) {
        if (round > 20) {
            if (HWND box = FindOtherProcessTopLevel(L"#32770"))
                ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            else if (HWND form = FindOtherProcessTopLevel(kFormClass))
                ::PostMessageW(form, WM_CLOSE, 0, 0);
        }
        ::Sleep(50);
    }
    host.join();
    return result;
}

HWND Named(HWND form, const wchar_t* name)
{
    HWND found = FindNamed(form, name);
    EXPECT_NE(found, nullptr) << qex::WideToAnsi(name);
    return found;
}

// The save dialog's file name field: the edit of combo box cmb13, edit edt1, or the first edit.
HWND FileNameField(HWND save)
{
    if (HWND combo = ::GetDlgItem(save, 0x47C)) {
        wchar_t cls[32] = {};
        ::GetClassNameW(combo, cls, 32);
        if (std::wstring(cls) == L"Edit") return combo;
        if (HWND edit = ::FindWindowExW(combo, nullptr, L"Edit", nullptr)) return edit;
        if (HWND inner = ::FindWindowExW(combo, nullptr, L"ComboBox", nullptr))
            if (HWND edit = ::FindWindowExW(inner, nullptr, L"Edit", nullptr)) return edit;
    }
    if (HWND edit = ::GetDlgItem(save, 0x480)) return edit;
    return ::FindWindowExW(save, nullptr, L"Edit", nullptr);
}

TEST(HostRoad, EditAddsAPrintSystemAndSelectExportsWithIt)
{
    qextest::HostSystemFolder folder;
    qextest::WriteBytes(folder / "job.prn", "hello");
    qextest::WriteBytes(folder / "job.lvr", "[]\r\nLongName=doc\r\n");
    const std::string target = folder / "road.txt";

    const qextest::ProcessResult edited = RunHost("edit", [&] {
        HWND dialog = WaitListDialog(kOtherProcess);
        ASSERT_NE(dialog, nullptr);
        Press(Named(dialog, L"btnAdd"));
        HWND editor = WaitEditor(kOtherProcess);
        ASSERT_NE(editor, nullptr);
        SetText(Named(editor, L"eName"), L"Road");
        SetText(Named(editor, L"eExt"), L"txt");
        SetText(Named(editor, L"eStartDoc"), L"{[LongName]");
        SetText(Named(editor, L"eEndDoc"), L"}");
        Press(Named(editor, L"btnOK"));
        EXPECT_TRUE(WaitGone(editor));
        HWND list = Named(dialog, L"lbSystems");
        EXPECT_TRUE(WaitFor([&] { return Rows(list) == std::vector<std::wstring>{L"Road"}; }));
        Press(Named(dialog, L"btnClose"));
        EXPECT_TRUE(WaitGone(dialog));
    });
    EXPECT_EQ(edited.exitCode, 0u) << edited.err;
    EXPECT_EQ(edited.out, "0\n");
    EXPECT_NE(qextest::ReadBytes(folder.DefinitionsFile()).find("[Road]\r\n"), std::string::npos);

    const qextest::ProcessResult selected = RunHost("--quiet select \"" + (folder / "job.prn") + "\"", [&] {
        HWND dialog = WaitTopLevel(kFormClass, L"Export", kOtherProcess);
        ASSERT_NE(dialog, nullptr);
        HWND combo = Named(dialog, L"ComboBox1");
        EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
        Press(Named(dialog, L"btnOK"));
        HWND save = WaitTopLevel(L"#32770", nullptr, kOtherProcess);
        ASSERT_NE(save, nullptr);
        ::Sleep(200);  // let the dialog fill its controls
        SetText(FileNameField(save), qex::AnsiToWide(target));
        ::PostMessageW(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(save, IDOK)));
        EXPECT_TRUE(WaitGone(save));
    });
    EXPECT_EQ(selected.exitCode, 0u) << selected.err;
    EXPECT_EQ(selected.out, "0\n");
    EXPECT_EQ(qextest::ReadBytes(target), "{dochello}");
}

}  // namespace
