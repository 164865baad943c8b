// The engine's unit: the host context that Init and InitEx record, the definitions file's
// location, the message boxes and the export itself.
#pragma once

#include <cstdint>
#include <string>

namespace qex {

// Host context: what the last Init or InitEx passed.
extern int32_t ProductIndex;
extern int32_t LanguageIndex;
extern std::string HelpFileName;
extern bool QuietMode;

// Stores all four values; a null help file name gives the empty string; QuietMode is the
// low-order byte of the argument being non-zero.
void SetHostContext(int32_t productIndex, int32_t languageIndex, const char* helpFileName, uint32_t quietMode);

// The host's system folder, "\" and "qexexp.def"; an empty folder gives the root of the drive.
std::string GetDefinitionsFileName();
// The print system's "Extension", or "pof" when it is missing or empty.
std::string GetSystemExtension(const std::string& systemName);

// The print-system names, each followed by CR LF, read afresh from the definitions file.
std::string PrintSystemNameList();

void FinalizeUExExport();

}  // namespace qex
