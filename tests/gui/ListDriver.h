// Shared by the list dialog's GUI tests and the window-class cleanup tests: ExExportEdit run on
// the test thread over a host window while a helper thread drives the dialogs with real window
// messages, as a user would; the boxes and dialogs it meets found on the display.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "GuiDriver.h"
#include "QexTest.h"

namespace listtest {

using namespace qextest;

constexpr int kEditOrdinal = 6;
constexpr int kInitExOrdinal = 2;
constexpr const wchar_t* kFormClass = L"QExForm";
constexpr const wchar_t* kListCaption = L"Export print systems";
constexpr const wchar_t* kEditorCaption = L"Print system";

// How long a test waits before it concludes that nothing happened.
constexpr int kQuietMs = 400;

// A visible top-level window of that class and caption (any caption for null), once it is up; of
// this process only, unless OtherProcesses.
inline HWND WaitTopLevel(const std::wstring& className, const wchar_t* caption, bool otherProcesses = false,
                         int timeoutMs = kDriverWaitMs)
{
    HWND found = nullptr;
    WaitFor(
        [&] {
            found = otherProcesses ? FindOtherProcessTopLevel(className, caption) : FindTopLevel(className, caption);
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

inline HWND WaitListDialog(bool otherProcesses = false)
{
    return WaitTopLevel(kFormClass, kListCaption, otherProcesses);
}
inline HWND WaitEditor(bool otherProcesses = false, int timeoutMs = kDriverWaitMs)
{
    return WaitTopLevel(kFormClass, kEditorCaption, otherProcesses, timeoutMs);
}

inline void SetText(HWND wnd, const std::wstring& text)
{
    ::SendMessageW(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The list box's rows and its selected row (-1 for none).
inline std::vector<std::wstring> Rows(HWND list)
{
    std::vector<std::wstring> rows;
    const int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const int length = static_cast<int>(::SendMessageW(list, LB_GETTEXTLEN, i, 0));
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(static_cast<size_t>(length));
        rows.push_back(text);
    }
    return rows;
}
inline int Selected(HWND list) { return static_cast<int>(::SendMessageW(list, LB_GETCURSEL, 0, 0)); }

inline LPARAM RowPoint(HWND list, int row)
{
    RECT rect{};
    ::SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
    return MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// A mouse click on the row; returns once the list shows it selected.
inline bool ClickRow(HWND list, int row)
{
    const LPARAM at = RowPoint(list, row);
    ::PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(list, WM_LBUTTONUP, 0, at);
    return WaitFor([&] { return Selected(list) == row; });
}

inline void DoubleClickRow(HWND list, int row)
{
    const LPARAM at = RowPoint(list, row);
    ::PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(list, WM_LBUTTONUP, 0, at);
    ::PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    ::PostMessageW(list, WM_LBUTTONUP, 0, at);
}

// The layer's error dialog (the application's error handling): its message once it is up,
// closed with its OK button; nothing when none came within TimeoutMs.
inline std::optional<std::wstring> CloseErrorDialog(int timeoutMs = kDriverWaitMs, bool otherProcesses = false)
{
    HWND dialog = WaitTopLevel(kFormClass, L"Error", otherProcesses, timeoutMs);
    if (dialog == nullptr) return std::nullopt;
    const std::wstring text = WindowText(FindNamed(dialog, L"Message"));
    Press(FindNamed(dialog, L"OK"));
    WaitGone(dialog);
    return text;
}

// The "Question" box of AskYesNo: its text once it is up, answered Yes or No.
inline std::optional<std::wstring> AnswerQuestion(bool yes, int timeoutMs = kDriverWaitMs)
{
    return CloseMessageBox(L"Question", yes ? IDYES : IDNO, timeoutMs);
}

// A plain top-level window standing in for the host's main window.
class HostWindow {
public:
    HostWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ListTestHost";
        ::RegisterClassW(&wc);
        wnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"host", WS_OVERLAPPEDWINDOW, 20, 20, 640, 480, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        ::ShowWindow(wnd_, SW_SHOW);
    }
    ~HostWindow() { ::DestroyWindow(wnd_); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    HWND Handle() const { return wnd_; }

private:
    HWND wnd_ = nullptr;
};

// Runs Call on this thread while Drive runs on a helper thread. Whatever Drive leaves open is
// closed afterwards (questions answered No, error dialogs confirmed, editors and the list
// dialog closed), so that a failed step never hangs the test; the error texts met then are
// added to LeftOverErrors.
inline int RunDriven(const std::function<int()>& call, const std::function<void()>& drive,
                     std::vector<std::wstring>& leftOverErrors)
{
    std::atomic<bool> done{false};
    std::thread driver([&] {
        drive();
        for (int round = 0; round < 400 && !done; ++round) {
            if (HWND box = FindTopLevel(L"#32770", L"Question"))
                ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
            if (HWND menu = FindTopLevel(L"#32768")) PostKey(menu, VK_ESCAPE);
            if (auto error = CloseErrorDialog(0)) leftOverErrors.push_back(*error);
            if (HWND editor = FindTopLevel(kFormClass, kEditorCaption)) {
                ::PostMessageW(editor, WM_CLOSE, 0, 0);
            } else if (HWND list = FindTopLevel(kFormClass, kListCaption)) {
                if (round > 0) ::PostMessageW(list, WM_CLOSE, 0, 0);
            }
            ::Sleep(50);
        }
    });
    const int result = call();
    done = true;
    driver.join();
    return result;
}

// The value of the HTML Help control's class key, pointed at the fake control of the build
// folder for one test and put back afterwards. The fake control logs its calls to a file.
class FakeHelpControl {
public:
    FakeHelpControl() : log_(scratch_ / "help.log")
    {
        hadValue_ = Read(savedType_, saved_);
        const std::string path = qextest::ExeFolder() + "fakehelp.dll";
        Write(REG_SZ, std::string(path.c_str(), path.size() + 1));
        ::SetEnvironmentVariableA("QEX_FAKEHELP_LOG", log_.c_str());
        ::SetEnvironmentVariableA("QEX_FAKEHELP_RESULT", "1");  // "shown": no fallback topic
    }
    ~FakeHelpControl()
    {
        ::SetEnvironmentVariableA("QEX_FAKEHELP_LOG", nullptr);
        ::SetEnvironmentVariableA("QEX_FAKEHELP_RESULT", nullptr);
        if (hadValue_) Write(savedType_, saved_);
        else ::RegDeleteKeyA(HKEY_CLASSES_ROOT, kClassKey);
    }
    FakeHelpControl(const FakeHelpControl&) = delete;
    FakeHelpControl& operator=(const FakeHelpControl&) = delete;

    std::string Log() const { return qextest::ReadBytes(log_); }
    // True once the log holds a context request for that file and context.
    bool WaitContext(const std::string& helpFile, int context, int timeoutMs = kDriverWaitMs) const
    {
        char tail[64];
        std::snprintf(tail, sizeof tail, " 15 %08X", context);  // HH_HELP_CONTEXT
        const std::string wanted = " " + helpFile + tail;
        return WaitFor([&] { return Log().find(wanted) != std::string::npos; }, timeoutMs);
    }

private:
    static constexpr const char* kClassKey = "CLSID\\{adb880a6-d8ff-11cf-9377-00aa003b7a11}\\InprocServer32";

    static bool Read(DWORD& type, std::string& bytes)
    {
        HKEY key = nullptr;
        if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, kClassKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        DWORD size = 0;
        bool found = ::RegQueryValueExA(key, "", nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
        bytes.assign(size, '\0');
        if (found && size > 0)
            found = ::RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(&bytes[0]), &size) ==
                    ERROR_SUCCESS;
        ::RegCloseKey(key);
        return found;
    }
    static void Write(DWORD type, const std::string& bytes)
    {
        HKEY key = nullptr;
        if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, kClassKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return;
        ::RegSetValueExA(key, "", 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                         static_cast<DWORD>(bytes.size()));
        ::RegCloseKey(key);
    }

    qextest::ScratchFolder scratch_;
    std::string log_;
    bool hadValue_ = false;
    DWORD savedType_ = REG_SZ;
    std::string saved_;
};

}  // namespace listtest
