/*
 * Runs the layer's forms, from loading a layout resource to the modal message loop, and holds the
 * application object and the screen they use. Applying a layout fills the fields that CreateParams
 * later turns into window styles and size. ShowModal then makes sure the window exists, blocks the
 * thread's other windows through ModalScope and pumps messages until modalResult_ is no longer
 * mrNone. ActiveOwnerWindow reads the stack of modal forms that ModalScope keeps. That stack, the
 * text translator and the font list have no lock here.
 */
#include "Forms.h"

#include <algorithm>

#include "FormsInternal.h"
#include "Layout.h"

namespace qex {

namespace {

// The modal forms of the thread, innermost last.
std::vector<TForm*> g_modalForms;

}  // namespace

// A form is on the stack only while its ModalScope lives. A dialog opened from a modal form is
// therefore owned by that form and stays in front of it.
HWND ActiveOwnerWindow()
{
    if (!g_modalForms.empty()) return g_modalForms.back()->Handle();
    return Application->Handle();
}

// ---- the application object ----

TApplication::TApplication() : TComponent(nullptr) {}

namespace {
TApplication g_application;
TScreen g_screen;
}  // namespace

TApplication* const Application = &g_application;
TScreen* const Screen = &g_screen;

bool TApplication::HelpContext(int32_t context)
{
    bool callHelp = true;
    bool result = false;
    if (OnHelp) result = OnHelp(HELP_CONTEXT, context, callHelp);
    // With CallHelp left true the class library would turn to WinHelp, which this layer does
    // not offer: the request ends here either way.
    return result;
}

void TApplication::HandleException(TObject* sender, std::exception_ptr error)
{
    // Rethrowing lets the catch clauses sort the error by type. They are tried in order, so EAbort
    // stands before the general clause. The pointer must hold an exception, since rethrowing a
    // null one is undefined. Whatever OnException itself throws leaves this method, because
    // sibling clauses do not catch it.
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        // The silent abort.
    } catch (const std::exception& e) {
        if (OnException) OnException(sender, e);
        else ShowException(e);
    } catch (...) {
        const Exception unknown("Unknown exception");
        if (OnException) OnException(sender, unknown);
        else ShowException(unknown);
    }
}

void TApplication::ShowException(const std::exception& error)
{
    ShowErrorDialog(WithFinalPeriod(AnsiToWide(error.what())));
}

std::wstring WithFinalPeriod(std::wstring message)
{
    // The test compares character codes: "Disk full" and "Page 3" gain a period, "Done." and
    // "Stop!" stay as they are, and "Retry?" becomes "Retry?." because the question mark sorts
    // after the period.
    if (!message.empty() && message.back() > L'.') message += L'.';
    return message;
}

// ---- layer texts ----

namespace {
const void* g_layerTextOwner = nullptr;
TLayerTextTranslator g_layerText;
}  // namespace

std::wstring LayerText(const std::wstring& text)
{
    if (!g_layerText || text.empty()) return text;
    return g_layerText(text);
}

void SetLayerTextTranslator(const void* owner, TLayerTextTranslator translator)
{
    g_layerTextOwner = owner;
    g_layerText = std::move(translator);
}

void ClearLayerTextTranslator(const void* owner)
{
    // Only the owner that set the translator last can clear it. If A sets one and then B does, a
    // late clear by A changes nothing; once B clears, texts stay untranslated, as A's translator
    // was overwritten.
    if (owner != g_layerTextOwner) return;
    g_layerTextOwner = nullptr;
    g_layerText = nullptr;
}

// ---- the screen ----

int TScreen::PixelsPerInch() const { return ScreenPixelsPerInch(); }
int TScreen::Width() const { return ::GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return ::GetSystemMetrics(SM_CYSCREEN); }

namespace {
int CALLBACK CollectFont(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM list)
{
    reinterpret_cast<std::vector<std::string>*>(list)->push_back(WideToAnsi(font->lfFaceName));
    return 1;
}
}  // namespace

const std::vector<std::string>& TScreen::Fonts()
{
    if (fontsRead_) return fonts_;
    HDC dc = ::GetDC(nullptr);
    LOGFONTW query{};
    // DEFAULT_CHARSET with an empty face name reports a family once for each character set it
    // supports, so a font with Western and Greek sets arrives twice. The repeats are removed
    // below.
    query.lfCharSet = DEFAULT_CHARSET;
    ::EnumFontFamiliesExW(dc, &query, &CollectFont, reinterpret_cast<LPARAM>(&fonts_), 0);
    ::ReleaseDC(nullptr, dc);
    // std::unique drops only neighbours, so the sort must come first and use the same
    // case-insensitive comparison; otherwise equal names could stay apart.
    const auto less = [](const std::string& a, const std::string& b) {
        return ::lstrcmpiA(a.c_str(), b.c_str()) < 0;
    };
    std::sort(fonts_.begin(), fonts_.end(), less);
    fonts_.erase(std::unique(fonts_.begin(), fonts_.end(),
                             [](const std::string& a, const std::string& b) { return ::lstrcmpiA(a.c_str(), b.c_str()) == 0; }),
                 fonts_.end());
    fontsRead_ = true;
    return fonts_;
}

bool TScreen::HasFont(const std::string& name)
{
    const auto& fonts = Fonts();
    return std::any_of(fonts.begin(), fonts.end(),
                       [&](const std::string& each) { return ::lstrcmpiA(each.c_str(), name.c_str()) == 0; });
}

// ---- TForm ----

TForm::TForm(TComponent* owner) : TWinControl(owner) { visible_ = false; }

TForm::~TForm()
{
    // Covers a form destroyed while still listed, which ActiveOwnerWindow would otherwise reach
    // through a dangling pointer.
    g_modalForms.erase(std::remove(g_modalForms.begin(), g_modalForms.end(), this), g_modalForms.end());
}

void TForm::BeforeDestruction() { DispatchEvent(OnDestroy, this); }

void TForm::SetClientSize(int width, int height)
{
    clientWidth_ = width;
    clientHeight_ = height;
    if (!handle_) return;
    RECT rect{0, 0, width, height};
    ::AdjustWindowRectEx(&rect, static_cast<DWORD>(::GetWindowLongPtrW(handle_, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(handle_, GWL_EXSTYLE)));
    ::SetWindowPos(handle_, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetMirrored(bool mirrored) { mirrored_ = mirrored; }

RECT TForm::AlignRect()
{
    if (handle_) return TWinControl::AlignRect();
    // Before the window exists, each dimension falls back on its own: with clientWidth_ 300,
    // clientHeight_ 0 and height_ 200, the controls are aligned in 300 by 200.
    return RECT{0, 0, clientWidth_ ? clientWidth_ : width_, clientHeight_ ? clientHeight_ : height_};
}

void TForm::CreateParams(TCreateParams& params)
{
    params.className = FormClassName;
    params.style = WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU;
    params.exStyle = WS_EX_CONTROLPARENT;
    switch (borderStyle_) {
    case TFormBorderStyle::Dialog: params.exStyle |= WS_EX_DLGMODALFRAME; break;
    case TFormBorderStyle::Sizeable: params.style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
    case TFormBorderStyle::Single: params.style |= WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
    case TFormBorderStyle::None: params.style &= ~static_cast<DWORD>(WS_CAPTION | WS_SYSMENU); break;
    }
    if (mirrored_) params.exStyle |= WS_EX_LAYOUTRTL;
    if (!enabled_) params.style |= WS_DISABLED;
    params.parent = ActiveOwnerWindow();
    int width = width_;
    int height = height_;
    if (clientWidth_ > 0 && clientHeight_ > 0) {
        // The frame depends on the styles, so this follows the border switch. The rectangle grows
        // outwards from the origin: with 8-pixel borders and a 23-pixel caption, a 300 by 200
        // client area becomes -8, -31, 308, 208, an outer size of 316 by 239. That size is then
        // stored back and used for centring.
        RECT rect{0, 0, clientWidth_, clientHeight_};
        ::AdjustWindowRectEx(&rect, params.style, FALSE, params.exStyle);
        width = rect.right - rect.left;
        height = rect.bottom - rect.top;
    }
    params.width = width_ = width;
    params.height = height_ = height;
    params.x = left_;
    params.y = top_;
    if (position_ == TPosition::ScreenCenter) {
        params.x = left_ = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        params.y = top_ = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
}

void TForm::CreateWnd()
{
    if (clientWidth_ > 0 && clientHeight_ > 0) SetClientSize(clientWidth_, clientHeight_);
}

namespace {
// Searches depth first in control order, through nested containers, and returns the first match.
// Hidden and disabled buttons are found too; DialogCommand decides whether a found button may be
// clicked.
template <typename Test>
TButton* FindButton(const TWinControl& parent, Test test)
{
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* control = parent.Controls(i);
        if (auto* button = dynamic_cast<TButton*>(control); button && test(*button)) return button;
        if (auto* win = dynamic_cast<TWinControl*>(control))
            if (TButton* found = FindButton(*win, test)) return found;
    }
    return nullptr;
}

TWinControl* FindById(const TWinControl& parent, int id)
{
    for (int i = 0; i < parent.ControlCount(); ++i) {
        auto* win = dynamic_cast<TWinControl*>(parent.Controls(i));
        if (!win) continue;
        if (win->HandleAllocated() && ::GetDlgCtrlID(const_cast<TWinControl*>(win)->Handle()) == id) return win;
        if (TWinControl* found = FindById(*win, id)) return found;
    }
    return nullptr;
}
}  // namespace

TButton* TForm::DefaultButton() const
{
    return FindButton(*this, [](const TButton& b) { return b.Default(); });
}

TButton* TForm::CancelButton() const
{
    return FindButton(*this, [](const TButton& b) { return b.Cancel(); });
}

TWinControl* TForm::ActiveControl() const
{
    const HWND focus = ::GetFocus();
    if (!handle_ || !focus || !::IsChild(handle_, focus)) return nullptr;
    return FromHandle(focus);
}

// Enter arrives as IDOK and Esc as IDCANCEL, whatever ids the buttons have, so these two look for
// the default and cancel button; other ids are matched to a control. The result says whether the
// command was consumed: both keys are, even when no such button exists or it is disabled, and
// nothing is clicked then.
bool TForm::DialogCommand(WORD id)
{
    TButton* button = nullptr;
    if (id == IDCANCEL) button = CancelButton();
    else if (id == IDOK) button = DefaultButton();
    else if (auto* control = dynamic_cast<TButton*>(FindById(*this, id))) button = control;
    if (!button) return id == IDOK || id == IDCANCEL;
    if (button->Enabled() && button->Visible()) button->Click();
    return true;
}

void TForm::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_CLOSE:
        // Not passed on, because the default handling of WM_CLOSE destroys the window, while Close
        // keeps it for another showing.
        Close();
        return;
    case DM_GETDEFID: {
        TButton* button = DefaultButton();
        message.Result = button && button->HandleAllocated() ? MAKELRESULT(button->ControlId(), DC_HASDEFID) : 0;
        return;
    }
    case WM_NEXTDLGCTL: {
        // As a dialog has it: to the given control, or to the next (previous) tab stop. The
        // system's accelerator handling of labels relies on it.
        HWND target = LOWORD(message.LParam) ? reinterpret_cast<HWND>(message.WParam)
                                              : ::GetNextDlgTabItem(handle_, ::GetFocus(), message.WParam != 0);
        if (target) ::SetFocus(target);
        message.Result = 0;
        return;
    }
    case WM_ACTIVATE:
        // The focused control is remembered when the form loses activation and gets the focus back
        // on return. It may have been destroyed meanwhile, hence the checks; the first tab stop
        // stands in for it.
        if (LOWORD(message.WParam) == WA_INACTIVE) {
            const HWND focus = ::GetFocus();
            if (focus && ::IsChild(handle_, focus)) focusBeforeDeactivation_ = focus;
        } else if (focusBeforeDeactivation_ && ::IsWindow(focusBeforeDeactivation_) &&
                   ::IsChild(handle_, focusBeforeDeactivation_)) {
            ::SetFocus(focusBeforeDeactivation_);
        } else if (HWND first = ::GetNextDlgTabItem(handle_, nullptr, FALSE)) {
            ::SetFocus(first);
        }
        message.Result = 0;
        return;
    default:
        TWinControl::WndProc(message);
    }
}

void TForm::Close()
{
    // The result alone closes a modal form: the loop in ShowModal ends on it, and ModalScope then
    // hides the window.
    if (modal_) modalResult_ = mrCancel;
    else if (handle_) {
        ::ShowWindow(handle_, SW_HIDE);
        visible_ = false;
    }
}

namespace {

struct DisabledWindows {
    HWND except;
    std::vector<HWND> windows;
};

BOOL CALLBACK DisableWindow(HWND wnd, LPARAM data)
{
    auto* disabled = reinterpret_cast<DisabledWindows*>(data);
    // Only windows disabled here are recorded, so one that was already disabled, such as the outer
    // form's owner under nested modal forms, is not enabled too early.
    if (wnd != disabled->except && ::IsWindowVisible(wnd) && ::IsWindowEnabled(wnd)) {
        ::EnableWindow(wnd, FALSE);
        disabled->windows.push_back(wnd);
    }
    return TRUE;
}

// Every enabled top-level window of the thread, and the application window, take no input
// while a modal form is shown; they are enabled again, in reverse, when it closes.
class ModalScope {
public:
    explicit ModalScope(TForm& form) : form_(form)
    {
        disabled_.except = form.Handle();
        ::EnumThreadWindows(::GetCurrentThreadId(), &DisableWindow, reinterpret_cast<LPARAM>(&disabled_));
        // The application window may belong to another thread, where the enumeration does not
        // reach it. If it was reached, it is disabled by now and is not recorded twice.
        const HWND app = Application->Handle();
        if (app && ::IsWindow(app) && ::IsWindowEnabled(app) && app != disabled_.except) {
            ::EnableWindow(app, FALSE);
            disabled_.windows.push_back(app);
        }
        g_modalForms.push_back(&form);
    }
    ~ModalScope()
    {
        // Enabling comes before hiding the form. With its owner still disabled, Windows would
        // activate some other window, possibly another program's. A recorded window may have been
        // destroyed in the meantime, hence the IsWindow test.
        for (auto it = disabled_.windows.rbegin(); it != disabled_.windows.rend(); ++it)
            if (::IsWindow(*it)) ::EnableWindow(*it, TRUE);
        g_modalForms.erase(std::remove(g_modalForms.begin(), g_modalForms.end(), &form_), g_modalForms.end());
        if (form_.HandleAllocated()) ::ShowWindow(form_.Handle(), SW_HIDE);
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    TForm& form_;
    DisabledWindows disabled_;
};

}  // namespace

int TForm::ShowModal()
{
    if (modal_ || (handle_ && ::IsWindowVisible(handle_)))
        throw EInvalidOperation("Cannot make a visible window modal");
    // Read before ModalScope puts this form on the stack, or the form would become its own owner.
    // The owner is set again below because an existing window may have been created under a
    // different one.
    const HWND owner = ActiveOwnerWindow();
    HandleNeeded();
    ::SetWindowLongPtrW(handle_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    // Cleared before OnShow, so a result set by that handler counts: the loop is then never
    // entered.
    modalResult_ = mrNone;
    modal_ = true;
    // Declared before the scope and so destroyed after it: the other windows are enabled and the
    // form hidden first, then both flags fall, also when an exception leaves this method.
    struct ModalFlag {
        bool& flag;
        bool& visible;
        ~ModalFlag() { flag = false; visible = false; }
    } modalFlag{modal_, visible_};
    ModalScope scope(*this);

    DispatchEvent(OnShow, this);
    // Centred again from the actual window size, which may have changed since creation, for
    // instance in OnShow. A 400-pixel window on a 1920-pixel screen starts at 760.
    if (position_ == TPosition::ScreenCenter) {
        RECT rect;
        ::GetWindowRect(handle_, &rect);
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        ::SetWindowPos(handle_, nullptr, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                       (::GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    visible_ = true;
    ::ShowWindow(handle_, SW_SHOW);
    ::SetForegroundWindow(handle_);
    ::SetActiveWindow(handle_);
    const HWND focus = ::GetFocus();
    if (!focus || !::IsChild(handle_, focus))
        if (HWND first = ::GetNextDlgTabItem(handle_, nullptr, FALSE)) ::SetFocus(first);

    while (modalResult_ == mrNone) {
        MSG msg;
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW gives 0 for WM_QUIT and -1 for an error. Both end the form as cancelled, but
        // only WM_QUIT is posted again, as retrieving it has consumed it.
        if (got <= 0) {
            // WM_QUIT ends the loop and goes on to the enclosing one.
            if (got == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));
            modalResult_ = mrCancel;
            break;
        }
        // A true result means the message has already been handled as dialog navigation or
        // dispatched; dispatching it again would deliver it twice. The handle is read anew each
        // round, since a handler may change it.
        if (handle_ && ::IsDialogMessageW(handle_, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return modalResult_;
}

bool TForm::SetProperty(const std::string& name, const TPropertyValue& value)
{
    const auto is = [&](const char* candidate) { return SameTextAscii(name, candidate); };
    // Only the fields are set, scaled from layout to screen pixels; a window that already exists
    // keeps its size.
    if (is("ClientWidth")) clientWidth_ = ScaleFromLayout(value.AsInteger(name));
    else if (is("ClientHeight")) clientHeight_ = ScaleFromLayout(value.AsInteger(name));
    else if (is("BorderStyle")) {
        const std::string& style = value.AsIdentifier(name);
        if (SameTextAscii(style, "bsDialog")) borderStyle_ = TFormBorderStyle::Dialog;
        else if (SameTextAscii(style, "bsSizeable")) borderStyle_ = TFormBorderStyle::Sizeable;
        else if (SameTextAscii(style, "bsSingle")) borderStyle_ = TFormBorderStyle::Single;
        else if (SameTextAscii(style, "bsNone")) borderStyle_ = TFormBorderStyle::None;
        else UnknownValue(name, value);
    } else if (is("Position")) {
        const std::string& position = value.AsIdentifier(name);
        if (SameTextAscii(position, "poDesigned") || SameTextAscii(position, "poDefault")) position_ = TPosition::Designed;
        else if (SameTextAscii(position, "poScreenCenter") || SameTextAscii(position, "poDesktopCenter") ||
                 SameTextAscii(position, "poMainFormCenter") || SameTextAscii(position, "poOwnerFormCenter"))
            position_ = TPosition::ScreenCenter;
        else UnknownValue(name, value);
    } else if (is("OldCreateOrder")) oldCreateOrder_ = value.AsBoolean(name);
    else if (is("HelpContext")) helpContext_ = value.AsInteger(name);
    else if (is("PixelsPerInch")) {
        // ScaleFromLayout assumes this one density, so a layout drawn at another is refused rather
        // than scaled wrongly.
        if (value.AsInteger(name) != LayoutPixelsPerInch)
            throw EPropertyError(Format("Layouts are given at %s pixels per inch", {IntToStr(LayoutPixelsPerInch)}));
    } else if (is("TextHeight") || is("BorderIcons") || is("Scaled") || is("KeyPreview") || is("FormStyle")) {
    } else return TWinControl::SetProperty(name, value);
    return true;
}

bool TForm::SetEvent(const std::string& name, TNotifyEvent handler)
{
    if (SameTextAscii(name, "OnCreate")) OnCreate = std::move(handler);
    else if (SameTextAscii(name, "OnShow")) OnShow = std::move(handler);
    else if (SameTextAscii(name, "OnDestroy")) OnDestroy = std::move(handler);
    else return TWinControl::SetEvent(name, std::move(handler));
    return true;
}

namespace {
std::string LayoutResourceName(const char* className)
{
    std::string name = className;
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}
}  // namespace

void TForm::InitializeFromLayout()
{
    const std::string resource = LayoutResourceName(ClassName());
    ApplyLayout(*this, ParseLayout(LoadLayoutResource(resource), resource), resource);
    // OldCreateOrder comes from the layout itself, so it can be tested only after the layout is
    // applied. AfterConstruction tests the opposite, which keeps OnCreate to one run per
    // construction.
    if (oldCreateOrder_) DispatchEvent(OnCreate, this);
}

void TForm::AfterConstruction()
{
    if (!oldCreateOrder_) DispatchEvent(OnCreate, this);
}

// ---- TDataModule ----

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) {}

void TDataModule::BeforeDestruction() { DispatchEvent(OnDestroy, this); }

bool TDataModule::SetProperty(const std::string& name, const TPropertyValue& value)
{
    const auto is = [&](const char* candidate) { return SameTextAscii(name, candidate); };
    if (is("OldCreateOrder")) oldCreateOrder_ = value.AsBoolean(name);
    else if (is("Left") || is("Top") || is("Width") || is("Height") || is("HorizontalOffset") ||
             is("VerticalOffset") || is("PixelsPerInch")) {
        // Where the designer showed it; nothing at run time.
    } else return TComponent::SetProperty(name, value);
    return true;
}

bool TDataModule::SetEvent(const std::string& name, TNotifyEvent handler)
{
    if (SameTextAscii(name, "OnCreate")) OnCreate = std::move(handler);
    else if (SameTextAscii(name, "OnDestroy")) OnDestroy = std::move(handler);
    else return TComponent::SetEvent(name, std::move(handler));
    return true;
}

void TDataModule::InitializeFromLayout()
{
    const std::string resource = LayoutResourceName(ClassName());
    ApplyLayout(*this, ParseLayout(LoadLayoutResource(resource), resource), resource);
    DispatchEvent(OnCreate, this);
}

// ---- start-up and shut-down ----

void InitializeForms() {}

void FinalizeForms(bool processTerminating)
{
    // At process end the system reclaims all this itself. On a mere unload it does not unregister
    // a library's window classes, which would then still point to a window procedure no longer in
    // memory.
    if (processTerminating) return;
    FinalizeMenus();
    UnregisterLayerClasses();
    ReleaseActivationContext();
}

}  // namespace qex
