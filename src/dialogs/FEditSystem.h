// The print-system editor: one print system's name, default extension and six templates,
// edited over the list dialog's in-memory copy of the definitions file.
#pragma once

#include <cstdint>
#include <string>

#include "IniFiles.h"
#include "MultLang.h"

namespace qex {

class TEditPrintSystemForm : public TMultiLangForm {
public:
    // Registers the handlers and component fields; build it with
    // TMultiLangForm::CreateTranslated<TEditPrintSystemForm>(nullptr, dictionary).
    explicit TEditPrintSystemForm(TComponent* owner);
    const char* ClassName() const override { return "TEditPrintSystemForm"; }

    // Set by the caller before ShowModal: the print system to edit, or empty for a new one.
    // After ShowModal returned mrOk, the name under which it was saved.
    std::string SystemName;
    // The caller's in-memory definitions file; borrowed, read and written, never freed.
    TMemIniFile* IniFile = nullptr;

    // Components of the layout.
    TPageControl* PageControl1 = nullptr;
    TTabSheet* tbGeneral = nullptr;
    TTabSheet* tbDocument = nullptr;
    TTabSheet* tbVariables = nullptr;
    TPanel* pHooks = nullptr;
    TPanel* BVPanel2 = nullptr;
    TPanel* BVPanel1 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TLabel* lblName = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* lblStartPage = nullptr;
    TLabel* lblEndPage = nullptr;
    TLabel* lblVariables = nullptr;
    TLabel* lblQuantity = nullptr;
    TTntEdit* eName = nullptr;
    TTntEdit* eExt = nullptr;
    TTntEdit* eStartDoc = nullptr;
    TTntEdit* eEndDoc = nullptr;
    TTntEdit* eStartPage = nullptr;
    TTntEdit* eEndPage = nullptr;
    TTntEdit* eVariables = nullptr;
    TTntEdit* eQuantity = nullptr;
    TSpeedButton* btnStartDoc = nullptr;
    TSpeedButton* btnEndDoc = nullptr;
    TSpeedButton* btnStartPage = nullptr;
    TSpeedButton* btnEndPage = nullptr;
    TSpeedButton* btnVariables = nullptr;
    TSpeedButton* btnQuantity = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;
    TButton* btnHelp = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;

    // Handlers bound in the layout.
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void btnOKClick(TObject* sender);
    void btnHelpClick(TObject* sender);
    void btnVariablesClick(TObject* sender);  // all six speed buttons
    void MarkerItemClick(TObject* sender);    // every menu item that inserts

    // Fills the seven fields from the section SystemName of IniFile.
    void LoadSystem();
    // Returns when NewName may be used; otherwise shows the error box and raises EAbort.
    void CheckName(const std::string& NewName, const std::string& OldName);
    // Replaces the section SystemName of IniFile by the seven keys under the name of eName.
    void SaveSystem();

    // Rebuilds PopupMenu1 for the button of that kind (its Tag) and aims it at its field.
    void BuildMarkerMenu(int32_t Kind);
    // Appends an item to the top level of PopupMenu1; its Hint is "[Caption]", and when it
    // inserts, MarkerItemClick is its OnClick.
    TMenuItem* AddMenuItem(const std::string& Caption, bool Inserts);

private:
    TTntEdit* FTargetEdit = nullptr;  // the field the marker menu inserts into, or none
};

}  // namespace qex
