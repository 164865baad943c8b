// Helpers of the forms layer's GUI tests: controls found by their component name, a form shown
// modally on the test thread while a helper thread drives it with real window messages, and
// window pictures saved as bitmaps under the build folder.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Forms.h"

namespace formstest {

// Polls Condition until it holds or TimeoutMs have passed; gives the last result.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// The component name that the window carries, or empty.
std::wstring NameOf(HWND wnd);
// The descendant of Root whose component name is Name, or null.
HWND FindControl(HWND root, const std::wstring& name);
// A visible top-level window of the thread whose component name is Name, or null.
HWND FindTopLevel(DWORD thread, const std::wstring& name);
// A visible top-level window of the thread with that window class (e.g. L"#32770"), or null.
HWND FindTopLevelClass(DWORD thread, const wchar_t* className);
std::wstring TextOf(HWND wnd);

// What a click on a push button tells its parent, posted like the button posts it.
void Click(HWND button);
// A key pressed and released on Target (the focused control, typically).
void PressKey(HWND target, UINT key);
// The thread's focused window (any thread may ask).
HWND FocusOf(DWORD thread);

// Shows Form modally on this thread while Drive runs on a helper thread, which is given the
// form's window once it is visible. When Drive returns and the form is still shown, the form is
// closed with WM_CLOSE, so that a failed expectation never hangs the test.
int ShowModalDriven(qex::TForm& form, const std::function<void(HWND form)>& drive);

// The window's picture as it is on the screen, saved as a 24-bit BMP file; true on success.
bool SaveWindowBitmap(HWND wnd, const std::string& fileName);

}  // namespace formstest
