/*
 * Locates the HTML Help control in the registry, loads it and passes help calls on to it.
 * LoadHtmlHelp takes the path from FindHtmlHelpControl, which resolves a system-root reference
 * through ExpandEnvironment, and fills the four process-wide values. CallHtmlHelp and
 * HtmlHelpLoaded read those values, and UnloadHtmlHelp resets them, after which calls do nothing
 * until the next load.
 */
#include "HtmlHlp.h"

#include <cstring>
#include <vector>

#include "Registry.h"
#include "SysUtils.h"

namespace qex {

HMODULE HtmlHelpModule = nullptr;
THtmlHelpAProc HtmlHelpAEntry = nullptr;
THtmlHelpWProc HtmlHelpWEntry = nullptr;
THtmlHelpAProc HtmlHelpEntry = nullptr;

namespace {

const char kControlClassKey[] = "CLSID\\{adb880a6-d8ff-11cf-9377-00aa003b7a11}\\InprocServer32";
const char kSystemRoot[] = "%systemroot%";

}  // namespace

bool HtmlHelpLoaded()
{
    return HtmlHelpModule != nullptr;
}

HWND __stdcall CallHtmlHelp(HWND caller, const char* file, UINT command, DWORD_PTR data)
{
    if (HtmlHelpEntry == nullptr) return nullptr;
    return HtmlHelpEntry(caller, file, command, data);
}

bool ExpandEnvironment(std::string& text)
{
    char probe[1] = {};
    // A size of 0 only asks for the length, which counts the closing NUL; the buffer below
    // therefore needs no extra byte.
    const DWORD needed = ::ExpandEnvironmentStringsA(text.c_str(), probe, 0);
    if (needed == 0) return false;
    std::vector<char> buffer(needed, '\0');
    if (::ExpandEnvironmentStringsA(text.c_str(), buffer.data(), needed) == 0) return false;
    text.assign(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
    return true;
}

bool FindHtmlHelpControl(std::string& path)
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    if (registry.OpenKeyReadOnly(kControlClassKey)) {
        try {
            // The empty name reads the key's default value. When the key does not open, path keeps
            // the caller's text, which is empty when LoadHtmlHelp calls.
            path = registry.ReadString("");
        } catch (const ERegistryException&) {
            // A default value that is not text names no control; the library loads without help.
            return false;
        }
    }
    if (!path.empty() && !FileExists(path)) {
        // Registrations often read "%SystemRoot%\...": only that one reference is resolved.
        path = LowerCase(path);
        // The search is case-sensitive, so it relies on the lower-casing above; Windows file names
        // ignore case, so the path still names the same file.
        const std::string::size_type at = path.find(kSystemRoot);
        if (at != std::string::npos) {
            std::string systemRoot = kSystemRoot;
            // Twelve characters are replaced, the array size less its NUL:
            // "%systemroot%\system32\x.ocx" becomes "C:\Windows\system32\x.ocx" when the variable
            // holds "C:\Windows".
            if (ExpandEnvironment(systemRoot)) path.replace(at, sizeof kSystemRoot - 1, systemRoot);
        }
    }
    return !path.empty() && FileExists(path);
}

bool LoadHtmlHelp()
{
    // Returning early keeps one module reference, which the single FreeLibrary in UnloadHtmlHelp
    // balances.
    if (HtmlHelpLoaded()) return true;
    std::string path;
    if (!FindHtmlHelpControl(path)) return false;
    HtmlHelpModule = ::LoadLibraryA(path.c_str());
    if (HtmlHelpModule == nullptr) return false;
    HtmlHelpAEntry = reinterpret_cast<THtmlHelpAProc>(::GetProcAddress(HtmlHelpModule, "HtmlHelpA"));
    HtmlHelpWEntry = reinterpret_cast<THtmlHelpWProc>(::GetProcAddress(HtmlHelpModule, "HtmlHelpW"));
    HtmlHelpEntry = reinterpret_cast<THtmlHelpAProc>(::GetProcAddress(HtmlHelpModule, "HtmlHelpA"));
    if (HtmlHelpAEntry != nullptr && HtmlHelpWEntry != nullptr) return true;
    // A control lacking either entry is released again, because HtmlHelpLoaded tests the module
    // alone and must imply usable entries.
    UnloadHtmlHelp();
    return false;
}

bool UnloadHtmlHelp()
{
    if (!HtmlHelpLoaded()) return true;
    const BOOL released = ::FreeLibrary(HtmlHelpModule);
    // Cleared even when the release failed, so that no call goes through a stale entry.
    HtmlHelpModule = nullptr;
    HtmlHelpAEntry = nullptr;
    HtmlHelpWEntry = nullptr;
    HtmlHelpEntry = nullptr;
    return released != FALSE;
}

void InitializeHtmlHlp()
{
    LoadHtmlHelp();
}

void FinalizeHtmlHlp()
{
    UnloadHtmlHelp();
}

}  // namespace qex
