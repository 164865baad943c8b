// The selection dialog's unit: the user picks a print system and a target file, then the export
// runs. EnumExExport lives here too but uses nothing of the dialogs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "BVPanel.h"
#include "MultLang.h"

namespace qex {

// Returns the length of the name list; with a buffer, copies it and a NUL (see the .cpp).
int32_t EnumExExport(char* buffer);

// Shows the selection dialog over HostWindow. On OK, the result of PrepareSpecialExport for
// StreamFile, the chosen target file and the chosen print system; otherwise 1. Errors outside
// the dialog's handlers leave as exceptions, after the clean-up.
int32_t SelectExExport(HWND HostWindow, const std::string& StreamFile);

class TSelectPrintSystemForm : public TMultiLangForm {
public:
    // Registers the handlers and component fields; build it with
    // TMultiLangForm::CreateTranslated<TSelectPrintSystemForm>(Application, dictionary).
    explicit TSelectPrintSystemForm(TComponent* owner);
    const char* ClassName() const override { return "TSelectPrintSystemForm"; }

    // Components of the layout. The outcome is the text of ComboBox1 and the file name of
    // SaveDialog1.
    TBVPanel* pSelect = nullptr;
    TLabel* lblName = nullptr;
    TComboBox* ComboBox1 = nullptr;
    TBevel* Bevel1 = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;

    // Handlers bound in the layout.
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void btnOKClick(TObject* sender);
};

}  // namespace qex
