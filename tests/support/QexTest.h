// Shared helpers of the Windows test programs: the built library loaded as the host loads it,
// scratch folders, files and registry values that clean up after themselves.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace qextest {

// The folder of the running test program, with a trailing "\"; the built DLL lies there too.
std::string ExeFolder();

// QExExp.dll from the build folder, loaded with LoadLibrary and freed at destruction.
class Library {
public:
    explicit Library(const std::string& path = ExeFolder() + "QExExp.dll");
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    HMODULE Handle() const { return module_; }
    FARPROC Ordinal(int ordinal) const;
    template <typename Fn>
    Fn Get(int ordinal) const { return reinterpret_cast<Fn>(Ordinal(ordinal)); }
    void Unload();

    using InitExFn = int32_t(__stdcall*)(int32_t, int32_t, const char*, uint32_t);
    using InitFn = int32_t(__stdcall*)(int32_t, int32_t, const char*);
    using EnumFn = int32_t(__stdcall*)(char*);
    using PrepareFn = int32_t(__stdcall*)(const char*, const char*, const char*);
    using SelectFn = int32_t(__stdcall*)(HWND, const char*);
    using EditFn = int32_t(__stdcall*)(HWND);

private:
    HMODULE module_ = nullptr;
};

// A fresh, empty folder under the prefix's temporary folder, removed with all its content.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return path_; }  // ends with "\"
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

void WriteBytes(const std::string& fileName, const std::string& bytes);
std::string ReadBytes(const std::string& fileName);  // empty when missing
bool Exists(const std::string& fileName);
void RemoveTree(const std::string& folder);

// What a finished child process left: its exit code and what it wrote to stdout and stderr.
struct ProcessResult {
    DWORD exitCode = 0;
    std::string out;
    std::string err;
};
// Runs CommandLine (in Folder, when given) and waits for it, at most TimeoutMs; a process that
// takes longer is ended and reported with exit code WAIT_TIMEOUT.
ProcessResult RunProcess(const std::string& commandLine, const std::string& folder = std::string(),
                         DWORD timeoutMs = 60000);

// Copies a file, replacing the target; throws when it cannot.
void CopyFileTo(const std::string& from, const std::string& to);

// A registry key that is deleted, with all it holds, when the object goes.
class ScopedKey {
public:
    ScopedKey(HKEY root, std::string path);  // path relative to root, without a leading "\"
    ~ScopedKey();
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;
    void SetString(const std::string& name, const std::string& value, DWORD type = REG_SZ) const;
    void SetDword(const std::string& name, DWORD value) const;
    // Exactly these bytes, of any type (no NUL is added).
    void SetBytes(const std::string& name, DWORD type, const std::string& bytes) const;

private:
    HKEY root_;
    std::string path_;
};

// The host key of edition 0 under HKEY_CURRENT_USER, pointing "System directory" at a scratch
// folder: the place where the library then looks for qexexp.def.
class HostSystemFolder {
public:
    HostSystemFolder();
    const std::string& Path() const { return folder_.Path(); }
    std::string DefinitionsFile() const { return folder_ / "qexexp.def"; }
    std::string operator/(const std::string& name) const { return folder_ / name; }

private:
    ScratchFolder folder_;
    ScopedKey key_;
};

}  // namespace qextest
