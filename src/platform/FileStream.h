// Our TFileStream: a file opened through the system, read and written as bytes. The header is
// portable; the Windows build implements it over Win32 file handles.
#pragma once

#include <cstdint>
#include <string>

namespace qex {

enum TFileStreamMode {
    // Creates the file, or empties an existing one; read and write access, no sharing.
    fmCreate,
    // Opens an existing file for reading, no sharing.
    fmOpenReadExclusive,
};

class TFileStream {
public:
    // Raises EFCreateError "Cannot create file "%s". %s" or EFOpenError "Cannot open file "%s". %s".
    TFileStream(const std::string& fileName, TFileStreamMode mode);
    ~TFileStream();
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    const std::string& FileName() const { return fileName_; }

    // How many bytes were read: fewer than Count only at the end of the file. Raises EReadError.
    int32_t Read(void* buffer, int32_t count);
    // How many bytes were written; fewer than Count means the write failed (a full disk).
    int32_t Write(const void* buffer, int32_t count);

    int64_t Size() const;
    int64_t Position() const;
    void SetPosition(int64_t position);

private:
    std::string fileName_;
    void* handle_;
};

// True when both names designate one existing file, however each is spelled (letter case,
// relative or short form): same volume and same file index. A name that cannot be opened for
// its attributes designates nothing, so the answer is then False.
bool SameExistingFile(const std::string& a, const std::string& b);

}  // namespace qex
