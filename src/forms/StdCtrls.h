// The standard controls of the dialogs: panel, label, button, bevel, combo box, list box,
// Unicode edit, page control with pages and speed button.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Classes.h"
#include "Controls.h"

namespace qex {

class TBasicAction;
class TAction;

// An index outside a list: "List index out of bounds (<index>)".
class EStringListError : public Exception {
    using Exception::Exception;
};

enum class TBevelCut { None, Lowered, Raised };

// A container that paints its background, its bevels and its centred caption.
class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* owner);
    const char* ClassName() const override { return "TPanel"; }
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut cut);  // repaints
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut cut);
    bool SetProperty(const std::string& name, const TPropertyValue& value) override;

protected:
    // Background in Color, the bevels, the caption centred; leaves the canvas font set to the
    // panel's font and the brush clear.
    void Paint() override;
    void CreateParams(TCreateParams& params) override;

private:
    TBevelCut bevelOuter_ = TBevelCut::Raised;
    TBevelCut bevelInner_ = TBevelCut::None;
};

// Static text; "&" marks an accelerator that moves the focus to FocusControl.
class TLabel : public TWinControl {
public:
    explicit TLabel(TComponent* owner);
    const char* ClassName() const override { return "TLabel"; }
    bool InTabList() const override { return false; }
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* control);
    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    void Loaded() override;

protected:
    // With AutoSize (the default) the label takes the size of its text when its window is made.
    void CreateParams(TCreateParams& params) override;
    void CaptionChanged() override;

private:
    bool autoSize_ = true;
    bool wordWrap_ = false;
    TWinControl* focusControl_ = nullptr;
    std::string focusControlName_;
};

// A push button. Click sets the form's ModalResult to the button's (when not 0), then runs
// the action's OnExecute (when linked) or OnClick.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    ~TButton() override;
    const char* ClassName() const override { return "TButton"; }
    bool Default() const { return default_; }
    void SetDefault(bool isDefault);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool isCancel);
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }
    // The linked action: the button shows its caption and hint, follows its Enabled and runs
    // its OnExecute when clicked.
    TAction* Action() const { return action_; }
    void SetAction(TAction* action);
    void Click();
    TNotifyEvent OnClick;

    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    bool SetEvent(const std::string& name, TNotifyEvent handler) override;
    void Loaded() override;
    int ControlId() const { return controlId_; }

protected:
    void CreateParams(TCreateParams& params) override;
    void CommandNotify(WORD code) override;
    // A focused button is the one Enter presses, and looks it, as in any dialog.
    void WndProc(TMessage& message) override;

private:
    void ShowAsDefault(bool isDefault);
    bool default_ = false;
    bool cancel_ = false;
    int modalResult_ = 0;
    TAction* action_ = nullptr;
    std::string actionName_;
    friend class TAction;
};

enum class TBevelShape { Box, Frame, TopLine, BottomLine, LeftLine, RightLine };

// An etched line or frame.
class TBevel : public TCustomControl {
public:
    explicit TBevel(TComponent* owner);
    const char* ClassName() const override { return "TBevel"; }
    bool InTabList() const override { return false; }
    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape shape);
    bool SetProperty(const std::string& name, const TPropertyValue& value) override;

protected:
    void Paint() override;

private:
    TBevelShape shape_ = TBevelShape::Box;
    bool lowered_ = true;
};

// The items of a list box or combo box, kept by the control also while it has no window.
// With the control sorted, Add puts a text at its alphabetical place (case-insensitive, as the
// system's sorted lists compare) and returns that index.
class TItems {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    std::string operator[](int index) const;   // system code page
    std::string Get(int index) const { return (*this)[index]; }
    const std::wstring& GetW(int index) const;
    int Add(const std::string& text);
    int AddW(const std::wstring& text);
    // Replaces the text of a row in place, without sorting; the selection stays.
    void Put(int index, const std::string& text);
    void Delete(int index);
    void Clear();
    // Clear, then Add each string of the list.
    void Assign(const TStringList& list);
    int IndexOf(const std::string& text) const;  // case-insensitive; -1 when absent

private:
    friend class TListControl;
    explicit TItems(class TListControl& control) : control_(control) {}
    class TListControl& control_;
    std::vector<std::wstring> items_;
};

// What list box and combo box share: items, sorting, the selected row.
class TListControl : public TWinControl {
public:
    explicit TListControl(TComponent* owner);
    TItems& Items() { return items_; }
    const TItems& Items() const { return items_; }
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    // -1 when no row is selected. Setting it raises no OnClick.
    virtual int ItemIndex() const;
    virtual void SetItemIndex(int index);
    bool SetProperty(const std::string& name, const TPropertyValue& value) override;

protected:
    // The window's messages for the items; set by the list box and the combo box.
    struct ListMessages {
        UINT addString, insertString, deleteString, resetContent, getCurSel, setCurSel;
    };
    virtual ListMessages Messages() const = 0;
    void CreateWnd() override;
    void DestroyWnd() override;
    int selected_ = -1;  // kept while there is no window

private:
    friend class TItems;
    int InsertItem(int index, const std::wstring& text);
    void ReplaceItem(int index, const std::wstring& text);
    void DeleteItem(int index);
    void ClearItems();
    TItems items_;
    bool sorted_ = false;
};

enum class TComboBoxStyle { DropDown, DropDownList };

class TComboBox : public TListControl {
public:
    explicit TComboBox(TComponent* owner);
    const char* ClassName() const override { return "TComboBox"; }
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle style) { style_ = style; }
    // The selected item's text; empty when none is selected (drop-down list style).
    std::string Text() const;
    std::wstring TextW() const;
    TNotifyEvent OnChange;
    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    bool SetEvent(const std::string& name, TNotifyEvent handler) override;
    bool GetTextProperty(const std::string& name, std::wstring& value) const override;

protected:
    ListMessages Messages() const override;
    void CreateParams(TCreateParams& params) override;
    void CommandNotify(WORD code) override;

private:
    TComboBoxStyle style_ = TComboBoxStyle::DropDown;
    std::wstring text_;  // the edit text of the drop-down style
};

class TListBox : public TListControl {
public:
    explicit TListBox(TComponent* owner);
    const char* ClassName() const override { return "TListBox"; }
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height) { itemHeight_ = height; }
    // Raised when the user changes the selection with the mouse or the keyboard.
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    bool SetEvent(const std::string& name, TNotifyEvent handler) override;

protected:
    ListMessages Messages() const override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void CommandNotify(WORD code) override;

private:
    int itemHeight_ = 0;  // 0: the system's
};

// A single-line edit field that holds UTF-16 text. Positions count UTF-16 characters; 0 lies
// before the first.
class TTntEdit : public TWinControl {
public:
    explicit TTntEdit(TComponent* owner);
    const char* ClassName() const override { return "TTntEdit"; }
    std::wstring Text() const;
    void SetText(const std::wstring& text);
    int SelStart();
    void SetSelStart(int start);        // the caret there, nothing selected
    int SelLength();
    void SetSelLength(int length);      // selects Length characters from SelStart
    std::wstring SelText();
    void SetSelText(const std::wstring& text);  // replaces the selection, or inserts at the caret
    TNotifyEvent OnChange;
    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    bool SetEvent(const std::string& name, TNotifyEvent handler) override;
    bool GetTextProperty(const std::string& name, std::wstring& value) const override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void CommandNotify(WORD code) override;

private:
    std::wstring text_;  // while there is no window
};

class TPageControl;

// One page of a page control; its Caption is the tab's text.
class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* owner);
    const char* ClassName() const override { return "TTabSheet"; }
    TPageControl* PageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* pageControl);
    int PageIndex() const;
    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    void SetParent(TWinControl* parent) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CaptionChanged() override;

private:
    TPageControl* pageControl_ = nullptr;
};

class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* owner);
    const char* ClassName() const override { return "TPageControl"; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int index) const { return pages_.at(static_cast<size_t>(index)); }
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const { return activePage_; }
    void SetActivePageIndex(int index);
    TNotifyEvent OnChange;
    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    bool SetEvent(const std::string& name, TNotifyEvent handler) override;
    void Loaded() override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    LRESULT NotifyNotify(NMHDR* header) override;
    void BoundsChanged() override;
    void ChildHandlesCreated() override;

public:
    RECT AlignRect() override;

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void PageCaptionChanged(TTabSheet* page);
    void ShowActivePage();
    std::vector<TTabSheet*> pages_;
    int activePage_ = 0;
    std::string activePageName_;
};

// A flat button with a glyph that never takes the keyboard focus. Clicked with the mouse (or
// BM_CLICK), it runs OnClick.
class TSpeedButton : public TCustomControl {
public:
    explicit TSpeedButton(TComponent* owner);
    ~TSpeedButton() override;
    const char* ClassName() const override { return "TSpeedButton"; }
    bool InTabList() const override { return false; }
    // The glyph: a bitmap resource of the module holding the code; its bottom-left pixel's
    // colour is transparent.
    void LoadGlyph(const std::wstring& resourceName);
    bool HasGlyph() const { return static_cast<bool>(glyph_); }
    void Click();
    TNotifyEvent OnClick;
    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    bool SetEvent(const std::string& name, TNotifyEvent handler) override;

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;

private:
    unique_hgdiobj glyph_;
    HIMAGELIST glyphList_ = nullptr;
    int glyphWidth_ = 0;
    int glyphHeight_ = 0;
    bool pressed_ = false;
};

}  // namespace qex
