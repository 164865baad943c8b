/*
 * Implements the standard controls: panel, label, button, bevel, combo box, list box, edit, tabbed
 * pages and speed button. Most wrap a native Windows control. State lives in the object until
 * CreateParams and CreateWnd hand it to a window; from then on the window holds live values such
 * as text and selection, and the DestroyWnd overrides here copy them back. Layout properties
 * arrive through SetProperty and SetEvent, which pass unknown names to the base class. References
 * to other components are kept as names and resolved in Loaded. User actions come in through
 * CommandNotify, NotifyNotify or WndProc and leave as events through DispatchEvent.
 */
#include "StdCtrls.h"

#include <commctrl.h>

#include <algorithm>
#include <map>

#include "ActnList.h"
#include "Forms.h"
#include "FormsInternal.h"
#include "Handles.h"
#include "Layout.h"

namespace qex {

// ---- shared helpers of the layer ----

[[noreturn]] void UnknownValue(const std::string& property, const TPropertyValue& value)
{
    const std::string shown = value.kind == TPropertyValue::Identifier ? value.identifier
                              : value.kind == TPropertyValue::String   ? WideToAnsi(value.text)
                                                                       : IntToStr(value.number);
    throw EPropertyError(Format("Invalid property value %s for %s", {shown, property}));
}

// Integers pass through unchanged and identifiers are matched without regard to case. The result
// may be a plain colour or SystemColorFlag combined with a COLOR_ index, as for clWindow, so
// callers must be ready for both forms.
TColor ColorFromIdentifier(const TPropertyValue& value, const std::string& property)
{
    if (value.kind == TPropertyValue::Integer) return value.number;
    static const std::map<std::string, TColor> names = {
        {"clBlack", clBlack},         {"clWhite", clWhite},
        {"clBtnFace", clBtnFace},     {"clBtnShadow", clBtnShadow},
        {"clBtnHighlight", clBtnHighlight}, {"clBtnText", clBtnText},
        {"clWindowText", clWindowText}, {"clWindow", SystemColorFlag | COLOR_WINDOW},
    };
    const std::string& name = value.AsIdentifier(property);
    for (const auto& [each, color] : names)
        if (SameTextAscii(each, name)) return color;
    UnknownValue(property, value);
}

// The caller must not delete the returned brush: it is either a system brush or one shared through
// the cache below.
HBRUSH SolidBrushFor(TColor color)
{
    if (color & SystemColorFlag) return ::GetSysColorBrush(color & 0xFF);
    // Few colours ever occur; the brushes live as long as the process.
    static std::map<TColor, HBRUSH> brushes;
    // Indexing the map creates a null entry for a new colour, which the next line fills. If the
    // creation fails the entry stays null, so the next call for that colour tries again.
    HBRUSH& brush = brushes[color];
    if (!brush) brush = ::CreateSolidBrush(ColorToRGB(color));
    return brush;
}

// Gives the control a label stands for, but only when both have the same parent. It returns null
// when the control is not a label, has no focus control, or points into another container.
TWinControl* FocusTargetOf(TWinControl* control)
{
    auto* label = dynamic_cast<TLabel*>(control);
    if (!label || !label->FocusControl()) return nullptr;
    return label->FocusControl()->Parent() == label->Parent() ? label->FocusControl() : nullptr;
}

namespace {
// bvSpace is treated like bvNone: no edge is drawn and no room is kept for one.
TBevelCut BevelCutFrom(const TPropertyValue& value, const std::string& property)
{
    const std::string& name = value.AsIdentifier(property);
    if (SameTextAscii(name, "bvNone") || SameTextAscii(name, "bvSpace")) return TBevelCut::None;
    if (SameTextAscii(name, "bvLowered")) return TBevelCut::Lowered;
    if (SameTextAscii(name, "bvRaised")) return TBevelCut::Raised;
    UnknownValue(property, value);
}

// Draws a one-pixel edge and shrinks rect to the area inside it, so a second call nests within the
// first. With TBevelCut::None rect stays as it was.
void DrawBevel(HDC dc, RECT& rect, TBevelCut cut)
{
    if (cut == TBevelCut::None) return;
    const COLORREF topLeft = ::GetSysColor(cut == TBevelCut::Raised ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    const COLORREF bottomRight = ::GetSysColor(cut == TBevelCut::Raised ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    const auto line = [&](COLORREF color, int x1, int y1, int x2, int y2) {
        // The pen must be selected out of the DC before unique_hgdiobj deletes it, which is why
        // the old pen is put back at the end of the lambda.
        unique_hgdiobj pen(::CreatePen(PS_SOLID, 1, color));
        HGDIOBJ old = ::SelectObject(dc, pen.get());
        ::MoveToEx(dc, x1, y1, nullptr);
        ::LineTo(dc, x2, y2);
        ::SelectObject(dc, old);
    };
    // LineTo leaves out its end point, so the order of the four lines settles the corners. The top
    // line fills the top-left corner this one misses, and the two later lines repaint the
    // top-right and bottom-left corners in the bottom-right colour.
    line(topLeft, rect.left, rect.bottom - 1, rect.left, rect.top);
    line(topLeft, rect.left, rect.top, rect.right, rect.top);
    line(bottomRight, rect.right - 1, rect.top, rect.right - 1, rect.bottom);
    line(bottomRight, rect.left, rect.bottom - 1, rect.right - 1, rect.bottom - 1);
    ::InflateRect(&rect, -1, -1);
}

// Integers are taken as they are, so a layout can use results beyond the named ones. The names
// match the Windows dialog codes, for example mrYes is 6 like IDYES.
int ModalResultFrom(const TPropertyValue& value, const std::string& property)
{
    if (value.kind == TPropertyValue::Integer) return value.number;
    static const std::map<std::string, int> names = {
        {"mrNone", 0}, {"mrOk", 1}, {"mrCancel", 2}, {"mrAbort", 3}, {"mrRetry", 4},
        {"mrIgnore", 5}, {"mrYes", 6}, {"mrNo", 7},
    };
    const std::string& name = value.AsIdentifier(property);
    for (const auto& [each, result] : names)
        if (SameTextAscii(each, name)) return result;
    UnknownValue(property, value);
}

bool IsEvent(const std::string& name, const char* event) { return SameTextAscii(name, event); }

// The component of type T that Property names, looked up in the owner once the layout is loaded;
// a layout naming none of that type is an error of the layout.
template <typename T>
T* ReferencedComponent(const TComponent& referrer, const char* property, const std::string& name)
{
    // The referrer must have an owner; the Loaded methods check that first. A missing component
    // and one of the wrong type both end as null here and give the same error.
    auto* found = dynamic_cast<T*>(referrer.Owner()->FindComponent(name));
    if (!found) throw EPropertyError(Format("%s %s of %s not found", {property, name, referrer.Name()}));
    return found;
}
}  // namespace

// ---- TPanel ----

TPanel::TPanel(TComponent* owner) : TCustomControl(owner) {}

void TPanel::SetBevelOuter(TBevelCut cut)
{
    if (cut == bevelOuter_) return;
    bevelOuter_ = cut;
    Invalidate();
}

void TPanel::SetBevelInner(TBevelCut cut)
{
    if (cut == bevelInner_) return;
    bevelInner_ = cut;
    Invalidate();
}

void TPanel::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // Paint fills the whole client area, so the child windows have to be clipped out or they would
    // be painted over.
    params.style |= WS_CLIPCHILDREN;
    // Lets the dialog keyboard navigation go into the panel and reach the controls on it.
    params.exStyle |= WS_EX_CONTROLPARENT;
}

void TPanel::Paint()
{
    TCanvas& canvas = Canvas();
    RECT rect{0, 0, width_, height_};
    canvas.SetBrushStyle(TBrushStyle::Solid);
    canvas.SetBrushColor(color_);
    canvas.FillRect(rect);
    // Each bevel that is drawn takes one pixel off every side of rect, and the caption is centred
    // in what is left. A 100 by 40 panel with both bevels centres it in (2, 2)-(98, 38).
    DrawBevel(canvas.Handle(), rect, bevelOuter_);
    DrawBevel(canvas.Handle(), rect, bevelInner_);
    canvas.SetBrushStyle(TBrushStyle::Clear);
    canvas.RequireFont();
    if (!caption_.empty())
        ::DrawTextW(canvas.Handle(), caption_.c_str(), static_cast<int>(caption_.size()), &rect,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

bool TPanel::SetProperty(const std::string& name, const TPropertyValue& value)
{
    // BevelWidth and BorderStyle are accepted and dropped, so they have no effect on the drawing.
    if (SameTextAscii(name, "BevelOuter")) SetBevelOuter(BevelCutFrom(value, name));
    else if (SameTextAscii(name, "BevelInner")) SetBevelInner(BevelCutFrom(value, name));
    else if (SameTextAscii(name, "BevelWidth") || SameTextAscii(name, "BorderStyle")) {
    } else return TCustomControl::SetProperty(name, value);
    return true;
}

// ---- TLabel ----

TLabel::TLabel(TComponent* owner) : TWinControl(owner) {}

void TLabel::SetWordWrap(bool wordWrap) { wordWrap_ = wordWrap; }

void TLabel::SetFocusControl(TWinControl* control)
{
    focusControl_ = control;
    // The label's link counts for the parent's tab order, so the parent works it out again. A
    // label without a parent has nothing to update.
    if (parent_) parent_->UpdateTabOrder();
}

// With AutoSize this also measures the caption and stores the result in width_ and height_, not
// just in params. CaptionChanged relies on that side effect.
void TLabel::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.className = L"STATIC";
    params.style |= wordWrap_ ? SS_LEFT : SS_LEFTNOWORDWRAP;
    if (autoSize_) {
        // Sized to its text in its font, as the layouts leave it.
        HDC dc = ::GetDC(nullptr);
        // The label's own window may not exist yet, so the text is measured on a screen DC with
        // the label's font selected.
        HGDIOBJ old = ::SelectObject(dc, font_.Handle());
        // For wrapped text DT_CALCRECT takes the right edge as the width to wrap at and extends
        // the height. For a single line it sets the right edge itself, so zero will do.
        RECT rect{0, 0, wordWrap_ ? width_ : 0, 0};
        // An empty caption is measured as one space, so the label keeps the height of a text line
        // instead of collapsing to zero.
        const std::wstring text = caption_.empty() ? std::wstring(L" ") : caption_;
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
                    DT_CALCRECT | (wordWrap_ ? DT_WORDBREAK : DT_SINGLELINE));
        ::SelectObject(dc, old);
        ::ReleaseDC(nullptr, dc);
        // A wrapped label keeps its width and only its height follows the text.
        if (!wordWrap_) width_ = rect.right;
        height_ = rect.bottom;
        params.width = width_;
        params.height = height_;
    }
}

void TLabel::CaptionChanged()
{
    TWinControl::CaptionChanged();
    if (autoSize_ && handle_) {
        // The parameters are thrown away; the call is made for the new width_ and height_ it
        // computes, which the existing window then takes over.
        TCreateParams params;
        CreateParams(params);
        ::SetWindowPos(handle_, nullptr, 0, 0, width_, height_, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

bool TLabel::SetProperty(const std::string& name, const TPropertyValue& value)
{
    // FocusControl is stored as a name only, because the control it names may come later in the
    // layout. Transparent, Layout and Alignment are accepted without effect.
    if (SameTextAscii(name, "WordWrap")) SetWordWrap(value.AsBoolean(name));
    else if (SameTextAscii(name, "AutoSize")) autoSize_ = value.AsBoolean(name);
    else if (SameTextAscii(name, "FocusControl")) focusControlName_ = value.AsIdentifier(name);
    else if (SameTextAscii(name, "Transparent") || SameTextAscii(name, "Layout") ||
             SameTextAscii(name, "Alignment")) {
    } else return TWinControl::SetProperty(name, value);
    return true;
}

void TLabel::Loaded()
{
    if (focusControlName_.empty() || !Owner()) return;
    SetFocusControl(ReferencedComponent<TWinControl>(*this, "FocusControl", focusControlName_));
}

// ---- TButton ----

TButton::TButton(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }

TButton::~TButton()
{
    // The action must forget this button before it is gone, or it would keep a pointer to a
    // destroyed object.
    if (action_) action_->Unlink(this);
}

void TButton::SetDefault(bool isDefault)
{
    default_ = isDefault;
    ShowAsDefault(isDefault);
}

void TButton::SetCancel(bool isCancel) { cancel_ = isCancel; }

void TButton::SetAction(TAction* action)
{
    // Setting the same action again must not link the button twice. Otherwise the old action is
    // unlinked before the new one is linked, so the button belongs to one action at a time.
    if (action == action_) return;
    if (action_) action_->Unlink(this);
    action_ = action;
    if (action_) action_->Link(this);
}

void TButton::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.className = L"BUTTON";
    params.style |= default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::ShowAsDefault(bool isDefault)
{
    // Without a window nothing is lost, because CreateParams picks the style from default_ later.
    if (handle_) ::SendMessageW(handle_, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

namespace {
// Every button of the form shows itself as the default when it has the focus, or, while no
// button has it, when it is the form's default button.
void FocusedButtonChanged(TWinControl& parent, const TButton* focused)
{
    // Walks the whole tree below parent, going into each container that has a window. Say OK is
    // the default and Cancel gets the focus: Cancel takes the default frame and OK loses it. When
    // the focus leaves, focused is null and OK gets the frame back.
    for (int i = 0; i < parent.ControlCount(); ++i) {
        auto* win = dynamic_cast<TWinControl*>(parent.Controls(i));
        if (!win) continue;
        if (auto* button = dynamic_cast<TButton*>(win)) {
            if (!button->HandleAllocated()) continue;
            ::SendMessageW(button->Handle(), BM_SETSTYLE,
                           (focused ? button == focused : button->Default()) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        } else if (win->HandleAllocated())
            FocusedButtonChanged(*win, focused);
    }
}
}  // namespace

void TButton::WndProc(TMessage& message)
{
    // The base class handles the focus message first, then the frames are updated. When the focus
    // moves from one button to another, the old one's WM_KILLFOCUS comes before the new one's
    // WM_SETFOCUS, so the newly focused button is marked last.
    TWinControl::WndProc(message);
    if (message.Msg != WM_SETFOCUS && message.Msg != WM_KILLFOCUS) return;
    if (TForm* form = ParentForm(); form && form->HandleAllocated())
        FocusedButtonChanged(*form, message.Msg == WM_SETFOCUS ? this : nullptr);
}

void TButton::CommandNotify(WORD code)
{
    if (code == BN_CLICKED) Click();
}

// Common path for a click on the native button and a call from code. The modal result is set
// before the handler runs, and a linked action takes the place of OnClick: the two are not both
// run.
void TButton::Click()
{
    if (!enabled_) return;
    if (TForm* form = ParentForm(); form && modalResult_ != mrNone) form->SetModalResult(modalResult_);
    if (action_) action_->Execute();
    else DispatchEvent(OnClick, this);
}

bool TButton::SetProperty(const std::string& name, const TPropertyValue& value)
{
    if (SameTextAscii(name, "Default")) SetDefault(value.AsBoolean(name));
    else if (SameTextAscii(name, "Cancel")) SetCancel(value.AsBoolean(name));
    else if (SameTextAscii(name, "ModalResult")) SetModalResult(ModalResultFrom(value, name));
    else if (SameTextAscii(name, "Action")) actionName_ = value.AsIdentifier(name);
    else return TWinControl::SetProperty(name, value);
    return true;
}

bool TButton::SetEvent(const std::string& name, TNotifyEvent handler)
{
    if (!IsEvent(name, "OnClick")) return TWinControl::SetEvent(name, std::move(handler));
    OnClick = std::move(handler);
    return true;
}

void TButton::Loaded()
{
    // The action is linked only now, since it may have been created after the button while the
    // layout was read.
    if (actionName_.empty() || !Owner()) return;
    SetAction(ReferencedComponent<TAction>(*this, "Action", actionName_));
}

// ---- TBevel ----

TBevel::TBevel(TComponent* owner) : TCustomControl(owner) {}

void TBevel::SetShape(TBevelShape shape)
{
    shape_ = shape;
    Invalidate();
}

// The single-line shapes draw one edge of the bounds. Box and Frame look the same here: both draw
// all four edges, etched when lowered and as a bump when raised.
void TBevel::Paint()
{
    TCustomControl::Paint();
    RECT rect{0, 0, width_, height_};
    UINT edges = BF_RECT;
    switch (shape_) {
    case TBevelShape::TopLine: edges = BF_TOP; break;
    case TBevelShape::BottomLine: edges = BF_BOTTOM; break;
    case TBevelShape::LeftLine: edges = BF_LEFT; break;
    case TBevelShape::RightLine: edges = BF_RIGHT; break;
    case TBevelShape::Box:
    case TBevelShape::Frame: edges = BF_RECT; break;
    }
    ::DrawEdge(Canvas().Handle(), &rect, lowered_ ? EDGE_ETCHED : EDGE_BUMP, edges);
}

bool TBevel::SetProperty(const std::string& name, const TPropertyValue& value)
{
    if (SameTextAscii(name, "Shape")) {
        static const std::pair<const char*, TBevelShape> shapes[] = {
            {"bsBox", TBevelShape::Box},         {"bsFrame", TBevelShape::Frame},
            {"bsTopLine", TBevelShape::TopLine}, {"bsBottomLine", TBevelShape::BottomLine},
            {"bsLeftLine", TBevelShape::LeftLine}, {"bsRightLine", TBevelShape::RightLine},
        };
        const std::string& shape = value.AsIdentifier(name);
        for (const auto& [each, result] : shapes)
            if (SameTextAscii(each, shape)) {
                SetShape(result);
                return true;
            }
        UnknownValue(name, value);
    }
    if (SameTextAscii(name, "Style")) {
        // Any identifier other than bsRaised counts as lowered.
        lowered_ = !SameTextAscii(value.AsIdentifier(name), "bsRaised");
        return true;
    }
    return TCustomControl::SetProperty(name, value);
}

// ---- TItems and TListControl ----

namespace {
// The order used by sorted lists: the user's locale, ignoring case. If the comparison fails,
// CompareStringW returns 0 and the texts count as equal.
bool SortsBefore(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()),
                            b.c_str(), static_cast<int>(b.size())) == CSTR_LESS_THAN;
}
}  // namespace

std::string TItems::operator[](int index) const { return WideToAnsi(GetW(index)); }

const std::wstring& TItems::GetW(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(Format("List index out of bounds (%s)", {IntToStr(index)}));
    return items_[static_cast<size_t>(index)];
}

int TItems::Add(const std::string& text) { return AddW(AnsiToWide(text)); }

// Returns the index the text ended up at, which in a sorted list need not be the last. The
// control's InsertItem updates both the stored texts and the window.
int TItems::AddW(const std::wstring& text)
{
    int index = Count();
    if (control_.Sorted()) {
        // The search gives the place after all equal texts, so these stay in the order they were
        // added. Adding "B" to "a", "b", "b", "c" gives index 3, behind both "b" entries.
        const auto at = std::upper_bound(items_.begin(), items_.end(), text, SortsBefore);
        index = static_cast<int>(at - items_.begin());
    }
    return control_.InsertItem(index, text);
}

void TItems::Put(int index, const std::string& text)
{
    // Called only for its range check: it throws EStringListError before the control, which does
    // no checking of its own, is touched.
    GetW(index);
    control_.ReplaceItem(index, AnsiToWide(text));
}

void TItems::Delete(int index)
{
    GetW(index);
    control_.DeleteItem(index);
}

void TItems::Clear() { control_.ClearItems(); }

void TItems::Assign(const TStringList& list)
{
    Clear();
    for (const std::string& item : list) Add(item);
}

// Compares without regard to case in the user's locale and returns the first match, or -1.
int TItems::IndexOf(const std::string& text) const
{
    const std::wstring wide = AnsiToWide(text);
    for (int i = 0; i < Count(); ++i)
        if (::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wide.c_str(), -1, items_[i].c_str(), -1) ==
            CSTR_EQUAL)
            return i;
    return -1;
}

TListControl::TListControl(TComponent* owner) : TWinControl(owner), items_(*this) { SetTabStop(true); }

// Switching sorting on reorders the present items and drops the selection; switching it off leaves
// the order as it is.
void TListControl::SetSorted(bool sorted)
{
    if (sorted == sorted_) return;
    sorted_ = sorted;
    if (!sorted_) return;
    // A copy is needed because ClearItems empties the original vector before the texts are put
    // back.
    std::vector<std::wstring> texts = items_.items_;
    std::stable_sort(texts.begin(), texts.end(), SortsBefore);
    ClearItems();
    // The texts are already in order, so each is appended directly without the search that Add
    // would make.
    for (const std::wstring& text : texts) InsertItem(items_.Count(), text);
}

// While the window exists it knows the selection, which the user can change at any time; selected_
// may be out of date then and serves only without a window.
int TListControl::ItemIndex() const
{
    if (handle_) return static_cast<int>(::SendMessageW(handle_, Messages().getCurSel, 0, 0));
    return selected_;
}

void TListControl::SetItemIndex(int index)
{
    // An index outside the list clears the selection instead of raising an error.
    if (index < -1 || index >= items_.Count()) index = -1;
    selected_ = index;
    if (handle_) ::SendMessageW(handle_, Messages().setCurSel, static_cast<WPARAM>(index), 0);
}

// The caller must pass an index from 0 to Count(). The vector and the window are changed at the
// same position, so an index means the same row in both.
int TListControl::InsertItem(int index, const std::wstring& text)
{
    items_.items_.insert(items_.items_.begin() + index, text);
    if (handle_) {
        ::SendMessageW(handle_, Messages().insertString, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
    } else if (selected_ >= index) {
        // Keeps the same item selected: with item 2 selected, an insertion at 1 moves it to 3. The
        // window looks after its own selection in the other branch.
        ++selected_;
    }
    return index;
}

void TListControl::ReplaceItem(int index, const std::wstring& text)
{
    items_.items_[static_cast<size_t>(index)] = text;
    if (!handle_) return;
    // Native lists have no message for changing a row's text, so the row is deleted and inserted
    // again. The selection is read first because deleting the selected row loses it.
    const int selected = ItemIndex();
    const ListMessages m = Messages();
    ::SendMessageW(handle_, m.deleteString, static_cast<WPARAM>(index), 0);
    ::SendMessageW(handle_, m.insertString, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
    ::SendMessageW(handle_, m.setCurSel, static_cast<WPARAM>(selected), 0);
}

void TListControl::DeleteItem(int index)
{
    items_.items_.erase(items_.items_.begin() + index);
    if (handle_) {
        // The selection must be read before the row goes, as afterwards the window can no longer
        // tell whether it was the deleted one.
        const int selected = ItemIndex();
        ::SendMessageW(handle_, Messages().deleteString, static_cast<WPARAM>(index), 0);
        // Deleting the selected row leaves none selected.
        if (selected == index) ::SendMessageW(handle_, Messages().setCurSel, static_cast<WPARAM>(-1), 0);
    } else if (selected_ == index) {
        selected_ = -1;
    } else if (selected_ > index) {
        // The selected item moved up one place: with item 3 selected, deleting item 1 leaves it at
        // 2.
        --selected_;
    }
}

void TListControl::ClearItems()
{
    items_.items_.clear();
    selected_ = -1;
    if (handle_) ::SendMessageW(handle_, Messages().resetContent, 0, 0);
}

// Fills the new window from the stored texts, in their order, and then restores the selection. The
// rows have to be there before one can be selected; -1 selects none.
void TListControl::CreateWnd()
{
    const ListMessages m = Messages();
    for (const std::wstring& text : items_.items_)
        ::SendMessageW(handle_, m.addString, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::SendMessageW(handle_, m.setCurSel, static_cast<WPARAM>(selected_), 0);
}

// Has to run while the window still exists, because the current selection is read from it. The
// next CreateWnd restores it.
void TListControl::DestroyWnd() { selected_ = ItemIndex(); }

bool TListControl::SetProperty(const std::string& name, const TPropertyValue& value)
{
    // ItemIndex has to come after Items.Strings: SetItemIndex turns an index beyond the present
    // items into -1, and loading the items clears the selection.
    if (SameTextAscii(name, "Sorted")) SetSorted(value.AsBoolean(name));
    else if (SameTextAscii(name, "ItemIndex")) SetItemIndex(value.AsInteger(name));
    else if (SameTextAscii(name, "Items.Strings")) {
        items_.Clear();
        for (const std::string& item : value.items) {
            std::wstring text;
            if (!Utf8ToWide(item, text)) UnknownValue(name, value);
            items_.AddW(text);
        }
    } else return TWinControl::SetProperty(name, value);
    return true;
}

// ---- TComboBox ----

TComboBox::TComboBox(TComponent* owner) : TListControl(owner) {}

TListControl::ListMessages TComboBox::Messages() const
{
    // The values must stand in the order of the ListMessages members. The base class sends these
    // messages by role and so serves combo boxes and list boxes with the same code.
    return {CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_GETCURSEL, CB_SETCURSEL};
}

void TComboBox::CreateParams(TCreateParams& params)
{
    TListControl::CreateParams(params);
    params.className = L"COMBOBOX";
    params.style |= WS_VSCROLL | CBS_AUTOHSCROLL |
                    (style_ == TComboBoxStyle::DropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
    // The height given to a combo box window includes its open list. Only the window parameter is
    // enlarged; height_ keeps the height of the closed box.
    params.height = height_ + ScaleFromLayout(200);  // the dropped-down list's room
}

// With the DropDown style the text is what the edit field holds, whether or not it matches an
// item. With DropDownList it is the selected item's text, or empty when none is selected.
std::wstring TComboBox::TextW() const
{
    if (style_ == TComboBoxStyle::DropDown) {
        if (!handle_) return text_;
        const int length = ::GetWindowTextLengthW(handle_);
        // One extra place takes the terminating null that GetWindowTextW writes, and the resize
        // below cuts it off again: for "abc" the buffer is 4 long and the result 3.
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        ::GetWindowTextW(handle_, &text[0], length + 1);
        text.resize(static_cast<size_t>(length));
        return text;
    }
    const int index = ItemIndex();
    return index >= 0 && index < Items().Count() ? Items().GetW(index) : std::wstring();
}

std::string TComboBox::Text() const { return WideToAnsi(TextW()); }

void TComboBox::CommandNotify(WORD code)
{
    if (code == CBN_SELCHANGE) DispatchEvent(OnChange, this);
}

bool TComboBox::SetProperty(const std::string& name, const TPropertyValue& value)
{
    if (SameTextAscii(name, "Style")) {
        const std::string& style = value.AsIdentifier(name);
        if (SameTextAscii(style, "csDropDownList")) SetStyle(TComboBoxStyle::DropDownList);
        else if (SameTextAscii(style, "csDropDown")) SetStyle(TComboBoxStyle::DropDown);
        else UnknownValue(name, value);
    } else if (SameTextAscii(name, "Text")) {
        text_ = value.AsText(name);
        // For a drop-down list the text only picks the matching item, so Style and the items must
        // be set earlier. A text that matches none clears the selection.
        if (style_ == TComboBoxStyle::DropDownList) SetItemIndex(Items().IndexOf(WideToAnsi(text_)));
        else if (handle_) ::SetWindowTextW(handle_, text_.c_str());
    } else if (SameTextAscii(name, "ItemHeight") || SameTextAscii(name, "DropDownCount")) {
    } else return TListControl::SetProperty(name, value);
    return true;
}

bool TComboBox::GetTextProperty(const std::string& name, std::wstring& value) const
{
    if (!SameTextAscii(name, "Text")) return TListControl::GetTextProperty(name, value);
    value = TextW();
    return true;
}

bool TComboBox::SetEvent(const std::string& name, TNotifyEvent handler)
{
    if (!IsEvent(name, "OnChange")) return TListControl::SetEvent(name, std::move(handler));
    OnChange = std::move(handler);
    return true;
}

// ---- TListBox ----

TListBox::TListBox(TComponent* owner) : TListControl(owner) {}

TListControl::ListMessages TListBox::Messages() const
{
    return {LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETCURSEL, LB_SETCURSEL};
}

void TListBox::CreateParams(TCreateParams& params)
{
    TListControl::CreateParams(params);
    params.className = L"LISTBOX";
    // Without LBS_NOTIFY the list box would not report selection changes and double clicks, and
    // CommandNotify would have nothing to turn into events. LBS_NOINTEGRALHEIGHT keeps the height
    // as set instead of rounding it down to whole rows.
    params.style |= LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
    params.exStyle |= WS_EX_CLIENTEDGE;
}

void TListBox::CreateWnd()
{
    // Zero or less keeps the row height the control chooses itself.
    if (itemHeight_ > 0) ::SendMessageW(handle_, LB_SETITEMHEIGHT, 0, itemHeight_);
    TListControl::CreateWnd();
}

void TListBox::CommandNotify(WORD code)
{
    if (code == LBN_SELCHANGE) DispatchEvent(OnClick, this);
    else if (code == LBN_DBLCLK) DispatchEvent(OnDblClick, this);
}

bool TListBox::SetProperty(const std::string& name, const TPropertyValue& value)
{
    // The layout's height is scaled like its other measures before it is stored.
    if (SameTextAscii(name, "ItemHeight")) SetItemHeight(ScaleFromLayout(value.AsInteger(name)));
    else return TListControl::SetProperty(name, value);
    return true;
}

bool TListBox::SetEvent(const std::string& name, TNotifyEvent handler)
{
    if (IsEvent(name, "OnClick")) OnClick = std::move(handler);
    else if (IsEvent(name, "OnDblClick")) OnDblClick = std::move(handler);
    else return TListControl::SetEvent(name, std::move(handler));
    return true;
}

// ---- TTntEdit ----

TTntEdit::TTntEdit(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }

void TTntEdit::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.className = L"EDIT";
    params.style |= ES_AUTOHSCROLL;
    params.exStyle |= WS_EX_CLIENTEDGE;
}

void TTntEdit::CreateWnd()
{
    // An edit control takes only some 30000 characters by default; the fields have no limit.
    ::SendMessageW(handle_, EM_SETLIMITTEXT, 0, 0);
    ::SetWindowTextW(handle_, text_.c_str());
}

// Saves what the user typed while the window can still be asked; CreateWnd puts it into the next
// window.
void TTntEdit::DestroyWnd() { text_ = Text(); }

std::wstring TTntEdit::Text() const
{
    // text_ is current only while there is no window, since typing changes the window's text and
    // not this field.
    if (!handle_) return text_;
    const int length = ::GetWindowTextLengthW(handle_);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    ::GetWindowTextW(handle_, &text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

void TTntEdit::SetText(const std::wstring& text)
{
    text_ = text;
    // A single-line edit control sends EN_CHANGE for this too, so OnChange also runs when code
    // sets the text.
    if (handle_) ::SetWindowTextW(handle_, text.c_str());
}

int TTntEdit::SelStart()
{
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(start);
}

// Start and end are the same, so this moves the caret and drops any selection. To select a range,
// set the start first and the length after it.
void TTntEdit::SetSelStart(int start) { ::SendMessageW(Handle(), EM_SETSEL, start, start); }

int TTntEdit::SelLength()
{
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
}

void TTntEdit::SetSelLength(int length)
{
    // The length counts from the present start: start 2 and length 3 select positions 2 up to, but
    // not including, 5.
    const int start = SelStart();
    ::SendMessageW(Handle(), EM_SETSEL, start, start + length);
}

std::wstring TTntEdit::SelText()
{
    const int start = SelStart();
    const int length = SelLength();
    return Text().substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

// Replaces the selection, or inserts at the caret when nothing is selected. TRUE lets the user
// undo the change.
void TTntEdit::SetSelText(const std::wstring& text)
{
    ::SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

void TTntEdit::CommandNotify(WORD code)
{
    if (code == EN_CHANGE) DispatchEvent(OnChange, this);
}

bool TTntEdit::SetProperty(const std::string& name, const TPropertyValue& value)
{
    if (SameTextAscii(name, "Text")) SetText(value.AsText(name));
    else if (SameTextAscii(name, "AutoSize") || SameTextAscii(name, "MaxLength")) {
    } else return TWinControl::SetProperty(name, value);
    return true;
}

bool TTntEdit::GetTextProperty(const std::string& name, std::wstring& value) const
{
    if (!SameTextAscii(name, "Text")) return TWinControl::GetTextProperty(name, value);
    value = Text();
    return true;
}

bool TTntEdit::SetEvent(const std::string& name, TNotifyEvent handler)
{
    if (!IsEvent(name, "OnChange")) return TWinControl::SetEvent(name, std::move(handler));
    OnChange = std::move(handler);
    return true;
}

// ---- TTabSheet and TPageControl ----

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {}

// This method and SetParent call each other so that page control and parent agree whichever is set
// first. The check for an unchanged page control ends the recursion, so pageControl_ must be
// assigned before SetParent is called.
void TTabSheet::SetPageControl(TPageControl* pageControl)
{
    if (pageControl == pageControl_) return;
    if (pageControl_) pageControl_->RemovePage(this);
    pageControl_ = pageControl;
    if (pageControl_) {
        pageControl_->InsertPage(this);
        if (parent_ != pageControl_) SetParent(pageControl_);
    }
}

void TTabSheet::SetParent(TWinControl* parent)
{
    TWinControl::SetParent(parent);
    // Giving the sheet a page control as its parent also adds it to the pages.
    if (auto* pages = dynamic_cast<TPageControl*>(parent)) SetPageControl(pages);
}

// The position is searched for each time rather than stored, so it stays right when pages are
// removed. It is -1 for a sheet without a page control.
int TTabSheet::PageIndex() const
{
    if (!pageControl_) return -1;
    for (int i = 0; i < pageControl_->PageCount(); ++i)
        if (pageControl_->Pages(i) == this) return i;
    return -1;
}

void TTabSheet::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.className = ControlClassName;
    params.style |= WS_CLIPCHILDREN;
    params.exStyle |= WS_EX_CONTROLPARENT;
    if (pageControl_) {
        // A page always fills the display area, so its own position and size are overwritten, both
        // in the fields and in params.
        const RECT area = pageControl_->AlignRect();
        params.x = left_ = area.left;
        params.y = top_ = area.top;
        params.width = width_ = area.right - area.left;
        params.height = height_ = area.bottom - area.top;
        // Only the active page may start out visible; otherwise the pages would cover one another.
        if (pageControl_->ActivePage() != this) params.style &= ~WS_VISIBLE;
    }
}

void TTabSheet::CaptionChanged()
{
    // The caption is shown on the tab and not in the sheet's own window.
    if (pageControl_) pageControl_->PageCaptionChanged(this);
}

bool TTabSheet::SetProperty(const std::string& name, const TPropertyValue& value)
{
    if (SameTextAscii(name, "PageControl")) {
        auto* pages = Owner() ? dynamic_cast<TPageControl*>(Owner()->FindComponent(value.AsIdentifier(name))) : nullptr;
        if (!pages) UnknownValue(name, value);
        SetPageControl(pages);
        return true;
    }
    if (SameTextAscii(name, "ImageIndex")) return true;
    return TWinControl::SetProperty(name, value);
}

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }

TTabSheet* TPageControl::ActivePage() const
{
    return activePage_ >= 0 && activePage_ < PageCount() ? pages_[static_cast<size_t>(activePage_)] : nullptr;
}

// A page that is not in this control, null included, is ignored.
void TPageControl::SetActivePage(TTabSheet* page)
{
    const auto at = std::find(pages_.begin(), pages_.end(), page);
    if (at != pages_.end()) SetActivePageIndex(static_cast<int>(at - pages_.begin()));
}

void TPageControl::SetActivePageIndex(int index)
{
    if (index < 0 || index >= PageCount()) return;
    activePage_ = index;
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the page has to be switched by hand below, and
    // OnChange does not run when code changes the page.
    if (handle_) ::SendMessageW(handle_, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    ShowActivePage();
}

// Pages are appended, and tab i has to stand for pages_[i]. The page is already in the vector when
// the tab is inserted, hence the index size() - 1.
void TPageControl::InsertPage(TTabSheet* page)
{
    pages_.push_back(page);
    if (handle_) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // TCITEMW wants a writable pointer, so the caption is copied; the copy has to live until
        // the message returns.
        std::wstring text = page->CaptionW();
        item.pszText = &text[0];
        ::SendMessageW(handle_, TCM_INSERTITEMW, pages_.size() - 1, reinterpret_cast<LPARAM>(&item));
    }
}

void TPageControl::RemovePage(TTabSheet* page)
{
    const auto at = std::find(pages_.begin(), pages_.end(), page);
    if (at == pages_.end()) return;
    const int index = static_cast<int>(at - pages_.begin());
    pages_.erase(at);
    if (handle_) ::SendMessageW(handle_, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
    // Keeps the index inside the list: removing the last of three pages while it is active gives
    // 1, and removing the only page gives -1.
    if (activePage_ >= PageCount()) activePage_ = PageCount() - 1;
}

void TPageControl::PageCaptionChanged(TTabSheet* page)
{
    // Nothing to do before the window exists, since CreateWnd reads the captions itself.
    if (!handle_) return;
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    std::wstring text = page->CaptionW();
    item.pszText = &text[0];
    ::SendMessageW(handle_, TCM_SETITEMW, static_cast<WPARAM>(page->PageIndex()), reinterpret_cast<LPARAM>(&item));
}

void TPageControl::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.className = WC_TABCONTROLW;
    params.style |= WS_CLIPCHILDREN;
    params.exStyle |= WS_EX_CONTROLPARENT;
}

void TPageControl::CreateWnd()
{
    // Makes the tabs for pages that were added before there was a window, in the order of pages_.
    for (size_t i = 0; i < pages_.size(); ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        std::wstring text = pages_[i]->CaptionW();
        item.pszText = &text[0];
        ::SendMessageW(handle_, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    ::SendMessageW(handle_, TCM_SETCURSEL, static_cast<WPARAM>(activePage_), 0);
}

// The area left for the pages once the tabs and borders are taken off. Without a window the tab
// control cannot be asked, so the full bounds are returned.
RECT TPageControl::AlignRect()
{
    RECT rect{0, 0, width_, height_};
    if (handle_) {
        ::GetClientRect(handle_, &rect);
        ::SendMessageW(handle_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rect));
    }
    return rect;
}

// Raising the active page needs its window, so the page is shown again once the children have
// theirs.
void TPageControl::ChildHandlesCreated() { ShowActivePage(); }

// Puts the pages in line with activePage_. Hidden pages are resized as well, so each already fits
// when it is switched to.
void TPageControl::ShowActivePage()
{
    if (!handle_) return;
    const RECT area = AlignRect();
    TTabSheet* active = ActivePage();
    for (TTabSheet* page : pages_) {
        page->SetBounds(area.left, area.top, area.right - area.left, area.bottom - area.top);
        page->SetVisible(page == active);
    }
    // Raises the active page above its siblings without moving it, resizing it or taking the
    // focus.
    if (active && active->HandleAllocated())
        ::SetWindowPos(active->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

LRESULT TPageControl::NotifyNotify(NMHDR* header)
{
    if (header->code == TCN_SELCHANGE) {
        // The notification comes after the tab control has switched, so this is the new tab. The
        // page is shown before OnChange runs, and a handler therefore finds the new page in
        // ActivePage.
        activePage_ = static_cast<int>(::SendMessageW(handle_, TCM_GETCURSEL, 0, 0));
        ShowActivePage();
        DispatchEvent(OnChange, this);
    }
    return 0;
}

void TPageControl::BoundsChanged()
{
    TWinControl::BoundsChanged();
    // The display area depends on the control's size, so the pages have to be fitted again.
    ShowActivePage();
}

bool TPageControl::SetProperty(const std::string& name, const TPropertyValue& value)
{
    if (SameTextAscii(name, "ActivePage")) activePageName_ = value.AsIdentifier(name);
    else return TWinControl::SetProperty(name, value);
    return true;
}

bool TPageControl::SetEvent(const std::string& name, TNotifyEvent handler)
{
    if (!IsEvent(name, "OnChange")) return TWinControl::SetEvent(name, std::move(handler));
    OnChange = std::move(handler);
    return true;
}

void TPageControl::Loaded()
{
    if (activePageName_.empty() || !Owner()) return;
    SetActivePage(ReferencedComponent<TTabSheet>(*this, "ActivePage", activePageName_));
}

// ---- TSpeedButton ----

TSpeedButton::TSpeedButton(TComponent* owner) : TCustomControl(owner) {}

TSpeedButton::~TSpeedButton()
{
    if (glyphList_) ::ImageList_Destroy(glyphList_);
}

void TSpeedButton::LoadGlyph(const std::wstring& resourceName)
{
    HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageW(LibraryModule(), resourceName.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap) throw EResNotFound(Format("Resource %s not found", {WideToAnsi(resourceName)}));
    // glyph_ now owns the bitmap and frees the one it held. The drawing itself uses the image list
    // built below.
    glyph_.reset(bitmap);
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof info, &info);
    glyphWidth_ = info.bmWidth;
    glyphHeight_ = info.bmHeight;
    // The bottom-left pixel's colour is the transparent one.
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The bitmap has to be selected into a memory DC to read a pixel, and out again before
    // ImageList_AddMasked, because a bitmap can be selected into only one DC at a time.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    // Rows count from the top, so in a glyph 16 pixels high the bottom row is 15.
    const COLORREF transparent = ::GetPixel(dc, 0, glyphHeight_ - 1);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    // Loading another glyph replaces the list, so the old one is destroyed first; the destructor
    // frees the last.
    if (glyphList_) ::ImageList_Destroy(glyphList_);
    glyphList_ = ::ImageList_Create(glyphWidth_, glyphHeight_, ILC_COLOR24 | ILC_MASK, 1, 1);
    ::ImageList_AddMasked(glyphList_, bitmap, transparent);
    Invalidate();
}

void TSpeedButton::Click() { DispatchEvent(OnClick, this); }

void TSpeedButton::Paint()
{
    TCustomControl::Paint();
    RECT rect{0, 0, width_, height_};
    ::DrawEdge(Canvas().Handle(), &rect, pressed_ ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    if (glyphList_) {
        // The glyph is centred and moves one pixel right and down while pressed. A 16-pixel glyph
        // on a 24-pixel button is drawn at 4, or at 5 when pressed. A disabled button shows it
        // blended.
        const int offset = pressed_ ? 1 : 0;
        ::ImageList_Draw(glyphList_, 0, Canvas().Handle(), (width_ - glyphWidth_) / 2 + offset,
                         (height_ - glyphHeight_) / 2 + offset, enabled_ ? ILD_NORMAL : ILD_BLEND50);
    }
}

void TSpeedButton::WndProc(TMessage& message)
{
    switch (message.Msg) {
    // The second press of a fast pair may arrive as a double click, so it is handled as a press
    // too. The capture makes sure the release comes here even when the mouse has left the button.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // No SetFocus: the focus stays where it was.
        pressed_ = true;
        ::SetCapture(handle_);
        Invalidate();
        return;
    case WM_LBUTTONUP: {
        // A release without a press on this button is not a click.
        if (!pressed_) return;
        // The press is fully undone before Click runs, so a handler that opens a dialog does not
        // leave the button down or the mouse captured.
        pressed_ = false;
        ::ReleaseCapture();
        Invalidate();
        // With the mouse captured the release can lie left of or above the button. The cast to
        // short keeps such coordinates negative: 0xFFFF is -1 and not 65535.
        const POINT at{static_cast<short>(LOWORD(message.LParam)), static_cast<short>(HIWORD(message.LParam))};
        // Letting go outside the button cancels the click.
        if (at.x >= 0 && at.y >= 0 && at.x < width_ && at.y < height_) Click();
        return;
    }
    // Lets code click the button by message, with no press or capture involved.
    case BM_CLICK:
        Click();
        return;
    default:
        TCustomControl::WndProc(message);
    }
}

bool TSpeedButton::SetProperty(const std::string& name, const TPropertyValue& value)
{
    // The Glyph text is the name of a bitmap resource, loaded at once; a missing one throws
    // EResNotFound. Flat and NumGlyphs are accepted without effect.
    if (SameTextAscii(name, "Glyph")) LoadGlyph(value.AsText(name));
    else if (SameTextAscii(name, "Flat") || SameTextAscii(name, "NumGlyphs")) {
    } else return TCustomControl::SetProperty(name, value);
    return true;
}

bool TSpeedButton::SetEvent(const std::string& name, TNotifyEvent handler)
{
    if (!IsEvent(name, "OnClick")) return TCustomControl::SetEvent(name, std::move(handler));
    OnClick = std::move(handler);
    return true;
}

}  // namespace qex
