// The exported calls. Thin: they convert arguments and call the engine or the dialogs.
#include <windows.h>

#include "Boundary.h"
#include "FMainExport.h"
#include "FSelectExport.h"
#include "UExExport.h"

namespace qex {

// One string for the whole module, built on first use; a later assignment replaces the text and
// may invalidate pointers taken from it.
std::string& ExportErrorText()
{
    static std::string text;
    return text;
}

void RaiseExportError()
{
    const ULONG_PTR arguments[1] = {reinterpret_cast<ULONG_PTR>(ExportErrorText().c_str())};
    ::RaiseException(ExportErrorCode, EXCEPTION_NONCONTINUABLE, 1, arguments);
    ::ExitProcess(ExportErrorCode);  // not reached: a non-continuable exception never returns
}

}  // namespace qex

extern "C" {

int32_t __stdcall PrepareSpecialExport(const char* sourceFile, const char* targetFile, const char* systemName)
{
    return qex::ExportBoundary([&] {
        // A null pointer becomes the empty text, since std::string cannot be built from null.
        const auto text = [](const char* value) { return std::string(value ? value : ""); };
        return qex::PrepareSpecialExport(text(sourceFile), text(targetFile), text(systemName));
    });
}

int32_t __stdcall InitEx(int32_t productIndex, int32_t languageIndex, const char* helpFileName,
                         uint32_t quietMode)
{
    // The result is 0 whenever SetHostContext returns; an error leaves as the structured
    // exception, not as a result code.
    return qex::ExportBoundary([&] {
        qex::SetHostContext(productIndex, languageIndex, helpFileName, quietMode);
        return 0;
    });
}

int32_t __stdcall Init(int32_t productIndex, int32_t languageIndex, const char* helpFileName)
{
    // Needs no boundary of its own, as InitEx already has one.
    return InitEx(productIndex, languageIndex, helpFileName, 0);
}

int32_t __stdcall EnumExExport(char* buffer)
{
    // The qex:: qualifier is needed: the bare name would mean this export, which would then call
    // itself without end.
    return qex::ExportBoundary([&] { return qex::EnumExExport(buffer); });
}

int32_t __stdcall SelectExExport(HWND hostWindow, const char* streamFile)
{
    return qex::ExportBoundary([&] { return qex::SelectExExport(hostWindow, streamFile ? streamFile : ""); });
}

int32_t __stdcall ExExportEdit(HWND hostWindow)
{
    return qex::ExportBoundary([&] { return qex::ExExportEdit(hostWindow); });
}

}  // extern "C"
