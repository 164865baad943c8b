// Controls: components with a place on a form and a real window of their own, created through
// the wide Windows API when the form's window is created (or earlier, on demand).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Component.h"
#include "Graphics.h"

namespace qex {

class TWinControl;
class TForm;

// A message as a control handles it.
struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

// Sent to a control (through Perform, not through Windows) after its Enabled changed.
constexpr UINT CM_ENABLEDCHANGED = 0xB00C;

// Each control's window carries its component name as the window property NamePropertyName:
// a global atom of the name, readable from any process with GlobalGetAtomNameW.
constexpr const wchar_t* NamePropertyName = L"QExName";

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;
    const char* ClassName() const override { return "TControl"; }

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);
    // The form that (through its parents) holds the control, or null.
    TForm* ParentForm() const;

    // Bounds in screen pixels, relative to the parent's client area. The layout loader scales
    // its 120-ppi numbers before it sets them.
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);
    // The client area's top-left corner in screen coordinates.
    POINT ClientOrigin() const;

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const { return enabled_; }
    // Stores the state, then Perform(CM_ENABLEDCHANGED) when it changed.
    void SetEnabled(bool enabled);

    // Caption (buttons, labels, forms, panels, pages). 8-bit text in the system code page; the
    // W forms carry any language, and the translator uses them.
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    const std::wstring& CaptionW() const { return caption_; }
    virtual void SetCaptionW(const std::wstring& caption);
    std::string Hint() const;
    void SetHint(const std::string& hint);

    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool parentFont);
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    // Mirrors the control's layout right to left (set on the form; children inherit it).
    bool RightToLeft() const;

    virtual void Invalidate();

    // Handles a message through WndProc, without Windows, and returns its result.
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    bool GetTextProperty(const std::string& name, std::wstring& value) const override;

protected:
    // The control's messages; derived classes handle theirs and pass the rest to the base.
    virtual void WndProc(TMessage& message);
    // The base handling: a control that is now disabled gives up the focus, and its window is
    // enabled or disabled.
    virtual void CMEnabledChanged(TMessage& message);
    virtual void CaptionChanged() {}
    virtual void BoundsChanged() {}
    virtual void FontChanged() {}
    void ParentFontChanged();

    TWinControl* parent_ = nullptr;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    std::wstring caption_;
    std::wstring hint_;
    TFont font_;
    bool parentFont_ = true;
    bool assigningParentFont_ = false;
    TColor color_ = clBtnFace;

    friend class TWinControl;
};

// What a control's window is created with.
struct TCreateParams {
    std::wstring className;  // a registered class: a system class or one of the layer's own
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    HWND parent = nullptr;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;
    const char* ClassName() const override { return "TWinControl"; }

    // The window, created (with the parents' windows) when first asked for.
    HWND Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }
    void HandleNeeded() { Handle(); }
    void DestroyHandle();

    // Direct child controls, in the order they were given this parent.
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }

    // The place among the parent's windowed controls that Tab visits: the order they were given
    // the parent in, where setting TabOrder moves a control to that place.
    int TabOrder() const;
    void SetTabOrder(int tabOrder);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool tabStop);

    bool Focused() const;
    virtual void SetFocus();
    bool CanFocus() const;

    void Invalidate() override;

    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    // Align = alClient: the control fills its parent's client area.
    bool AlignClient() const { return alignClient_; }
    void SetAlignClient(bool alignClient);

    // The control whose window is Wnd, when Wnd is a window of the layer, or null.
    static TWinControl* FromHandle(HWND wnd);
    // Places the children's windows in tab order (tab stops, accelerators).
    void UpdateTabOrder();

protected:
    virtual void CreateParams(TCreateParams& params);
    // Runs right after the window exists: pushes the control's state into it.
    virtual void CreateWnd() {}
    // Runs before the window goes: pulls whatever the control keeps only in the window.
    virtual void DestroyWnd() {}
    // WM_COMMAND and WM_NOTIFY that the parent received from this control's window.
    virtual void CommandNotify(WORD code) { (void)code; }
    virtual LRESULT NotifyNotify(NMHDR* header) { (void)header; return 0; }
    // A WM_COMMAND that IsDialogMessage or a menu sent with no control window (Enter, Esc).
    virtual bool DialogCommand(WORD id) { (void)id; return false; }
    // Whether the control takes a place in its parent's tab order (labels, bevels and speed
    // buttons do not: they never take the focus).
    virtual bool InTabList() const { return true; }
    // Runs once the children's windows exist too.
    virtual void ChildHandlesCreated() {}
    // The area that children aligned to the client fill, in client coordinates.
    void Realign();

public:
    virtual RECT AlignRect();

protected:

    void WndProc(TMessage& message) override;
    void CaptionChanged() override;
    void BoundsChanged() override;
    void FontChanged() override;
    void DefaultHandler(TMessage& message);

    HWND handle_ = nullptr;
    WNDPROC defaultProc_ = nullptr;
    int controlId_ = 0;

private:
    static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void AttachHandle(HWND wnd, WNDPROC defaultProc);
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    HFONT EffectiveFont() const;

    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;
    bool tabStop_ = false;
    bool alignClient_ = false;
    ATOM nameAtom_ = 0;

    friend class TControl;
};

// A control that paints itself: Paint runs on WM_PAINT with Canvas() bound to the paint DC.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    const char* ClassName() const override { return "TCustomControl"; }
    TCanvas& Canvas() { return canvas_; }

protected:
    virtual void Paint();
    void CreateParams(TCreateParams& params) override;
    void WndProc(TMessage& message) override;

private:
    TCanvas canvas_;
};

}  // namespace qex
