// The print-system list dialog and ExExportEdit, the exported call that shows it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "IniFiles.h"
#include "MultLang.h"

namespace qex {

// Shows the list dialog over HostWindow with HelpFileName as the application help file (which
// stays set afterwards). Always 0, however the dialog was closed; errors outside the dialog's
// handlers leave as exceptions, after the clean-up.
int32_t ExExportEdit(HWND HostWindow);

class TPrintSystemsForm : public TMultiLangForm {
public:
    // Registers the handlers and component fields; build it with
    // TMultiLangForm::CreateTranslated<TPrintSystemsForm>(Application, dictionary).
    explicit TPrintSystemsForm(TComponent* owner);
    const char* ClassName() const override { return "TPrintSystemsForm"; }

    // Components of the layout.
    TPanel* pSystems = nullptr;
    TLabel* Label1 = nullptr;
    TListBox* lbSystems = nullptr;
    TButton* btnAdd = nullptr;
    TButton* btnEdit = nullptr;
    TButton* btnDelete = nullptr;
    TBevel* Bevel1 = nullptr;
    TButton* btnClose = nullptr;
    TButton* btnHelp = nullptr;
    TActionList* aclVariables = nullptr;
    TAction* acAdd = nullptr;
    TAction* acEdit = nullptr;
    TAction* acDelete = nullptr;

    // Handlers bound in the layout.
    void FormCreate(TObject* sender);
    void FormDestroy(TObject* sender);
    void FormShow(TObject* sender);
    void lbSystemsClick(TObject* sender);
    void acAddExecute(TObject* sender);
    void acEditExecute(TObject* sender);  // also the list's double-click
    void acDeleteExecute(TObject* sender);
    void btnHelpClick(TObject* sender);

    // Edit and Delete enabled exactly when a row is selected.
    void UpdateButtons();

private:
    // The in-memory definitions file that editors borrow: loaded by FormCreate, written back
    // and freed by FormDestroy. It stays null when the file could not be read; then Add, Edit
    // and Delete do nothing and closing writes nothing, so the file is never replaced.
    std::unique_ptr<TMemIniFile> FIniFile;
};

}  // namespace qex
