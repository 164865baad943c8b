// The helpers use registry calls of Windows Vista and later, which Wine has.
#undef _WIN32_WINNT
// Must stand before the first include, because the Windows headers choose their declarations when
// they are first read. RegDeleteTreeA and RegSetKeyValueA are declared from this level on.
#define _WIN32_WINNT 0x0600

#include "QexTest.h"

#include <atomic>
#include <stdexcept>
#include <vector>

namespace qextest {

// Keeps the trailing backslash, so a file name can be appended directly: C:\t\a.exe gives C:\t\.
// Without a backslash, npos + 1 wraps to 0 and the result is empty.
std::string ExeFolder()
{
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string full(path);
    return full.substr(0, full.find_last_of('\\') + 1);
}

// Throws when the module does not load, so a constructed Library starts out with a valid one.
Library::Library(const std::string& path) : module_(::LoadLibraryA(path.c_str()))
{
    if (module_ == nullptr) throw std::runtime_error("cannot load " + path);
}

Library::~Library()
{
    Unload();
}

// May be called before the destructor, which calls it again: the null handle makes the second call
// do nothing. Addresses taken from Ordinal must not be used afterwards.
void Library::Unload()
{
    if (module_ != nullptr) ::FreeLibrary(module_);
    module_ = nullptr;
}

FARPROC Library::Ordinal(int ordinal) const
{
    // An export is looked up by number by passing the number in place of the name pointer, which
    // is what MAKEINTRESOURCEA builds.
    FARPROC proc = ::GetProcAddress(module_, MAKEINTRESOURCEA(ordinal));
    if (proc == nullptr) throw std::runtime_error("missing export " + std::to_string(ordinal));
    return proc;
}

ScratchFolder::ScratchFolder()
{
    // Shared by all instances, so folders alive at the same time in one process differ, as in
    // qex-1234-0 and qex-1234-1; the process id separates test programs running side by side.
    static std::atomic<int> counter{0};
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "qex-" + std::to_string(::GetCurrentProcessId()) + "-" +
            std::to_string(counter++) + "\\";
    // Process ids are reused, so a folder left by an earlier run could bear this name; its files
    // would spoil the test.
    RemoveTree(path_);
    ::CreateDirectoryA(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder()
{
    RemoveTree(path_);
}

// Replaces whatever the file held before. The handle shares nothing and is closed on return, so
// the caller can open the file at once.
void WriteBytes(const std::string& fileName, const std::string& bytes)
{
    HANDLE file = ::CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + fileName);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

// Gives an empty string when the file cannot be opened; callers that must tell this from an empty
// file use Exists. Sharing writing lets it open a file that a writer still holds, provided the
// writer shares reading.
std::string ReadBytes(const std::string& fileName)
{
    HANDLE file = ::CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(file);
    return bytes;
}

// True for a folder as well as for a file.
bool Exists(const std::string& fileName)
{
    return ::GetFileAttributesA(fileName.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Deletes depth first, because RemoveDirectoryA takes only empty folders. Errors are ignored, so a
// missing folder is no failure. The read-only attribute is cleared before each removal, as it
// would block it, and the search handle is closed before the folder is removed, since it keeps the
// folder in use.
void RemoveTree(const std::string& folderIn)
{
    std::string folder = folderIn;
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            // Following these two would recurse into the same folder or its parent. In a do loop,
            // continue goes on to the condition, so the next entry is still fetched.
            if (name == "." || name == "..") continue;
            const std::string full = folder + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                ::SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileA(full.c_str());
            }
        } while (::FindNextFileA(find, &data));
        ::FindClose(find);
    }
    ::SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::RemoveDirectoryA(folder.c_str());
}

namespace {

// An inheritable handle to a fresh file that the child writes its output to.
HANDLE CreateCaptureFile(const std::string& fileName)
{
    // The TRUE makes the handle inheritable; the child receives it because CreateProcessA is also
    // told to pass inheritable handles on.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = ::CreateFileA(fileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + fileName);
    return file;
}

}  // namespace

// Output goes to files instead of pipes, so the child cannot stall on a full pipe while this
// thread waits without reading. An empty folder means the child starts in the current directory.
ProcessResult RunProcess(const std::string& commandLine, const std::string& folder, DWORD timeoutMs)
{
    ScratchFolder capture;
    const std::string outName = capture / "stdout.txt";
    const std::string errName = capture / "stderr.txt";
    HANDLE out = CreateCaptureFile(outName);
    HANDLE err = CreateCaptureFile(errName);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // CreateProcessA takes a non-const pointer, hence a writable copy with its own terminating
    // null.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    const BOOL started = ::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    ::CloseHandle(out);
    ::CloseHandle(err);
    // Thrown after both capture handles are closed, as open ones would keep the scratch folder
    // from being deleted.
    if (!started) throw std::runtime_error("cannot start " + commandLine);

    ProcessResult result;
    // On a time-out the child is ended with WAIT_TIMEOUT as its exit code, which the caller then
    // sees in the result. TerminateProcess only starts the ending, so the second wait is needed
    // before the exit code and the output are read.
    if (::WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, WAIT_TIMEOUT);
        ::WaitForSingleObject(process.hProcess, INFINITE);
    }
    ::GetExitCodeProcess(process.hProcess, &result.exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Read before returning, because the capture folder is deleted when the function ends.
    result.out = ReadBytes(outName);
    result.err = ReadBytes(errName);
    return result;
}

// FALSE allows an existing target to be overwritten.
void CopyFileTo(const std::string& from, const std::string& to)
{
    if (!::CopyFileA(from.c_str(), to.c_str(), FALSE)) throw std::runtime_error("cannot copy " + from);
}

// Opens the key if it exists already. The destructor deletes it with everything below in either
// case, but leaves parent keys that were created on the way.
ScopedKey::ScopedKey(HKEY root, std::string path) : root_(root), path_(std::move(path))
{
    HKEY key = nullptr;
    if (::RegCreateKeyExA(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot create key " + path_);
    ::RegCloseKey(key);
}

ScopedKey::~ScopedKey()
{
    ::RegDeleteTreeA(root_, path_.c_str());
    ::RegDeleteKeyA(root_, path_.c_str());
}

// The size includes the terminating null, so "ab" is stored as 3 bytes. An empty name sets the
// key's default value, here and in the other setters.
void ScopedKey::SetString(const std::string& name, const std::string& value, DWORD type) const
{
    ::RegSetKeyValueA(root_, path_.c_str(), name.empty() ? nullptr : name.c_str(), type, value.c_str(),
                      static_cast<DWORD>(value.size() + 1));
}

void ScopedKey::SetDword(const std::string& name, DWORD value) const
{
    ::RegSetKeyValueA(root_, path_.c_str(), name.empty() ? nullptr : name.c_str(), REG_DWORD, &value,
                      sizeof value);
}

// Stores exactly the given bytes with no null added, so a string type can be given data without a
// terminator. Empty data is passed as a null pointer with size 0.
void ScopedKey::SetBytes(const std::string& name, DWORD type, const std::string& bytes) const
{
    ::RegSetKeyValueA(root_, path_.c_str(), name.empty() ? nullptr : name.c_str(), type,
                      bytes.empty() ? nullptr : bytes.data(), static_cast<DWORD>(bytes.size()));
}

// Points the setting at a scratch folder for as long as the object lives; the key is removed again
// with the key_ member.
HostSystemFolder::HostSystemFolder() : key_(HKEY_CURRENT_USER, "Software\\Brevant\\Quorvel\\5.0\\DESKTOP")
{
    key_.SetString("System directory", folder_.Path());
}

}  // namespace qextest
