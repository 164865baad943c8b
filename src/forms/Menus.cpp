/*
 * Keeps menu items as a tree of components and turns the tree into a Windows menu each time a
 * popup is shown. Popup numbers the leaf items, records the numbers in a table and shows the menu
 * with a hidden window as its owner. The chosen number comes back to that window as WM_COMMAND,
 * and its procedure finds the item and clicks it. The popup menus share the window and the table,
 * so the table describes the menu shown last.
 */
#include "Menus.h"

#include <algorithm>
#include <map>

#include "Forms.h"
#include "Handles.h"

namespace qex {

namespace {

// The class library's name for the hidden utility windows of non-visual objects.
constexpr const char* UtilWindowClass = "TPUtilWindow";

unique_hwnd g_commandWindow;
int g_popupMenus = 0;  // the window lives while any popup menu exists
// Command number to item, for the latest popup. The pointers are not owned; an item's destructor
// takes its own entries out.
std::map<UINT, TMenuItem*> g_commands;

LRESULT CALLBACK CommandWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A zero high word marks a menu command, as opposed to an accelerator or a control's
    // notification.
    if (msg == WM_COMMAND && HIWORD(wParam) == 0) {
        const auto found = g_commands.find(LOWORD(wParam));
        if (found != g_commands.end()) {
            TMenuItem* item = found->second;
            try {
                item->Click();
            } catch (...) {
                // An exception must not travel through the system code that called this window
                // procedure, so it ends here.
                Application->HandleException(item, std::current_exception());
            }
        }
        return 0;
    }
    return ::DefWindowProcA(wnd, msg, wParam, lParam);
}

// nextCommand is passed by reference so that numbering runs on through submenus: A, a submenu with
// B and C, then D get 1, 2, 3 and 4. Separators and submenu headings get no number.
HMENU BuildMenu(const TMenuItem& parent, UINT& nextCommand)
{
    HMENU menu = ::CreatePopupMenu();
    for (int i = 0; i < parent.Count(); ++i) {
        TMenuItem* item = parent.Items(i);
        const UINT state = item->Enabled() ? MF_ENABLED : MF_GRAYED;
        if (item->CaptionW() == L"-") {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else if (item->Count() > 0) {
            HMENU sub = BuildMenu(*item, nextCommand);
            ::AppendMenuW(menu, MF_POPUP | MF_STRING | state, reinterpret_cast<UINT_PTR>(sub), item->CaptionW().c_str());
        } else {
            const UINT command = nextCommand++;
            g_commands[command] = item;
            ::AppendMenuW(menu, MF_STRING | state, command, item->CaptionW().c_str());
        }
    }
    return menu;
}

}  // namespace

HWND PopupCommandWindow()
{
    if (!g_commandWindow) {
        // Registered with DefWindowProcA, only when this module has no such class yet; each
        // window is then pointed at its own procedure.
        WNDCLASSA existing{};
        if (!::GetClassInfoA(LibraryModule(), UtilWindowClass, &existing)) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = ::DefWindowProcA;
            wc.hInstance = LibraryModule();
            wc.lpszClassName = UtilWindowClass;
            ::RegisterClassA(&wc);
        }
        HWND wnd = ::CreateWindowExA(WS_EX_TOOLWINDOW, UtilWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                     LibraryModule(), nullptr);
        if (!wnd) throw EOSError(Format("Error creating window: %s", {SysErrorMessage(LastOSError())}));
        ::SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CommandWindowProc));
        g_commandWindow.reset(wnd);
    }
    return g_commandWindow.get();
}

void FinalizeMenus() { g_commandWindow.reset(); }

// ---- TMenuItem ----

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem()
{
    // A command may still be waiting in the message queue; with its entry gone it finds nothing
    // and is ignored.
    for (auto it = g_commands.begin(); it != g_commands.end();) {
        if (it->second == this) it = g_commands.erase(it);
        else ++it;
    }
    if (parent_) parent_->Remove(this);
    while (!items_.empty()) {
        TMenuItem* child = items_.back();
        items_.pop_back();
        // Cleared first, so that the child's destructor does not call Remove on this item while it
        // is being destroyed.
        child->parent_ = nullptr;
        child->Free();
    }
}

std::string TMenuItem::Caption() const { return WideToAnsi(caption_); }
void TMenuItem::SetCaption(const std::string& caption) { caption_ = AnsiToWide(caption); }
std::string TMenuItem::Hint() const { return WideToAnsi(hint_); }
void TMenuItem::SetHint(const std::string& hint) { hint_ = AnsiToWide(hint); }

void TMenuItem::Add(TMenuItem* item)
{
    // An item has at most one parent. Adding it again to the same one moves it to the end.
    if (item->parent_) item->parent_->Remove(item);
    item->parent_ = this;
    items_.push_back(item);
}

void TMenuItem::Remove(TMenuItem* item)
{
    const auto at = std::find(items_.begin(), items_.end(), item);
    if (at == items_.end()) return;
    items_.erase(at);
    item->parent_ = nullptr;
}

void TMenuItem::Click() { DispatchEvent(OnClick, this); }

bool TMenuItem::SetProperty(const std::string& name, const TPropertyValue& value)
{
    if (SameTextAscii(name, "Caption")) caption_ = value.AsText(name);
    else if (SameTextAscii(name, "Hint")) hint_ = value.AsText(name);
    else if (SameTextAscii(name, "Enabled")) enabled_ = value.AsBoolean(name);
    else return TComponent::SetProperty(name, value);
    return true;
}

bool TMenuItem::GetTextProperty(const std::string& name, std::wstring& value) const
{
    if (SameTextAscii(name, "Caption")) value = caption_;
    else if (SameTextAscii(name, "Hint")) value = hint_;
    else return TComponent::GetTextProperty(name, value);
    return true;
}

bool TMenuItem::SetEvent(const std::string& name, TNotifyEvent handler)
{
    if (!SameTextAscii(name, "OnClick")) return TComponent::SetEvent(name, std::move(handler));
    OnClick = std::move(handler);
    return true;
}

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(nullptr))
{
    ++g_popupMenus;
}

TPopupMenu::~TPopupMenu()
{
    // The items go while the window still exists; the last popup menu then takes the window with
    // it.
    items_.reset();
    if (--g_popupMenus == 0) g_commandWindow.reset();
}

void TPopupMenu::Popup(int x, int y)
{
    HWND sink = PopupCommandWindow();
    // Cleared here and not after the menu closes: TrackPopupMenu posts the command, which is
    // handled once Popup has returned and still needs the table.
    g_commands.clear();
    // Starts at 1 because separators are appended with 0.
    UINT nextCommand = 1;
    HMENU menu = BuildMenu(*items_, nextCommand);
    ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON | TPM_RIGHTBUTTON, x, y, 0, sink, nullptr);
    ::DestroyMenu(menu);  // the submenus go with it
}

}  // namespace qex
