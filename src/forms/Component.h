// Components: named objects with an owner that frees them, a Tag, properties that a layout sets
// by name and text properties that the translator reads and writes by name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SysUtils.h"

namespace qex {

class TComponent;

// The root of the component classes. ClassName is the name that layouts use for the class.
class TObject {
public:
    virtual ~TObject() = default;
    virtual const char* ClassName() const { return "TObject"; }
};

// Every event of the layer: the sender is the component that raised it.
using TNotifyEvent = std::function<void(TObject* sender)>;

// A value as a layout states it: 'text' (UTF-16 after reading the UTF-8 layout), a number, True
// or False, an identifier (bsDialog, acAdd, btnOKClick) or a set ([ofHideReadOnly, ...]).
struct TPropertyValue {
    enum Kind { String, Integer, Boolean, Identifier, Set };
    Kind kind = String;
    std::wstring text;               // String
    int32_t number = 0;              // Integer; Boolean as 0 or 1
    std::string identifier;          // Identifier
    std::vector<std::string> items;  // Set

    static TPropertyValue FromText(std::wstring value);
    static TPropertyValue FromNumber(int32_t value);
    static TPropertyValue FromBoolean(bool value);
    static TPropertyValue FromIdentifier(std::string value);

    // Checked readers: a value of another kind raises EPropertyError naming the property.
    const std::wstring& AsText(const std::string& property) const;
    std::string AsAnsiText(const std::string& property) const;  // system code page
    int32_t AsInteger(const std::string& property) const;
    bool AsBoolean(const std::string& property) const;
    const std::string& AsIdentifier(const std::string& property) const;
    bool HasItem(const std::string& item) const;  // for Set values, case-insensitive
};

// Frees a component the way Free does: see TComponent::Free.
struct TComponentFree {
    void operator()(TComponent* component) const;
};
// A component that the holder frees; owned components (Owner set) may also be held this way:
// freeing one removes it from its owner first.
template <typename T>
using Owned = std::unique_ptr<T, TComponentFree>;

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    const char* ClassName() const override { return "TComponent"; }

    // Runs BeforeDestruction (a form's OnDestroy), frees the owned components, then deletes the
    // object. Use it (or Owned<T>) rather than delete, so that the whole object still exists while
    // its OnDestroy handler and its owned components go.
    void Free();

    const std::string& Name() const { return name_; }
    virtual void SetName(const std::string& name);
    TComponent* Owner() const { return owner_; }
    int32_t Tag() const { return tag_; }
    void SetTag(int32_t tag) { tag_ = tag; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
    // The directly owned component of that name (case-insensitive), or null.
    TComponent* FindComponent(const std::string& name) const;

    // Sets a property by name, as a layout or the translator does. Each class handles its own
    // names (case-insensitive) and passes the others to its base; unknown names give false.
    virtual bool SetProperty(const std::string& name, const TPropertyValue& value);
    // The current text of a text property ("Caption", "Hint", "Text", "Title", ...) for the
    // translator; false when the class has no text property of that name.
    virtual bool GetTextProperty(const std::string& name, std::wstring& value) const;
    // Binds an event ("OnClick", "OnShow", ...) to a handler; false for an unknown event.
    virtual bool SetEvent(const std::string& name, TNotifyEvent handler);

    // Called by the layout loader once every component of the layout exists and every reference
    // between them is resolved; classes use it to link what they refer to.
    virtual void Loaded() {}

    // Layout roots (forms, data modules) name their handlers and component fields, normally in
    // their constructor; the loader binds "OnClick = btnOKClick" and "object btnOK: TButton"
    // through them.
    template <typename Root>
    void RegisterHandler(const std::string& name, void (Root::*method)(TObject* sender))
    {
        Root* self = static_cast<Root*>(this);
        AddHandler(name, [self, method](TObject* sender) { (self->*method)(sender); });
    }
    template <typename T>
    void BindComponent(const std::string& name, T*& field)
    {
        AddBinding(name, [&field](TComponent* component) {
            field = dynamic_cast<T*>(component);
            return field != nullptr;
        });
    }
    void AddHandler(const std::string& name, TNotifyEvent handler);
    void AddBinding(const std::string& name, std::function<bool(TComponent*)> bind);
    // The handler registered under that name (case-insensitive), or null.
    const TNotifyEvent* FindHandler(const std::string& name) const;
    // Binds every registered field; raises EPropertyError for a missing or mistyped component.
    void BindFields();

protected:
    virtual void BeforeDestruction() {}
    void DestroyComponents();

private:
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    TComponent* owner_ = nullptr;
    std::string name_;
    int32_t tag_ = 0;
    std::vector<TComponent*> components_;
    struct Handler {
        std::string name;
        TNotifyEvent event;
    };
    std::vector<Handler> handlers_;
    struct Binding {
        std::string name;
        std::function<bool(TComponent*)> bind;
    };
    std::vector<Binding> bindings_;
};

// Runs an event handler through the application's error handling: EAbort is dropped silently,
// any other exception is shown in the error message dialog, and the caller carries on.
// An empty handler does nothing.
void DispatchEvent(const TNotifyEvent& handler, TObject* sender);

// A layout or property that cannot be applied; the message says which.
class EPropertyError : public Exception {
    using Exception::Exception;
};

}  // namespace qex
