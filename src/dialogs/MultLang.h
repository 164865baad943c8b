// The translatable base form of the library's dialogs.
#pragma once

#include <cstdint>
#include <string>

#include "Dictionary.h"
#include "Forms.h"
#include "Translator.h"

namespace qex {

class TMultiLangForm : public TForm {
public:
    // Builds a dialog of class T: loads its layout (its FormCreate runs inside), adjusts the
    // font to the Windows version, completes and opens the dictionary and translates the
    // dialog's texts. The dictionary is borrowed and must outlive the form. An error of the
    // layout or of the dictionary frees the partly built form and passes on.
    template <typename T>
    static Owned<T> CreateTranslated(TComponent* owner, TIvCustomFileDictionary* dictionary)
    {
        Owned<T> form(new T(owner));
        form->ConstructTranslated(dictionary);
        return form;
    }

    const char* ClassName() const override { return "TMultiLangForm"; }

    TIvCustomFileDictionary* GetDictionary() const { return FDictionary; }
    // The translation of Text (system code page) in the dictionary's language; Text itself
    // before the translator exists (during FormCreate) or without a translation.
    std::string TranslateText(const std::string& text) const;

    // The application help handler. It reads only the application object's help file, so it
    // stays valid after the form that installed it is gone.
    static bool ApplicationHelp(uint16_t command, int32_t data, bool& callHelp);

protected:
    explicit TMultiLangForm(TComponent* owner) : TForm(owner) {}

private:
    void ConstructTranslated(TIvCustomFileDictionary* dictionary);

    TIvCustomFileDictionary* FDictionary = nullptr;  // borrowed
    TIvTranslator* FTranslator = nullptr;            // owned by the form
};

// Sets the form's font by the Windows version that GetVersionExA reports: NT 6.x "Segoe UI"
// (when installed, same point size), NT 5.1 "Tahoma", any other version unchanged.
void ApplySystemFont(TForm* form);

// The dictionary file search: the library's own folder, then "Brevant Shared" under the
// common program files folder (whether or not the file is there).
void SearchDictionaryFile(TIvCustomFileDictionary& dictionary);

}  // namespace qex
