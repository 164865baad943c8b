// Layouts: the declarative text form of a form or data module, stored as an RCDATA resource.
//
//   object SelectPrintSystemForm: TSelectPrintSystemForm
//     Caption = 'Export'
//     ClientWidth = 440
//     Font.Name = 'MS Sans Serif'
//     Options = [ofHideReadOnly, ofEnableSizing]
//     OnShow = FormShow
//     object btnOK: TButton
//       Left = 234
//       ...
//     end
//   end
//
// Text is UTF-8; strings are in single quotes ('' for a quote inside) and may be joined with +.
// Bounds are given at 120 pixels per inch. Each nested object becomes a component owned by the
// root; a control's parent is the object it is nested in. "OnXxx = Name" binds the handler
// that the root registered under Name; a property naming another component (Action,
// FocusControl, ActivePage) is resolved once everything exists.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Component.h"

namespace qex {

// One "Name = value" line of a layout.
struct TLayoutProperty {
    std::string name;
    TPropertyValue value;
    int line = 0;
};

// One object of a layout with its properties and nested objects.
struct TLayoutObject {
    std::string name;
    std::string className;
    int line = 0;
    std::vector<TLayoutProperty> properties;
    std::vector<TLayoutObject> children;
};

// Parses a layout text. Errors raise EPropertyError "<source>(<line>): <reason>".
TLayoutObject ParseLayout(const std::string& text, const std::string& source);

// The text of the RCDATA resource Name of the module holding the code; EResNotFound
// "Resource <Name> not found" when there is none.
std::string LoadLayoutResource(const std::string& resourceName);

// Classes that layouts can name. The standard controls are registered by the layer; other
// classes register themselves before a layout names them (e.g. in the constructor of the form
// that uses them). Registering a name twice keeps the first.
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;
void RegisterComponentClass(const std::string& className, TComponentFactory factory);
template <typename T>
void RegisterComponentClass(const std::string& className)
{
    RegisterComponentClass(className, [](TComponent* owner) -> TComponent* { return new T(owner); });
}

// Builds Root's components from the parsed layout, applies the properties (root's own too),
// binds the handlers, resolves references, runs Loaded on every component and binds the root's
// fields. The root object's class must be Root's ClassName().
void ApplyLayout(TComponent& root, const TLayoutObject& layout, const std::string& source);

class EResNotFound : public Exception {
    using Exception::Exception;
};

// UTF-8 and UTF-16: false (and Wide empty) for bytes that are not UTF-8.
bool Utf8ToWide(const std::string& text, std::wstring& wide);
std::string WideToUtf8(const std::wstring& text);

}  // namespace qex
