// PrepareSpecialExport through the library's export 1: result codes and their order, the files
// it leaves, the extension rule, the success message and the files it holds meanwhile.
#include <gtest/gtest.h>

#include <string>

#include "BoxWatcher.h"
#include "FileStream.h"
#include "QexTest.h"
#include "SysUtils.h"

using namespace qextest;

namespace {

// The sections serve different tests: "Alpha" has every text, "Empty" has a header without lines,
// and "Open" has an empty extension and no EndDoc, so its output ends with the stream's own last
// bytes.
const char* const kDefinitions =
    "[Alpha]\r\n"
    "Extension=txt\r\n"
    "StartDoc=<ESC>{[Name]}\r\n"
    "EndDoc=|end\r\n"
    "StartPage=<FF>\r\n"
    "EndPage=<CR><LF>\r\n"
    "Quantity=Q[Copies]\r\n"
    "Variables=[Name]=[Value]\r\n"
    "[Empty]\r\n"
    "[Open]\r\n"
    "Extension=\r\n"
    "StartDoc=S\r\n"
    "StartPage=<FF>\r\n";

// The nameless section feeds StartDoc and Quantity; block "012" takes its fields from Var12.
// "<#41>" is a hexadecimal byte, so the decoded value is "vA".
const char* const kVariables =
    "[]\r\nLongName=doc\r\nCopies=3\r\n"
    "[Var12]\r\nID=12\r\nLongName=W\r\nValue=v<#41>\r\n";

// The caller states the length itself, as three digits that count the payload bytes: "005" goes
// with "012xy".
std::string Block(const std::string& lengthField, const std::string& payload)
{
    return "\x1B\x1B#" + lengthField + payload;
}

// The current folder for one test, restored afterwards.
class CurrentFolder {
public:
    // The old folder has to be read before the new one is set. Windows keeps a process's current
    // folder open, which would block its removal; as a local of the test body this object is gone
    // before the fixture's scratch folder is.
    explicit CurrentFolder(const std::string& folder)
    {
        ::GetCurrentDirectoryA(MAX_PATH, saved_);
        ::SetCurrentDirectoryA(folder.c_str());
    }
    ~CurrentFolder() { ::SetCurrentDirectoryA(saved_); }

private:
    char saved_[MAX_PATH] = {};
};

// Tries to open the file for reading and gives the Windows error, or ERROR_SUCCESS. It shares
// read, write and delete, so a sharing violation can only come from the share mode of a handle
// that is already open.
DWORD OpenError(const std::string& fileName)
{
    HANDLE file = ::CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
    ::CloseHandle(file);
    return ERROR_SUCCESS;
}

class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteBytes(host.DefinitionsFile(), kDefinitions);
        // Quiet is the default because the success message is modal: without a BoxWatcher to press
        // its button, Prepare would wait for a user.
        Quiet(true);
    }

    void Quiet(bool quiet) { library.Get<Library::InitExFn>(2)(0, 0, nullptr, quiet ? 1 : 0); }

    // Codes the tests expect: 0 done, 2 no variable file, 3 print system unknown or without lines,
    // 4 bad marker, 6 target refused or not writable, 7 stream cannot be opened.
    int32_t Prepare(const std::string& source, const std::string& target, const std::string& system)
    {
        return library.Get<Library::PrepareFn>(1)(source.c_str(), target.c_str(), system.c_str());
    }

    // The export stream and its variable file beside it.
    std::string Stream(const std::string& bytes, const std::string& name = "job.prn")
    {
        WriteBytes(work / name, bytes);
        // The export looks for the variable file under the stream's name with the extension
        // ".lvr", so "job.prn" needs "job.lvr" in the same folder.
        WriteBytes(work / (name.substr(0, name.rfind('.')) + ".lvr"), kVariables);
        return work / name;
    }

    // Members are destroyed in reverse order, so the library goes first, while both folders still
    // exist.
    HostSystemFolder host;
    ScratchFolder work;
    Library library;
};

TEST_F(Export, WritesDocumentTextsAndMarkerTexts)
{
    // Block by block: 999 gives the form feed of StartPage, 997 gives "Q3" from Quantity, "012xy"
    // gives "W=vA" from Variables, 996 adds nothing, and 998 gives EndPage's line break.
    const std::string stream =
        Stream("A" + Block("003", "999") + "B" + Block("003", "997") + Block("005", "012xy") + Block("003", "996") +
               "C" + Block("003", "998"));
    ASSERT_EQ(Prepare(stream, work / "out", "Alpha"), 0);
    // StartDoc and EndDoc are expanded but not decoded; marker texts, field values included, are.
    EXPECT_EQ(ReadBytes(work / "out.txt"), "<ESC>{doc}A\x0C" "BQ3W=vAC\r\n|end");
}

// ---- Result codes and the order of the checks ----

enum class VariableFile { None, File, Folder };
// HeldOpen means that the stream exists while the test keeps a handle to it during the call.
enum class StreamState { Present, Missing, HeldOpen };

struct CodeCase {
    const char* name;
    bool definitions;
    const char* system;
    VariableFile variables;
    StreamState stream;
    const char* target;     // relative to the scratch folder; "out.txt" exists before with "old"
    std::string streamBytes;
    int32_t expected;
    const char* left;       // the target's bytes afterwards; nullptr: no such file
};

// Each case sets up files that may fail several checks at once; the code returned and the bytes
// left in the target show which check came first.
class ResultCode : public Export, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ResultCode, FirstFailingCheckDecides)
{
    const CodeCase& c = GetParam();
    // SetUp has already written the definitions, so this case has to take them away again.
    if (!c.definitions) ::DeleteFileA(host.DefinitionsFile().c_str());
    const std::string stream = work / "job.prn";
    if (c.stream != StreamState::Missing) WriteBytes(stream, c.streamBytes);
    if (c.variables == VariableFile::File) WriteBytes(work / "job.lvr", kVariables);
    // A folder of the right name must not count as the variable file; the case expects 2, as if
    // nothing were there.
    if (c.variables == VariableFile::Folder) ::CreateDirectoryA((work / "job.lvr").c_str(), nullptr);
    // The old content tells how far the call came: "old" means it stopped before opening the
    // target, an empty file means it stopped after the target was truncated.
    WriteBytes(work / "out.txt", "old");
    HANDLE held = INVALID_HANDLE_VALUE;
    // This handle lets others read and write, so the export's open fails only because it wants the
    // stream for itself.
    if (c.stream == StreamState::HeldOpen)
        held = ::CreateFileA(stream.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);

    EXPECT_EQ(Prepare(stream, work / c.target, c.system), c.expected);

    if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
    // Repeats the extension rule for the names in the table: "out" becomes "out.txt", while a
    // target with a dot would stay as it is.
    const std::string written = work / (std::string(c.target) + (std::string(c.target).find('.') == std::string::npos ? ".txt" : ""));
    if (c.left == nullptr) {
        EXPECT_FALSE(Exists(written));
    } else {
        EXPECT_TRUE(Exists(written));
        EXPECT_EQ(ReadBytes(written), c.left);
    }
    // Whatever the result, the stream keeps its bytes. For a missing stream the comparison relies
    // on ReadBytes giving an empty string.
    EXPECT_EQ(ReadBytes(stream), c.stream == StreamState::Missing ? "" : c.streamBytes);
}

// Objects in one source file are initialised from top to bottom, so these two strings must stay
// above kCodes, which copies them.
const std::string kGood = "a" + Block("003", "999") + "b";
// The second block has a correct length, but its payload is no number. The export therefore stops
// with 4 after "b" and leaves the partial output, without EndDoc.
const std::string kBad = "a" + Block("003", "999") + "b" + Block("003", "abc") + "c";

// The expected order is print system (3), variable file (2), target (6), stream (7), markers (4).
// Rows with two faults prove it: with both the variable file and the target folder missing, the
// result is 2, not 6.
const CodeCase kCodes[] = {
    {"no_definitions_file", false, "Alpha", VariableFile::None, StreamState::Missing, "out", kGood, 3, "old"},
    {"unknown_system_before_variable_file", true, "Beta", VariableFile::None, StreamState::Missing, "out", kGood, 3,
     "old"},
    {"section_without_lines", true, "Empty", VariableFile::File, StreamState::Present, "out", kGood, 3, "old"},
    {"name_in_other_letter_case", true, "aLPHA", VariableFile::File, StreamState::Present, "out", kGood, 0,
     "<ESC>{doc}a\x0C" "b|end"},
    {"no_variable_file_before_target", true, "Alpha", VariableFile::None, StreamState::Missing, "missing\\out", kGood,
     2, nullptr},
    {"no_variable_file_without_markers", true, "Alpha", VariableFile::None, StreamState::Present, "out", "plain", 2,
     "old"},
    {"variable_file_is_a_folder", true, "Alpha", VariableFile::Folder, StreamState::Present, "out", kGood, 2, "old"},
    {"missing_folder_before_stream", true, "Alpha", VariableFile::File, StreamState::Missing, "missing\\out", kGood,
     6, nullptr},
    {"missing_stream", true, "Alpha", VariableFile::File, StreamState::Missing, "out", kGood, 7, ""},
    {"stream_held_open", true, "Alpha", VariableFile::File, StreamState::HeldOpen, "out", kGood, 7, ""},
    {"bad_marker", true, "Alpha", VariableFile::File, StreamState::Present, "out", kBad, 4, "<ESC>{doc}a\x0C" "b"},
    {"done", true, "Alpha", VariableFile::File, StreamState::Present, "out", kGood, 0, "<ESC>{doc}a\x0C" "b|end"},
    {"empty_stream", true, "Alpha", VariableFile::File, StreamState::Present, "out", "", 0, "<ESC>{doc}|end"},
};
// The name becomes part of the test's name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ResultCode, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Export, NullArgumentsCountAsEmpty)
{
    using Fn = Library::PrepareFn;
    // No print system of the empty name exists, so every call stops at the first check.
    EXPECT_EQ(library.Get<Fn>(1)(nullptr, nullptr, nullptr), 3);
    // Once a nameless section exists, a null system name finds it, just as an empty one would. It
    // has no Extension key, so the target below brings its own ".txt" to avoid the default.
    WriteBytes(host.DefinitionsFile(), std::string(kDefinitions) + "[]\r\nStartDoc=nameless\r\n");
    const std::string stream = Stream("z");
    EXPECT_EQ(library.Get<Fn>(1)(stream.c_str(), (work / "out.txt").c_str(), nullptr), 0);
    EXPECT_EQ(ReadBytes(work / "out.txt"), "namelessz");
}

// ---- The extension rule ----

struct ExtensionCase {
    const char* name;
    const char* extensionLine;  // nullptr: no "Extension" key
    const char* target;
    const char* written;
};

class ExtensionRule : public Export, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(ExtensionRule, NamesTheTarget)
{
    const ExtensionCase& c = GetParam();
    // With StartDoc as the only text and an empty stream, the output is exactly "x", whatever the
    // target is called.
    std::string definitions = "[Sys]\r\nStartDoc=x\r\n";
    if (c.extensionLine) definitions += std::string(c.extensionLine) + "\r\n";
    WriteBytes(host.DefinitionsFile(), definitions);
    ::CreateDirectoryA((work / "a.b").c_str(), nullptr);
    EXPECT_EQ(Prepare(Stream(""), work / c.target, "Sys"), 0);
    EXPECT_EQ(ReadBytes(work / c.written), "x");
}

// The export adds a dot and then the stored value, so ".txt" yields two dots. A dot in the last
// part of the target, even a trailing one, turns the rule off; one in a folder name does not.
const ExtensionCase kExtensions[] = {
    {"appends_extension", "Extension=txt", "out", "out.txt"},
    {"missing_key_gives_pof", nullptr, "out", "out.pof"},
    {"empty_value_appends_the_dot", "Extension=", "out", "out."},
    {"value_used_as_stored", "Extension=.txt", "out", "out..txt"},
    {"own_extension_kept", "Extension=txt", "out.dat", "out.dat"},
    {"trailing_dot_kept", "Extension=txt", "out.", "out."},
    {"dot_in_folder_name", "Extension=txt", "a.b\\out", "a.b\\out.txt"},
};
INSTANTIATE_TEST_SUITE_P(Table, ExtensionRule, ::testing::ValuesIn(kExtensions),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A target that is the stream itself ----

struct SelfCase {
    const char* name;
    // Gets the scratch folder with its trailing backslash and the stream's full name, and returns
    // another spelling of that name. The lambdas in the table capture nothing, so they convert to
    // this plain pointer.
    std::string (*spell)(const std::string& folder, const std::string& fullName);
};

class TargetIsStream : public Export, public ::testing::WithParamInterface<SelfCase> {};

TEST_P(TargetIsStream, RefusedBeforeAnythingIsTruncated)
{
    const std::string bytes = "keep" + Block("003", "999");
    // The long name with spaces gives the file a short name that differs from it. Its own
    // extension keeps the extension rule from changing the target.
    const std::string stream = Stream(bytes, "long stream name.txt");
    // The "relative" spelling names the stream only while the scratch folder is current.
    CurrentFolder current(work.Path());
    const std::string target = GetParam().spell(work.Path(), stream);
    // An empty string means that Windows gave no short name, and the case would then test nothing.
    ASSERT_FALSE(target.empty());
    BoxWatcher watcher("Information", IDOK);
    // Messages are switched on so that the watcher would catch a success box if the export wrongly
    // showed one.
    Quiet(false);
    EXPECT_EQ(Prepare(stream, target, "Alpha"), 6);
    EXPECT_FALSE(watcher.Stop().found);
    EXPECT_EQ(ReadBytes(stream), bytes);
}

// For "dot_segments" the search starts before the folder's trailing backslash: "C:\t\abc\" yields
// "abc\", and the target becomes "C:\t\abc\..\abc\long stream name.txt".
const SelfCase kSpellings[] = {
    {"same_name", [](const std::string&, const std::string& full) { return full; }},
    {"upper_case",
     [](const std::string&, const std::string& full) {
         std::string upper = full;
         for (char& ch : upper) ch = static_cast<char>(::toupper(static_cast<unsigned char>(ch)));
         return upper;
     }},
    {"relative", [](const std::string&, const std::string&) { return std::string("long stream name.txt"); }},
    {"dot_segments",
     [](const std::string& folder, const std::string&) { return folder + "..\\" +
         folder.substr(folder.rfind('\\', folder.size() - 2) + 1) + "long stream name.txt"; }},
    {"short_name",
     [](const std::string&, const std::string& full) {
         char buffer[MAX_PATH] = {};
         const DWORD length = ::GetShortPathNameA(full.c_str(), buffer, MAX_PATH);
         // GetShortPathNameA returns 0 on failure and the needed size when the buffer is too
         // small, so only a length between the two is a name.
         return length > 0 && length < MAX_PATH ? std::string(buffer, length) : std::string();
     }},
};
INSTANTIATE_TEST_SUITE_P(Spellings, TargetIsStream, ::testing::ValuesIn(kSpellings),
                         [](const auto& info) { return std::string(info.param.name); });

// A same-named file elsewhere is another file.
TEST_F(Export, SameNameInAnotherFolderIsAnotherFile)
{
    ::CreateDirectoryA((work / "other").c_str(), nullptr);
    // The target has the stream's file name and differs only by folder, so a comparison of bare
    // names would refuse it.
    EXPECT_EQ(Prepare(Stream("z"), work / "other\\job.prn", "Alpha"), 0);
    EXPECT_EQ(ReadBytes(work / "other\\job.prn"), "<ESC>{doc}z|end");
    EXPECT_EQ(ReadBytes(work / "job.prn"), "z");
}

// ---- Writing fails ----

// Z: is the root of the Unix file system under Wine; /dev/full refuses every write with "disk full".
TEST_F(Export, FailedWriteIsNoSuccess)
{
    BoxWatcher watcher("Information", IDOK);
    Quiet(false);
    // "Open" matters here: its empty extension turns the name into "full.", and Windows drops a
    // trailing dot, so the device is still reached. "Alpha" would name "full.txt" instead.
    EXPECT_EQ(Prepare(Stream(std::string(200000, 'd')), "Z:\\dev\\full", "Open"), 6);
    EXPECT_FALSE(watcher.Stop().found);
}

// ---- Through the host tool, and what an error looks like to the host ----

TEST_F(Export, HostToolPrintsTheResultCode)
{
    const std::string stream = Stream("z");
    const ProcessResult run =
        RunProcess("\"" + ExeFolder() + "qexhost.exe\" --quiet export \"" + stream + "\" \"" + (work / "out") + "\" Alpha");
    EXPECT_EQ(run.exitCode, 0u);
    // Only the first line is compared; without a line break the search gives npos and the whole
    // output is taken.
    EXPECT_EQ(run.out.substr(0, run.out.find_first_of("\r\n")), "0");
    EXPECT_EQ(ReadBytes(work / "out.txt"), "<ESC>{doc}z|end");
}

// A variable file that exists but cannot be read is no result code: the error leaves the export
// (as the library's structured exception, which qexhost reports), before any target exists.
TEST_F(Export, UnreadableVariableFileLeavesAsAnError)
{
    const std::string stream = Stream("z");
    // Share mode 0 keeps every other process from opening the file, although it still exists and
    // so passes the check that would give code 2.
    HANDLE held = ::CreateFileA((work / "job.lvr").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const ProcessResult run =
        RunProcess("\"" + ExeFolder() + "qexhost.exe\" --quiet export \"" + stream + "\" \"" + (work / "out") + "\" Alpha");
    ::CloseHandle(held);
    EXPECT_EQ(run.exitCode, 70u);
    // The comparison ends before the system's own error text, which depends on the language of
    // Windows.
    EXPECT_NE(run.err.find("error: Cannot open file \"" + (work / "job.lvr") + "\". "), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(work / "out.txt"));
}

// ---- Large streams ----

// Beyond 2 GiB, where a 32-bit signed count of consumed bytes would turn negative: the block
// at the very end is still found and replaced. The stream is sparse, so it costs no disk.
TEST_F(Export, StreamBeyondTwoGigabytes)
{
    const std::string stream = Stream("");
    const std::string tail = "t" + Block("003", "999") + "u";
    {
        HANDLE file = ::CreateFileA(stream.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end{};
        // The tail starts at offset 2147483653, past the largest signed 32-bit value. Writing
        // there extends the file, and the gap reads as zeros.
        end.QuadPart = (LONGLONG{1} << 31) + 5;
        ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
        DWORD written = 0;
        ::WriteFile(file, tail.data(), static_cast<DWORD>(tail.size()), &written, nullptr);
        ::CloseHandle(file);
    }
    // "Open" has no EndDoc, so the replaced block and the "u" after it are the last bytes of the
    // output.
    ASSERT_EQ(Prepare(stream, work / "big.out", "Open"), 0);

    // Opening with share mode 0 also needs the export to have closed its target.
    HANDLE file = ::CreateFileA((work / "big.out").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    ::GetFileSizeEx(file, &size);
    // "S", the zeros, then the tail with its block replaced by the form feed.
    const std::string expectedTail = "t\x0C" "u";
    // One byte for "S", 2147483653 zeros and three bytes of tail make 2147483657.
    EXPECT_EQ(size.QuadPart, 1 + (LONGLONG{1} << 31) + 5 + static_cast<LONGLONG>(expectedTail.size()));
    LARGE_INTEGER at{};
    // Starts one byte before the tail, so the read returns four bytes: the last zero, "t", the
    // form feed and "u".
    at.QuadPart = size.QuadPart - static_cast<LONGLONG>(expectedTail.size()) - 1;
    ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
    char last[8] = {};
    DWORD got = 0;
    ::ReadFile(file, last, sizeof last, &got, nullptr);
    ::CloseHandle(file);
    // The zero byte is built by count because a literal "\0" would convert to an empty string.
    EXPECT_EQ(std::string(last, got), std::string(1, '\0') + expectedTail);
}

// ---- The success message ----

TEST_F(Export, SuccessMessageWhileBothFilesAreHeld)
{
    const std::string stream = Stream("z" + Block("003", "999"));
    CurrentFolder current(work.Path());
    // Both start as 0, the value of ERROR_SUCCESS, so the checks below fail if the callback never
    // ran.
    DWORD targetError = 0;
    DWORD streamError = 0;
    // The watcher must exist before Prepare, which returns only after the box is closed. The
    // callback runs on the helper thread while the box is still up and writes to the locals above,
    // which outlive the watcher.
    BoxWatcher watcher("Information", IDOK, [&] {
        targetError = OpenError(work / "result.txt");
        streamError = OpenError(stream);
    });
    Quiet(false);
    EXPECT_EQ(Prepare(stream, "result", "Alpha"), 0);
    // Stop joins the helper thread, so the box data and both error codes are complete before they
    // are read.
    const SeenBox& box = watcher.Stop();
    ASSERT_TRUE(box.found);
    // The name as the export used it: relative, with the extension it added.
    EXPECT_EQ(box.text, "File was saved to: \r\nresult.txt");
    EXPECT_EQ(targetError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(streamError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // The same open succeeds after the return, so the hold lasts no longer than the call.
    EXPECT_EQ(OpenError(work / "result.txt"), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(ReadBytes(work / "result.txt"), "<ESC>{doc}z\x0C|end");
}

TEST_F(Export, QuietModeShowsNothing)
{
    BoxWatcher watcher("Information", IDOK);
    EXPECT_EQ(Prepare(Stream("z"), work / "out", "Alpha"), 0);
    // No box ever ends the watch here, so Stop is what breaks its polling loop.
    EXPECT_FALSE(watcher.Stop().found);
    EXPECT_EQ(ReadBytes(work / "out.txt"), "<ESC>{doc}z|end");
}

// ---- TFileStream ----

std::string FullPath(const std::string& name)
{
    char buffer[MAX_PATH] = {};
    ::GetFullPathNameA(name.c_str(), MAX_PATH, buffer, nullptr);
    return buffer;
}

TEST(FileStream, CreateModeEmptiesTheFileAndHoldsItAlone)
{
    ScratchFolder work;
    WriteBytes(work / "t.bin", "old content");
    {
        qex::TFileStream stream(work / "t.bin", qex::fmCreate);
        EXPECT_EQ(stream.Size(), 0);
        EXPECT_EQ(OpenError(work / "t.bin"), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(stream.Write("abcdef", 6), 6);
        // Two bytes into six leaves four, so the request for eight returns 4 and the position ends
        // at 6.
        stream.SetPosition(2);
        char buffer[8] = {};
        EXPECT_EQ(stream.Read(buffer, 8), 4);
        EXPECT_EQ(std::string(buffer, 4), "cdef");
        EXPECT_EQ(stream.Position(), 6);
    }
    // Read only after the block has destroyed the stream, because until then the file cannot be
    // opened a second time.
    EXPECT_EQ(ReadBytes(work / "t.bin"), "abcdef");
}

TEST(FileStream, ReadModeOpensAnExistingFileAlone)
{
    ScratchFolder work;
    WriteBytes(work / "r.bin", "xyz");
    qex::TFileStream stream(work / "r.bin", qex::fmOpenReadExclusive);
    EXPECT_EQ(OpenError(work / "r.bin"), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(stream.Size(), 3);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 8), 3);
    // A read at the end of the file returns 0 and is no error.
    EXPECT_EQ(stream.Read(buffer, 8), 0);
}

struct StreamErrorCase {
    const char* name;
    qex::TFileStreamMode mode;
    const char* file;
    const char* prefix;
};

class FileStreamError : public ::testing::TestWithParam<StreamErrorCase> {};

TEST_P(FileStreamError, CarriesTheFullNameAndTheSystemText)
{
    ScratchFolder work;
    const std::string name = work / GetParam().file;
    try {
        qex::TFileStream stream(name, GetParam().mode);
        // Reached only when the constructor threw nothing; FAIL then leaves the test function.
        FAIL() << "no error for " << name;
    } catch (const qex::EStreamError& error) {
        const std::string expected = std::string(GetParam().prefix) + " \"" + FullPath(name) + "\". ";
        // Compares up to the blank after the quoted full name; the next line only asks that some
        // system text follows, since its wording varies.
        EXPECT_EQ(error.Message().substr(0, expected.size()), expected);
        EXPECT_GT(error.Message().size(), expected.size());
        // Catching by reference keeps the real type, so the cast shows that create mode throws the
        // derived EFCreateError and open mode does not.
        EXPECT_EQ(GetParam().mode == qex::fmCreate, dynamic_cast<const qex::EFCreateError*>(&error) != nullptr);
    }
}

const StreamErrorCase kStreamErrors[] = {
    {"create_in_missing_folder", qex::fmCreate, "missing\\t.bin", "Cannot create file"},
    {"open_missing_file", qex::fmOpenReadExclusive, "absent.bin", "Cannot open file"},
};
INSTANTIATE_TEST_SUITE_P(Table, FileStreamError, ::testing::ValuesIn(kStreamErrors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
