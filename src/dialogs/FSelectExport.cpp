#include "FSelectExport.h"

#include <cstring>
#include <string>

#include "Classes.h"
#include "Data.h"
#include "IniFiles.h"
#include "UExExport.h"
#include "langdef.h"

namespace qex {

namespace {
// The length that the last sizing call (null buffer) returned; -1 before any.
int32_t g_sizedLength = -1;
}  // namespace

int32_t EnumExExport(char* buffer)
{
    std::string text = PrintSystemNameList();
    if (buffer == nullptr) {
        g_sizedLength = static_cast<int32_t>(text.size());
        return g_sizedLength;
    }
    // The caller sized its buffer by the last sizing call. When the file has grown since, only
    // the whole names (with their CR LF) that fit in that size are copied.
    if (g_sizedLength >= 0 && text.size() > static_cast<size_t>(g_sizedLength)) {
        std::string::size_type fit = 0;
        for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", end + 2)) {
            if (end + 2 > static_cast<size_t>(g_sizedLength)) break;
            fit = end + 2;
        }
        text.resize(fit);
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<int32_t>(text.size());
}

namespace {

// Gives the application object back the window it had, on every way out of a call.
class ApplicationWindowScope {
public:
    explicit ApplicationWindowScope(HWND window) : previous_(Application->Handle())
    {
        Application->SetHandle(window);
    }
    ~ApplicationWindowScope() { Application->SetHandle(previous_); }
    ApplicationWindowScope(const ApplicationWindowScope&) = delete;
    ApplicationWindowScope& operator=(const ApplicationWindowScope&) = delete;

private:
    HWND previous_;
};

}  // namespace

int32_t SelectExExport(HWND HostWindow, const std::string& StreamFile)
{
    int32_t result = 1;
    // Declared in this order, so that the dialog goes first, then the data module, and the
    // application window comes back last.
    ApplicationWindowScope window(HostWindow);
    Owned<TdmData> data = TdmData::Create(Application);
    data->Dictionary->SetMasterLanguage(0);
    data->Dictionary->SetLanguage(GetDictionaryLanguage(LanguageIndex));

    Owned<TSelectPrintSystemForm> form =
        TMultiLangForm::CreateTranslated<TSelectPrintSystemForm>(Application, data->Dictionary);
    // The export runs once the dialog has closed, while dialog, data module and host window
    // are still in place.
    if (form->ShowModal() == mrOk)
        result = PrepareSpecialExport(StreamFile, form->SaveDialog1->FileName(), form->ComboBox1->Text());
    return result;
}

TSelectPrintSystemForm::TSelectPrintSystemForm(TComponent* owner) : TMultiLangForm(owner)
{
    TBVPanel::Register();

    RegisterHandler("FormCreate", &TSelectPrintSystemForm::FormCreate);
    RegisterHandler("FormShow", &TSelectPrintSystemForm::FormShow);
    RegisterHandler("btnOKClick", &TSelectPrintSystemForm::btnOKClick);

    BindComponent("pSelect", pSelect);
    BindComponent("lblName", lblName);
    BindComponent("ComboBox1", ComboBox1);
    BindComponent("Bevel1", Bevel1);
    BindComponent("btnOK", btnOK);
    BindComponent("btnCancel", btnCancel);
    BindComponent("SaveDialog1", SaveDialog1);
}

void TSelectPrintSystemForm::FormCreate(TObject*) {}

void TSelectPrintSystemForm::FormShow(TObject*)
{
    // A fresh copy each time; the dialog never writes the file.
    const TMemIniFile definitions(GetDefinitionsFileName());
    TStringList sections;
    definitions.ReadSections(sections);
    ComboBox1->Items().Assign(sections);  // sorted by the combo box
    if (ComboBox1->Items().Count() > 0) ComboBox1->SetItemIndex(0);
}

void TSelectPrintSystemForm::btnOKClick(TObject*)
{
    if (ComboBox1->ItemIndex() < 0) return;
    const std::string extension = GetSystemExtension(ComboBox1->Text());
    // Prepared anew each time: the chosen system may differ from the last attempt's.
    SaveDialog1->SetDefaultExt(extension);
    SaveDialog1->SetFilter(TranslateText("Export file") + " (*." + extension + ")|*." + extension);
    SaveDialog1->SetInitialDir(std::string());
    SaveDialog1->Options().insert(TOpenOption::OverwritePrompt);
    if (SaveDialog1->Execute()) SetModalResult(mrOk);
}

}  // namespace qex
