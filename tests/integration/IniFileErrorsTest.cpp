// The in-memory INI file's file errors, with the system's own sharing and access rules.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "Handles.h"
#include "IniFiles.h"
#include "QexTest.h"
#include "SysUtils.h"

using namespace qex;

namespace {

using qextest::ReadBytes;
using qextest::ScratchFolder;
using qextest::WriteBytes;

// Passed to ReadString as the default, so a key that was not read yields a text other than the
// expected "1" and the check fails.
const char* const kMissing = "<default>";

// The reason comes from SysErrorMessage instead of a literal, so a test pins the error code and
// the fixed part of the message, not the system's wording.
std::string OpenError(const std::string& fileName, DWORD code)
{
    return Format("Cannot open file \"%s\". %s", {fileName, SysErrorMessage(code)});
}

std::string CreateError(const std::string& fileName, DWORD code)
{
    return Format("Cannot create file \"%s\". %s", {fileName, SysErrorMessage(code)});
}

// Share mode 0 makes a further open of the file fail with ERROR_SHARING_VIOLATION until the
// returned handle is closed, so the caller has to keep the result. The file must exist already.
// ADD_FAILURE does not leave the function: on failure the test is marked as failed and still gets
// an empty handle.
unique_hfile HoldOpenForWriting(const std::string& fileName)
{
    unique_hfile file(::CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) ADD_FAILURE() << "cannot hold " << fileName;
    return file;
}

TEST(IniFileErrors, FileHeldOpenForWritingCannotBeRead)
{
    ScratchFolder folder;
    const std::string name = folder / "held.ini";
    WriteBytes(name, "[S]\na=1\n");
    {
        // Lives in its own block so that the handle is closed before the last read of the test,
        // which must succeed.
        const unique_hfile held = HoldOpenForWriting(name);
        try {
            TMemIniFile ini(name);
            // Reached when the constructor did not throw. An exception of another type passes the
            // catch and fails the test as well.
            FAIL() << "no error";
        } catch (const EFOpenError& error) {
            EXPECT_EQ(error.Message(), OpenError(name, ERROR_SHARING_VIOLATION));
        }
    }
    EXPECT_EQ(TMemIniFile(name).ReadString("S", "a", kMissing), "1");  // free again
}

TEST(IniFileErrors, ReadsWhileAnotherReaderSharesReading)
{
    ScratchFolder folder;
    const std::string name = folder / "shared.ini";
    WriteBytes(name, "[S]\na=1\n");
    // Another reader that shares only reading does not stop the copy from being read.
    unique_hfile reader(::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader);
    // Passes if the file is opened for reading alone with reading shared: asking for write access,
    // or refusing to share with the read access already granted, would be a sharing violation.
    EXPECT_EQ(TMemIniFile(name).ReadString("S", "a", kMissing), "1");
}

// A file larger than the address space can hold is no text to read: neither a wrapped size nor
// a partial read may pass part of it off as the whole file. The files are sparse.
struct HugeFileCase {
    const char* name;
    LONGLONG size;
};

// Both sizes go wrong in 32 bits. 2^31 + 10 turns negative as a signed number, and 2^32 + 10 keeps
// just its low part, 10. The shift is done on a LONGLONG because a 32-bit int could not hold the
// results.
const HugeFileCase kHugeFiles[] = {
    {"beyond_two_gigabytes", (LONGLONG{1} << 31) + 10},
    {"beyond_four_gigabytes", (LONGLONG{1} << 32) + 10},
};

class HugeIniFile : public testing::TestWithParam<HugeFileCase> {};

TEST_P(HugeIniFile, IsNotReadInPart)
{
    ScratchFolder folder;
    const std::string name = folder / "huge.ini";
    // Two lines of 5 bytes make 10, the same 10 as in the sizes above. A size of 2^32 + 10 cut to
    // 32 bits would therefore read exactly this text and look like a good file.
    WriteBytes(name, "[S]\r\na=1\r\n");
    {
        // This handle shares nothing, so it must be closed before the file is read; otherwise the
        // sharing violation would hide the error under test.
        const unique_hfile file(::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        LARGE_INTEGER end{};
        end.QuadPart = GetParam().size;
        // SetEndOfFile puts the end of the file where the pointer stands, so the pointer has to be
        // moved first.
        ASSERT_TRUE(::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(file.get()));
    }
    EXPECT_THROW(TMemIniFile ini(name), std::bad_alloc);
}

// The case name becomes part of the test name, for which googletest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HugeIniFile, testing::ValuesIn(kHugeFiles),
                         [](const testing::TestParamInfo<HugeFileCase>& info) { return info.param.name; });

struct CreateFailure {
    const char* name;
    // Prepares the failure for the file; returns what keeps it in place until the end.
    unique_hfile (*prepare)(const std::string& fileName);
    // Relative to the scratch folder; it may lead through a folder that does not exist.
    const char* fileInFolder;
    DWORD code;
    // Whether the file is written beforehand. If so, its bytes must survive the failure; if not,
    // no file may appear.
    bool oldFileExists;
};

const CreateFailure kCreateFailures[] = {
    {"missing_folder", [](const std::string&) { return unique_hfile(); }, "no-such-folder\\qexexp.def",
     ERROR_PATH_NOT_FOUND, false},
    {"read_only_file",
     [](const std::string& fileName) {
         ::SetFileAttributesA(fileName.c_str(), FILE_ATTRIBUTE_READONLY);
         // The attribute stays on the file by itself, so there is no handle to keep.
         return unique_hfile();
     },
     "qexexp.def", ERROR_ACCESS_DENIED, true},
    {"file_held_open", [](const std::string& fileName) { return HoldOpenForWriting(fileName); }, "qexexp.def",
     ERROR_SHARING_VIOLATION, true},
};

class IniUpdateFailure : public testing::TestWithParam<CreateFailure> {};

TEST_P(IniUpdateFailure, ReportsCannotCreateAndKeepsTheOldFile)
{
    const CreateFailure& c = GetParam();
    ScratchFolder folder;
    const std::string name = folder / c.fileInFolder;
    const std::string old = "[Old]\r\nk=v\r\n\r\n";
    if (c.oldFileExists) WriteBytes(name, old);
    const TMemIniFile ini = TMemIniFile::FromText("[New]\nk=w\n", name);
    {
        // Ends before the file is read back: the holder in the file_held_open case shares nothing,
        // and ReadBytes would get an empty string while it is alive.
        const unique_hfile holder = c.prepare(name);
        try {
            ini.UpdateFile();
            FAIL() << "no error";
        } catch (const EFCreateError& error) {
            EXPECT_EQ(error.Message(), CreateError(name, c.code));
        }
    }
    ::SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(name), c.oldFileExists ? old : std::string());
    // ReadBytes gives an empty string for a missing file too, so only this check tells a missing
    // file from an empty one.
    EXPECT_EQ(qextest::Exists(name), c.oldFileExists);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniUpdateFailure, testing::ValuesIn(kCreateFailures),
                         [](const testing::TestParamInfo<CreateFailure>& info) { return info.param.name; });

TEST(IniFileErrors, FailureAfterTheFileWasOpenedKeepsTheOldFile)
{
    ScratchFolder folder;
    const std::string name = folder / "qexexp.def";
    const std::string old = "[Old]\r\nk=v\r\n\r\n";
    WriteBytes(name, old);
    // Nothing can be written beside the file: a folder stands where the new content would go.
    ASSERT_TRUE(::CreateDirectoryA((name + ".~new").c_str(), nullptr));
    const TMemIniFile ini = TMemIniFile::FromText("[New]\nk=w\n", name);
    EXPECT_THROW(ini.UpdateFile(), EFCreateError);
    EXPECT_EQ(ReadBytes(name), old);
}

TEST(IniFileErrors, FailedCreationLeavesNoFileBehind)
{
    ScratchFolder folder;
    const std::string name = folder / "qexexp.def";
    // The same obstacle as in the test before, but with no old file, so a target created early and
    // left empty would show up here.
    ASSERT_TRUE(::CreateDirectoryA((name + ".~new").c_str(), nullptr));
    const TMemIniFile ini = TMemIniFile::FromText("[New]\nk=w\n", name);
    EXPECT_THROW(ini.UpdateFile(), EFCreateError);
    EXPECT_FALSE(qextest::Exists(name));
}

TEST(IniFileErrors, ReplacesAnExistingFileAndLeavesNothingBeside)
{
    ScratchFolder folder;
    const std::string name = folder / "qexexp.def";
    // Longer than the new content, so writing over the old bytes without cutting the file would
    // leave part of the tail behind.
    WriteBytes(name, "[Old]\r\nk=v\r\n\r\n; a much longer tail than the new content will have\r\n");
    TMemIniFile ini(name);
    ini.EraseSection("Old");
    ini.WriteString("N", "k", "w");
    ini.UpdateFile();
    // The line after the erased section's key goes with it, and the new section is written with
    // CRLF line ends and an empty line after it.
    EXPECT_EQ(ReadBytes(name), "[N]\r\nk=w\r\n\r\n");
    EXPECT_FALSE(qextest::Exists(name + ".~new"));
}

}  // namespace
