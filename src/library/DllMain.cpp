#include <windows.h>

#include <iterator>

#include "ClassesBugfix.h"
#include "Forms.h"
#include "HtmlHlp.h"
#include "LoadTable.h"
#include "OEMConsts.h"
#include "CharTokens.h"
#include "UExExport.h"

namespace qex {

namespace {

void NothingAtLoad() {}
void NothingAtUnload(bool) {}

// Load order, top to bottom; unload runs the rows from the bottom back to the top.
const LoadStep kLoadTable[] = {
    // The forms layer stands for the class library: loaded before the units that use it,
    // unloaded after them (its window classes go unless the process is terminating).
    {"Forms", InitializeForms, FinalizeForms},
    // At process termination the control is left to the system: no FreeLibrary then.
    {"HtmlHlp", InitializeHtmlHlp, [](bool processTerminating) { if (!processTerminating) FinalizeHtmlHlp(); }},
    {"SpecialChars", NothingAtLoad, [](bool) { FinalizeSpecialChars(); }},
    // At process termination the class is left to the system, like the help control.
    {"ClassesBugfix", InitializeClassesBugfix,
     [](bool processTerminating) { if (!processTerminating) FinalizeClassesBugfix(); }},
    {"OEMConsts", NothingAtLoad, [](bool) { FinalizeOEMConsts(); }},
    {"UExExport", NothingAtLoad, [](bool) { FinalizeUExExport(); }},
    {"langdef", NothingAtLoad, NothingAtUnload},
    {"QExExp", NothingAtLoad, NothingAtUnload},
};

}  // namespace

void RunStartUp()
{
    for (const LoadStep& step : kLoadTable) step.startUp();
}

void RunShutDown(bool processTerminating)
{
    for (auto it = std::rbegin(kLoadTable); it != std::rend(kLoadTable); ++it) it->shutDown(processTerminating);
}

}  // namespace qex

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        ::DisableThreadLibraryCalls(instance);
        qex::RunStartUp();
        break;
    case DLL_PROCESS_DETACH:
        qex::RunShutDown(reserved != nullptr);
        break;
    default:
        break;
    }
    return TRUE;
}
