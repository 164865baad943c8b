#include "FMainExport.h"

#include <string>

#include "Classes.h"
#include "Data.h"
#include "FEditSystem.h"
#include "SysUtils.h"
#include "UExExport.h"
#include "langdef.h"

namespace qex {

namespace {

// Gives the application object back the window it had, on every way out of the call.
class HostWindowScope {
public:
    explicit HostWindowScope(HWND window) : previous_(Application->Handle()) { Application->SetHandle(window); }
    ~HostWindowScope() { Application->SetHandle(previous_); }
    HostWindowScope(const HostWindowScope&) = delete;
    HostWindowScope& operator=(const HostWindowScope&) = delete;

private:
    HWND previous_;
};

}  // namespace

int32_t ExExportEdit(HWND HostWindow)
{
    // Declared in this order, so that the dialog goes first (writing the file), then the data
    // module, and the host's window is given back last.
    HostWindowScope window(HostWindow);
    // The host's help file serves this call's help and every later help request of the
    // process; nothing puts the previous one back.
    Application->SetHelpFile(HelpFileName);
    Owned<TdmData> data = TdmData::Create(Application);
    data->Dictionary->SetMasterLanguage(0);
    data->Dictionary->SetLanguage(GetDictionaryLanguage(LanguageIndex));

    Owned<TPrintSystemsForm> form =
        TMultiLangForm::CreateTranslated<TPrintSystemsForm>(Application, data->Dictionary);
    form->ShowModal();
    return 0;
}

TPrintSystemsForm::TPrintSystemsForm(TComponent* owner) : TMultiLangForm(owner)
{
    RegisterHandler("FormCreate", &TPrintSystemsForm::FormCreate);
    RegisterHandler("FormDestroy", &TPrintSystemsForm::FormDestroy);
    RegisterHandler("FormShow", &TPrintSystemsForm::FormShow);
    RegisterHandler("lbSystemsClick", &TPrintSystemsForm::lbSystemsClick);
    RegisterHandler("acAddExecute", &TPrintSystemsForm::acAddExecute);
    RegisterHandler("acEditExecute", &TPrintSystemsForm::acEditExecute);
    RegisterHandler("acDeleteExecute", &TPrintSystemsForm::acDeleteExecute);
    RegisterHandler("btnHelpClick", &TPrintSystemsForm::btnHelpClick);

    BindComponent("pSystems", pSystems);
    BindComponent("Label1", Label1);
    BindComponent("lbSystems", lbSystems);
    BindComponent("btnAdd", btnAdd);
    BindComponent("btnEdit", btnEdit);
    BindComponent("btnDelete", btnDelete);
    BindComponent("Bevel1", Bevel1);
    BindComponent("btnClose", btnClose);
    BindComponent("btnHelp", btnHelp);
    BindComponent("aclVariables", aclVariables);
    BindComponent("acAdd", acAdd);
    BindComponent("acEdit", acEdit);
    BindComponent("acDelete", acDelete);
}

void TPrintSystemsForm::FormCreate(TObject*)
{
    // Installed for good: the handler reads only the application's help file, so it may serve
    // help requests long after this dialog is gone.
    Application->OnHelp = &TMultiLangForm::ApplicationHelp;
    // A file that cannot be read raises here; the error is shown and FIniFile stays null.
    FIniFile = std::make_unique<TMemIniFile>(GetDefinitionsFileName());
    TStringList sections;
    FIniFile->ReadSections(sections);
    lbSystems->Items().Assign(sections);  // sorted by the list box
    if (lbSystems->Items().Count() > 0) lbSystems->SetItemIndex(0);
    UpdateButtons();
}

void TPrintSystemsForm::FormDestroy(TObject*)
{
    // Written whether or not anything changed, then freed also when the write fails.
    const std::unique_ptr<TMemIniFile> copy = std::move(FIniFile);
    if (copy) copy->UpdateFile();
}

void TPrintSystemsForm::FormShow(TObject*) {}

void TPrintSystemsForm::UpdateButtons()
{
    const bool selected = lbSystems->ItemIndex() >= 0;
    acEdit->SetEnabled(selected);
    acDelete->SetEnabled(selected);
}

void TPrintSystemsForm::lbSystemsClick(TObject*) { UpdateButtons(); }

void TPrintSystemsForm::acAddExecute(TObject*)
{
    if (!FIniFile) return;
    Owned<TEditPrintSystemForm> editor =
        TMultiLangForm::CreateTranslated<TEditPrintSystemForm>(nullptr, GetDictionary());
    editor->IniFile = FIniFile.get();
    if (editor->ShowModal() == mrOk) lbSystems->SetItemIndex(lbSystems->Items().Add(editor->SystemName));
}

void TPrintSystemsForm::acEditExecute(TObject*)
{
    const int index = lbSystems->ItemIndex();
    if (index < 0 || !FIniFile) return;
    Owned<TEditPrintSystemForm> editor =
        TMultiLangForm::CreateTranslated<TEditPrintSystemForm>(nullptr, GetDictionary());
    editor->IniFile = FIniFile.get();
    editor->SystemName = lbSystems->Items()[index];
    // The new name takes the old one's row; the list is sorted again when next filled.
    if (editor->ShowModal() == mrOk) lbSystems->Items().Put(index, editor->SystemName);
}

void TPrintSystemsForm::acDeleteExecute(TObject*)
{
    const int index = lbSystems->ItemIndex();
    if (index < 0 || !FIniFile) return;
    const std::string name = lbSystems->Items()[index];
    if (!AskYesNo(Format(TranslateText("Delete print system %s?"), {name}))) return;
    FIniFile->EraseSection(name);  // the file itself changes when the dialog closes
    lbSystems->Items().Delete(index);
    if (index > 0) lbSystems->SetItemIndex(index - 1);
}

void TPrintSystemsForm::btnHelpClick(TObject*) { Application->HelpContext(HelpContext()); }

}  // namespace qex
