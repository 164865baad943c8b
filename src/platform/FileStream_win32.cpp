// TFileStream over Win32 file handles.
#include "FileStream.h"

#include "Handles.h"
#include "SysUtils.h"

namespace qex {

namespace {

// Full path for the error messages. GetFullPathNameA returns 0 on failure and the size it needs
// when the buffer is too small; in both cases the name is used as given.
std::string ExpandedName(const std::string& fileName)
{
    char buffer[MAX_PATH * 2];
    const DWORD length = ::GetFullPathNameA(fileName.c_str(), sizeof buffer, buffer, nullptr);
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : fileName;
}

HANDLE Open(const std::string& fileName, TFileStreamMode mode)
{
    if (mode == fmCreate) {
        // Share mode 0 makes other opens for reading or writing fail while this handle lives.
        HANDLE handle = ::CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            // The code is fetched before the message is built, because the calls made for the
            // message may overwrite it.
            const DWORD code = ::GetLastError();
            throw EFCreateError(Format("Cannot create file \"%s\". %s", {ExpandedName(fileName), SysErrorMessage(code)}));
        }
        return handle;
    }
    HANDLE handle = ::CreateFileA(fileName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        throw EFOpenError(Format("Cannot open file \"%s\". %s", {ExpandedName(fileName), SysErrorMessage(code)}));
    }
    return handle;
}

}  // namespace

// When Open throws, the object never exists and its destructor does not run, so a constructed
// stream holds a handle that was opened.
TFileStream::TFileStream(const std::string& fileName, TFileStreamMode mode)
    : fileName_(fileName), handle_(Open(fileName, mode))
{
}

TFileStream::~TFileStream()
{
    // The local owner closes the handle as it goes out of scope; copying is deleted, so no second
    // stream closes it again.
    unique_hfile owner(static_cast<HANDLE>(handle_));
}

int32_t TFileStream::Read(void* buffer, int32_t count)
{
    // A negative count must stop here: as a DWORD, -1 would ask for 4294967295 bytes.
    if (count <= 0) return 0;
    DWORD got = 0;
    // The end of the file is no error: with 10 bytes left, a request for 16 returns 10 and the
    // next one 0.
    if (!::ReadFile(static_cast<HANDLE>(handle_), buffer, static_cast<DWORD>(count), &got, nullptr))
        throw EReadError("Stream read error");
    return static_cast<int32_t>(got);
}

int32_t TFileStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0) return 0;
    DWORD written = 0;
    // Unlike Read, a failure raises nothing and gives 0, so the caller has to compare the result
    // with its count.
    if (!::WriteFile(static_cast<HANDLE>(handle_), buffer, static_cast<DWORD>(count), &written, nullptr)) return 0;
    return static_cast<int32_t>(written);
}

int64_t TFileStream::Size() const
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(static_cast<HANDLE>(handle_), &size)) return 0;
    return size.QuadPart;
}

int64_t TFileStream::Position() const
{
    LARGE_INTEGER zero{};
    LARGE_INTEGER position{};
    // Moving by zero from the current place reports the position without changing it.
    if (!::SetFilePointerEx(static_cast<HANDLE>(handle_), zero, &position, FILE_CURRENT)) return 0;
    return position.QuadPart;
}

void TFileStream::SetPosition(int64_t position)
{
    LARGE_INTEGER target{};
    target.QuadPart = position;
    ::SetFilePointerEx(static_cast<HANDLE>(handle_), target, nullptr, FILE_BEGIN);
}

namespace {

bool Identity(const std::string& fileName, BY_HANDLE_FILE_INFORMATION& info)
{
    if (fileName.empty()) return false;
    // No data access and full sharing: this open neither conflicts with nor blocks anybody.
    unique_hfile file(::CreateFileA(fileName.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The information is read only from an opened file, and the handle is closed on return.
    return file && ::GetFileInformationByHandle(file.get(), &info) != FALSE;
}

}  // namespace

bool SameExistingFile(const std::string& a, const std::string& b)
{
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    if (!Identity(a, first) || !Identity(b, second)) return false;
    // The file index comes in two halves and both must match; two hard links to one file share it
    // and so count as the same.
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace qex
