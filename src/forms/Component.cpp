/*
 * Implements the checked property values and the ownership tree on which the controls are built. A
 * layout value is made by one of the From functions and read back through an As function, which
 * throws if the kind differs. A component enters its owner's list when constructed and leaves it
 * when destroyed, and Free takes the owned components down before the object itself. Handlers and
 * field bindings are kept by name: FindHandler looks one up, and BindFields resolves the bindings
 * against the owned components, which must exist by then.
 */
#include "Component.h"

#include <algorithm>

#include "Forms.h"

namespace qex {

// ---- TPropertyValue ----

TPropertyValue TPropertyValue::FromText(std::wstring value)
{
    TPropertyValue v;
    v.kind = String;
    v.text = std::move(value);
    return v;
}

TPropertyValue TPropertyValue::FromNumber(int32_t value)
{
    TPropertyValue v;
    v.kind = Integer;
    v.number = value;
    return v;
}

TPropertyValue TPropertyValue::FromBoolean(bool value)
{
    TPropertyValue v;
    v.kind = Boolean;
    v.number = value ? 1 : 0;
    return v;
}

TPropertyValue TPropertyValue::FromIdentifier(std::string value)
{
    TPropertyValue v;
    v.kind = Identifier;
    v.identifier = std::move(value);
    return v;
}

namespace {
// Shared failure path of the As readers. A string given for Tag, for example, ends as "Invalid
// property value: Tag expects a number".
[[noreturn]] void WrongKind(const std::string& property, const char* expected)
{
    throw EPropertyError(Format("Invalid property value: %s expects %s", {property, expected}));
}
}  // namespace

const std::wstring& TPropertyValue::AsText(const std::string& property) const
{
    if (kind != String) WrongKind(property, "a string");
    return text;
}

std::string TPropertyValue::AsAnsiText(const std::string& property) const
{
    return WideToAnsi(AsText(property));
}

int32_t TPropertyValue::AsInteger(const std::string& property) const
{
    if (kind != Integer) WrongKind(property, "a number");
    return number;
}

bool TPropertyValue::AsBoolean(const std::string& property) const
{
    // There is no conversion between kinds: Integer 1 is refused here although True is also stored
    // as the number 1.
    if (kind != Boolean) WrongKind(property, "True or False");
    return number != 0;
}

const std::string& TPropertyValue::AsIdentifier(const std::string& property) const
{
    if (kind != Identifier) WrongKind(property, "an identifier");
    return identifier;
}

bool TPropertyValue::HasItem(const std::string& item) const
{
    // The kind is not checked, so a value without items, such as a number, simply gives false.
    return std::any_of(items.begin(), items.end(),
                       [&](const std::string& each) { return SameTextAscii(each, item); });
}

// ---- TComponent ----

void TComponentFree::operator()(TComponent* component) const
{
    // unique_ptr skips its deleter for null; the test covers direct calls.
    if (component) component->Free();
}

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    if (owner_) owner_->InsertComponent(this);
}

TComponent::~TComponent()
{
    // After Free the list is already empty and this does nothing; it matters when the object is
    // destroyed without Free.
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Free()
{
    // BeforeDestruction is virtual and has to run before delete: inside ~TComponent the call would
    // no longer reach a derived override.
    BeforeDestruction();
    DestroyComponents();
    delete this;
}

void TComponent::DestroyComponents()
{
    // Last created first, as each may refer to those made before it.
    while (!components_.empty()) {
        TComponent* last = components_.back();
        last->Free();  // removes itself from components_
    }
}

void TComponent::SetName(const std::string& name) { name_ = name; }

TComponent* TComponent::FindComponent(const std::string& name) const
{
    // Components may be unnamed; without this test an empty name would match the first of those.
    if (name.empty()) return nullptr;
    for (TComponent* component : components_)
        if (SameTextAscii(component->Name(), name)) return component;
    return nullptr;
}

bool TComponent::SetProperty(const std::string& name, const TPropertyValue& value)
{
    if (SameTextAscii(name, "Name")) {
        SetName(value.AsAnsiText(name));
        return true;
    }
    if (SameTextAscii(name, "Tag")) {
        SetTag(value.AsInteger(name));
        return true;
    }
    // End of the chain of SetProperty overrides: false means that no class knew the name, while a
    // known name with a value of the wrong kind throws.
    return false;
}

bool TComponent::GetTextProperty(const std::string&, std::wstring&) const { return false; }

void TComponent::AddHandler(const std::string& name, TNotifyEvent handler)
{
    handlers_.push_back({name, std::move(handler)});
}

void TComponent::AddBinding(const std::string& name, std::function<bool(TComponent*)> bind)
{
    bindings_.push_back({name, std::move(bind)});
}

const TNotifyEvent* TComponent::FindHandler(const std::string& name) const
{
    // The first registration of a name wins. The pointer returned refers into handlers_, so a
    // later AddHandler may invalidate it.
    for (const Handler& handler : handlers_)
        if (SameTextAscii(handler.name, name)) return &handler.event;
    return nullptr;
}

void TComponent::BindFields()
{
    // Stops at the first failure; fields bound before it keep their pointers.
    for (const Binding& binding : bindings_) {
        TComponent* component = FindComponent(binding.name);
        if (component == nullptr)
            throw EPropertyError(Format("%s has no component %s", {ClassName(), binding.name}));
        if (!binding.bind(component))
            throw EPropertyError(Format("Component %s of %s has the wrong class %s",
                                        {binding.name, ClassName(), component->ClassName()}));
    }
}

// Appending keeps creation order, on which DestroyComponents relies to free the newest first.
void TComponent::InsertComponent(TComponent* component) { components_.push_back(component); }

void TComponent::RemoveComponent(TComponent* component)
{
    components_.erase(std::remove(components_.begin(), components_.end(), component), components_.end());
}

// ---- event dispatch ----

void DispatchEvent(const TNotifyEvent& handler, TObject* sender)
{
    if (!handler) return;
    try {
        handler(sender);
    } catch (...) {
        // Nothing is rethrown from here, so code after a DispatchEvent call still runs when the
        // handler failed, unless HandleException itself throws.
        Application->HandleException(sender, std::current_exception());
    }
}

}  // namespace qex
