// Unregisters the utility window class "TPUtilWindow" of this library's module at unload. The
// forms layer registers the class the first time a non-visual object needs a hidden window and
// never unregisters it; a class left behind would point into a module that is gone.
#pragma once

#include <windows.h>

namespace qex {

// The class as the forms layer registers it; only its name is used here, with the library's
// module handle.
extern const WNDCLASSA UtilWindowClass;

// Unregisters "TPUtilWindow" when it is registered for the library's module. A class of that
// name that another module registered is left alone, and Windows' refusal while windows of the
// class still exist is accepted silently.
void UnregisterUtilWindowClass();

// The unit's start-up (nothing) and shut-down (UnregisterUtilWindowClass once) steps.
void InitializeClassesBugfix();
void FinalizeClassesBugfix();

}  // namespace qex
