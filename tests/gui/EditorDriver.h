// Shared by the editor's GUI tests: the editor built over a borrowed in-memory definitions file,
// shown modally on the test thread while a helper thread drives it with real window messages,
// as a user would, and finds the error box and the popup menu on the display.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Dictionary.h"
#include "FEditSystem.h"
#include "Forms.h"
#include "IniFiles.h"
#include "QexTest.h"
#include "SysUtils.h"

namespace editortest {

// Polls Condition until it holds or TimeoutMs have passed; gives the last result.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ::Sleep(10);
    }
    return true;
}

// With a time-out, so that a window whose thread does not answer cannot hang the test.
inline std::wstring WindowText(HWND wnd)
{
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(wnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(wnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG,
                               5000, &copied))
        return std::wstring();
    text.resize(static_cast<size_t>(copied));
    return text;
}

inline std::wstring ComponentName(HWND wnd)
{
    const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(::GetPropW(wnd, qex::NamePropertyName)));
    if (atom == 0) return std::wstring();
    wchar_t name[256] = {};
    ::GlobalGetAtomNameW(atom, name, 256);
    return name;
}

struct NamedSearch {
    const std::wstring* name;
    HWND found;
};
inline BOOL CALLBACK OnNamedChild(HWND child, LPARAM param)
{
    auto* s = reinterpret_cast<NamedSearch*>(param);
    if (ComponentName(child) != *s->name) return TRUE;
    s->found = child;
    return FALSE;
}

// The control window of that component name among Parent's descendants, or null.
inline HWND FindNamed(HWND parent, const std::wstring& name)
{
    NamedSearch search{&name, nullptr};
    ::EnumChildWindows(parent, OnNamedChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct TopLevelSearch {
    const std::wstring* className;
    const wchar_t* caption;
    HWND except;
    HWND found;
};
inline BOOL CALLBACK OnTopLevel(HWND wnd, LPARAM param)
{
    auto* s = reinterpret_cast<TopLevelSearch*>(param);
    DWORD process = 0;
    ::GetWindowThreadProcessId(wnd, &process);
    wchar_t cls[64] = {};
    ::GetClassNameW(wnd, cls, 64);
    if (wnd == s->except || process != ::GetCurrentProcessId() || *s->className != cls || !::IsWindowVisible(wnd))
        return TRUE;
    if (s->caption != nullptr && WindowText(wnd) != s->caption) return TRUE;
    s->found = wnd;
    return FALSE;
}

// A visible top-level window of this process of that class (and caption, when given), other
// than Except, or null.
inline HWND FindTopLevel(const std::wstring& className, const wchar_t* caption = nullptr, HWND except = nullptr)
{
    TopLevelSearch search{&className, caption, except, nullptr};
    ::EnumWindows(OnTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline BOOL CALLBACK OnNamedTopLevel(HWND wnd, LPARAM param)
{
    auto* s = reinterpret_cast<NamedSearch*>(param);
    DWORD process = 0;
    ::GetWindowThreadProcessId(wnd, &process);
    if (process != ::GetCurrentProcessId() || !::IsWindowVisible(wnd) || ComponentName(wnd) != *s->name) return TRUE;
    s->found = wnd;
    return FALSE;
}

// A visible top-level form of this process of that component name, or null.
inline HWND FindNamedTopLevel(const std::wstring& name)
{
    NamedSearch search{&name, nullptr};
    ::EnumWindows(OnNamedTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A button press as the keyboard's space bar or a mouse click gives it; posted, so that a
// handler that shows a modal box does not hold up the driver.
inline void Press(HWND button) { ::PostMessageW(button, BM_CLICK, 0, 0); }

inline void PostKey(HWND wnd, UINT key)
{
    ::PostMessageW(wnd, WM_KEYDOWN, key, 1);
    ::PostMessageW(wnd, WM_KEYUP, key, 0xC0000001);
}

inline void Click(HWND wnd, POINT clientPoint)
{
    const LPARAM at = MAKELPARAM(clientPoint.x, clientPoint.y);
    ::PostMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(wnd, WM_LBUTTONUP, 0, at);
}

// Types Text into an edit field: a click gives it the focus, then one WM_CHAR per character.
inline void Type(HWND edit, const std::wstring& text)
{
    Click(edit, POINT{2, 2});
    for (wchar_t ch : text) ::PostMessageW(edit, WM_CHAR, ch, 1);
}

// The error box of ShowError: its text once it is up; closed with OK. Empty when none came.
struct SeenBox {
    bool found = false;
    std::wstring text;
};
inline SeenBox CloseErrorBox(int timeoutMs = 5000)
{
    SeenBox seen;
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = FindTopLevel(L"#32770", L"Error")) != nullptr; }, timeoutMs)) return seen;
    ::Sleep(50);  // let the box finish building its controls
    seen.found = true;
    seen.text = WindowText(::GetDlgItem(box, 0xFFFF));
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    WaitFor([&] { return !::IsWindow(box) || !::IsWindowVisible(box); });
    return seen;
}

// Writes the screen's pixels of Rect as a 24-bit BMP under the build folder's "screenshots".
inline void SaveScreenshot(const RECT& rect, const std::string& name)
{
    ::CreateDirectoryA("screenshots", nullptr);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ::SelectObject(memory, old);

    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    std::string pixels(rowBytes * static_cast<DWORD>(height), '\0');
    ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), &pixels[0], reinterpret_cast<BITMAPINFO*>(&info),
                DIB_RGB_COLORS);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    bytes += pixels;
    qextest::WriteBytes("screenshots\\" + name + ".bmp", bytes);
}

inline void SaveWindowScreenshot(HWND wnd, const std::string& name)
{
    RECT rect{};
    ::GetWindowRect(wnd, &rect);
    SaveScreenshot(rect, name);
}

// The window with the keyboard focus in the thread of Form.
inline HWND FocusedWindow(HWND form)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(form, nullptr), &info);
    return info.hwndFocus;
}

// The page control's tab of that index, clicked with the mouse.
inline void ShowPage(HWND pageControl, int index)
{
    RECT tab{};
    ::SendMessageW(pageControl, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tab));
    Click(pageControl, POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
    WaitFor([&] { return ::SendMessageW(pageControl, TCM_GETCURSEL, 0, 0) == index; }, 2000);
    ::Sleep(100);  // let the page paint
}

inline DWORD EditSelection(HWND edit, DWORD* end)
{
    DWORD start = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(end));
    return start;
}

// The editor over a borrowed copy of the definitions file, with the host's system folder (and so
// the definitions file on disk) in a scratch folder.
class EditorFixture : public ::testing::Test {
protected:
    // The file on disk that the name check reads; Text as bytes, or no file for null.
    void WriteDisk(const char* text)
    {
        if (text != nullptr) qextest::WriteBytes(host_.DefinitionsFile(), text);
    }

    // A dictionary file in the scratch folder translating each native text into German (3);
    // Entries are UTF-8 pairs.
    std::string WriteGermanDictionary(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        std::string text = "language 0 \"English\"\nlanguage 3 \"Deutsch\"\n";
        for (const auto& entry : entries) text += "text \"" + entry.first + "\"\n3 \"" + entry.second + "\"\n";
        const std::string file = host_ / "QExExp.mld";
        qextest::WriteBytes(file, text);
        return file;
    }

    // Builds the editor as the list dialog does: translated, without owner, then IniFile and
    // SystemName. The dictionary names a file that does not exist unless DictionaryFile is given.
    void Build(const std::string& borrowedText, const std::string& systemName,
               const std::string& dictionaryFile = std::string())
    {
        ini_ = std::make_unique<qex::TMemIniFile>(qex::TMemIniFile::FromText(borrowedText));
        dictionary_.reset(new qex::TIvBinaryDictionary(nullptr));
        dictionary_->SetFileName(dictionaryFile.empty() ? host_ / "none.mld" : dictionaryFile);
        dictionary_->SetLanguage(dictionaryFile.empty() ? 0 : 3);
        form_ = qex::TMultiLangForm::CreateTranslated<qex::TEditPrintSystemForm>(nullptr, dictionary_.get());
        form_->IniFile = ini_.get();
        form_->SystemName = systemName;
    }

    // Shows the editor modally; Drive runs on a helper thread once the window is up. Whatever
    // Drive leaves open (a box, a menu, the editor) is closed afterwards, so a failed step
    // cannot hang the test.
    int ShowAndDrive(const std::function<void(HWND form)>& drive)
    {
        HWND form = form_->Handle();
        std::atomic<bool> done{false};
        std::thread driver([&] {
            if (WaitFor([&] { return ::IsWindowVisible(form) != FALSE; })) drive(form);
            for (int round = 0; round < 200 && !done; ++round) {
                if (HWND box = FindTopLevel(L"#32770", L"Error"))
                    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                if (HWND menu = FindTopLevel(L"#32768")) PostKey(menu, VK_ESCAPE);
                if (round > 0 && ::IsWindowVisible(form)) ::PostMessageW(form, WM_CLOSE, 0, 0);
                ::Sleep(50);
            }
        });
        const int result = form_->ShowModal();
        done = true;
        driver.join();
        return result;
    }

    qextest::HostSystemFolder host_;
    std::unique_ptr<qex::TMemIniFile> ini_;
    qex::Owned<qex::TIvBinaryDictionary> dictionary_;
    qex::Owned<qex::TEditPrintSystemForm> form_;

    void TearDown() override
    {
        form_.reset();  // the forms of a call go before their dictionary
        dictionary_.reset();
    }
};

}  // namespace editortest
