/*
 * Runs the system's save dialog from stored 8-bit properties, and builds the modal error dialog
 * from the layer's own controls. TSaveDialog gets its properties from setters or, through
 * SetProperty, from a layout; Execute converts them to wide text, turns the option set into OFN_
 * bits and writes a chosen name back as 8-bit text. ShowErrorDialog keeps no state between calls:
 * it measures the message first, because the label, the button and the form's client size are
 * computed from that measurement.
 */
#include "Dialogs.h"

#include <commdlg.h>

#include <vector>

#include "Forms.h"
#include "FormsInternal.h"

namespace qex {

namespace {

// A new option needs a row here to be loadable from a layout and, if Windows has a flag for it,
// another in OptionFlags. ofOldStyleDialog is only in this table, because it removes a flag
// instead of adding one.
const std::pair<const char*, TOpenOption> kOptionNames[] = {
    {"ofReadOnly", TOpenOption::ReadOnly},
    {"ofOverwritePrompt", TOpenOption::OverwritePrompt},
    {"ofHideReadOnly", TOpenOption::HideReadOnly},
    {"ofNoChangeDir", TOpenOption::NoChangeDir},
    {"ofShowHelp", TOpenOption::ShowHelp},
    {"ofNoValidate", TOpenOption::NoValidate},
    {"ofAllowMultiSelect", TOpenOption::AllowMultiSelect},
    {"ofExtensionDifferent", TOpenOption::ExtensionDifferent},
    {"ofPathMustExist", TOpenOption::PathMustExist},
    {"ofFileMustExist", TOpenOption::FileMustExist},
    {"ofCreatePrompt", TOpenOption::CreatePrompt},
    {"ofShareAware", TOpenOption::ShareAware},
    {"ofNoReadOnlyReturn", TOpenOption::NoReadOnlyReturn},
    {"ofNoTestFileCreate", TOpenOption::NoTestFileCreate},
    {"ofNoNetworkButton", TOpenOption::NoNetworkButton},
    {"ofNoLongNames", TOpenOption::NoLongNames},
    {"ofOldStyleDialog", TOpenOption::OldStyleDialog},
    {"ofNoDereferenceLinks", TOpenOption::NoDereferenceLinks},
    {"ofEnableIncludeNotify", TOpenOption::EnableIncludeNotify},
    {"ofEnableSizing", TOpenOption::EnableSizing},
};

DWORD OptionFlags(const TOpenOptions& options)
{
    static const std::pair<TOpenOption, DWORD> flags[] = {
        {TOpenOption::ReadOnly, OFN_READONLY},
        {TOpenOption::OverwritePrompt, OFN_OVERWRITEPROMPT},
        {TOpenOption::HideReadOnly, OFN_HIDEREADONLY},
        {TOpenOption::NoChangeDir, OFN_NOCHANGEDIR},
        {TOpenOption::ShowHelp, OFN_SHOWHELP},
        {TOpenOption::NoValidate, OFN_NOVALIDATE},
        {TOpenOption::AllowMultiSelect, OFN_ALLOWMULTISELECT},
        {TOpenOption::ExtensionDifferent, OFN_EXTENSIONDIFFERENT},
        {TOpenOption::PathMustExist, OFN_PATHMUSTEXIST},
        {TOpenOption::FileMustExist, OFN_FILEMUSTEXIST},
        {TOpenOption::CreatePrompt, OFN_CREATEPROMPT},
        {TOpenOption::ShareAware, OFN_SHAREAWARE},
        {TOpenOption::NoReadOnlyReturn, OFN_NOREADONLYRETURN},
        {TOpenOption::NoTestFileCreate, OFN_NOTESTFILECREATE},
        {TOpenOption::NoNetworkButton, OFN_NONETWORKBUTTON},
        {TOpenOption::NoLongNames, OFN_NOLONGNAMES},
        {TOpenOption::NoDereferenceLinks, OFN_NODEREFERENCELINKS},
        {TOpenOption::EnableIncludeNotify, OFN_ENABLEINCLUDENOTIFY},
        {TOpenOption::EnableSizing, OFN_ENABLESIZING},
    };
    // The constructor's default set gives OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING.
    DWORD result = options.count(TOpenOption::OldStyleDialog) ? 0 : OFN_EXPLORER;
    for (const auto& [option, flag] : flags)
        if (options.count(option)) result |= flag;
    return result;
}

}  // namespace

TSaveDialog::TSaveDialog(TComponent* owner) : TComponent(owner)
{
    options_ = {TOpenOption::HideReadOnly, TOpenOption::EnableSizing};
}

bool TSaveDialog::Execute()
{
    // The filter: "|" separates description and pattern; the list ends with two NULs.
    std::wstring filter = AnsiToWide(filter_);
    // "Export file (*.pof)|*.pof" becomes the description, a NUL, the pattern and the closing
    // NULs. An empty filter gets no NULs, so it still tests as empty below and is passed as null.
    for (wchar_t& c : filter)
        if (c == L'|') c = L'\0';
    if (!filter.empty()) filter.append(2, L'\0');
    // OPENFILENAMEW holds only pointers, so the converted texts are named locals that live until
    // the call returns.
    const std::wstring defaultExt = AnsiToWide(defaultExt_);
    const std::wstring initialDir = AnsiToWide(initialDir_);
    const std::wstring title = AnsiToWide(title_);
    // Serves as input and output: it starts with the preset name and receives the chosen path. At
    // most 32767 characters are copied into the zero-filled buffer, so the preset stays
    // NUL-terminated.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring preset = AnsiToWide(fileName_);
    preset.copy(file.data(), file.size() - 1);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = ActiveOwnerWindow();
    ofn.hInstance = nullptr;
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    ofn.Flags = OptionFlags(options_);
    ActivationScope activation;
    // A cancelled dialog and a failed call both return zero; fileName_ then keeps its earlier
    // value.
    if (!::GetSaveFileNameW(&ofn)) return false;
    fileName_ = WideToAnsi(file.data());
    return true;
}

bool TSaveDialog::SetProperty(const std::string& name, const TPropertyValue& value)
{
    if (SameTextAscii(name, "DefaultExt")) defaultExt_ = value.AsAnsiText(name);
    else if (SameTextAscii(name, "Filter")) filter_ = value.AsAnsiText(name);
    else if (SameTextAscii(name, "InitialDir")) initialDir_ = value.AsAnsiText(name);
    else if (SameTextAscii(name, "FileName")) fileName_ = value.AsAnsiText(name);
    else if (SameTextAscii(name, "Title")) title_ = value.AsAnsiText(name);
    else if (SameTextAscii(name, "Options")) {
        if (value.kind != TPropertyValue::Set) UnknownValue(name, value);
        // The layout's set replaces the whole set, defaults included: a layout that lists only
        // ofOverwritePrompt leaves HideReadOnly and EnableSizing off.
        options_.clear();
        for (const std::string& item : value.items) {
            bool known = false;
            for (const auto& [each, option] : kOptionNames)
                if (SameTextAscii(each, item)) {
                    options_.insert(option);
                    known = true;
                }
            if (!known) UnknownValue(name, TPropertyValue::FromIdentifier(item));
        }
    } else return TComponent::SetProperty(name, value);
    return true;
}

bool TSaveDialog::GetTextProperty(const std::string& name, std::wstring& value) const
{
    if (!SameTextAscii(name, "Title")) return TComponent::GetTextProperty(name, value);
    value = AnsiToWide(title_);
    return true;
}

// ---- the error message dialog ----

namespace {

// The error icon of the message dialog.
class TErrorIcon : public TCustomControl {
public:
    explicit TErrorIcon(TComponent* owner) : TCustomControl(owner) {}

protected:
    // Stretches the system's error icon to the control's bounds. An icon loaded with a null
    // instance is shared, so it must not be destroyed here.
    void Paint() override
    {
        TCustomControl::Paint();
        ::DrawIconEx(Canvas().Handle(), 0, 0, ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_HAND)), width_,
                     height_, 0, nullptr, DI_NORMAL);
    }
};

}  // namespace

void ShowErrorDialog(const std::wstring& message)
{
    Owned<TForm> dialog(new TForm(nullptr));
    dialog->SetName("ErrorDialog");
    dialog->SetCaptionW(LayerText(L"Error"));
    dialog->SetBorderStyle(TFormBorderStyle::Dialog);
    dialog->SetPosition(TPosition::ScreenCenter);
    // The font has to be set before the message is measured below, since the measurement uses it.
    // If the query fails, the form keeps the font it has.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        dialog->Font().SetName(WideToAnsi(metrics.lfMessageFont.lfFaceName));
        if (metrics.lfMessageFont.lfHeight != 0) dialog->Font().SetHeight(metrics.lfMessageFont.lfHeight);
    }

    const int margin = ScaleFromLayout(14);
    const int iconSize = ::GetSystemMetrics(SM_CXICON);
    auto* icon = new TErrorIcon(dialog.get());
    icon->SetName("Image");
    icon->SetParent(dialog.get());
    icon->SetBounds(margin, margin, iconSize, iconSize);

    // The message's size in the dialog's font, wrapped at a third of the screen.
    RECT text{0, 0, ::GetSystemMetrics(SM_CXSCREEN) / 3, 0};
    {
        // The screen DC serves only for measuring: DT_CALCRECT draws nothing and fits the
        // rectangle to the wrapped text, widening it if a single word exceeds the limit. The old
        // font goes back before the DC is released.
        HDC dc = ::GetDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, dialog->Font().Handle());
        ::DrawTextW(dc, message.c_str(), static_cast<int>(message.size()), &text,
                    DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        ::SelectObject(dc, old);
        ::ReleaseDC(nullptr, dc);
    }
    auto* label = new TLabel(dialog.get());
    label->SetName("Message");
    label->SetParent(dialog.get());
    label->SetWordWrap(true);
    label->SetProperty("AutoSize", TPropertyValue::FromBoolean(false));
    label->SetCaptionW(message);
    const int textLeft = margin + iconSize + margin;
    label->SetBounds(textLeft, margin, text.right + 2, std::max<int>(text.bottom, iconSize));

    const int buttonWidth = ScaleFromLayout(94);
    const int buttonHeight = ScaleFromLayout(31);
    // With unscaled numbers, a 32-pixel icon and a text of 200 by 16, textLeft is 14 + 32 + 14 =
    // 60, the client width 60 + 200 + 2 + 14 = 276, the button's top 60 and its left edge (276 -
    // 94) / 2 = 91. The second operand keeps room for the button when the message is very short.
    const int clientWidth = std::max<int>(textLeft + text.right + 2 + margin, buttonWidth + 2 * margin);
    const int buttonTop = margin + std::max<int>(text.bottom, iconSize) + margin;
    auto* ok = new TButton(dialog.get());
    ok->SetName("OK");
    ok->SetParent(dialog.get());
    ok->SetCaptionW(LayerText(L"OK"));
    ok->SetDefault(true);
    ok->SetCancel(true);
    ok->SetModalResult(mrOk);
    ok->SetTabOrder(0);
    ok->SetBounds((clientWidth - buttonWidth) / 2, buttonTop, buttonWidth, buttonHeight);
    dialog->SetClientSize(clientWidth, buttonTop + buttonHeight + margin);
    dialog->ShowModal();
}

}  // namespace qex
