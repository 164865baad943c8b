/*
 * Connects control objects to system windows and keeps the two in step. Setters store their value
 * in the object and pass it on only if a window exists; Handle creates the window on first use
 * from those stored values, parents before children. AttachHandle then routes the window's
 * messages through WindowProc to the object's virtual WndProc, which hands command and notify
 * messages back to the child that sent them and leaves the rest to the original procedure.
 * WM_NCDESTROY undoes the link, after which Handle can create a new window. Font, alignment and
 * tab order changes spread through the parent's child lists.
 */
#include "Controls.h"

#include <algorithm>
#include <cwchar>

#include "Forms.h"
#include "FormsInternal.h"
#include "Handles.h"

namespace qex {

// ---- the layer's window classes and the window-to-object link ----

namespace {

// Per module, so that the library and a program that links the same units never take each
// other's windows for their own.
const wchar_t* ObjectPropertyName()
{
    // Built once and kept for the life of the module, so the pointer returned stays valid.
    static const std::wstring name = [] {
        wchar_t buffer[40];
        std::swprintf(buffer, 40, L"QExObject%p", static_cast<void*>(LibraryModule()));
        return std::wstring(buffer);
    }();
    return name.c_str();
}

int NextControlId()
{
    // Above IDOK, IDCANCEL and the other dialog command numbers.
    static int next = 1000;
    // The first id given out is 1001; after 0x7FFF the count starts again at 1001, so ids can
    // repeat in a long run. WndProc finds the sender of a notification by its window handle, not
    // by this id.
    if (++next > 0x7FFF) next = 1001;
    return next;
}

bool g_classesRegistered = false;

}  // namespace

// The library's manifest (resource 2) asks for common controls 6; a DLL's manifest counts only
// where its activation context is active, so windows are made inside it. A module without such
// a manifest (a test program) makes them in the process's own context.
namespace {
HANDLE g_activationContext = INVALID_HANDLE_VALUE;
bool g_activationContextTried = false;
}  // namespace

ActivationScope::ActivationScope()
{
    // The flag is set before the attempt, so a module without the manifest fails once and is not
    // asked again for each window.
    if (!g_activationContextTried) {
        g_activationContextTried = true;
        ACTCTXW request{};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.hModule = LibraryModule();
        request.lpResourceName = MAKEINTRESOURCEW(2);
        g_activationContext = ::CreateActCtxW(&request);
    }
    // active_ records success, because the destructor may deactivate only what was activated here
    // and needs the cookie for it.
    if (g_activationContext != INVALID_HANDLE_VALUE && ::ActivateActCtx(g_activationContext, &cookie_)) active_ = true;
}

void ReleaseActivationContext()
{
    if (g_activationContext != INVALID_HANDLE_VALUE) ::ReleaseActCtx(g_activationContext);
    g_activationContext = INVALID_HANDLE_VALUE;
    // Clearing the flag lets a later ActivationScope create the context afresh.
    g_activationContextTried = false;
}

ActivationScope::~ActivationScope()
{
    if (active_) ::DeactivateActCtx(0, cookie_);
}

void RegisterLayerClasses()
{
    if (g_classesRegistered) return;
    // Common controls are initialised inside the scope so that the version named by the manifest
    // is the one loaded.
    ActivationScope activation;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ::DefWindowProcW;  // each window is subclassed to its object right away
    wc.hInstance = LibraryModule();
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = FormClassName;
    ::RegisterClassExW(&wc);
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    // No class brush: TCustomControl paints its own background. The redraw styles repaint the
    // whole control on a size change, not just the uncovered strip.
    wc.hbrBackground = nullptr;
    wc.lpszClassName = ControlClassName;
    ::RegisterClassExW(&wc);
    g_classesRegistered = true;
}

void UnregisterLayerClasses()
{
    if (!g_classesRegistered) return;
    ::UnregisterClassW(FormClassName, LibraryModule());
    ::UnregisterClassW(ControlClassName, LibraryModule());
    g_classesRegistered = false;
}

// ---- TControl ----

TControl::TControl(TComponent* owner) : TComponent(owner)
{
    // The font reports every change here. A change made by the program ends the inheritance from
    // the parent, while a copy of the parent's font, marked by assigningParentFont_, leaves
    // parentFont_ on.
    font_.OnChange = [this] {
        if (!assigningParentFont_) parentFont_ = false;
        FontChanged();
    };
}

TControl::~TControl()
{
    // Keeps the parent's lists free of a dangling pointer. If the parent went first, its
    // destructor has already set parent_ to null.
    if (parent_) parent_->RemoveControl(this);
}


void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_) return;
    if (parent_) parent_->RemoveControl(this);
    // parent_ must be set before InsertControl, which may create this control's window at once and
    // then reads the parent's handle through parent_.
    parent_ = parent;
    if (parent_) {
        parent_->InsertControl(this);
        if (parentFont_) {
            // Every copy of the parent's font is bracketed by this flag; without it the OnChange
            // handler would take the copy for a font of the control's own and clear parentFont_.
            assigningParentFont_ = true;
            font_.Assign(parent_->Font());
            assigningParentFont_ = false;
        }
    }
}

TForm* TControl::ParentForm() const
{
    // The search starts with the control itself, so a form is its own ParentForm.
    const TControl* control = this;
    while (control) {
        if (auto* form = dynamic_cast<const TForm*>(control)) return const_cast<TForm*>(form);
        control = control->parent_;
    }
    return nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Unchanged bounds stop here, which also ends the chain when Realign sets a child to the size
    // it already has.
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    BoundsChanged();
}

POINT TControl::ClientOrigin() const
{
    // With a window the system gives the screen position. Without one, the control's offset is
    // added to its parent's origin: a label at (8, 4) in a panel whose client area starts at (100,
    // 200) gives (108, 204).
    if (auto* self = dynamic_cast<const TWinControl*>(this); self && self->HandleAllocated()) {
        POINT origin{0, 0};
        ::ClientToScreen(self->handle_, &origin);
        return origin;
    }
    POINT origin{left_, top_};
    if (parent_) {
        const POINT parentOrigin = parent_->ClientOrigin();
        origin.x += parentOrigin.x;
        origin.y += parentOrigin.y;
    }
    return origin;
}

void TControl::SetVisible(bool visible)
{
    if (visible == visible_) return;
    visible_ = visible;
    // Before the window exists the flag alone is enough, as CreateParams turns it into WS_VISIBLE.
    // SW_SHOWNA shows the window without activating it.
    if (auto* self = dynamic_cast<TWinControl*>(this); self && self->HandleAllocated())
        ::ShowWindow(self->handle_, visible ? SW_SHOWNA : SW_HIDE);
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Sent as a message so that derived classes can react in their WndProc; Perform needs no
    // window for this.
    Perform(CM_ENABLEDCHANGED);
}

std::string TControl::Caption() const { return WideToAnsi(caption_); }
void TControl::SetCaption(const std::string& caption) { SetCaptionW(AnsiToWide(caption)); }

void TControl::SetCaptionW(const std::wstring& caption)
{
    if (caption == caption_) return;
    caption_ = caption;
    CaptionChanged();
}

std::string TControl::Hint() const { return WideToAnsi(hint_); }
void TControl::SetHint(const std::string& hint) { hint_ = AnsiToWide(hint); }

void TControl::SetParentFont(bool parentFont)
{
    parentFont_ = parentFont;
    // Without a parent only the flag is kept, and SetParent copies the font later. Switching the
    // flag off leaves the current font as it is.
    if (parentFont_ && parent_) {
        assigningParentFont_ = true;
        font_.Assign(parent_->Font());
        assigningParentFont_ = false;
    }
}

void TControl::SetColor(TColor color)
{
    if (color == color_) return;
    color_ = color;
    Invalidate();
}

bool TControl::RightToLeft() const
{
    const TForm* form = ParentForm();
    return form && form->Mirrored();
}

void TControl::Invalidate() {}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage message{msg, wParam, lParam, 0};
    // Calls the virtual WndProc directly, not through the window, so it also works for controls
    // without one. Exceptions reach the caller instead of WindowProc's handler.
    WndProc(message);
    return message.Result;
}

void TControl::WndProc(TMessage& message)
{
    if (message.Msg == CM_ENABLEDCHANGED) CMEnabledChanged(message);
}

void TControl::CMEnabledChanged(TMessage&)
{
    auto* self = dynamic_cast<TWinControl*>(this);
    // Without a window there is nothing to do now: CreateParams sets WS_DISABLED from enabled_
    // later.
    if (!self || !self->HandleAllocated()) return;
    if (!enabled_) {
        // Give up the focus before the window refuses input.
        const HWND focus = ::GetFocus();
        // The focus may sit in a child window, so IsChild is asked too. It moves to the form, or
        // to no window when the control is the form itself or has none.
        if (focus && (focus == self->handle_ || ::IsChild(self->handle_, focus))) {
            const TForm* form = ParentForm();
            ::SetFocus(form && form != this ? const_cast<TForm*>(form)->Handle() : nullptr);
        }
    }
    ::EnableWindow(self->handle_, enabled_);
    Invalidate();
}

void TControl::ParentFontChanged()
{
    auto* self = dynamic_cast<TWinControl*>(this);
    if (!self) return;
    // Goes one level down; a windowed child whose font changes passes it on through its own
    // FontChanged. Children with a font of their own are skipped, and with them their subtree.
    for (TControl* child : self->controls_) {
        if (!child->parentFont_) continue;
        child->assigningParentFont_ = true;
        child->font_.Assign(font_);
        child->assigningParentFont_ = false;
    }
}

bool TControl::SetProperty(const std::string& name, const TPropertyValue& value)
{
    const auto is = [&](const char* candidate) { return SameTextAscii(name, candidate); };
    // Each of the four position properties changes one value and repeats the other three, so they
    // may come in any order. Layout measures pass through ScaleFromLayout first.
    if (is("Left")) SetBounds(ScaleFromLayout(value.AsInteger(name)), top_, width_, height_);
    else if (is("Top")) SetBounds(left_, ScaleFromLayout(value.AsInteger(name)), width_, height_);
    else if (is("Width")) SetBounds(left_, top_, ScaleFromLayout(value.AsInteger(name)), height_);
    else if (is("Height")) SetBounds(left_, top_, width_, ScaleFromLayout(value.AsInteger(name)));
    else if (is("Caption")) SetCaptionW(value.AsText(name));
    else if (is("Hint")) hint_ = value.AsText(name);
    else if (is("Visible")) SetVisible(value.AsBoolean(name));
    else if (is("Enabled")) SetEnabled(value.AsBoolean(name));
    else if (is("ParentFont")) SetParentFont(value.AsBoolean(name));
    else if (is("Font.Name")) font_.SetName(value.AsAnsiText(name));
    else if (is("Font.Height")) font_.SetHeight(ScaleFromLayout(value.AsInteger(name)));
    else if (is("Font.Color")) font_.SetColor(ColorFromIdentifier(value, name));
    else if (is("Font.Style")) font_.SetBold(value.HasItem("fsBold"));
    else if (is("Font.Charset") || is("ShowHint") || is("ParentShowHint") || is("ParentColor")) {
        // Accepted as the class library writes them; the layer has no use for them.
    } else if (is("Color")) SetColor(ColorFromIdentifier(value, name));
    else return TComponent::SetProperty(name, value);
    return true;
}

bool TControl::GetTextProperty(const std::string& name, std::wstring& value) const
{
    // Gives the stored wide text, whereas Caption() and Hint() convert to the system code page and
    // can lose characters.
    if (SameTextAscii(name, "Caption")) value = caption_;
    else if (SameTextAscii(name, "Hint")) value = hint_;
    else return TComponent::GetTextProperty(name, value);
    return true;
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* owner) : TControl(owner), controlId_(NextControlId()) {}

TWinControl::~TWinControl()
{
    // The window goes while the child list is still intact. Derived parts of the object are
    // already gone, so messages sent during this call reach TWinControl::WndProc and not an
    // override.
    DestroyHandle();
    // The children are not freed here, since their owner does that; clearing parent_ keeps their
    // destructors from calling into this object.
    for (TControl* child : controls_) child->parent_ = nullptr;
    controls_.clear();
}

TWinControl* TWinControl::FromHandle(HWND wnd)
{
    if (!wnd) return nullptr;
    // Null for a window without this module's property, so callers can pass any window handle.
    return static_cast<TWinControl*>(::GetPropW(wnd, ObjectPropertyName()));
}

HWND TWinControl::Handle()
{
    if (handle_) return handle_;
    // The parent needs its window first, as CreateParams passes it to the system. Creating it runs
    // the child loop below in the parent, which normally makes this window too; hence the second
    // test of handle_.
    if (parent_) parent_->HandleNeeded();
    if (handle_) return handle_;  // the parent created the children's windows
    RegisterLayerClasses();
    // The bounds are written directly, not through SetBounds: there is no window to move yet, and
    // CreateParams reads these fields next.
    if (alignClient_ && parent_) {
        const RECT area = parent_->AlignRect();
        left_ = area.left;
        top_ = area.top;
        width_ = area.right - area.left;
        height_ = area.bottom - area.top;
    }

    TCreateParams params;
    CreateParams(params);
    const std::wstring text = caption_;
    ActivationScope activation;
    // Messages sent during creation still go to the window class's own procedure, because the
    // object is attached only afterwards. For a child window the menu argument carries the control
    // id.
    HWND wnd = ::CreateWindowExW(params.exStyle, params.className.c_str(), text.c_str(), params.style,
                                 params.x, params.y, params.width, params.height, params.parent,
                                 (params.style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId_)) : nullptr,
                                 LibraryModule(), nullptr);
    if (!wnd)
        throw EOSError(Format("Error creating window of %s: %s", {Name(), SysErrorMessage(LastOSError())}));
    // The procedure found on the window is kept as its default, so that system classes such as
    // STATIC go on behaving as they do.
    AttachHandle(wnd, reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(wnd, GWLP_WNDPROC)));
    ::SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(EffectiveFont()), FALSE);
    CreateWnd();
    for (TControl* child : controls_)
        if (auto* win = dynamic_cast<TWinControl*>(child)) win->HandleNeeded();
    // Follows the child loop because only children that have a window can be put in order.
    UpdateTabOrder();
    ChildHandlesCreated();
    return handle_;
}

void TWinControl::AttachHandle(HWND wnd, WNDPROC defaultProc)
{
    handle_ = wnd;
    defaultProc_ = defaultProc;
    ::SetPropW(wnd, ObjectPropertyName(), this);
    const std::wstring name = AnsiToWide(Name());
    if (!name.empty()) {
        // GlobalAddAtomW counts references, so nameAtom_ is kept for the matching GlobalDeleteAtom
        // in WM_NCDESTROY.
        nameAtom_ = ::GlobalAddAtomW(name.c_str());
        ::SetPropW(wnd, NamePropertyName, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(nameAtom_)));
    }
    ::SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWinControl::WindowProc));
}

void TWinControl::DestroyHandle()
{
    // DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns, so handle_ is null
    // afterwards. It must be called on the thread that created the window.
    if (handle_) ::DestroyWindow(handle_);  // WM_NCDESTROY detaches it
}

HFONT TWinControl::EffectiveFont() const { return font_.Handle(); }

void TWinControl::CreateParams(TCreateParams& params)
{
    // Defaults for a child window, taken from the stored state. Overrides call this first and then
    // change what differs, as TCustomControl does with the class name.
    params.className = L"STATIC";
    params.style = WS_CHILD | WS_CLIPSIBLINGS;
    if (visible_) params.style |= WS_VISIBLE;
    if (!enabled_) params.style |= WS_DISABLED;
    if (tabStop_) params.style |= WS_TABSTOP;
    params.x = left_;
    params.y = top_;
    params.width = width_;
    params.height = height_;
    params.parent = parent_ ? parent_->handle_ : nullptr;
}

LRESULT CALLBACK TWinControl::WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TWinControl* control = FromHandle(wnd);
    if (!control) return ::DefWindowProcW(wnd, msg, wParam, lParam);
    TMessage message{msg, wParam, lParam, 0};
    // No C++ exception may cross the system's frames: it goes to the application's handling.
    try {
        control->WndProc(message);
    } catch (...) {
        Application->HandleException(control, std::current_exception());
    }
    // After an exception this returns whatever Result held at that point, which is 0 if nothing
    // had set it.
    return message.Result;
}

void TWinControl::DefaultHandler(TMessage& message)
{
    // Messages performed on a control without a window end here with Result unchanged.
    if (!handle_) return;
    message.Result = ::CallWindowProcW(defaultProc_ ? defaultProc_ : ::DefWindowProcW, handle_, message.Msg,
                                       message.WParam, message.LParam);
}

void TWinControl::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_COMMAND:
        // A nonzero LParam is the window of the control that sent the notification, and the high
        // word of WParam is its code. With zero the command comes from a menu, an accelerator or
        // the dialog keys, and the low word is its id.
        if (message.LParam) {
            if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(message.LParam))) {
                child->CommandNotify(HIWORD(message.WParam));
                return;
            }
        } else if (DialogCommand(LOWORD(message.WParam))) {
            return;
        }
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(message.LParam);
        if (TWinControl* child = FromHandle(header->hwndFrom)) {
            // The child's answer becomes the result of the message, since some notifications let
            // the receiver decide what happens next.
            message.Result = child->NotifyNotify(header);
            return;
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        // Labels and buttons take their parent's background and their own font colour.
        const HDC dc = reinterpret_cast<HDC>(message.WParam);
        TWinControl* child = FromHandle(reinterpret_cast<HWND>(message.LParam));
        ::SetTextColor(dc, ColorToRGB(child ? child->Font().Color() : clWindowText));
        ::SetBkColor(dc, ColorToRGB(color_));
        // The system fills the background with the brush returned. SetBkColor uses the same
        // colour, so no differing box shows behind the text.
        message.Result = reinterpret_cast<LRESULT>(SolidBrushFor(color_));
        return;
    }
    case WM_DESTROY:
        DestroyWnd();
        break;
    case WM_NCDESTROY: {
        // The last message of the window. The default procedure runs first because DefaultHandler
        // needs handle_; then the procedure, both properties and the atom are undone, and clearing
        // handle_ lets Handle create a window again.
        const HWND wnd = handle_;
        DefaultHandler(message);
        ::SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defaultProc_));
        ::RemovePropW(wnd, ObjectPropertyName());
        ::RemovePropW(wnd, NamePropertyName);
        if (nameAtom_) ::GlobalDeleteAtom(nameAtom_);
        nameAtom_ = 0;
        handle_ = nullptr;
        return;
    }
    default:
        // These go to TControl, which dispatches CM_ENABLEDCHANGED; the system's procedure never
        // sees this range.
        if (message.Msg >= 0xB000 && message.Msg < 0xC000) {  // the layer's own messages
            TControl::WndProc(message);
            return;
        }
        break;
    }
    DefaultHandler(message);
}

void TWinControl::CaptionChanged()
{
    if (handle_) ::SetWindowTextW(handle_, caption_.c_str());
}

void TWinControl::BoundsChanged()
{
    // Before creation the fields are enough, as CreateParams reads them. With a window, aligned
    // children follow the new client area through Realign.
    if (!handle_) return;
    ::SetWindowPos(handle_, nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
    Realign();
}

void TWinControl::FontChanged()
{
    if (handle_) ::SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(EffectiveFont()), TRUE);
    // Runs with or without a window, so children created later already hold the inherited font.
    ParentFontChanged();
}

void TWinControl::Invalidate()
{
    if (handle_) ::InvalidateRect(handle_, nullptr, TRUE);
}

int TWinControl::TabOrder() const
{
    if (!parent_) return -1;
    const auto& list = parent_->tabList_;
    const auto at = std::find(list.begin(), list.end(), this);
    return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

void TWinControl::SetTabOrder(int tabOrder)
{
    if (!parent_) return;
    auto& list = parent_->tabList_;
    const auto at = std::find(list.begin(), list.end(), this);
    if (at == list.end()) return;
    // The control is taken out before its place is worked out, so tabOrder counts positions in the
    // final list. With A, B, C, moving A to 2 leaves B, C and inserts at 2, giving B, C, A. A
    // negative or too large value puts it last.
    list.erase(at);
    const size_t place = tabOrder < 0 ? list.size() : std::min(static_cast<size_t>(tabOrder), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(place), this);
    parent_->UpdateTabOrder();
}

void TWinControl::SetTabStop(bool tabStop)
{
    tabStop_ = tabStop;
    // Without a window the flag waits for CreateParams; an existing window has its style bit
    // changed in place.
    if (!handle_) return;
    LONG_PTR style = ::GetWindowLongPtrW(handle_, GWL_STYLE);
    style = tabStop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    ::SetWindowLongPtrW(handle_, GWL_STYLE, style);
}

bool TWinControl::Focused() const { return handle_ && ::GetFocus() == handle_; }

bool TWinControl::CanFocus() const
{
    // One hidden or disabled ancestor is enough to refuse the focus. Only the objects' flags are
    // read, so no window is needed.
    for (const TControl* control = this; control; control = control->parent_)
        if (!control->visible_ || !control->enabled_) return false;
    return true;
}

void TWinControl::SetFocus()
{
    ::SetFocus(Handle());
}

void TWinControl::InsertControl(TControl* control)
{
    controls_.push_back(control);
    auto* win = dynamic_cast<TWinControl*>(control);
    if (win && win->InTabList()) tabList_.push_back(win);
    // A parent that already has its window creates the child's at once; otherwise the loop in
    // Handle does it later.
    if (win && handle_ && !win->handle_) win->HandleNeeded();
}

void TWinControl::RemoveControl(TControl* control)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    // controls_ and tabList_ must both drop the pointer, as either would dangle once the control
    // is destroyed.
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), control), tabList_.end());
}

void TWinControl::UpdateTabOrder()
{
    if (!handle_) return;
    // The tab list first; then the controls outside it in their own order. A label stands right
    // before its focus control, so that its accelerator reaches that control.
    std::vector<TWinControl*> sequence;
    std::vector<TWinControl*> rest;
    for (TWinControl* win : tabList_)
        if (win->handle_) sequence.push_back(win);
    for (TControl* child : controls_) {
        auto* win = dynamic_cast<TWinControl*>(child);
        if (win && win->handle_ && !win->InTabList()) rest.push_back(win);
    }
    for (TWinControl* win : rest) {
        TWinControl* target = FocusTargetOf(win);
        auto at = target ? std::find(sequence.begin(), sequence.end(), target) : sequence.end();
        // With Edit and OK in the tab list and a label aimed at Edit, the order becomes label,
        // Edit, OK. A control without a target, or whose target is not in the sequence, goes to
        // the end.
        sequence.insert(at, win);
    }
    // Dialog navigation follows the z-order of sibling windows, so the first goes to the top and
    // each next one right behind its predecessor.
    HWND after = HWND_TOP;
    for (TWinControl* win : sequence) {
        ::SetWindowPos(win->handle_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = win->handle_;
    }
}

// ---- TCustomControl ----

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

void TCustomControl::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.className = ControlClassName;
}

void TCustomControl::Paint()
{
    RECT rect{0, 0, width_, height_};
    canvas_.SetBrushStyle(TBrushStyle::Solid);
    canvas_.SetBrushColor(color_);
    canvas_.FillRect(rect);
}

void TCustomControl::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        message.Result = 1;  // Paint draws the background
        return;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(handle_, &paint);
        // The canvas borrows the device context only between BeginPaint and EndPaint; both ways
        // out take it back before it becomes invalid.
        canvas_.SetHandle(dc);
        canvas_.Font().Assign(font_);
        canvas_.SetBrushColor(color_);
        canvas_.SetBrushStyle(TBrushStyle::Solid);
        try {
            Paint();
        } catch (...) {
            canvas_.SetHandle(nullptr);
            ::EndPaint(handle_, &paint);
            throw;
        }
        canvas_.SetHandle(nullptr);
        ::EndPaint(handle_, &paint);
        return;
    }
    default:
        TWinControl::WndProc(message);
    }
}

}  // namespace qex

namespace qex {

// The base class has no events, so an override that does not know a name can end here and report
// it as unknown.
bool TComponent::SetEvent(const std::string&, TNotifyEvent) { return false; }

void TWinControl::SetAlignClient(bool alignClient)
{
    alignClient_ = alignClient;
    // Only a parent with a window realigns now; otherwise Handle takes the area when it creates
    // this control. Switching alignment off keeps the current bounds.
    if (alignClient_ && parent_ && parent_->handle_) parent_->Realign();
}

RECT TWinControl::AlignRect()
{
    // The stored size stands in until there is a window; after that the client area counts, which
    // leaves out borders and title bar.
    RECT rect{0, 0, width_, height_};
    if (handle_) ::GetClientRect(handle_, &rect);
    return rect;
}

void TWinControl::Realign()
{
    const RECT rect = AlignRect();
    for (TControl* child : controls_) {
        auto* win = dynamic_cast<TWinControl*>(child);
        // Every client-aligned child gets the whole area, so several of them overlap. Each
        // SetBounds that changes something realigns that child's own children in turn.
        if (win && win->alignClient_)
            win->SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }
}

bool TWinControl::SetProperty(const std::string& name, const TPropertyValue& value)
{
    if (SameTextAscii(name, "TabOrder")) {
        // Has an effect only once the parent is set, because the order is kept in the parent's
        // list.
        SetTabOrder(value.AsInteger(name));
    } else if (SameTextAscii(name, "TabStop")) {
        SetTabStop(value.AsBoolean(name));
    } else if (SameTextAscii(name, "Align")) {
        const std::string& align = value.AsIdentifier(name);
        if (SameTextAscii(align, "alClient")) SetAlignClient(true);
        else if (SameTextAscii(align, "alNone")) SetAlignClient(false);
        else UnknownValue(name, value);
    } else {
        return TControl::SetProperty(name, value);
    }
    return true;
}

}  // namespace qex
