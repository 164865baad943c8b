#include "ClassesBugfix.h"

#include "Handles.h"

namespace qex {

const WNDCLASSA UtilWindowClass = {0, ::DefWindowProcA, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   "TPUtilWindow"};

void UnregisterUtilWindowClass()
{
    WNDCLASSA registered{};
    // GetClassInfoA with our module finds only a class registered for it, never another
    // module's class of the same name.
    if (::GetClassInfoA(LibraryModule(), UtilWindowClass.lpszClassName, &registered))
        ::UnregisterClassA(UtilWindowClass.lpszClassName, LibraryModule());
}

void InitializeClassesBugfix() {}

void FinalizeClassesBugfix() { UnregisterUtilWindowClass(); }

}  // namespace qex
