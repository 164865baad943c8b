/*
 * Finds windows, reads them, sends them input and saves pictures of them for GUI tests. The
 * searches wrap a condition in a WindowMatch, which OnWindow applies to one window after another
 * until the first hit; the top-level ones go through FindVisibleTopLevel. Text is requested with a
 * time-out and input is posted, so a stuck or modal window does not block the caller for good. The
 * results of posted input come later, and WaitFor is the means to wait for them. The picture
 * functions all end in SaveScreenBitmap, which copies pixels from the screen.
 */
#include "GuiDriver.h"

#include <chrono>
#include <thread>

#include "Controls.h"
#include "Handles.h"

namespace qextest {

// The condition is tested before the first sleep, so one that holds already returns at once, even
// with a time-out of 0. The time spent inside the condition is not cut short, so a slow one can
// run past the deadline.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) return true;
        // A last look after the deadline, for a change that came since the test above.
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool WaitGone(HWND wnd, int timeoutMs)
{
    return WaitFor([&] { return !::IsWindow(wnd) || !::IsWindowVisible(wnd); }, timeoutMs);
}

std::wstring WindowText(HWND wnd)
{
    DWORD_PTR length = 0;
    // Gives 0 on a time-out or a hung thread. The length and the text are two requests, each with
    // its own wait, so the worst case is about twice kDriverWaitMs.
    if (!::SendMessageTimeoutW(wnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kDriverWaitMs, &length))
        return std::wstring();
    // WM_GETTEXT counts the terminating null in the buffer size but not in its result: for "Yes"
    // the length is 3, the buffer 4 and the copied count 3.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(wnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG,
                               kDriverWaitMs, &copied))
        return std::wstring();
    text.resize(static_cast<size_t>(copied));
    return text;
}

std::wstring ClassOf(HWND wnd)
{
    // Zeroed, so a failed call gives an empty name. A class name of 64 characters or more is cut
    // and will not match its full form.
    wchar_t name[64] = {};
    ::GetClassNameW(wnd, name, 64);
    return name;
}

std::wstring ComponentName(HWND wnd)
{
    // The property value is a global atom, not a pointer, so it is narrowed to ATOM. A window
    // without the property gives 0, which means no name.
    const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(::GetPropW(wnd, qex::NamePropertyName)));
    if (atom == 0) return std::wstring();
    wchar_t name[256] = {};
    const UINT length = ::GlobalGetAtomNameW(atom, name, 256);
    return std::wstring(name, length);
}

namespace {

using WindowMatch = std::function<bool(HWND)>;

// Carries the condition into the enumeration callback and the hit back out. The condition is
// borrowed, so it must outlive the enumeration.
struct Search {
    const WindowMatch* match;
    HWND found;
};

// TRUE goes on to the next window and FALSE ends the enumeration, so the first match is the one
// kept.
BOOL CALLBACK OnWindow(HWND wnd, LPARAM param)
{
    auto* search = reinterpret_cast<Search*>(param);
    if (!(*search->match)(wnd)) return TRUE;
    search->found = wnd;
    return FALSE;
}

// EnumChildWindows goes through children of children too, so nested controls are found. Its return
// value is not used; the result is in the search record, which stays null without a match.
HWND FindChild(HWND parent, const WindowMatch& match)
{
    Search search{&match, nullptr};
    ::EnumChildWindows(parent, OnWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The first visible top-level window that Match takes. Visibility is looked at first: hidden
// windows are many, and Match may ask the window for its text.
HWND FindVisibleTopLevel(const WindowMatch& match)
{
    // Needs to be a named std::function, because Search holds a pointer to it during EnumWindows.
    const WindowMatch visibleMatch = [&](HWND wnd) { return ::IsWindowVisible(wnd) && match(wnd); };
    Search search{&visibleMatch, nullptr};
    ::EnumWindows(OnWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool OfThisProcess(HWND wnd)
{
    DWORD process = 0;
    ::GetWindowThreadProcessId(wnd, &process);
    return process == ::GetCurrentProcessId();
}

// A null caption is accepted before the window is asked for its text, which could take until the
// time-out.
bool HasCaption(HWND wnd, const wchar_t* caption) { return caption == nullptr || WindowText(wnd) == caption; }

}  // namespace

HWND FindNamed(HWND parent, const std::wstring& name)
{
    return FindChild(parent, [&](HWND child) { return ComponentName(child) == name; });
}

HWND FindTopLevel(const std::wstring& className, const wchar_t* caption, HWND except)
{
    return FindVisibleTopLevel([&](HWND wnd) {
        // The cheap tests stand first and the caption last, so only windows that pass the others
        // are sent a message.
        return wnd != except && OfThisProcess(wnd) && ClassOf(wnd) == className && HasCaption(wnd, caption);
    });
}

HWND FindOtherProcessTopLevel(const std::wstring& className, const wchar_t* caption)
{
    return FindVisibleTopLevel(
        [&](HWND wnd) { return !OfThisProcess(wnd) && ClassOf(wnd) == className && HasCaption(wnd, caption); });
}

HWND FindNamedTopLevel(const std::wstring& name)
{
    return FindVisibleTopLevel([&](HWND wnd) { return OfThisProcess(wnd) && ComponentName(wnd) == name; });
}

HWND FindNamedTopLevel(DWORD thread, const std::wstring& name)
{
    // Thread ids are unique across the system while the thread runs, so no process test is needed.
    return FindVisibleTopLevel(
        [&](HWND wnd) { return ::GetWindowThreadProcessId(wnd, nullptr) == thread && ComponentName(wnd) == name; });
}

HWND FindThreadTopLevel(DWORD thread, const std::wstring& className)
{
    return FindVisibleTopLevel(
        [&](HWND wnd) { return ::GetWindowThreadProcessId(wnd, nullptr) == thread && ClassOf(wnd) == className; });
}

HWND FindOwned(HWND owner, const std::wstring& className, const wchar_t* caption)
{
    return FindVisibleTopLevel([&](HWND wnd) {
        return ::GetWindow(wnd, GW_OWNER) == owner && ClassOf(wnd) == className && HasCaption(wnd, caption);
    });
}

std::wstring MessageBoxText(HWND box)
{
    ::Sleep(50);  // let the box finish building its controls
    return WindowText(::GetDlgItem(box, 0xFFFF));
}

std::optional<std::wstring> CloseMessageBox(const wchar_t* caption, int button, int timeoutMs)
{
    HWND box = nullptr;
    // The condition stores the handle as it polls, so the box from the successful poll is the one
    // used below. #32770 is the system's dialog class, shared by other dialogs, so the caption is
    // what picks the box.
    if (!WaitFor([&] { return (box = FindTopLevel(L"#32770", caption)) != nullptr; }, timeoutMs))
        return std::nullopt;
    // Read before the button is posted, because the text control goes away with the box.
    const std::wstring text = MessageBoxText(box);
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    // Waits so that a following search for the same caption does not find this box again.
    WaitGone(box);
    return text;
}

void Press(HWND button) { ::PostMessageW(button, BM_CLICK, 0, 0); }

void PostKey(HWND wnd, UINT key)
{
    // Bits 16 to 23 of a key message hold the scan code and the low word the repeat count. Enter
    // has scan code 0x1C, so key down carries 0x001C0001; key up adds the two top bits, previously
    // down and now released, giving 0xC01C0001.
    const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyW(key, 0)) << 16;
    ::PostMessageW(wnd, WM_KEYDOWN, key, 1 | scan);
    ::PostMessageW(wnd, WM_KEYUP, key, 1 | scan | static_cast<LPARAM>(0xC0000000u));
}

void ClickAt(HWND wnd, POINT clientPoint)
{
    // The x goes in the low word and y in the high word: the point (10, 20) becomes 0x0014000A.
    const LPARAM at = MAKELPARAM(clientPoint.x, clientPoint.y);
    ::PostMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(wnd, WM_LBUTTONUP, 0, at);
}

HWND FocusedWindow(DWORD thread)
{
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless the size is filled in first.
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

HWND FocusedWindow(HWND wnd) { return FocusedWindow(::GetWindowThreadProcessId(wnd, nullptr)); }

bool SaveScreenBitmap(const RECT& rect, const std::string& fileName)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    // The previous object is put back right after the copy, since GetDIBits requires that the
    // bitmap is not selected into a device context.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ::SelectObject(memory, old);

    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    // A positive height asks for the rows bottom-up, the usual order in a BMP file.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    // Rows of a DIB are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes (15
    // + 3) & ~3 = 16.
    const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    std::string pixels(rowBytes * static_cast<DWORD>(height), '\0');
    const int lines = ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), &pixels[0],
                                  reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    // Tested after the GDI objects are released, so this way out leaves none behind.
    if (lines != height) return false;

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    // 14 + 40 = 54 bytes of headers; 24-bit pixels have no colour table, so they follow directly.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    qex::unique_hfile out(::CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) return false;
    DWORD written = 0;
    return ::WriteFile(out.get(), &file, sizeof file, &written, nullptr) &&
           ::WriteFile(out.get(), &info, sizeof info, &written, nullptr) &&
           ::WriteFile(out.get(), pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
}

bool SaveWindowBitmap(HWND wnd, const std::string& fileName)
{
    RECT rect{};
    // Takes the window's place on the screen, so anything lying over the window is pictured as
    // well.
    return ::GetWindowRect(wnd, &rect) && SaveScreenBitmap(rect, fileName);
}

// The folder is relative to the current directory, and one that exists already is simply used. The
// result of saving is dropped, so a missing picture does not fail a test.
void SaveScreenshot(const RECT& rect, const std::string& name)
{
    ::CreateDirectoryA("screenshots", nullptr);
    SaveScreenBitmap(rect, "screenshots\\" + name + ".bmp");
}

void SaveWindowScreenshot(HWND wnd, const std::string& name)
{
    // A control that has not painted yet would show as black in the picture: paint everything
    // now (the window's own thread does it) before the screen is read.
    ::RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ::Sleep(200);
    // Stays all zero if the window is gone, and SaveScreenBitmap turns down an empty rectangle.
    RECT rect{};
    ::GetWindowRect(wnd, &rect);
    SaveScreenshot(rect, name);
}

}  // namespace qextest
