// The edition branding table and the lookup of the host's system folder.
#pragma once

#include <cstdint>
#include <string>

namespace qex {

constexpr int32_t EditionCount = 22;

struct recBranding {
    const char* BuiltInKeyPath;    // "\Software\<company>\<product>\<major>.<minor>"
    bool UsesBrandingFile;
    const char* BrandingFileName;  // without a folder; empty when the edition has none
};

extern const recBranding BrandingTable[EditionCount];

// The row's key path as it stands now: built in, or rebuilt from the branding file.
std::string ProductKeyPath(int32_t edition);
bool BrandingLoaded(int32_t edition);

void LoadBranding(int32_t edition);
std::string GetHostRegistryKey(int32_t edition);
std::string GetHostSystemFolder(int32_t edition);

void FinalizeOEMConsts();

}  // namespace qex
