// The exports' edge: a C++ exception never unwinds into the host. One that escapes an export
// is raised again as a Windows structured exception: code ExportErrorCode, non-continuable, one
// argument, the address of the NUL-terminated 8-bit message (valid while it is dispatched).
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace qex {

constexpr DWORD ExportErrorCode = 0xE0515845;

[[noreturn]] void RaiseExportError(const std::string& message);

// Runs Body and returns its result; an escaping exception becomes the structured exception.
template <typename Body>
auto ExportBoundary(Body body) -> decltype(body())
{
    std::string message;
    try {
        return body();
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "Unknown error";
    }
    RaiseExportError(message);
}

}  // namespace qex
