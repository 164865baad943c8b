/*
 * Walks a component tree from the translator's owner downwards and replaces the targeted text
 * properties by their dictionary translations. Translate makes sure the dictionary is open and
 * reduces the target rows to distinct property names; TranslateComponent then recurses through the
 * owned components and asks Targeted, for each component and name, whether the rows allow the
 * change.
 */
#include "Translator.h"

#include "Forms.h"

namespace qex {

// An excluding row wins wherever it stands: it ends the scan, while an including row only sets the
// flag. With Caption included for any class and excluded for TButton, a TLabel passes and a
// TButton does not.
bool TIvTranslator::Targeted(const TComponent& component, const std::string& property) const
{
    bool included = false;
    for (const TIvTargetProperty& target : targets_) {
        if (!SameTextAscii(target.PropertyName, property)) continue;
        if (!target.ClassName.empty() && !SameTextAscii(target.ClassName, component.ClassName())) continue;
        if (!target.Include) return false;
        included = true;
    }
    return included;
}

void TIvTranslator::TranslateComponent(TComponent& component, const std::vector<std::string>& properties)
{
    for (const std::string& property : properties) {
        if (!Targeted(component, property)) continue;
        std::wstring text;
        if (!component.GetTextProperty(property, text) || text.empty()) continue;
        const std::wstring translation = dictionary_->Translate(text);
        if (translation != text) component.SetProperty(property, TPropertyValue::FromText(translation));
    }
    for (int i = 0; i < component.ComponentCount(); ++i) {
        TComponent* owned = component.Components(i);
        if (dynamic_cast<TForm*>(owned)) continue;  // an owned form translates itself
        TranslateComponent(*owned, properties);
    }
}

void TIvTranslator::Translate()
{
    if (!dictionary_ || !dictionary_->Enabled() || !dictionary_->IsAvailable()) return;
    if (!dictionary_->Active()) dictionary_->Open();
    // Active is asked again because Open may have left the dictionary inactive.
    if (!dictionary_->Active() || !Owner()) return;
    // Each property name once, so that no text is translated twice.
    std::vector<std::string> properties;
    for (const TIvTargetProperty& target : targets_) {
        bool seen = false;
        for (const std::string& each : properties) seen = seen || SameTextAscii(each, target.PropertyName);
        // A name found only in excluding rows is dropped, as Targeted would refuse it anyway.
        if (!seen && target.Include) properties.push_back(target.PropertyName);
    }
    TranslateComponent(*Owner(), properties);
    if (dictionary_->RightToLeft())
        if (auto* form = dynamic_cast<TForm*>(Owner())) form->SetMirrored(true);
}

std::wstring TIvTranslator::TranslateText(const std::wstring& text) const
{
    return dictionary_ ? dictionary_->Translate(text) : text;
}

}  // namespace qex
