#include "OEMConsts.h"

#include <windows.h>

#include "IniFiles.h"
#include "Registry.h"
#include "SysUtils.h"

namespace qex {

// Rows 0-10 are the editions of the version 5 generation, rows 11-21 the same editions one
// generation later. 0 is the main product; 7 and 10 are further products of the maker; 9 is
// the maker's white-label edition; the others are partner editions.
const recBranding BrandingTable[EditionCount] = {
    {"\\Software\\Brevant\\Quorvel\\5.0", false, ""},
    {"\\Software\\Alder Systems\\Alder Label\\5.0", false, ""},
    {"\\Software\\Birch Data\\Birch Designer\\5.0", false, ""},
    {"\\Software\\Cedar Codes\\Cedar Print\\5.0", false, ""},
    {"\\Software\\Delta Ident\\Delta Label Studio\\5.0", false, ""},
    {"\\Software\\Elm Marking\\Elm Label\\5.0", false, ""},
    {"\\Software\\Fir Solutions\\Fir Barcode\\5.0", false, ""},
    {"\\Software\\Brevant\\Quorvel Lite\\5.0", false, ""},
    {"\\Software\\Gorse Technik\\Gorse Label\\5.0", true, "setup.ini"},
    {"\\Software\\Brevant\\Label Designer\\5.0", true, "setup.ini"},
    {"\\Software\\Brevant\\Quorvel Server\\5.0", false, ""},
    {"\\Software\\Brevant\\Quorvel\\6.0", false, ""},
    {"\\Software\\Alder Systems\\Alder Label\\6.0", false, ""},
    {"\\Software\\Birch Data\\Birch Designer\\6.0", false, ""},
    {"\\Software\\Cedar Codes\\Cedar Print\\6.0", false, ""},
    {"\\Software\\Delta Ident\\Delta Label Studio\\6.0", false, ""},
    {"\\Software\\Elm Marking\\Elm Label\\6.0", false, ""},
    {"\\Software\\Fir Solutions\\Fir Barcode\\6.0", false, ""},
    {"\\Software\\Brevant\\Quorvel Lite\\6.0", false, ""},
    {"\\Software\\Gorse Technik\\Gorse Label\\6.0", true, "setup.ini"},
    {"\\Software\\Brevant\\Label Designer\\6.0", true, "setup.ini"},
    {"\\Software\\Brevant\\Quorvel Server\\6.0", false, ""},
};

namespace {

// What the lookup has learnt per edition, kept until the library is unloaded.
struct BrandingState {
    bool loaded = false;
    bool rebuilt = false;
    std::string keyPath;  // valid when rebuilt
};
BrandingState g_state[EditionCount];

bool ValidEdition(int32_t edition)
{
    return edition >= 0 && edition < EditionCount;
}

std::string HostExecutableFolder()
{
    char path[261] = {};
    // A truncated path is not NUL-terminated on every Windows version: take the length given.
    const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
    const std::string full(path, length < sizeof path ? length : sizeof path);
    return IncludeTrailingPathDelimiter(ExtractFilePath(full));
}

}  // namespace

std::string ProductKeyPath(int32_t edition)
{
    if (!ValidEdition(edition)) return std::string();
    const BrandingState& state = g_state[edition];
    return state.rebuilt ? state.keyPath : BrandingTable[edition].BuiltInKeyPath;
}

bool BrandingLoaded(int32_t edition)
{
    return ValidEdition(edition) && g_state[edition].loaded;
}

void LoadBranding(int32_t edition)
{
    if (!ValidEdition(edition)) return;
    const recBranding& row = BrandingTable[edition];
    BrandingState& state = g_state[edition];
    if (!row.UsesBrandingFile || state.loaded) return;

    const std::string fileName = HostExecutableFolder() + row.BrandingFileName;
    if (FileExists(fileName)) {
        const TMemIniFile ini(fileName);
        const std::string company = ini.ReadString("Application", "CompanyName", "");
        const std::string product = ini.ReadString("Application", "ProductName", "");
        const int32_t major = ini.ReadInteger("Application", "VersionMajor", 1);
        const int32_t minor = ini.ReadInteger("Application", "VersionMinor", 0);
        state.keyPath = "\\SOFTWARE\\" + company + "\\" + product + "\\" + IntToStr(major) + "." + IntToStr(minor);
        state.rebuilt = true;
    }
    state.loaded = true;
}

std::string GetHostRegistryKey(int32_t edition)
{
    LoadBranding(edition);
    return ProductKeyPath(edition) + "\\DESKTOP";
}

std::string GetHostSystemFolder(int32_t edition)
{
    std::string systemFolder = "C:\\";
    std::string localFolder;
    // An edition outside the table has no host key: the default folder, as for a missing key.
    if (!ValidEdition(edition)) return systemFolder;
    const std::string key = GetHostRegistryKey(edition);
    {
        TRegistry registry;
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        if (registry.KeyExists(key) && registry.OpenKeyReadOnly(key)) {
            systemFolder = registry.ReadString("System directory");
            localFolder = registry.ReadString("Local System directory");
        }
    }
    {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        if (registry.KeyExists(key) && registry.OpenKeyReadOnly(key)) {
            const std::string userSystem = registry.ReadString("System directory");
            const std::string userLocal = registry.ReadString("Local System directory");
            if (!userSystem.empty()) systemFolder = userSystem;
            if (!userLocal.empty()) localFolder = userLocal;
        }
    }
    const auto holdsFormats = [](const std::string& folder) {
        return !folder.empty() && FileExists(IncludeTrailingPathDelimiter(folder) + "formats.def");
    };
    if (holdsFormats(systemFolder)) return systemFolder;
    if (holdsFormats(localFolder)) return localFolder;
    return systemFolder;
}

void FinalizeOEMConsts()
{
    for (BrandingState& state : g_state) state = BrandingState();
}

}  // namespace qex
