// The exports of the built library, called the way the host calls them: Init, InitEx and
// EnumExExport with its size protocol, and what the host sees when an error leaves an export.
#include <gtest/gtest.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "Handles.h"
#include "QexTest.h"
#include "SysUtils.h"
#include "UExExport.h"

using qextest::ExeFolder;
using qextest::HostSystemFolder;
using qextest::Library;
using qextest::ScopedKey;
using qextest::ScratchFolder;
using qextest::WriteBytes;

namespace {

// The value is the letter U, which occurs in none of the expected lists, and it differs from NUL,
// so a stray name byte or terminator written over a guard byte changes the comparison.
const char kGuard = '\x55';

// The library loaded afresh, with the host system folder of edition 0 in a scratch folder.
class Enum : public testing::Test {
protected:
    void SetDefinitions(const std::string& text) const { WriteBytes(host_.DefinitionsFile(), text); }
    void RemoveDefinitions() const { ::DeleteFileA(host_.DefinitionsFile().c_str()); }

    int32_t Size() const { return enumerate_(nullptr); }
    // Copies into a buffer of Room bytes followed by guard bytes; Written gets what the
    // buffer holds afterwards, guard bytes included, so that any overrun shows.
    int32_t Copy(size_t room, std::string& written) const
    {
        // The 16 extra bytes belong to the vector, so an overrun of up to 16 bytes damages nothing
        // else and can be compared afterwards.
        std::vector<char> buffer(room + 16, kGuard);
        const int32_t result = enumerate_(buffer.data());
        // Assigned by size, because the text ends in a NUL and the guard bytes behind it have to
        // be kept as well.
        written.assign(buffer.data(), buffer.size());
        return result;
    }

    HostSystemFolder host_;
    Library library_;
    Library::EnumFn enumerate_ = library_.Get<Library::EnumFn>(4);
};

// Builds what Copy should hand back: the text, one NUL, then guard bytes up to total.
// Guarded("A\r\n", 20) is 3 bytes of text, the NUL and 16 guard bytes. The total must exceed the
// text length, or resize would cut the terminator off.
std::string Guarded(const std::string& text, size_t total)
{
    std::string expected = text;
    expected += '\0';
    expected.resize(total, kGuard);
    return expected;
}

TEST_F(Enum, WithoutDefinitionsFileListsNothing)
{
    EXPECT_EQ(Size(), 0);
    std::string written;
    EXPECT_EQ(Copy(1, written), 0);
    EXPECT_EQ(written, Guarded("", 17));  // one NUL and nothing more
}

struct ListCase {
    const char* name;
    std::string file;
    std::string list;
};

// Each name in a list is followed by CR LF whatever line ends the file uses, so an empty name
// still adds two bytes: "A\r\n\r\nB\r\n" is 3 + 2 + 3 = 8. The case with a NUL in the file passes
// its length of 9, since a string built from the bare literal would stop at that NUL.
const ListCase kListCases[] = {
    {"duplicates_and_empty_sections", "[Alpha]\r\nExtension=txt\r\n[beta]\r\n[Alpha]\r\nk=v\r\n",
     "Alpha\r\nbeta\r\nAlpha\r\n"},
    {"header_blanks_trimmed_inner_kept", "[  spaced  name \t]\n", "spaced  name\r\n"},
    {"empty_name_gives_empty_line", "[A]\n[]\n[B]\n", "A\r\n\r\nB\r\n"},
    {"comments_and_top_lines_not_listed", "top=1\n; [Hidden]\n[A]\n#[B]\n", "A\r\n"},
    {"nul_ends_the_file", std::string("[A]\n\0[B]\n", 9), "A\r\n"},
    {"code_page_bytes_as_stored", "[\xc9tiquette]\n", "\xc9tiquette\r\n"},
};

class EnumList : public Enum, public testing::WithParamInterface<ListCase> {};

TEST_P(EnumList, SizesThenCopiesTheNames)
{
    const ListCase& c = GetParam();
    SetDefinitions(c.file);
    const int32_t length = Size();
    ASSERT_EQ(length, static_cast<int32_t>(c.list.size()));
    std::string written;
    // The returned length leaves out the terminator, so the caller adds one byte for it. The 17 in
    // the next check is that byte plus the 16 guard bytes.
    EXPECT_EQ(Copy(static_cast<size_t>(length) + 1, written), length);
    EXPECT_EQ(written, Guarded(c.list, static_cast<size_t>(length) + 17));
}

INSTANTIATE_TEST_SUITE_P(Cases, EnumList, testing::ValuesIn(kListCases),
                         [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

TEST_F(Enum, DuplicateNamesGiveTwentyBytes)
{
    SetDefinitions("[Alpha]\r\na=1\r\n[beta]\r\n[Alpha]\r\n");
    // "Alpha\r\n" takes 7 bytes, "beta\r\n" 6 and the second "Alpha\r\n" 7 again. A list that
    // dropped duplicates would give 13.
    EXPECT_EQ(Size(), 20);
    EXPECT_EQ(Size(), 20);  // sizing again changes nothing while the file stays
    std::string written;
    EXPECT_EQ(Copy(21, written), 20);
    // The explicit 21 keeps the NUL in the expected string: 20 bytes of names and the terminator,
    // followed by the first guard byte.
    EXPECT_EQ(written.substr(0, 22), std::string("Alpha\r\nbeta\r\nAlpha\r\n\0", 21) + kGuard);
}

TEST_F(Enum, EveryCallReadsTheFileAgain)
{
    SetDefinitions("[A]\n");
    // "A\r\n" is 3 bytes; "Bee\r\n" adds 5 and makes 8. Once the file is removed the result is 0,
    // so neither the earlier names nor their length are reused.
    EXPECT_EQ(Size(), 3);
    SetDefinitions("[A]\n[Bee]\n");
    EXPECT_EQ(Size(), 8);
    RemoveDefinitions();
    EXPECT_EQ(Size(), 0);
}

TEST_F(Enum, CopyWithoutEarlierSizingWritesTheWholeList)
{
    SetDefinitions("[Alpha]\n[beta]\n");
    std::string written;
    // With no sizing call since the load there is no remembered length to keep within, and the
    // list is copied whole: 7 + 6 = 13 bytes, although 64 are offered.
    EXPECT_EQ(Copy(64, written), 13);
    EXPECT_EQ(written, Guarded("Alpha\r\nbeta\r\n", 80));
}

// The file changes between the sizing call and the copying call.
struct ChangeCase {
    const char* name;
    const char* before;  // nullptr: no file at the sizing call
    const char* after;
    const char* copied;
};

// The length from the sizing call is the limit for the copy, and copying ends at the first name
// that does not fit. With 13 bytes sized, "Longer\r\n" takes 8 and leaves 5, too few for the 7 of
// "Alpha\r\n". In first_name_too_long the limit is 7: "Alphabet\r\n" needs 10, and the later
// "Alpha\r\n" is not listed although it would fit. A sized length of 0 is a limit too, not the
// absence of one.
const ChangeCase kChangeCases[] = {
    {"grown_at_the_end", "[Alpha]\n[beta]\n", "[Alpha]\n[beta]\n[Gamma]\n", "Alpha\r\nbeta\r\n"},
    {"grown_at_the_front", "[Alpha]\n[beta]\n", "[Longer]\n[Alpha]\n[beta]\n", "Longer\r\n"},
    {"whole_names_only", "[Alpha]\n[beta]\n", "[Alpha]\n[betamax]\n", "Alpha\r\n"},
    {"first_name_too_long", "[Alpha]\n", "[Alphabet]\n[Alpha]\n", ""},
    {"exact_fit", "[Alpha]\n[beta]\n", "[ABCDEFGHIJK]\n[Z]\n", "ABCDEFGHIJK\r\n"},
    {"grown_from_no_file", nullptr, "[A]\n", ""},
    {"shrunk", "[Alpha]\n[beta]\n", "[Alpha]\n", "Alpha\r\n"},
    {"renamed_same_length", "[Alpha]\n", "[Omega]\n", "Omega\r\n"},
};

class EnumChange : public Enum, public testing::WithParamInterface<ChangeCase> {};

TEST_P(EnumChange, CopyStaysWithinTheSizedLength)
{
    const ChangeCase& c = GetParam();
    if (c.before) SetDefinitions(c.before);
    else RemoveDefinitions();
    // The order is the point of the test: size with the old file, replace the file, then copy into
    // a buffer made for the old length.
    const int32_t sized = Size();
    SetDefinitions(c.after);
    std::string written;
    const std::string copied = c.copied;
    EXPECT_EQ(Copy(static_cast<size_t>(sized) + 1, written), static_cast<int32_t>(copied.size()));
    EXPECT_EQ(written, Guarded(copied, static_cast<size_t>(sized) + 17));
}

INSTANTIATE_TEST_SUITE_P(Cases, EnumChange, testing::ValuesIn(kChangeCases),
                         [](const testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

TEST_F(Enum, LastSizingCallDecides)
{
    SetDefinitions("[A]\n");
    EXPECT_EQ(Size(), 3);
    SetDefinitions("[A]\n[B]\n");
    EXPECT_EQ(Size(), 6);
    std::string written;
    EXPECT_EQ(Copy(7, written), 6);
    EXPECT_EQ(written.substr(0, 8), std::string("A\r\nB\r\n\0", 7) + kGuard);
    // A copying call does not change the remembered length.
    SetDefinitions("[A]\n[B]\n[C]\n");
    // The file now needs 9 bytes, but the limit of 6 from the last sizing call still holds after a
    // copy. Had the first copy cleared it, the third name would run into the guard bytes.
    EXPECT_EQ(Copy(7, written), 6);
}

// ---- Init and InitEx ----

TEST(InitExports, ReturnZeroAndAcceptNullHelpFile)
{
    Library library;
    const auto initEx = library.Get<Library::InitExFn>(2);
    const auto init = library.Get<Library::InitFn>(3);
    EXPECT_EQ(initEx(0, 0, nullptr, 0), 0);
    EXPECT_EQ(initEx(5, 30, "help.chm", 257), 0);
    EXPECT_EQ(init(0, 0, nullptr), 0);
    EXPECT_EQ(init(-7, -1, "x.chm"), 0);
}

// The test copies without any sizing call. A remembered length would act as a limit, for example 5
// from "Six\r\n", and would then cut off the 6 bytes of "Five\r\n".
TEST(InitExports, ProductIndexChoosesTheEditionForTheNextCall)
{
    HostSystemFolder row0;
    WriteBytes(row0.DefinitionsFile(), "[Five]\n");
    ScratchFolder newer;
    WriteBytes(newer / "qexexp.def", "[Six]\n");
    // Product index 11 leads to this key, while index 0 leads to the folder that HostSystemFolder
    // sets up. The two lists differ in text and length, so each result shows which edition was
    // read.
    const ScopedKey row11(HKEY_CURRENT_USER, "Software\\Brevant\\Quorvel\\6.0\\DESKTOP");
    row11.SetString("System directory", newer.Path());

    Library library;
    const auto enumerate = library.Get<Library::EnumFn>(4);
    const auto initEx = library.Get<Library::InitExFn>(2);
    const auto init = library.Get<Library::InitFn>(3);
    char buffer[16] = {};
    EXPECT_EQ(enumerate(buffer), 6);  // before any Init: edition 0
    EXPECT_STREQ(buffer, "Five\r\n");
    init(11, 1, nullptr);
    EXPECT_EQ(enumerate(buffer), 5);
    EXPECT_STREQ(buffer, "Six\r\n");
    initEx(0, 1, nullptr, 1);
    EXPECT_EQ(enumerate(buffer), 6);
    EXPECT_STREQ(buffer, "Five\r\n");
    initEx(22, 1, nullptr, 0);  // no such edition: the default folder C:\ holds no list
    EXPECT_EQ(enumerate(buffer), 0);
}

TEST(Lifecycle, ReloadStartsFromTheValuesAtLoad)
{
    HostSystemFolder row0;
    WriteBytes(row0.DefinitionsFile(), "[Five]\n");
    ScratchFolder newer;
    WriteBytes(newer / "qexexp.def", "[Six]\n");
    const ScopedKey row11(HKEY_CURRENT_USER, "Software\\Brevant\\Quorvel\\6.0\\DESKTOP");
    row11.SetString("System directory", newer.Path());

    char buffer[16] = {};
    {
        Library library;
        library.Get<Library::InitFn>(3)(11, 0, nullptr);
        EXPECT_EQ(library.Get<Library::EnumFn>(4)(buffer), 5);
    }
    Library library;
    EXPECT_EQ(library.Get<Library::EnumFn>(4)(buffer), 6);
    EXPECT_STREQ(buffer, "Five\r\n");
}

// The branding file beside this test program: kept while the library stays loaded, read
// afresh once it was unloaded and loaded again.
TEST(Lifecycle, BrandingIsKeptUntilUnload)
{
    const std::string setup = ExeFolder() + "setup.ini";
    // Deletes the branding file when the test ends, also after a failed check, so that later tests
    // do not run with it. Being declared ahead of both libraries, it is destroyed after them.
    struct Remover {
        std::string name;
        ~Remover() { ::DeleteFileA(name.c_str()); }
    } const remover{setup};
    ::DeleteFileA(setup.c_str());
    ScratchFolder builtIn;
    ScratchFolder branded;
    WriteBytes(builtIn / "qexexp.def", "[Built in]\n");
    WriteBytes(branded / "qexexp.def", "[Branded]\n");
    // Product index 9 reads this key while there is no branding file. With the file, the key path
    // is made from its company, product and version instead.
    const ScopedKey builtInKey(HKEY_CURRENT_USER, "Software\\Brevant\\Label Designer\\5.0\\DESKTOP");
    builtInKey.SetString("System directory", builtIn.Path());
    const ScopedKey brandedKey(HKEY_CURRENT_USER, "SOFTWARE\\Acme\\Designer\\7.0\\DESKTOP");
    brandedKey.SetString("System directory", branded.Path());

    char buffer[32] = {};
    {
        Library library;
        library.Get<Library::InitFn>(3)(9, 0, nullptr);
        const auto enumerate = library.Get<Library::EnumFn>(4);
        enumerate(buffer);
        EXPECT_STREQ(buffer, "Built in\r\n");
        // The major version is given in hexadecimal: 0x7 has to become the "7.0" in the branded
        // key's path for the second load to find its folder.
        WriteBytes(setup, "[Application]\nCompanyName=Acme\nProductName=Designer\nVersionMajor=0x7\n");
        enumerate(buffer);
        EXPECT_STREQ(buffer, "Built in\r\n");  // no file was found at the first lookup
    }
    Library library;
    library.Get<Library::InitFn>(3)(9, 0, nullptr);
    library.Get<Library::EnumFn>(4)(buffer);
    EXPECT_STREQ(buffer, "Branded\r\n");
}

// Has to run before the tests below, which call SetHostContext in the same process and leave their
// values in these globals.
TEST(HostContext, StartsWithTheValuesAtLoad)
{
    EXPECT_EQ(qex::ProductIndex, 0);
    EXPECT_EQ(qex::LanguageIndex, 0);
    EXPECT_EQ(qex::HelpFileName, "");
    EXPECT_FALSE(qex::QuietMode);
}

TEST(HostContext, QuietModeIsTheLowByte)
{
    struct Case {
        uint32_t argument;
        bool quiet;
    } const cases[] = {
        {1, true}, {257, true}, {0x80, true}, {0xFFFFFFFF, true}, {0, false}, {256, false}, {0xFFFFFF00, false},
    };
    for (const Case& c : cases) {
        qex::SetHostContext(3, 4, "h.chm", c.argument);
        EXPECT_EQ(qex::QuietMode, c.quiet) << c.argument;
        qex::SetHostContext(3, 4, "h.chm", 0);  // what Init passes
        EXPECT_FALSE(qex::QuietMode) << c.argument;
    }
}

TEST(HostContext, EachCallReplacesAllFourValues)
{
    std::string help = "C:\\help\\quorvel.chm";
    qex::SetHostContext(12, 7, help.c_str(), 1);
    help[0] = 'D';  // the library keeps its own copy
    EXPECT_EQ(qex::ProductIndex, 12);
    EXPECT_EQ(qex::LanguageIndex, 7);
    EXPECT_EQ(qex::HelpFileName, "C:\\help\\quorvel.chm");
    EXPECT_TRUE(qex::QuietMode);
    qex::SetHostContext(-1, 99, nullptr, 0);  // nothing is checked
    EXPECT_EQ(qex::ProductIndex, -1);
    EXPECT_EQ(qex::LanguageIndex, 99);
    EXPECT_EQ(qex::HelpFileName, "");
    EXPECT_FALSE(qex::QuietMode);
}

// ---- Names, ordinals and the error edge ----

TEST(ExportTable, NamesAndOrdinalsWithoutDecoration)
{
    Library library;
    const struct {
        const char* name;
        int ordinal;
    } exports[] = {{"InitEx", 2}, {"Init", 3}, {"EnumExExport", 4}};
    for (const auto& e : exports) {
        const FARPROC byName = ::GetProcAddress(library.Handle(), e.name);
        ASSERT_NE(byName, nullptr) << e.name;
        // Name and ordinal must lead to the same address, since a host may bind by either one; the
        // tests here fetch the exports by ordinal.
        EXPECT_EQ(byName, library.Ordinal(e.ordinal)) << e.name;
    }
    // These are the forms stdcall decoration would give on 32-bit Windows, where the number is the
    // size of the arguments: 12 for the three of Init, 16 for the four of InitEx, 4 for the one of
    // EnumExExport.
    for (const char* decorated : {"_Init@12", "Init@12", "InitEx@16", "_InitEx@16", "EnumExExport@4"})
        EXPECT_EQ(::GetProcAddress(library.Handle(), decorated), nullptr) << decorated;
}

qextest::ProcessResult RunHost(const std::string& arguments)
{
    return qextest::RunProcess("\"" + ExeFolder() + "qexhost.exe\" " + arguments, ExeFolder());
}

TEST(ErrorEdge, HostListsThroughTheExports)
{
    HostSystemFolder host;
    WriteBytes(host.DefinitionsFile(), "[Alpha]\n[beta]\n");
    const qextest::ProcessResult run = RunHost("list");
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out, "Alpha\r\nbeta\r\n");
    EXPECT_EQ(run.err, "");
}

TEST(ErrorEdge, RegistryErrorReachesTheHostAsItsMessage)
{
    const ScopedKey key(HKEY_CURRENT_USER, "Software\\Brevant\\Quorvel\\5.0\\DESKTOP");
    // Stores a number where the library expects a string, so that reading the folder fails inside
    // the export.
    key.SetDword("System directory", 1);
    const qextest::ProcessResult run = RunHost("list");
    EXPECT_EQ(run.exitCode, 70u);
    EXPECT_EQ(run.err, "error: Invalid data type for 'System directory'\r\n");
    EXPECT_EQ(run.out, "");
}

// A host that handles the structured exception unwinds the library's frames without running
// their destructors, as a host not written in C++ does. It must not lose memory by that.
jmp_buf g_recovery;

// Jumps back into the test for this one exception code. Any other exception goes on to the usual
// search, so a real crash is not mistaken for the expected error.
LONG CALLBACK RecoverFromExportError(EXCEPTION_POINTERS* info)
{
    if (info->ExceptionRecord->ExceptionCode == 0xE0515845) longjmp(g_recovery, 1);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Adds up the allocated blocks of the process heaps, so memory the library takes from a heap of
// its own counts too. Each heap is locked while it is walked, because another thread could change
// it meanwhile; a heap that cannot be locked is left out.
size_t BusyHeapBytes()
{
    HANDLE heaps[256];
    const DWORD count = ::GetProcessHeaps(256, heaps);
    size_t total = 0;
    for (DWORD i = 0; i < count && i < 256; ++i) {
        if (!::HeapLock(heaps[i])) continue;
        // HeapWalk starts at the first block when the entry is zeroed, so each heap needs a fresh
        // one.
        PROCESS_HEAP_ENTRY entry{};
        while (::HeapWalk(heaps[i], &entry))
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) total += entry.cbData;
        ::HeapUnlock(heaps[i]);
    }
    return total;
}

TEST(ErrorEdge, HostThatHandlesTheErrorLosesNoMemory)
{
    const ScopedKey key(HKEY_CURRENT_USER, "Software\\Brevant\\Quorvel\\5.0\\DESKTOP");
    key.SetDword("System directory", 1);
    Library library;
    const auto enumerate = library.Get<Library::EnumFn>(4);
    // The 1 puts the handler ahead of other vectored handlers, and vectored handlers run before
    // any handler tied to a stack frame.
    PVOID handler = ::AddVectoredExceptionHandler(1, RecoverFromExportError);
    ASSERT_NE(handler, nullptr);
    int raised = 0;
    const auto failingCalls = [&](int calls) {
        // The counter is volatile so that it is kept in memory and still holds its value after the
        // longjmp.
        for (volatile int i = 0; i < calls; ++i) {
            if (setjmp(g_recovery) == 0) enumerate(nullptr);
            else ++raised;
        }
    };
    // The first 20 failures let one-time allocations happen before the starting figure is taken,
    // so that they are not counted as loss.
    failingCalls(20);
    const size_t before = BusyHeapBytes();
    failingCalls(500);
    const size_t after = BusyHeapBytes();
    ::RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(raised, 520);
    // The message, "Invalid data type for 'System directory'", is 41 bytes: 500 lost copies
    // would be 20 KB.
    EXPECT_LT(after > before ? after - before : 0, 4096u);
}

TEST(ErrorEdge, UnreadableDefinitionsFileReachesTheHost)
{
    HostSystemFolder host;
    WriteBytes(host.DefinitionsFile(), "[Alpha]\n");
    // Share mode 0 refuses any further opening while the handle lives, so the host's attempt to
    // read gets a sharing violation. The file therefore has to be written first, and the handle
    // must outlast RunHost.
    const qex::unique_hfile held(::CreateFileA(host.DefinitionsFile().c_str(), GENERIC_WRITE, 0, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    const qextest::ProcessResult run = RunHost("list");
    EXPECT_EQ(run.exitCode, 70u);
    // The system's own text for the error is fetched at run time, so the check holds whatever
    // language Windows speaks.
    EXPECT_EQ(run.err, qex::Format("error: Cannot open file \"%s\". %s\r\n",
                                   {host.DefinitionsFile(), qex::SysErrorMessage(ERROR_SHARING_VIOLATION)}));
}

}  // namespace
