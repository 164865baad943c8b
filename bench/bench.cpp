// Times PrepareSpecialExport against CopyFileA of the same stream (the floor that the file
// system sets) for three stream shapes, and reports the peak working set of the process. Each
// time is the best of three runs.
//
//   bench.exe WORK_FOLDER [DLL] [MIB]
//
// WORK_FOLDER is a Windows path with room for three times the stream; the edition-0 host key
// under HKEY_CURRENT_USER points at it while the benchmark runs.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using InitExFn = int32_t(__stdcall*)(int32_t, int32_t, const char*, uint32_t);
using PrepareFn = int32_t(__stdcall*)(const char*, const char*, const char*);

const char* const kHostKey = "Software\\Brevant\\Quorvel\\5.0\\DESKTOP";

// Returns seconds as an absolute counter reading, so only the difference between two calls means
// anything. The counter frequency is fixed while Windows runs, so the static initializer asks for
// it just once.
double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Creates or replaces the file and writes the bytes as given, so the text must bring its own CR
// LF. A short write counts as a failure.
bool WriteText(const std::string& fileName, const std::string& text)
{
    HANDLE file = ::CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size();
    ::CloseHandle(file);
    return ok;
}

enum class Shape { NoMarkers, DenseMarkers, VariableMarkers };

// A stream of Size bytes, written in 1 MiB pieces so that the benchmark's own memory stays small.
// Markers come every 100 bytes: 91 bytes of printer data and a 9-byte block.
bool WriteStream(const std::string& fileName, uint64_t size, Shape shape)
{
    HANDLE file = ::CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    static const char* const kDenseCodes[] = {"999", "001", "997", "002", "996", "998"};
    std::string piece;
    // Every record is 100 bytes, so a piece ends at the first multiple of 100 that reaches 1 MiB:
    // 10486 records, 1048600 bytes. The reserve covers that overshoot, and the buffer never grows
    // again.
    piece.reserve((1u << 20) + 200);
    uint64_t done = 0;
    uint64_t record = 0;
    bool ok = true;
    while (ok && done < size) {
        piece.clear();
        while (piece.size() < (1u << 20)) {
            // The bytes run from 0x20 to 0x7E, so printer data never contains an ESC that could be
            // taken for a marker. The factor 7 shifts the pattern from one record to the next.
            for (int i = 0; i < 91; ++i) piece.push_back(static_cast<char>(' ' + (record * 7 + i) % 95));
            char block[16];
            if (shape == Shape::NoMarkers) {
                // Nine letters stand where the block would be, which keeps the record at 100 bytes
                // and the three shapes comparable.
                for (int i = 0; i < 9; ++i) piece.push_back(static_cast<char>('A' + (record + i) % 26));
            } else if (shape == Shape::DenseMarkers) {
                // Two ESC, a number sign, 003 and a three-digit code make exactly 9 bytes; the
                // terminating null stays in the buffer and is not appended.
                std::snprintf(block, sizeof block, "\x1B\x1B#003%s", kDenseCodes[record % 6]);
                piece.append(block, 9);
            } else {
                // The codes cycle through 001 to 988: record 987 gives 988 and record 988 gives
                // 001 again. They are always three digits wide and stay below the 996 to 999 of
                // the dense shape.
                std::snprintf(block, sizeof block, "\x1B\x1B#003%03u", static_cast<unsigned>(record % 988 + 1));
                piece.append(block, 9);
            }
            ++record;
        }
        // The last piece is cut to the requested size. With 256 MiB the final record ends after 56
        // bytes, inside its printer data, so no marker is split. The minimum is taken in 64 bits
        // before the cast, so a large remainder is not truncated.
        const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(piece.size(), size - done));
        DWORD written = 0;
        ok = ::WriteFile(file, piece.data(), chunk, &written, nullptr) && written == chunk;
        done += chunk;
    }
    ::CloseHandle(file);
    return ok;
}

// Sections numbered 1..Count; with fewer sections than IDs in the stream, the others fall back
// to the nameless section, which carries values of the same length.
std::string VariableFile(int count)
{
    std::string text = "[]\r\nLongName=none\r\nDefaultValue=00000\r\n";
    char line[128];
    for (int i = 1; i <= count; ++i) {
        // DefaultValue keeps five digits up to section 99999, which holds the value length
        // constant. LongName repeats after 1000 sections (section 1000 is V000), while ID stays
        // unique. A record for section 5000 takes 56 characters of the buffer.
        std::snprintf(line, sizeof line, "[Var%05d]\r\nID=%d\r\nLongName=V%03d\r\nDefaultValue=%05d\r\n", i, i, i % 1000, i);
        text += line;
    }
    return text;
}

// The time of an export together with the code it returned; a nonzero result means that the time
// belongs to a failed call.
struct Timing {
    double seconds;
    int32_t result;
};

// Each figure is the best of a few runs: other work on the machine only ever adds time.
constexpr int kRounds = 3;

// Runs the export kRounds times and keeps the fastest. The first nonzero result ends the rounds at
// once, so a failure cannot hide behind a faster successful run.
Timing TimeExport(PrepareFn prepare, const std::string& stream, const std::string& target)
{
    // Any real time is below 1e30, so the first round always replaces both placeholder values.
    Timing best{1e30, -1};
    for (int round = 0; round < kRounds; ++round) {
        const double start = Now();
        const int32_t result = prepare(stream.c_str(), target.c_str(), "Bench");
        const double seconds = Now() - start;
        ::DeleteFileA(target.c_str());
        if (seconds < best.seconds) best = {seconds, result};
        if (result != 0) return {seconds, result};
    }
    return best;
}

// Mirrors TimeExport: the copy is deleted outside the timed span, so each round creates its target
// file anew, just as the export does.
double TimeCopy(const std::string& stream, const std::string& copy)
{
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const double start = Now();
        ::CopyFileA(stream.c_str(), copy.c_str(), FALSE);
        best = std::min(best, Now() - start);
        ::DeleteFileA(copy.c_str());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench WORK_FOLDER [DLL] [MIB]\n");
        return 64;
    }
    std::string folder = argv[1];
    if (folder.back() != '\\') folder += '\\';
    const std::string dll = argc > 2 ? argv[2] : "QExExp.dll";
    // The shift turns MiB into bytes in 64 bits, so 256 becomes 268435456 and sizes from 4 GiB
    // upwards still fit.
    const uint64_t size = (argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 256) << 20;

    HKEY key = nullptr;
    DWORD disposition = 0;
    // The disposition records whether the key existed before; the cleanup at the end depends on
    // it.
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kHostKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, &disposition) !=
        ERROR_SUCCESS) {
        std::fprintf(stderr, "bench: cannot write the host key\n");
        return 1;
    }
    ::RegSetValueExA(key, "System directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                     static_cast<DWORD>(folder.size() + 1));
    // The section name must match the "Bench" that TimeExport passes as the third argument.
    WriteText(folder + "qexexp.def",
              "[Bench]\r\nExtension=out\r\nStartDoc=start\r\nEndDoc=end\r\nStartPage=<FF>\r\nEndPage=<CR><LF>\r\n"
              "Quantity=Q[DefaultValue]\r\nVariables=[Name]=[DefaultValue]<CR><LF>\r\n");

    HMODULE library = ::LoadLibraryA(dll.c_str());
    if (library == nullptr) {
        std::fprintf(stderr, "bench: cannot load %s\n", dll.c_str());
        return 1;
    }
    // Both functions are fetched by ordinal, not by name, so the numbers 2 and 1 must stay in step
    // with the export table of the library and with the two signatures.
    auto initEx = reinterpret_cast<InitExFn>(::GetProcAddress(library, MAKEINTRESOURCEA(2)));
    auto prepare = reinterpret_cast<PrepareFn>(::GetProcAddress(library, MAKEINTRESOURCEA(1)));
    initEx(0, 0, nullptr, 1);  // quiet: no success message

    const std::string stream = folder + "stream.prn";
    const std::string lvr = folder + "stream.lvr";
    const std::string target = folder + "target.out";
    const std::string copy = folder + "copy.prn";

    std::printf("stream size: %llu MiB\n", static_cast<unsigned long long>(size >> 20));
    std::printf("%-34s %9s %9s %7s %s\n", "shape", "copy s", "export s", "ratio", "result");
    const auto report = [](const char* shape, double copySeconds, const Timing& timing) {
        std::printf("%-34s %9.3f %9.3f %7.2f %d\n", shape, copySeconds, timing.seconds, timing.seconds / copySeconds,
                    timing.result);
        // Flushed per row, so that finished results show up during a long run even when the output
        // is redirected.
        std::fflush(stdout);
    };

    struct Run {
        const char* name;
        Shape shape;
    };
    const Run runs[] = {{"no markers", Shape::NoMarkers}, {"marker every 100 bytes", Shape::DenseMarkers}};
    for (const Run& run : runs) {
        WriteStream(stream, size, run.shape);
        WriteText(lvr, VariableFile(10));
        TimeCopy(stream, copy);  // warms the cache for both contenders
        const double copySeconds = TimeCopy(stream, copy);
        report(run.name, copySeconds, TimeExport(prepare, stream, target));
    }

    // This stream is written once and serves both runs below; only the section file changes
    // between them, so their ratio shows the cost of the section count alone.
    WriteStream(stream, size, Shape::VariableMarkers);
    TimeCopy(stream, copy);
    const double copySeconds = TimeCopy(stream, copy);
    WriteText(lvr, VariableFile(10));
    const Timing few = TimeExport(prepare, stream, target);
    report("variable every 100 bytes, 10 sect.", copySeconds, few);
    // The stream uses IDs 1 to 988, so with 5000 sections each ID has its own section, whereas 10
    // sections leave 11 to 988 to the nameless one.
    WriteText(lvr, VariableFile(5000));
    const Timing many = TimeExport(prepare, stream, target);
    report("variable every 100 bytes, 5000 s.", copySeconds, many);
    // A value near 1 means that the export time hardly depends on the number of sections.
    std::printf("5000 sections / 10 sections: %.2f\n", many.seconds / few.seconds);

    // The peak covers the whole life of the process, including the writing of the streams, not a
    // single export.
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory);
    std::printf("peak working set: %.1f MiB\n", static_cast<double>(memory.PeakWorkingSetSize) / (1 << 20));

    ::DeleteFileA(stream.c_str());
    ::DeleteFileA(lvr.c_str());
    ::DeleteFileA((folder + "qexexp.def").c_str());
    ::RegDeleteValueA(key, "System directory");
    ::RegCloseKey(key);
    // A key that was there before the run stays; only one created above is removed.
    if (disposition == REG_CREATED_NEW_KEY) ::RegDeleteKeyA(HKEY_CURRENT_USER, kHostKey);
    ::FreeLibrary(library);
    return 0;
}
