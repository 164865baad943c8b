// Owners for Windows handles: one per handle kind, each closing with its own call, movable and
// never copied. No other code closes a handle by hand.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <utility>

namespace qex {

// Owns one value of type T and closes it through Traits, which supplies the empty value, the test
// for it and the closing call. Copying is deleted, so two owners can't close the same handle.
template <typename T, typename Traits>
class unique_any {
public:
    unique_any() noexcept = default;
    explicit unique_any(T value) noexcept : value_(value) {}
    unique_any(const unique_any&) = delete;
    unique_any& operator=(const unique_any&) = delete;
    // Takes the handle and leaves the other owner empty, so that its destructor closes nothing.
    unique_any(unique_any&& other) noexcept : value_(other.release()) {}
    unique_any& operator=(unique_any&& other) noexcept
    {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~unique_any() { reset(); }

    T get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return !Traits::IsInvalid(value_); }
    // Gives up ownership without closing; from here on the caller must close the handle.
    T release() noexcept { return std::exchange(value_, Traits::Invalid()); }
    void reset(T value = Traits::Invalid()) noexcept
    {
        // The new value is stored before the old handle is closed, since a closing call such as
        // DestroyWindow can run other code that looks at this owner. Don't pass the handle already
        // held: it would be closed and kept.
        const T old = std::exchange(value_, value);
        if (!Traits::IsInvalid(old)) Traits::Close(old);
    }
    // For calls that return a handle through a pointer. The handle held so far is closed first, as
    // the call would overwrite it.
    T* put() noexcept
    {
        reset();
        return &value_;
    }

private:
    T value_ = Traits::Invalid();
};

// Both values count as empty because CreateFile reports failure with INVALID_HANDLE_VALUE, while
// other calls that create kernel objects return null.
struct FileHandleTraits {
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsInvalid(HANDLE h) noexcept { return h == INVALID_HANDLE_VALUE || h == nullptr; }
    static void Close(HANDLE h) noexcept { ::CloseHandle(h); }
};
struct RegKeyTraits {
    static HKEY Invalid() noexcept { return nullptr; }
    static bool IsInvalid(HKEY h) noexcept { return h == nullptr; }
    static void Close(HKEY h) noexcept { ::RegCloseKey(h); }
};
// Only for modules whose load was counted, as by LoadLibrary; FreeLibrary gives back one count.
struct ModuleTraits {
    static HMODULE Invalid() noexcept { return nullptr; }
    static bool IsInvalid(HMODULE h) noexcept { return h == nullptr; }
    static void Close(HMODULE h) noexcept { ::FreeLibrary(h); }
};
// DestroyWindow works only on the thread that created the window, so the owner must be reset or
// destroyed there.
struct WindowTraits {
    static HWND Invalid() noexcept { return nullptr; }
    static bool IsInvalid(HWND h) noexcept { return h == nullptr; }
    static void Close(HWND h) noexcept { ::DestroyWindow(h); }
};
// Select the object out of its device context before the owner goes, since DeleteObject fails on a
// selected pen, brush, font or bitmap.
struct GdiObjectTraits {
    static HGDIOBJ Invalid() noexcept { return nullptr; }
    static bool IsInvalid(HGDIOBJ h) noexcept { return h == nullptr; }
    static void Close(HGDIOBJ h) noexcept { ::DeleteObject(h); }
};
// Search handles need FindClose; CloseHandle does not fit them.
struct FindHandleTraits {
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsInvalid(HANDLE h) noexcept { return h == INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { ::FindClose(h); }
};
struct ItemIdListTraits {
    static LPITEMIDLIST Invalid() noexcept { return nullptr; }
    static bool IsInvalid(LPITEMIDLIST h) noexcept { return h == nullptr; }
    static void Close(LPITEMIDLIST h) noexcept { ::CoTaskMemFree(h); }
};

using unique_hfile = unique_any<HANDLE, FileHandleTraits>;
using unique_hkey = unique_any<HKEY, RegKeyTraits>;
using unique_hmodule = unique_any<HMODULE, ModuleTraits>;
using unique_hwnd = unique_any<HWND, WindowTraits>;
using unique_hgdiobj = unique_any<HGDIOBJ, GdiObjectTraits>;
using unique_hfind = unique_any<HANDLE, FindHandleTraits>;
using unique_pidl = unique_any<LPITEMIDLIST, ItemIdListTraits>;

// The module that holds this code: the library itself, or a test program that links the units.
HMODULE LibraryModule();

}  // namespace qex
