/*
 * Edits one section of the caller's in-memory definitions file; nothing here writes to the disk.
 * The caller sets IniFile before showing the form, FormShow fills the fields if SystemName names a
 * section, and btnOKClick checks the name, replaces the section and closes with mrOk. The marker
 * buttons share one handler: the button's Tag selects the menu contents and the field kept in
 * FTargetEdit, where MarkerItemClick inserts the chosen marker.
 */
#include "FEditSystem.h"

#include <string>

#include "Classes.h"
#include "CharTokens.h"
#include "StrHelpers.h"
#include "SysUtils.h"
#include "UExExport.h"

namespace qex {

namespace {

// The seven keys of a print system, in the order they are read and written, with their fields.
struct KeyField {
    const char* key;
    // A pointer to member, so that one constant table serves whichever form instance is loading or
    // saving.
    TTntEdit* TEditPrintSystemForm::*field;
};
// LoadSystem and SaveSystem both walk this table, so a key is always written from the field it was
// read into. A new key needs only a row here and its field.
const KeyField kKeyFields[] = {
    {"Variables", &TEditPrintSystemForm::eVariables},
    {"StartPage", &TEditPrintSystemForm::eStartPage},
    {"EndPage", &TEditPrintSystemForm::eEndPage},
    {"Quantity", &TEditPrintSystemForm::eQuantity},
    {"Extension", &TEditPrintSystemForm::eExt},
    {"StartDoc", &TEditPrintSystemForm::eStartDoc},
    {"EndDoc", &TEditPrintSystemForm::eEndDoc},
};

// The marker buttons' kinds (their Tag) and the fields they insert into.
TTntEdit* TEditPrintSystemForm::* const kKindFields[] = {
    &TEditPrintSystemForm::eVariables, &TEditPrintSystemForm::eQuantity,
    &TEditPrintSystemForm::eStartDoc,  &TEditPrintSystemForm::eEndDoc,
    &TEditPrintSystemForm::eStartPage, &TEditPrintSystemForm::eEndPage,
};

// The label-variable fields that the Variables template may name.
const char* const kFieldNames[] = {"Name", "Prefix", "Suffix", "Length", "Prompt", "DefaultValue"};

std::string FieldText(const TTntEdit* edit) { return WideToAnsi(edit->Text()); }

// Removes spaces at the end only, so "CR " becomes "CR"; tabs and leading spaces stay. Text of
// nothing but spaces becomes empty.
std::string TrimTrailingBlanks(const std::string& text)
{
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

TEditPrintSystemForm::TEditPrintSystemForm(TComponent* owner) : TMultiLangForm(owner)
{
    // The strings are the names by which the layout refers to handlers and components, so they
    // must change together with it. MarkerItemClick is absent because its menu items are created
    // in code.
    RegisterHandler("FormCreate", &TEditPrintSystemForm::FormCreate);
    RegisterHandler("FormShow", &TEditPrintSystemForm::FormShow);
    RegisterHandler("btnOKClick", &TEditPrintSystemForm::btnOKClick);
    RegisterHandler("btnHelpClick", &TEditPrintSystemForm::btnHelpClick);
    RegisterHandler("btnVariablesClick", &TEditPrintSystemForm::btnVariablesClick);

    BindComponent("PageControl1", PageControl1);
    BindComponent("tbGeneral", tbGeneral);
    BindComponent("tbDocument", tbDocument);
    BindComponent("tbVariables", tbVariables);
    BindComponent("pHooks", pHooks);
    BindComponent("BVPanel2", BVPanel2);
    BindComponent("BVPanel1", BVPanel1);
    BindComponent("Label4", Label4);
    BindComponent("Label5", Label5);
    BindComponent("Label6", Label6);
    BindComponent("lblName", lblName);
    BindComponent("Label1", Label1);
    BindComponent("Label2", Label2);
    BindComponent("Label3", Label3);
    BindComponent("lblStartPage", lblStartPage);
    BindComponent("lblEndPage", lblEndPage);
    BindComponent("lblVariables", lblVariables);
    BindComponent("lblQuantity", lblQuantity);
    BindComponent("eName", eName);
    BindComponent("eExt", eExt);
    BindComponent("eStartDoc", eStartDoc);
    BindComponent("eEndDoc", eEndDoc);
    BindComponent("eStartPage", eStartPage);
    BindComponent("eEndPage", eEndPage);
    BindComponent("eVariables", eVariables);
    BindComponent("eQuantity", eQuantity);
    BindComponent("btnStartDoc", btnStartDoc);
    BindComponent("btnEndDoc", btnEndDoc);
    BindComponent("btnStartPage", btnStartPage);
    BindComponent("btnEndPage", btnEndPage);
    BindComponent("btnVariables", btnVariables);
    BindComponent("btnQuantity", btnQuantity);
    BindComponent("btnOK", btnOK);
    BindComponent("btnCancel", btnCancel);
    BindComponent("btnHelp", btnHelp);
    BindComponent("PopupMenu1", PopupMenu1);
}

void TEditPrintSystemForm::FormCreate(TObject*) {}

void TEditPrintSystemForm::FormShow(TObject*)
{
    // An empty name means a new print system, and the fields then keep what the layout gave them.
    if (!SystemName.empty()) LoadSystem();
}

void TEditPrintSystemForm::LoadSystem()
{
    eName->SetText(AnsiToWide(SystemName));
    // A key that is absent from the section leaves its field empty.
    for (const KeyField& kf : kKeyFields) {
        (this->*kf.field)->SetText(AnsiToWide(IniFile->ReadString(SystemName, kf.key, "")));
    }
}

void TEditPrintSystemForm::btnOKClick(TObject*)
{
    // A refused name leaves CheckName by an exception, so nothing is saved and the modal result
    // stays unset. SystemName must still hold the old name here, because SaveSystem overwrites it.
    CheckName(FieldText(eName), SystemName);
    SaveSystem();
    SetModalResult(mrOk);
}

void TEditPrintSystemForm::CheckName(const std::string& NewName, const std::string& OldName)
{
    if (NewName.empty()) ShowError(TranslateText("Name is required."));
    // An unchanged name has to pass before the searches, since the file normally contains it
    // already.
    if (NewName == OldName) return;

    const std::string wanted = AnsiUpperCase(NewName);
    auto refuse = [&] { ShowError(Format(TranslateText("Name %s already in use."), {NewName})); };

    // The file on disk, as a fresh copy: the names the list dialog had when it opened.
    {
        TStringList names;
        {
            const TMemIniFile onDisk(GetDefinitionsFileName());
            onDisk.ReadSections(names);
        }
        // The old name has no exemption here: changing abc to ABC is refused while the file on
        // disk holds abc. A name erased only in memory also still counts as used.
        for (const std::string& name : names) {
            if (AnsiUpperCase(name) == wanted) refuse();
        }
    }

    // The borrowed copy also holds the names given since then; saving under one of them would
    // write into that other print system's section. The edited print system's own section is
    // the one SaveSystem replaces, so it does not count.
    TStringList names;
    IniFile->ReadSections(names);
    // For a new print system this is empty, so no match is exempted.
    const std::string own = AnsiUpperCase(OldName);
    for (const std::string& name : names) {
        const std::string upper = AnsiUpperCase(name);
        if (upper == wanted && upper != own) refuse();
    }
}

void TEditPrintSystemForm::SaveSystem()
{
    // The old section must go before SystemName changes, or a rename from A to B would leave A
    // behind. Erasing also drops whatever keys the section had besides the seven.
    if (!SystemName.empty()) IniFile->EraseSection(SystemName);
    SystemName = FieldText(eName);
    for (const KeyField& kf : kKeyFields) {
        IniFile->WriteString(SystemName, kf.key, FieldText(this->*kf.field));
    }
}

void TEditPrintSystemForm::btnHelpClick(TObject*)
{
    Application->HelpContext(HelpContext());
}

void TEditPrintSystemForm::btnVariablesClick(TObject* sender)
{
    // The position, width and Tag are all that is needed, so any control may be the sender.
    auto* button = dynamic_cast<TControl*>(sender);
    if (button == nullptr) return;
    // The menu is rebuilt on each click, before it pops up at the button's top right corner.
    BuildMarkerMenu(button->Tag());
    const POINT origin = button->ClientOrigin();
    PopupMenu1->Popup(origin.x + button->Width(), origin.y);
}

void TEditPrintSystemForm::BuildMarkerMenu(int32_t Kind)
{
    // Cleared first, so that a kind outside the table leaves no target and MarkerItemClick then
    // does nothing.
    FTargetEdit = nullptr;
    TMenuItem& top = PopupMenu1->Items();
    while (top.Count() > 0) top.Items(0)->Free();

    // Kind 0 is the Variables field, the only one whose menu offers the label-variable names.
    if (Kind == 0) {
        for (const char* name : kFieldNames) AddMenuItem(name, true);
    }
    // Valid kinds are 0 to 5; the size is cast to a signed type so that a negative kind compares
    // correctly.
    if (Kind >= 0 && Kind < static_cast<int32_t>(sizeof kKindFields / sizeof kKindFields[0])) {
        FTargetEdit = this->*kKindFields[Kind];
    }

    // This item only carries the submenu; without a click handler its own hint is never inserted.
    TMenuItem* header = AddMenuItem(TranslateText("Special characters"), false);
    for (const recSpecChar& row : SpecialChars) {
        auto* item = new TMenuItem(PopupMenu1);
        item->SetCaption(PadLeft(std::to_string(row.Code), 3, "0") + "  " + row.Mnemonic + "  " +
                         row.FullName);
        // The hint is the very text that gets inserted, so a mnemonic stored as "FF " must lose
        // its padding to give "<FF>".
        item->SetHint("<" + TrimTrailingBlanks(row.Mnemonic) + ">");
        item->OnClick = [this](TObject* s) { MarkerItemClick(s); };
        header->Add(item);
    }
}

TMenuItem* TEditPrintSystemForm::AddMenuItem(const std::string& Caption, bool Inserts)
{
    auto* item = new TMenuItem(PopupMenu1);
    item->SetCaption(Caption);
    // MarkerItemClick inserts the hint, not the caption, so the item Name puts "[Name]" into the
    // field.
    item->SetHint("[" + Caption + "]");
    if (Inserts) item->OnClick = [this](TObject* s) { MarkerItemClick(s); };
    PopupMenu1->Items().Add(item);
    return item;
}

void TEditPrintSystemForm::MarkerItemClick(TObject* sender)
{
    if (FTargetEdit == nullptr) return;
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (item == nullptr) return;
    // The start is read before the insertion, which replaces the selection and moves the caret.
    const int start = FTargetEdit->SelStart();
    const std::wstring text = AnsiToWide(item->Hint());
    FTargetEdit->SetSelText(text);
    FTargetEdit->SetFocus();
    // Selects the inserted text, after SetFocus so that gaining the focus cannot disturb the
    // selection. With the caret at 4, "<CR>" ends up selected from 4 to 8, counted in wide
    // characters.
    FTargetEdit->SetSelStart(start);
    FTargetEdit->SetSelLength(static_cast<int>(text.size()));
}

}  // namespace qex
