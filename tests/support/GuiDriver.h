// Drives the library's windows from a test's helper thread as a user would: windows found on the
// display by class, caption or component name, read with a time-out, pressed and typed into
// with posted messages, and pictured as BMP files.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace qextest {

// How long a driver waits for a window, a box or an answer before it gives up.
constexpr int kDriverWaitMs = 5000;

// Polls Condition until it holds or TimeoutMs have passed; gives the last result.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kDriverWaitMs);
// True once the window is destroyed or hidden.
bool WaitGone(HWND wnd, int timeoutMs = kDriverWaitMs);

// The window's text; empty when its thread does not answer in time, so that a window whose
// thread is stuck cannot hang the test.
std::wstring WindowText(HWND wnd);
std::wstring ClassOf(HWND wnd);
// The component name that the window carries, or empty.
std::wstring ComponentName(HWND wnd);
// The control window of that component name among Parent's descendants, or null.
HWND FindNamed(HWND parent, const std::wstring& name);

// Visible top-level windows only, each search. A caption of null takes any caption.
// Of this process, of that class and caption, other than Except.
HWND FindTopLevel(const std::wstring& className, const wchar_t* caption = nullptr, HWND except = nullptr);
// Of any process but this one, of that class and caption.
HWND FindOtherProcessTopLevel(const std::wstring& className, const wchar_t* caption = nullptr);
// Of this process (or of that thread), of that component name.
HWND FindNamedTopLevel(const std::wstring& name);
HWND FindNamedTopLevel(DWORD thread, const std::wstring& name);
// Of that thread and class.
HWND FindThreadTopLevel(DWORD thread, const std::wstring& className);
// Owned by Owner, of that class and caption.
HWND FindOwned(HWND owner, const std::wstring& className, const wchar_t* caption = nullptr);

// The message box of this process with that caption: its text once it is up, then closed with
// Button (IDOK, IDYES, ...); nothing when none came within TimeoutMs.
std::optional<std::wstring> CloseMessageBox(const wchar_t* caption, int button, int timeoutMs = kDriverWaitMs);
// The message text of a message box that is up, once the box has finished building its controls.
std::wstring MessageBoxText(HWND box);

// A button press as the space bar gives it; posted, so that a handler that opens a modal
// window does not hold up the driver.
void Press(HWND button);
// A key pressed and released on Wnd (the focused control, typically), as the keyboard posts it.
void PostKey(HWND wnd, UINT key);
// A left mouse click at that point of the window's client area.
void ClickAt(HWND wnd, POINT clientPoint);
// The window with the keyboard focus in that thread, or in the thread of Wnd (any thread may ask).
HWND FocusedWindow(DWORD thread);
HWND FocusedWindow(HWND wnd);

// The screen's pixels of Rect (or of the window) as a 24-bit BMP file; true on success.
bool SaveScreenBitmap(const RECT& rect, const std::string& fileName);
bool SaveWindowBitmap(HWND wnd, const std::string& fileName);
// The same under the build folder's "screenshots", as Name.bmp, for a person to look at.
void SaveScreenshot(const RECT& rect, const std::string& name);
void SaveWindowScreenshot(HWND wnd, const std::string& name);

}  // namespace qextest
