// qexhost: loads QExExp.dll the way the label-design host does (LoadLibrary, exports by
// ordinal) and calls it from the command line.
//
//   qexhost [--dll PATH] [--product N] [--language N] [--help-file F] [--quiet] COMMAND ...
//   COMMAND: list | export STREAM TARGET SYSTEM | select STREAM | edit
//
// An error that leaves an export arrives as the library's structured exception; qexhost prints
// "error: <message>" and exits with 70.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Must equal the code the library raises its errors with, since ReportExportError leaves
// exceptions with other codes to the system.
constexpr DWORD kExportErrorCode = 0xE0515845;

using InitExFn = int(__stdcall*)(int, int, const char*, unsigned);
using EnumFn = int(__stdcall*)(char*);
using PrepareFn = int(__stdcall*)(const char*, const char*, const char*);
using SelectFn = int(__stdcall*)(HWND, const char*);
using EditFn = int(__stdcall*)(HWND);

// Runs as the process-wide filter, after no handler has taken the exception but before the stack
// unwinds, so the message behind ExceptionInformation[0] can still be read. NumberParameters is
// tested first because that slot is filled only when a parameter was passed. ExitProcess does not
// return, so main never resumes after such an error.
LONG WINAPI ReportExportError(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode == kExportErrorCode && record->NumberParameters >= 1) {
        std::fprintf(stderr, "error: %s\n", reinterpret_cast<const char*>(record->ExceptionInformation[0]));
        std::fflush(stderr);
        ::ExitProcess(70);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: qexhost [--dll PATH] [--product N] [--language N] [--help-file F] [--quiet]\n"
                 "               list | export STREAM TARGET SYSTEM | select STREAM | edit\n");
    return 64;
}

FARPROC Resolve(HMODULE library, int ordinal)
{
    // MAKEINTRESOURCEA packs the ordinal into the pointer argument, which GetProcAddress then
    // takes as a number instead of a name. A miss ends the program, so callers need no null test,
    // but casting to the matching function type is up to them.
    FARPROC proc = ::GetProcAddress(library, MAKEINTRESOURCEA(ordinal));
    if (proc == nullptr) {
        std::fprintf(stderr, "qexhost: the library has no export %d\n", ordinal);
        std::exit(69);
    }
    return proc;
}

// A plain top-level window standing in for the host's main window.
HWND CreateHostWindow()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QExHostWindow";
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // Windows expects a system colour index plus 1 here, so that index 0 is not mistaken for a
    // null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    ::RegisterClassW(&wc);
    HWND window = ::CreateWindowExW(0, wc.lpszClassName, L"qexhost", WS_OVERLAPPEDWINDOW, 40, 40, 800, 600,
                                    nullptr, nullptr, wc.hInstance, nullptr);
    ::ShowWindow(window, SW_SHOW);
    return window;
}

}  // namespace

// Reads the options, loads the library, calls the initialising export and then runs one command.
// The number that export, select or edit returns goes to stdout and leaves the exit code at 0.
// Code 64 means wrong usage, 69 a library or export that cannot be found, and 70 an error raised
// by an export.
int main(int argc, char** argv)
{
    ::SetUnhandledExceptionFilter(ReportExportError);
    // The name list goes out byte for byte: its CR LF must not become CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    std::string dll = "QExExp.dll";
    int product = 0;
    int language = 0;
    std::string helpFile;
    // Keeps an empty --help-file value apart from no option at all: the first passes an empty
    // string to the library, the second nullptr.
    bool haveHelpFile = false;
    unsigned quiet = 0;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option in last place has no value to take, so it falls through to rest, like an
        // unknown option, and counts as a command word.
        const bool hasValue = i + 1 < argc;
        if (arg == "--dll" && hasValue) dll = argv[++i];
        else if (arg == "--product" && hasValue) product = std::atoi(argv[++i]);
        else if (arg == "--language" && hasValue) language = std::atoi(argv[++i]);
        else if (arg == "--help-file" && hasValue) { helpFile = argv[++i]; haveHelpFile = true; }
        else if (arg == "--quiet") quiet = 1;
        else rest.push_back(arg);
    }
    if (rest.empty()) return Usage();

    HMODULE library = ::LoadLibraryA(dll.c_str());
    if (library == nullptr) {
        std::fprintf(stderr, "qexhost: cannot load %s (error %lu)\n", dll.c_str(), ::GetLastError());
        return 69;
    }
    auto initEx = reinterpret_cast<InitExFn>(Resolve(library, 2));
    initEx(product, language, haveHelpFile ? helpFile.c_str() : nullptr, quiet);

    const std::string& command = rest[0];
    int result = 0;
    if (command == "list" && rest.size() == 1) {
        auto enumerate = reinterpret_cast<EnumFn>(Resolve(library, 4));
        // The call without a buffer asks for the length, and the second call fills the buffer. The
        // extra byte leaves room for a terminating NUL; fwrite sends just the count that the
        // second call returns.
        const int length = enumerate(nullptr);
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        const int written = enumerate(buffer.data());
        std::fwrite(buffer.data(), 1, static_cast<size_t>(written), stdout);
        std::fflush(stdout);
    } else if (command == "export" && rest.size() == 4) {
        auto prepare = reinterpret_cast<PrepareFn>(Resolve(library, 1));
        result = prepare(rest[1].c_str(), rest[2].c_str(), rest[3].c_str());
        std::printf("%d\n", result);
    } else if (command == "select" && rest.size() == 2) {
        auto select = reinterpret_cast<SelectFn>(Resolve(library, 5));
        // The window has to outlive the call that receives its handle, so it is destroyed only
        // after select returns.
        HWND host = CreateHostWindow();
        result = select(host, rest[1].c_str());
        ::DestroyWindow(host);
        std::printf("%d\n", result);
    } else if (command == "edit" && rest.size() == 1) {
        auto edit = reinterpret_cast<EditFn>(Resolve(library, 6));
        HWND host = CreateHostWindow();
        result = edit(host);
        ::DestroyWindow(host);
        std::printf("%d\n", result);
    } else {
        return Usage();
    }
    std::fflush(stdout);
    ::FreeLibrary(library);
    return 0;
}
