// The INI dialect of TMemIniFile: how a file's bytes are read, how names are looked up, the
// operations on the copy in memory and the form in which it is written back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Classes.h"
#include "IniFiles.h"
#include "SysUtils.h"

using namespace qex;

namespace {

// A marker no file content produces, so "the default was returned" is visible.
const char* const kMissing = "<default>";

// A literal's bytes, embedded NULs included.
template <size_t N>
std::string Bytes(const char (&text)[N])
{
    // Leaves out the NUL that ends the literal.
    return std::string(text, N - 1);
}

// Copies the names into a vector, which the tests can compare with a whole expected list at once.
std::vector<std::string> Sections(const TMemIniFile& ini)
{
    TStringList list;
    ini.ReadSections(list);
    return std::vector<std::string>(list.begin(), list.end());
}

// ---- Reading a file's text and looking up keys ----

struct ReadCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    const char* expected;  // kMissing: the key must not be found
};

// The literal "\0" "34" is in two parts because "\034" would be a single octal escape. Of two
// sections with one name only the last is searched: a key that stands only in the first is not
// found. A byte order mark makes the first line something other than a header, so the lines up to
// the next header count as lines before any section and are dropped. Names match without regard to
// case beyond ASCII too: 0xE9 finds 0xC9.
const ReadCase kReadCases[] = {
    {"crlf_ends_lines", "[S]\r\na=1\r\nb=2\r\n", "S", "b", "2"},
    {"lone_cr_ends_lines", "[S]\ra=1\rb=2", "S", "b", "2"},
    {"lone_lf_ends_lines", "[S]\na=1\nb=2", "S", "b", "2"},
    {"no_final_line_end", "[S]\na=1", "S", "a", "1"},
    {"nul_ends_the_text", Bytes("[S]\na=1\0\nb=2\n"), "S", "b", kMissing},
    {"nul_ends_a_value", Bytes("[S]\na=12\0" "34\n"), "S", "a", "12"},
    {"line_trimmed_of_control_bytes", "\t [S] \x01\n \x1f a=1 \t\r\n", "S", "a", "1"},
    {"name_and_value_trimmed", "[S]\n  a \t =  x y \n", "S", "a", "x y"},
    {"high_bytes_are_not_trimmed", "[S]\na=\xa0x\xa0\n", "S", "a", "\xa0x\xa0"},
    {"value_holds_further_equals", "[S]\na= b=c \n", "S", "a", "b=c"},
    {"empty_value_is_no_default", "[S]\na=\n", "S", "a", ""},
    {"empty_key_name", "[S]\n=v\n", "S", "", "v"},
    {"semicolon_starts_a_comment", "[S]\n;a=1\n", "S", ";a", kMissing},
    {"indented_semicolon_is_a_comment", "[S]\n   ;a=1\n", "S", ";a", kMissing},
    {"hash_is_no_comment", "[S]\n#a=1\n", "S", "#a", "1"},
    {"header_name_trimmed", "[  S x \t]\na=1\n", "S x", "a", "1"},
    {"header_with_blank_inside_brackets_only", "[ ]\na=1\n", "", "a", "1"},
    {"bracket_line_not_closed_is_a_key_line", "[S]\n[a=1\n", "S", "[a", "1"},
    {"text_after_bracket_is_no_header", "[S]\n[T] x=1\n", "S", "[T] x", "1"},
    {"lines_before_first_header_ignored", "a=1\n[S]\nb=2\n", "", "a", kMissing},
    {"line_without_equals_is_no_key", "[S]\nplain\n", "S", "plain", kMissing},
    {"duplicate_sections_not_merged", "[S]\na=1\n[S]\nb=2\n", "S", "a", kMissing},
    {"last_duplicate_section_is_read", "[S]\na=1\n[s]\na=2\n", "S", "a", "2"},
    {"last_duplicate_key_wins", "[S]\na=1\nA=2\n", "S", "a", "2"},
    {"section_name_ignores_case", "[Print System]\nKey=1\n", "pRINT sYSTEM", "kEY", "1"},
    {"code_page_letters_ignore_case", "[\xe9t\xe9]\n\xe0=1\n", "\xc9T\xc9", "\xc0", "1"},
    {"bom_swallows_first_header", "\xef\xbb\xbf[S]\na=1\n[T]\nb=2\n", "S", "a", kMissing},
    {"bom_leaves_second_header", "\xef\xbb\xbf[S]\na=1\n[T]\nb=2\n", "T", "b", "2"},
};

class DialectReading : public testing::TestWithParam<ReadCase> {};

TEST_P(DialectReading, FindsWhatTheRulesSay)
{
    const ReadCase& c = GetParam();
    const TMemIniFile ini = TMemIniFile::FromText(c.text);
    // kMissing is passed as the default, so an empty value that was found and a key that was not
    // give different results.
    EXPECT_EQ(ini.ReadString(c.section, c.key, kMissing), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DialectReading, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(DialectReading, MissingSectionOrKeyGivesTheDefault)
{
    const TMemIniFile ini = TMemIniFile::FromText("[S]\na=1\n");
    EXPECT_EQ(ini.ReadString("T", "a", "d"), "d");
    EXPECT_EQ(ini.ReadString("S", "b", "d"), "d");
    EXPECT_EQ(ini.ReadString("S", "a", "d"), "1");
}

// ---- ReadInteger: the number rule on the value as read ----

struct IntegerCase {
    const char* name;
    const char* value;  // written in memory, so blanks around it stay
    int32_t expected;   // 99 is the default
};

// Eight hex digits fill all 32 bits, so $FFFFFFFF is -1, while the decimal 2147483648, one above
// the largest int32_t, falls back to the default. A blank may stand before the number but not
// after it.
const IntegerCase kIntegerCases[] = {
    {"zero_x_prefix", "0x1F", 31},
    {"dollar_prefix", "$1F", 31},
    {"x_prefix", "x1F", 31},
    {"decimal", "31", 31},
    {"negative_hex", "-$1F", -31},
    {"leading_blank", " 31", 31},
    {"eight_f_digits", "$FFFFFFFF", -1},
    {"trailing_blank", "31 ", 99},
    {"empty", "", 99},
    {"exponent", "1e3", 99},
    {"word", "seven", 99},
    {"out_of_range", "2147483648", 99},
};

class ReadInteger : public testing::TestWithParam<IntegerCase> {};

TEST_P(ReadInteger, ConvertsTheValue)
{
    const IntegerCase& c = GetParam();
    TMemIniFile ini = TMemIniFile::FromText("");
    // Going through FromText would trim "31 " to "31", and the trailing blank could not be tested.
    ini.WriteString("S", "n", c.value);
    EXPECT_EQ(ini.ReadInteger("S", "n", 99), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadInteger, testing::ValuesIn(kIntegerCases),
                         [](const testing::TestParamInfo<IntegerCase>& info) { return info.param.name; });

TEST(ReadIntegerFromText, MissingKeyAndTrimmedValues)
{
    // The prefix is accepted with a capital X, and the hex digits in lower case.
    const TMemIniFile ini = TMemIniFile::FromText("[S]\nn=  0X1f  \n");
    EXPECT_EQ(ini.ReadInteger("S", "n", 99), 31);  // the reading rules trim the blanks away
    EXPECT_EQ(ini.ReadInteger("S", "m", 99), 99);
    EXPECT_EQ(ini.ReadInteger("T", "n", 99), 99);
}

// ---- SectionExists and ReadSections ----

TEST(SectionExists, NeedsAtLeastOneLine)
{
    struct Case {
        const char* text;
        bool exists;
    } const cases[] = {
        {"[S]\na=1\n", true},
        {"[S]\nplain\n", true},                    // a kept line without "=" counts
        {"[S]\n", false},                          // listed, but holds nothing
        {"[S]\n; only a comment\n\n", false},      // comments and empty lines are not kept
        {"[S]\na=1\n[s]\n", false},                // the last of the name decides
        {"[s]\n[S]\na=1\n", true},
        {"[T]\na=1\n", false},
    };
    // Each text is judged by the last section of the name, whatever its case, and by whether that
    // section holds a line that was kept.
    for (const Case& c : cases) {
        const TMemIniFile ini = TMemIniFile::FromText(c.text);
        EXPECT_EQ(ini.SectionExists("S"), c.exists) << c.text;
    }
}

TEST(ReadSections, GivesEveryHeaderInFileOrderAsStored)
{
    // The "x=1" before the first header makes no section. "[ beta  two ]" loses its outer blanks
    // but keeps the two inside. Alpha and ALPHA are both listed, although a lookup treats them as
    // one name.
    const TMemIniFile ini =
        TMemIniFile::FromText("x=1\n[Alpha]\na=1\n[ beta  two ]\n[]\n[ALPHA]\n[Zed]\nplain\n");
    EXPECT_EQ(Sections(ini), (std::vector<std::string>{"Alpha", "beta  two", "", "ALPHA", "Zed"}));
}

TEST(ReadSections, ReplacesTheListsContent)
{
    TStringList list;
    list.Add("stale");
    TMemIniFile::FromText("[A]\n").ReadSections(list);
    // ASSERT, not EXPECT: with a wrong count the next line would read an entry that may not exist.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], "A");
    // A copy without sections must empty the list too, not leave "A" in it.
    TMemIniFile::FromText("").ReadSections(list);
    EXPECT_EQ(list.Count(), 0);
}

// ---- WriteString and EraseSection, seen in the written form ----

struct EditCase {
    const char* name;
    const char* text;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*edit)(TMemIniFile&);
    const char* written;
};

// Each section is written as its header, its lines and one empty line, with CR LF throughout, so
// "[A]\na=1\n" alone becomes "[A]\r\na=1\r\n\r\n". A replaced key keeps its place but takes the
// spelling of the call: "b=2" becomes "B=x". Writing and erasing act on the last section of a
// name, as reading does, and lines without "=" stay where they are.
const EditCase kEditCases[] = {
    {"missing_section_appended_after_the_last", "[A]\na=1\n",
     [](TMemIniFile& ini) { ini.WriteString("B", "k", "v"); }, "[A]\r\na=1\r\n\r\n[B]\r\nk=v\r\n\r\n"},
    {"existing_key_replaced_in_place", "[A]\na=1\nb=2\nc=3\n",
     [](TMemIniFile& ini) { ini.WriteString("a", "B", "x"); }, "[A]\r\na=1\r\nB=x\r\nc=3\r\n\r\n"},
    {"new_key_appended_at_section_end", "[A]\na=1\nplain\n[B]\n",
     [](TMemIniFile& ini) { ini.WriteString("A", "z", "9"); }, "[A]\r\na=1\r\nplain\r\nz=9\r\n\r\n[B]\r\n\r\n"},
    {"last_duplicate_key_replaced", "[A]\na=1\nA=2\n",
     [](TMemIniFile& ini) { ini.WriteString("A", "a", "3"); }, "[A]\r\na=1\r\na=3\r\n\r\n"},
    {"last_duplicate_section_written", "[A]\na=1\n[a]\n",
     [](TMemIniFile& ini) { ini.WriteString("A", "a", "2"); }, "[A]\r\na=1\r\n\r\n[a]\r\na=2\r\n\r\n"},
    {"key_and_value_not_trimmed", "",
     [](TMemIniFile& ini) { ini.WriteString(" S ", " k ", " v "); }, "[ S ]\r\n k = v \r\n\r\n"},
    {"erase_removes_section_with_its_lines", "[A]\na=1\n[B]\nb=2\n[C]\n",
     [](TMemIniFile& ini) { ini.EraseSection("b"); }, "[A]\r\na=1\r\n\r\n[C]\r\n\r\n"},
    {"erase_removes_only_the_last_duplicate", "[A]\na=1\n[B]\n[a]\na=2\n",
     [](TMemIniFile& ini) { ini.EraseSection("A"); }, "[A]\r\na=1\r\n\r\n[B]\r\n\r\n"},
    {"erase_of_missing_section_changes_nothing", "[A]\na=1\n",
     [](TMemIniFile& ini) { ini.EraseSection("Z"); }, "[A]\r\na=1\r\n\r\n"},
    {"erasing_every_section_leaves_nothing", "[A]\na=1\n",
     [](TMemIniFile& ini) { ini.EraseSection("A"); }, ""},
};

class Editing : public testing::TestWithParam<EditCase> {};

TEST_P(Editing, ChangesTheCopyAsWritten)
{
    const EditCase& c = GetParam();
    TMemIniFile ini = TMemIniFile::FromText(c.text);
    c.edit(ini);
    // The whole text is compared, so a change to a section the edit should leave alone fails as
    // well.
    EXPECT_EQ(ini.Text(), c.written);
}

INSTANTIATE_TEST_SUITE_P(Cases, Editing, testing::ValuesIn(kEditCases),
                         [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST(WriteString, UntrimmedValueReadsBackUntilTheFileIsReadAgain)
{
    TMemIniFile ini = TMemIniFile::FromText("[S]\n");
    ini.WriteString("S", "Extension", "  txt ");
    EXPECT_EQ(ini.ReadString("S", "extension", kMissing), "  txt ");
    // Text() still has the blanks, but parsing trims them: a value written with blanks is not the
    // same once it has been through the file.
    EXPECT_EQ(TMemIniFile::FromText(ini.Text()).ReadString("S", "extension", kMissing), "txt");
}

TEST(EraseSection, EarlierSectionOfTheNameThenTakesEffect)
{
    // The two names differ only in case and so are one name to a lookup. The first erase removes
    // the section with "two" and uncovers "one"; the second removes that as well, and the default
    // comes back.
    TMemIniFile ini = TMemIniFile::FromText("[Alpha]\nExtension=one\n[ALPHA]\nExtension=two\n");
    EXPECT_EQ(ini.ReadString("alpha", "Extension", kMissing), "two");
    ini.EraseSection("alpha");
    EXPECT_EQ(ini.ReadString("alpha", "Extension", kMissing), "one");
    EXPECT_TRUE(ini.SectionExists("Alpha"));
    ini.EraseSection("alpha");
    EXPECT_FALSE(ini.SectionExists("Alpha"));
    EXPECT_EQ(ini.ReadString("alpha", "Extension", kMissing), kMissing);
}

TEST(WrittenForm, DropsCommentsEmptyLinesAndLinesBeforeTheFirstHeader)
{
    // "# kept" survives because only ";" starts a comment, and "  a = 1 " is stored as "a=1". The
    // section "[]" has neither a name nor lines and is still written, as a header and an empty
    // line.
    const TMemIniFile ini =
        TMemIniFile::FromText("top=1\n; note\n[A]\n\n  a = 1 \n# kept\nplain\n\n[]\n[B]\r\nb=2");
    EXPECT_EQ(ini.Text(), "[A]\r\na=1\r\n# kept\r\nplain\r\n\r\n[]\r\n\r\n[B]\r\nb=2\r\n\r\n");
}

TEST(WrittenForm, EmptyCopyIsEmpty)
{
    // Without a section not even a line end is written.
    EXPECT_EQ(TMemIniFile::FromText("x=1\n; nothing but this\n").Text(), "");
}

// ---- Files ----

// A file in the working folder, removed again at the end of the test.
class IniFile : public testing::Test {
protected:
    void SetUp() override
    {
        // Named after the running test, so the tests of this fixture do not touch each other's
        // files.
        name_ = std::string("ini-") + testing::UnitTest::GetInstance()->current_test_info()->name() + ".tmp";
        // Clears what an interrupted run may have left; the result is ignored, as the file is
        // normally not there.
        std::remove(name_.c_str());
    }
    // Runs even when an ASSERT ended the test early.
    void TearDown() override { std::remove(name_.c_str()); }

    void Write(const std::string& bytes) const
    {
        // Binary mode, since text mode on Windows would write each "\n" as CR LF. The stream
        // closes on return, so the bytes are in the file before a test opens it.
        std::ofstream out(name_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string Read() const
    {
        std::ifstream in(name_, std::ios::binary);
        // A file that cannot be opened gives an empty string here, just like an empty file; where
        // the difference counts, a test must ask Exists() too.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists() const { return std::ifstream(name_, std::ios::binary).good(); }

    std::string name_;
};

TEST_F(IniFile, MissingFileGivesAnEmptyCopy)
{
    const TMemIniFile ini(name_);
    EXPECT_TRUE(Sections(ini).empty());
    EXPECT_EQ(ini.ReadString("S", "a", kMissing), kMissing);
    EXPECT_FALSE(Exists());  // reading creates nothing
}

// In a suite of its own because GoogleTest does not let TEST and TEST_F share a suite name.
TEST(IniFileFolder, FolderOfThatNameCountsAsMissing)
{
    // "." exists but cannot be read as a file; the constructor must still return an empty copy and
    // not throw.
    const TMemIniFile ini(".");
    EXPECT_TRUE(Sections(ini).empty());
}

TEST_F(IniFile, FileIsReadOnceAtCreation)
{
    Write("[S]\na=1\n");
    const TMemIniFile ini(name_);
    // Changes the file behind the back of the copy, which keeps the old value; only a new object
    // sees the new one.
    Write("[S]\na=2\n");
    EXPECT_EQ(ini.ReadString("S", "a", kMissing), "1");
    EXPECT_EQ(TMemIniFile(name_).ReadString("S", "a", kMissing), "2");
}

TEST_F(IniFile, UpdateFileWritesTheWholeCopy)
{
    Write("; header comment\n[A]\na = 1\n[B]\n");
    TMemIniFile ini(name_);
    ini.WriteString("B", "b", "2");
    ini.UpdateFile();
    // The key was added to [B], yet [A] changes too: the file is written anew from the copy, so
    // the comment is gone and "a = 1" has lost its blanks.
    EXPECT_EQ(Read(), "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n\r\n");
}

TEST_F(IniFile, UpdateFileCreatesAMissingFile)
{
    TMemIniFile ini(name_);
    ini.WriteString("New", "k", "v");
    ini.UpdateFile();
    EXPECT_EQ(Read(), "[New]\r\nk=v\r\n\r\n");
}

TEST_F(IniFile, CopyWithoutSectionsWritesZeroBytes)
{
    Write("[Only]\na=1\n");
    TMemIniFile ini(name_);
    ini.EraseSection("only");
    ini.UpdateFile();
    // Needed beside the next line, because Read() gives "" for a missing file as well: the file
    // must be emptied, not deleted.
    EXPECT_TRUE(Exists());
    EXPECT_EQ(Read(), "");
}

TEST_F(IniFile, UpdateFileIntoMissingFolderFails)
{
    // A missing folder is no error at creation, where it counts as a missing file. Only UpdateFile
    // fails, and it does not create the folder.
    TMemIniFile ini("no-such-folder/" + name_);
    ini.WriteString("S", "a", "1");
    try {
        ini.UpdateFile();
        FAIL() << "no error";
    } catch (const EFCreateError& error) {
        // With 0 as its start, rfind can match only at the beginning, so this tests how the
        // message starts.
        EXPECT_EQ(error.Message().rfind("Cannot create file \"", 0), 0u) << error.Message();
        // Checks just the end of the path, the closing quote and the full stop, which leaves open
        // how the folder is spelled and what reason follows.
        EXPECT_NE(error.Message().find(name_ + "\". "), std::string::npos) << error.Message();
    }
}

}  // namespace
