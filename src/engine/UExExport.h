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

// Message boxes without an owner window; the captions are fixed and never translated.
// True exactly when the user answered Yes ("Question", MB_ICONQUESTION | MB_YESNO).
bool AskYesNo(const std::string& text);
// Shows the text ("Error", MB_ICONERROR | MB_OK), then raises EAbort.
[[noreturn]] void ShowError(const std::string& text);
// Shows the text ("Information", MB_ICONINFORMATION | MB_OK) unless QuietMode is set.
void ShowInfo(const std::string& text);

// Result codes of PrepareSpecialExport.
enum : int32_t {
    ExportDone = 0,
    ExportNoVariableFile = 2,
    ExportNoPrintSystem = 3,
    ExportBadMarker = 4,
    ExportCannotCreateTarget = 6,
    ExportCannotOpenStream = 7,
};

// Rewrites the export stream SourceFile into TargetFile by the print system SystemName and
// returns one of the codes above; on success it says so through ShowInfo while both files are
// still held. A target that names the stream itself, or that refuses a write, gives 6.
int32_t PrepareSpecialExport(const std::string& sourceFile, const std::string& targetFile,
                             const std::string& systemName);

void FinalizeUExExport();

}  // namespace qex
