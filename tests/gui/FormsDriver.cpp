#include "FormsDriver.h"

#include <vector>

namespace formstest {

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::wstring NameOf(HWND wnd)
{
    const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(::GetPropW(wnd, qex::NamePropertyName)));
    if (!atom) return std::wstring();
    wchar_t name[256];
    const UINT length = ::GlobalGetAtomNameW(atom, name, 256);
    return std::wstring(name, length);
}

namespace {

struct Search {
    std::wstring name;
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK MatchName(HWND wnd, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    if (NameOf(wnd) != search->name) return TRUE;
    search->found = wnd;
    return FALSE;
}

BOOL CALLBACK MatchVisibleName(HWND wnd, LPARAM data)
{
    return ::IsWindowVisible(wnd) ? MatchName(wnd, data) : TRUE;
}

BOOL CALLBACK MatchVisibleClass(HWND wnd, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t className[64];
    if (!::IsWindowVisible(wnd) || !::GetClassNameW(wnd, className, 64) || lstrcmpW(className, search->className) != 0)
        return TRUE;
    search->found = wnd;
    return FALSE;
}

}  // namespace

HWND FindControl(HWND root, const std::wstring& name)
{
    Search search{name, nullptr, nullptr};
    ::EnumChildWindows(root, &MatchName, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindTopLevel(DWORD thread, const std::wstring& name)
{
    Search search{name, nullptr, nullptr};
    ::EnumThreadWindows(thread, &MatchVisibleName, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindTopLevelClass(DWORD thread, const wchar_t* className)
{
    Search search{std::wstring(), className, nullptr};
    ::EnumThreadWindows(thread, &MatchVisibleClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring TextOf(HWND wnd)
{
    wchar_t text[1024] = {};
    ::SendMessageW(wnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return text;
}

void Click(HWND button)
{
    ::PostMessageW(::GetParent(button), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
}

void PressKey(HWND target, UINT key)
{
    const UINT scan = ::MapVirtualKeyW(key, 0);
    ::PostMessageW(target, WM_KEYDOWN, key, 1 | (scan << 16));
    ::PostMessageW(target, WM_KEYUP, key, 1 | (scan << 16) | 0xC0000000u);
}

HWND FocusOf(DWORD thread)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

int ShowModalDriven(qex::TForm& form, const std::function<void(HWND form)>& drive)
{
    const HWND wnd = form.Handle();
    std::thread helper([&] {
        if (WaitFor([&] { return ::IsWindowVisible(wnd) != FALSE; })) drive(wnd);
        // Whatever the driver left: the form must not stay open.
        if (!WaitFor([&] { return !::IsWindowVisible(wnd); }, 2000)) ::PostMessageW(wnd, WM_CLOSE, 0, 0);
    });
    int result = 0;
    try {
        result = form.ShowModal();
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    return result;
}

bool SaveWindowBitmap(HWND wnd, const std::string& fileName)
{
    RECT rect;
    if (!::GetWindowRect(wnd, &rect)) return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ::SelectObject(memory, old);

    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    const int stride = (width * 3 + 3) & ~3;
    std::vector<char> pixels(static_cast<size_t>(stride) * height);
    const int lines = ::GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    if (lines != height) return false;

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    HANDLE out = ::CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = ::WriteFile(out, &file, sizeof file, &written, nullptr) && ::WriteFile(out, &header, sizeof header, &written, nullptr) &&
              ::WriteFile(out, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
    ::CloseHandle(out);
    return ok;
}

}  // namespace formstest
