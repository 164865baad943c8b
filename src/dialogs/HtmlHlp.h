// Context help through the Windows HTML Help control, reached through its registered class and
// loaded at run time, so that the library never links to it.
#pragma once

#include <windows.h>

#include <string>

namespace qex {

// The control's entry points: caller window, help file, command, command data.
using THtmlHelpAProc = HWND(WINAPI*)(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);
using THtmlHelpWProc = HWND(WINAPI*)(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);

// Process-wide, zero at start; set only by LoadHtmlHelp and cleared only by UnloadHtmlHelp.
// HtmlHelpModule is not null exactly when all three entries are set.
extern HMODULE HtmlHelpModule;
extern THtmlHelpAProc HtmlHelpAEntry;
extern THtmlHelpWProc HtmlHelpWEntry;  // required of the control, never called
extern THtmlHelpAProc HtmlHelpEntry;   // the entry CallHtmlHelp goes through

bool HtmlHelpLoaded();

// Passes the four arguments unchanged to the control and returns its result; 0 and no effect
// when the control is not loaded. Never shows a message and never throws.
HWND __stdcall CallHtmlHelp(HWND caller, const char* file, UINT command, DWORD_PTR data);

// Loads the control unless it is loaded already; true when it is loaded afterwards.
bool LoadHtmlHelp();
// Releases the control and clears the four values; true when nothing was loaded or the release
// succeeded.
bool UnloadHtmlHelp();

// Replaces Path by the default value of the control's class key (when the key opens) and, when
// that names no existing file, lower-cases it and expands its first "%systemroot%". True when
// Path then names an existing file.
bool FindHtmlHelpControl(std::string& path);

// Replaces Text by its environment expansion; false, with Text unchanged, when that fails.
bool ExpandEnvironment(std::string& text);

void InitializeHtmlHlp();
void FinalizeHtmlHlp();

}  // namespace qex
