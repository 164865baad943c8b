// The translation run time's translator: replaces the texts of its owner form's properties, and
// of every component the form owns at any depth, by their translations.
#pragma once

#include <string>
#include <vector>

#include "Component.h"
#include "Dictionary.h"

namespace qex {

// A property to translate; an empty class name matches components of any class.
struct TIvTargetProperty {
    std::string ClassName;
    std::string PropertyName;
    bool Include = true;
};

class TIvTranslator : public TComponent {
public:
    explicit TIvTranslator(TComponent* owner) : TComponent(owner) {}
    const char* ClassName() const override { return "TIvTranslator"; }

    std::vector<TIvTargetProperty>& Targets() { return targets_; }
    TIvCustomFileDictionary* Dictionary() const { return dictionary_; }
    void SetDictionary(TIvCustomFileDictionary* dictionary) { dictionary_ = dictionary; }

    // Translates the owner and what it owns (owned forms excepted): nothing when the dictionary
    // is missing or disabled or its file is not available; otherwise the dictionary is opened
    // when needed. A right-to-left language mirrors the owner form.
    void Translate();
    // One text; unchanged without a dictionary (see TIvCustomFileDictionary::Translate).
    std::wstring TranslateText(const std::wstring& text) const;

private:
    bool Targeted(const TComponent& component, const std::string& property) const;
    void TranslateComponent(TComponent& component, const std::vector<std::string>& properties);
    std::vector<TIvTargetProperty> targets_;
    TIvCustomFileDictionary* dictionary_ = nullptr;
};

}  // namespace qex
