// System services of the Windows build: the ANSI code page, Win32 files and error texts.
#include <new>
#include <vector>

#include "Handles.h"
#include "SysUtils.h"

namespace qex {

// Finds the module from the address of this very function, so it works in a DLL and in an
// executable alike. The result is looked up once and kept. The reference count is left unchanged,
// so the handle must not be given to a unique_hmodule, which would free it.
HMODULE LibraryModule()
{
    static const HMODULE module = [] {
        HMODULE found = nullptr;
        ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCSTR>(&LibraryModule), &found);
        return found;
    }();
    return module;
}

bool FileExists(const std::string& fileName)
{
    if (fileName.empty()) return false;
    const DWORD attributes = ::GetFileAttributesA(fileName.c_str());
    // A failed query gives INVALID_FILE_ATTRIBUTES, whose bits are all set, so it is ruled out
    // before the folder bit is tested.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

uint32_t LastOSError()
{
    return ::GetLastError();
}

std::string SysErrorMessage(uint32_t code)
{
    char* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence
    // the cast of a pointer to a pointer and the LocalFree below. IGNORE_INSERTS leaves marks such
    // as %1 alone, as no arguments are passed.
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
            FORMAT_MESSAGE_ARGUMENT_ARRAY,
        nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text = length ? std::string(buffer, length) : std::string();
    if (buffer) ::LocalFree(buffer);
    // System messages end in a full stop and a line break; both go, so the text can be set into a
    // longer message. A code without a message gives empty text.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.'))
        text.pop_back();
    return text;
}

namespace {

// 0 means that no override is set and the ANSI code page applies.
uint32_t codePageForTesting = 0;

UINT TextCodePage()
{
    return codePageForTesting != 0 ? codePageForTesting : CP_ACP;
}

}  // namespace

void SetCodePageForTesting(uint32_t codePage)
{
    codePageForTesting = codePage;
}

std::wstring AnsiToWide(const std::string& text)
{
    // The API treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    // The first call only measures, the second converts. As the length is passed explicitly,
    // embedded NULs are converted too and no terminator is counted.
    const int needed = ::MultiByteToWideChar(TextCodePage(), 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<size_t>(needed), L'\0');
    ::MultiByteToWideChar(TextCodePage(), 0, text.data(), size, &out[0], needed);
    return out;
}

std::string WideToAnsi(const std::wstring& text)
{
    if (text.empty()) return std::string();
    const int size = static_cast<int>(text.size());
    // Measures first, as AnsiToWide does. With both last arguments null, a character missing from
    // the code page becomes the system's default character.
    const int needed = ::WideCharToMultiByte(TextCodePage(), 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(needed), '\0');
    ::WideCharToMultiByte(TextCodePage(), 0, text.data(), size, &out[0], needed, nullptr, nullptr);
    return out;
}

bool IsLeadByte(unsigned char byte)
{
    return ::IsDBCSLeadByteEx(TextCodePage(), byte) != FALSE;
}

std::string AnsiUpperCase(const std::string& text)
{
    std::string out(text);
    // Works in place, byte count unchanged. CharUpperBuffA takes no code page, so the one set for
    // testing has no effect here.
    if (!out.empty()) ::CharUpperBuffA(&out[0], static_cast<DWORD>(out.size()));
    return out;
}

namespace {

std::string FullName(const std::string& fileName)
{
    char buffer[MAX_PATH * 2];
    const DWORD length = ::GetFullPathNameA(fileName.c_str(), sizeof buffer, buffer, nullptr);
    // On success the length excludes the NUL; if the buffer is too small, it is the size needed. A
    // result at or above the buffer size therefore means nothing usable was written, and the name
    // is used as given.
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : fileName;
}

// Takes the error code as an argument, so the caller reads it before FullName and SysErrorMessage
// make system calls that could replace it.
[[noreturn]] void ThrowOpenError(const std::string& fileName, DWORD code)
{
    throw EFOpenError(Format("Cannot open file \"%s\". %s", {FullName(fileName), SysErrorMessage(code)}));
}

[[noreturn]] void ThrowCreateError(const std::string& fileName, DWORD code)
{
    throw EFCreateError(Format("Cannot create file \"%s\". %s", {FullName(fileName), SysErrorMessage(code)}));
}

bool WriteAll(HANDLE file, const std::string& bytes)
{
    std::string::size_type done = 0;
    while (done < bytes.size()) {
        // WriteFile counts in 32 bits, so the data goes out in pieces of at most 1 MiB: 2,500,000
        // bytes take writes of 1,048,576, 1,048,576 and 402,848 if each is done in full.
        const DWORD chunk = static_cast<DWORD>(std::min<std::string::size_type>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        // A call that succeeds but writes nothing counts as failure; otherwise the loop might
        // never end.
        if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

}  // namespace

bool ReadFileBytes(const std::string& fileName, std::string& bytes)
{
    // Asked first so that a missing file gives false, while a failure to open one that exists
    // throws.
    if (!FileExists(fileName)) return false;
    unique_hfile file(::CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) ThrowOpenError(fileName, ::GetLastError());
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) ThrowOpenError(fileName, ::GetLastError());
    // A size that does not fit the address space would wrap in the cast below, and part of the
    // file would then pass for the whole of it.
    if (static_cast<ULONGLONG>(size.QuadPart) > bytes.max_size()) throw std::bad_alloc();
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    std::string::size_type done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::string::size_type>(bytes.size() - done, 1u << 20));
        if (!::ReadFile(file.get(), &bytes[done], chunk, &got, nullptr)) throw EReadError("Stream read error");
        // The file ended before the size reported; the resize below then cuts off the unused zero
        // bytes.
        if (got == 0) break;
        done += got;
    }
    bytes.resize(done);
    return true;
}

void ReplaceFileBytes(const std::string& fileName, const std::string& bytes)
{
    // Opening the file itself first gives the errors of a read-only file, a missing folder or a
    // file that another process holds open, before anything is written. The read-only attribute
    // is tested as well, since not every file system behind the API enforces it for every user.
    const DWORD attributes = ::GetFileAttributesA(fileName.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        ThrowCreateError(fileName, ERROR_ACCESS_DENIED);
    // Opened with no sharing, so others can't open the file while the new content is prepared.
    // OPEN_ALWAYS creates an empty file if there was none; nothing is written through this handle,
    // so an old file keeps its content.
    unique_hfile target(::CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!target) ThrowCreateError(fileName, ::GetLastError());
    // After a successful OPEN_ALWAYS the last error tells whether the file was already there, so
    // it must be read before any other system call. The failure paths use it to delete a file that
    // was created only by this attempt.
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;

    // Placed beside the target so that the final move stays on one volume; the move flags don't
    // allow a copy to another.
    const std::string temp = fileName + ".~new";
    {
        unique_hfile file(::CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            // Saved first, since closing and deleting may change the last error.
            const DWORD code = ::GetLastError();
            target.reset();
            if (!existed) ::DeleteFileA(fileName.c_str());
            ThrowCreateError(fileName, code);
        }
        // Flushing sends the data to the disk before the old file is given up, and a late write
        // error still shows in time.
        if (!WriteAll(file.get(), bytes) || !::FlushFileBuffers(file.get())) {
            // Both handles were opened without delete sharing, so each must be closed before its
            // file can be deleted.
            file.reset();
            ::DeleteFileA(temp.c_str());
            target.reset();
            if (!existed) ::DeleteFileA(fileName.c_str());
            throw EWriteError("Stream write error");
        }
    }
    // The unshared handle would block the move, so it is closed just before. The inner block has
    // already closed the temporary file for the same reason.
    target.reset();
    // Until this call succeeds the old content is untouched. WRITE_THROUGH makes it return only
    // once the move has reached the disk.
    if (!::MoveFileExA(temp.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = ::GetLastError();
        ::DeleteFileA(temp.c_str());
        if (!existed) ::DeleteFileA(fileName.c_str());
        ThrowCreateError(fileName, code);
    }
}

}  // namespace qex
