// Non-visual basics that the rest of the library is written against: the exception classes,
// the number rule of StrToInt, file name helpers and the code page services. Portable: no
// <windows.h>; the system-dependent parts are declared here and implemented per platform.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qex {

// Root of the library's exceptions. The message is 8-bit text in the system code page.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
private:
    std::string message_;
};

// The silent abort: event dispatch drops it without any message.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

class EConvertError : public Exception { using Exception::Exception; };
class EStreamError : public Exception { using Exception::Exception; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class ERegistryException : public Exception { using Exception::Exception; };
class EOSError : public Exception { using Exception::Exception; };

// Replaces each "%s" of Pattern, left to right, by the next argument; "%%" gives "%".
std::string Format(const std::string& pattern, std::initializer_list<std::string> args);

// The number rule of StrToInt: leading blanks (byte 32), one optional sign, then decimal digits
// or hexadecimal digits after $, x, X, 0x or 0X; nothing may follow. The text ends at its
// first NUL. Decimal must fit in 32 signed bits; hexadecimal is taken as a 32-bit pattern.
bool TryStrToInt(const std::string& text, int32_t& value);
int32_t StrToInt(const std::string& text);  // EConvertError "'%s' is not a valid integer value"
int32_t StrToIntDef(const std::string& text, int32_t fallback);
std::string IntToStr(int64_t value);

// Trims every byte from 0 to 32 at both ends.
std::string Trim(const std::string& text);
// Upper/lower-cases the ASCII letters only.
std::string AsciiUpperCase(const std::string& text);
std::string LowerCase(const std::string& text);
bool SameTextAscii(const std::string& a, const std::string& b);

// The position of the last character of Text that is one of Delimiters (single-byte
// characters), or npos. The trailing byte of a double-byte character is never taken for one.
std::string::size_type LastDelimiter(const std::string& delimiters, const std::string& text);

// File names. The extension is the part from the last "." after which no "\" or ":" stands.
std::string::size_type ExtensionPos(const std::string& fileName);  // npos when none
bool HasExtension(const std::string& fileName);
std::string ChangeFileExt(const std::string& fileName, const std::string& extension);
std::string ExtractFilePath(const std::string& fileName);  // up to and with the last "\" or ":"
std::string IncludeTrailingPathDelimiter(const std::string& folder);

// ---- System services (per platform) ----

// True when an entry of that name exists and is not a folder; an empty name gives False.
bool FileExists(const std::string& fileName);

// The system's text for an error code of the last failed call, as FormatMessage gives it.
std::string SysErrorMessage(uint32_t code);
uint32_t LastOSError();

// Conversions between the system code page (the ANSI code page on Windows) and UTF-16.
std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);
// Makes AnsiToWide/WideToAnsi use another code page, so that tests can run double-byte text in a
// process whose ANSI code page is single-byte; 0 restores the system's ANSI code page. The native
// build has one fixed code page and ignores it.
void SetCodePageForTesting(uint32_t codePage);
// True when the byte leads a double-byte character in the system code page; the native build's
// code page has none.
bool IsLeadByte(unsigned char byte);
// Upper-cases in the system code page, as CharUpperBuffA does.
std::string AnsiUpperCase(const std::string& text);

// Whole-file access for the INI files. ReadFileBytes returns false when no file of that name
// exists (a folder counts as missing) and throws EFOpenError "Cannot open file "%s". %s" when it
// exists but cannot be read. It shares the file for reading only while it reads.
bool ReadFileBytes(const std::string& fileName, std::string& bytes);
// Replaces the file by Bytes: written beside it first, then moved over it, so a failed write
// leaves the old file. Throws EFCreateError "Cannot create file "%s". %s" or EWriteError
// "Stream write error".
void ReplaceFileBytes(const std::string& fileName, const std::string& bytes);

}  // namespace qex
