// What the forms layer's units share among themselves; not for the dialogs.
#pragma once

#include <windows.h>

#include <string>

#include "Component.h"
#include "Graphics.h"

namespace qex {

class TWinControl;

// The layer's own window classes, registered for the module holding the code.
constexpr const wchar_t* FormClassName = L"QExForm";
constexpr const wchar_t* ControlClassName = L"QExControl";
void RegisterLayerClasses();
void UnregisterLayerClasses();

// The library's activation context (common controls 6) while the object lives.
class ActivationScope {
public:
    ActivationScope();
    ~ActivationScope();
    ActivationScope(const ActivationScope&) = delete;
    ActivationScope& operator=(const ActivationScope&) = delete;

private:
    ULONG_PTR cookie_ = 0;
    bool active_ = false;
};

void ReleaseActivationContext();

// clBtnFace, clWindowText, ... or a number, as layouts give colours.
TColor ColorFromIdentifier(const TPropertyValue& value, const std::string& property);
// A solid brush of the colour, kept for the process (system colours give the system's brush).
HBRUSH SolidBrushFor(TColor color);

// The control that a label's accelerator gives the focus to, when it is a sibling; else null.
TWinControl* FocusTargetOf(TWinControl* control);

// The window that owns the layer's top-level windows now: the innermost modal form, else the
// application window.
HWND ActiveOwnerWindow();

// An identifier of a layout value, with the property's name in the error for an unknown one.
[[noreturn]] void UnknownValue(const std::string& property, const TPropertyValue& value);

}  // namespace qex
