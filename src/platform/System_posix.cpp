// System services of the native build, where the portable core is tested: a single-byte code
// page (Latin-1, whose bytes are the first 256 UTF-16 code points) and POSIX file access.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "SysUtils.h"

namespace qex {

namespace {

// Makes a name absolute for error messages by putting the working folder before it; "." and ".."
// are not resolved. If the folder can't be had, the name stays as given.
std::string FullName(const std::string& fileName)
{
    if (!fileName.empty() && fileName[0] == '/') return fileName;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return fileName;
    return std::string(cwd) + "/" + fileName;
}

}  // namespace

bool FileExists(const std::string& fileName)
{
    struct stat info {};
    // stat follows symbolic links, so a link whose target is gone counts as missing.
    return !fileName.empty() && stat(fileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

uint32_t LastOSError()
{
    // errno holds its value only until another call changes it, so read it straight after the
    // failure.
    return static_cast<uint32_t>(errno);
}

std::string SysErrorMessage(uint32_t code)
{
    return std::strerror(static_cast<int>(code));
}

std::wstring AnsiToWide(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    // Going through unsigned char keeps byte 0xE9 at code point 0xE9; a signed char would be
    // extended to a negative value.
    for (unsigned char c : text) out += static_cast<wchar_t>(c);
    return out;
}

// One fixed code page here: double-byte text is tested in the Windows build only.
void SetCodePageForTesting(uint32_t) {}

std::string WideToAnsi(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    // Code points from 256 up have no byte in Latin-1 and become "?".
    for (wchar_t c : text) out += c < 256 ? static_cast<char>(c) : '?';
    return out;
}

bool IsLeadByte(unsigned char)
{
    return false;
}

std::string AnsiUpperCase(const std::string& text)
{
    std::string out(text);
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        // Lower-case letters lie 0x20 above their capitals, so 0xE9 becomes 0xC9. 0xF7 is the
        // division sign, not a letter, and 0xDF and 0xFF are left out because their capitals are
        // not in Latin-1.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            ch = static_cast<char>(c - 0x20);
    }
    return out;
}

bool ReadFileBytes(const std::string& fileName, std::string& bytes)
{
    if (!FileExists(fileName)) return false;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        // The code is saved before the message is built, since getcwd in FullName may change
        // errno.
        const uint32_t code = LastOSError();
        throw EFOpenError(Format("Cannot open file \"%s\". %s", {FullName(fileName), SysErrorMessage(code)}));
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void ReplaceFileBytes(const std::string& fileName, const std::string& bytes)
{
    // The temporary file lies in the same folder because rename can't move a file to another file
    // system.
    const std::string temp = fileName + ".new";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (out == nullptr) {
        const uint32_t code = LastOSError();
        throw EFCreateError(Format("Cannot create file \"%s\". %s", {FullName(fileName), SysErrorMessage(code)}));
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It runs even
    // after a short write, so the stream is closed on both paths.
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::remove(temp.c_str());
        throw EWriteError("Stream write error");
    }
    // rename puts the new file in place of the old in one step, so a reader finds either the old
    // content or the new.
    if (std::rename(temp.c_str(), fileName.c_str()) != 0) {
        const uint32_t code = LastOSError();
        std::remove(temp.c_str());
        throw EFCreateError(Format("Cannot create file \"%s\". %s", {FullName(fileName), SysErrorMessage(code)}));
    }
}

}  // namespace qex
