// The exports' edge: a C++ exception never unwinds into the host. One that escapes an export
// is raised again as a Windows structured exception: code ExportErrorCode, non-continuable, one
// argument, the address of the NUL-terminated 8-bit message (valid while it is dispatched).
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace qex {

constexpr DWORD ExportErrorCode = 0xE0515845;

// The message of the error being raised. A host that handles the exception unwinds the export's
// frames without running their destructors, so no frame may own the text: it lives here.
std::string& ExportErrorText();
[[noreturn]] void RaiseExportError();

// Runs Body and returns its result; an escaping exception becomes the structured exception.
template <typename Body>
auto ExportBoundary(Body body) -> decltype(body())
{
    try {
        return body();
    } catch (const std::exception& error) {
        ExportErrorText() = error.what();
    } catch (...) {
        ExportErrorText() = "Unknown error";
    }
    RaiseExportError();
}

}  // namespace qex
