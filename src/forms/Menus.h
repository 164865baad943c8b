// Popup menus with items and submenus. The menu's commands arrive at a hidden utility window of
// the class "TPUtilWindow", registered for the module holding the code when first needed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Component.h"

namespace qex {

class TPopupMenu;

// A menu item. Freeing one removes it from the item that holds it and frees its own items.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;
    const char* ClassName() const override { return "TMenuItem"; }

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    const std::wstring& CaptionW() const { return caption_; }
    void SetCaptionW(const std::wstring& caption) { caption_ = caption; }
    std::string Hint() const;
    void SetHint(const std::string& hint);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    TNotifyEvent OnClick;

    // The submenu: items in the order added.
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(static_cast<size_t>(index)); }
    void Add(TMenuItem* item);      // appends; the item leaves the parent it had
    void Remove(TMenuItem* item);   // takes it out without freeing it
    TMenuItem* Parent() const { return parent_; }

    // Runs OnClick through the event dispatcher.
    void Click();

    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    bool GetTextProperty(const std::string& name, std::wstring& value) const override;
    bool SetEvent(const std::string& name, TNotifyEvent handler) override;

private:
    friend class TPopupMenu;
    std::wstring caption_;
    std::wstring hint_;
    bool enabled_ = true;
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;
    const char* ClassName() const override { return "TPopupMenu"; }
    // The top level: Items().Count(), Items().Items(i), Items().Add(item).
    TMenuItem& Items() { return *items_; }
    // Shows the menu with its top-left corner at the screen point (X, Y) and returns when it
    // closes; the picked item's OnClick runs when its command reaches the utility window.
    void Popup(int x, int y);

private:
    Owned<TMenuItem> items_;
};

// The hidden utility window that receives the popup menus' commands; created on first use.
HWND PopupCommandWindow();
// Destroys the utility window (the class itself stays registered, as the class library leaves
// it; the library's unload unregisters it).
void FinalizeMenus();

}  // namespace qex
