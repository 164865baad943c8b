// The host installation lookup and the definitions file's location: registry keys of the test
// prefix under both roots, folders with and without "formats.def", and the branding file beside
// the executable of the process.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Handles.h"
#include "OEMConsts.h"
#include "QexTest.h"
#include "SysUtils.h"
#include "UExExport.h"

using namespace qex;
using qextest::ExeFolder;
using qextest::ScopedKey;
using qextest::ScratchFolder;
using qextest::WriteBytes;

namespace {

// Written without the leading "\" that GetHostRegistryKey puts before the same path, because a
// scoped key takes its root and the path below it separately.
const char* const kRow0Key = "Software\\Brevant\\Quorvel\\5.0\\DESKTOP";
const char* const kRow11Key = "Software\\Brevant\\Quorvel\\6.0\\DESKTOP";

// Removes what an earlier run may have left: a scoped key deletes its tree when it goes.
void DeleteKey(HKEY root, const std::string& path)
{
    const ScopedKey leftover(root, path);
}

// Starts every test with neither root holding the host key of rows 0 and 11.
class HostKeys : public testing::Test {
protected:
    void SetUp() override
    {
        // The lookup merges values from both roots, so a leftover under one root would change the
        // result of a test that sets up only the other.
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            DeleteKey(root, kRow0Key);
            DeleteKey(root, kRow11Key);
        }
    }

    // Creates the key on the first call for a slot and returns the same key afterwards. A later
    // call ignores root and path, so a slot must be used for one key only. Tests rely on this to
    // add a second value or overwrite the first without deleting the key in between.
    ScopedKey& Key(std::optional<ScopedKey>& slot, HKEY root, const char* path = kRow0Key)
    {
        if (!slot) slot.emplace(root, path);
        return *slot;
    }

    // Both slots stay empty until Key fills them. A filled one deletes its registry tree when the
    // fixture goes, so the next test starts without it.
    std::optional<ScopedKey> machine_;
    std::optional<ScopedKey> user_;
    ScratchFolder a_;
    ScratchFolder b_;
};

// ---- Choosing the folder ----

// Values as written: nullptr leaves the value out; "A" and "B" stand for two scratch folders
// (with a final "\"), "A-" and "B-" for the same without it; any other text is used as it is.
struct RootSetup {
    // False makes Apply create nothing and ignore the two values. True with two null values
    // creates a key without values, which is a different case: a bare machine key gives "", no key
    // gives "C:\".
    bool hasKey;
    const char* system;
    const char* local;
};

// The expected text uses the same tokens as the values and goes through the same Resolve, so a
// final "\" must come back exactly as it was written.
struct LookupCase {
    const char* name;
    RootSetup machine;
    RootSetup user;
    // The flags create an empty "formats.def" in the scratch folder, whether or not a registry
    // value names that folder.
    bool formatsInA;
    bool formatsInB;
    const char* expected;
};

const RootSetup kNoKey = {false, nullptr, nullptr};

// Together the rows fix these rules. The system folder starts as "C:\"; a machine key replaces it,
// even with empty text when the value is missing; a user value replaces its machine counterpart
// only if it is not empty. The local folder is chosen only when it holds "formats.def" and the
// system folder does not. In user_local_replaces_machine_local, the machine gives A and A and the
// user gives local B; B holds the file, so B wins, whereas keeping the machine's local value would
// give A.
const LookupCase kLookupCases[] = {
    {"no_key_under_either_root", kNoKey, kNoKey, false, false, "C:\\"},
    {"user_system_without_formats", kNoKey, {true, "A", nullptr}, false, false, "A"},
    {"user_system_with_formats", kNoKey, {true, "A", nullptr}, true, false, "A"},
    {"machine_key_without_values", {true, nullptr, nullptr}, kNoKey, false, false, ""},
    {"machine_key_without_values_and_empty_user_system", {true, nullptr, nullptr}, {true, "", nullptr}, false,
     false, ""},
    {"user_system_wins", {true, "A", nullptr}, {true, "B", nullptr}, false, false, "B"},
    {"empty_user_values_keep_machine", {true, "A", "B"}, {true, "", ""}, false, true, "B"},
    {"empty_user_system_keeps_machine_system", {true, "A", nullptr}, {true, "", nullptr}, false, false, "A"},
    {"formats_in_neither_gives_system", {true, "A", "B"}, kNoKey, false, false, "A"},
    {"formats_in_both_gives_system", {true, "A", "B"}, kNoKey, true, true, "A"},
    {"formats_only_in_local", {true, "A", "B"}, kNoKey, false, true, "B"},
    {"empty_system_and_local_with_formats", {true, nullptr, "B"}, kNoKey, false, true, "B"},
    {"user_local_replaces_machine_local", {true, "A", "A"}, {true, nullptr, "B"}, false, true, "B"},
    {"user_local_only_keeps_default_system", kNoKey, {true, nullptr, "B"}, false, false, "C:\\"},
    {"system_without_final_delimiter", kNoKey, {true, "A-", nullptr}, true, false, "A-"},
    {"local_without_final_delimiter", {true, "A-", "B-"}, kNoKey, false, true, "B-"},
    {"system_naming_no_folder", {true, "C:\\qex\\no\\such\\folder", "B"}, kNoKey, false, true, "B"},
};

// HostKeys is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second testing::Test base.
class HostFolderChoice : public HostKeys, public testing::WithParamInterface<LookupCase> {
protected:
    std::string Resolve(const char* folder) const
    {
        const std::string text = folder;
        if (text == "A") return a_.Path();
        if (text == "B") return b_.Path();
        // A scratch path ends in "\", so dropping its last character gives the form without the
        // delimiter.
        if (text == "A-") return a_.Path().substr(0, a_.Path().size() - 1);
        if (text == "B-") return b_.Path().substr(0, b_.Path().size() - 1);
        return text;
    }
    void Apply(std::optional<ScopedKey>& slot, HKEY root, const RootSetup& setup)
    {
        if (!setup.hasKey) return;
        ScopedKey& key = Key(slot, root);
        // The test is for a null pointer, not for empty text: "" is written as an empty value,
        // while nullptr leaves the value out of the key.
        if (setup.system) key.SetString("System directory", Resolve(setup.system));
        if (setup.local) key.SetString("Local System directory", Resolve(setup.local));
    }
};

TEST_P(HostFolderChoice, ChoosesTheFolder)
{
    const LookupCase& c = GetParam();
    Apply(machine_, HKEY_LOCAL_MACHINE, c.machine);
    Apply(user_, HKEY_CURRENT_USER, c.user);
    // A file of zero bytes is enough, since the choice depends on the file being there and not on
    // what it holds.
    if (c.formatsInA) WriteBytes(a_ / "formats.def", "");
    if (c.formatsInB) WriteBytes(b_ / "formats.def", "");
    EXPECT_EQ(GetHostSystemFolder(0), Resolve(c.expected));
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HostFolderChoice, testing::ValuesIn(kLookupCases),
                         [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

TEST_F(HostKeys, ExpandableValueIsUsedLiterally)
{
    ::SetEnvironmentVariableA("QEX_LOOKUP_FOLDER", a_.Path().c_str());
    // With the file in A as well, an expansion made just for the file check would keep the system
    // value. The second lookup can then give B only if the check uses the literal text too.
    WriteBytes(a_ / "formats.def", "");
    WriteBytes(b_ / "formats.def", "");
    // The value is stored with the expandable type, yet the lookup must return the reference
    // itself. With no local value set, there is no other folder to choose.
    Key(machine_, HKEY_LOCAL_MACHINE).SetString("System directory", "%QEX_LOOKUP_FOLDER%", REG_EXPAND_SZ);
    EXPECT_EQ(GetHostSystemFolder(0), "%QEX_LOOKUP_FOLDER%");
    // Unexpanded, the reference names no folder with "formats.def" in it.
    Key(machine_, HKEY_LOCAL_MACHINE).SetString("Local System directory", b_.Path());
    EXPECT_EQ(GetHostSystemFolder(0), b_.Path());
}

TEST_F(HostKeys, StringEndsAtItsFirstNul)
{
    // The explicit length 6 keeps both NULs and the text between them; built from a plain literal,
    // the string would end before its first NUL and add nothing. The lookup must drop everything
    // from that NUL on.
    Key(user_, HKEY_CURRENT_USER).SetBytes("System directory", REG_SZ, a_.Path() + std::string("\0junk\0", 6));
    EXPECT_EQ(GetHostSystemFolder(0), a_.Path());
}

TEST_F(HostKeys, ValueOfOtherTypeWithoutDataReadsEmpty)
{
    // Zero bytes of a wrong type read as empty text, whereas the four bytes in the type error
    // cases raise an exception. The result is "" and not "C:\" because the machine key exists.
    Key(machine_, HKEY_LOCAL_MACHINE).SetBytes("System directory", REG_BINARY, "");
    EXPECT_EQ(GetHostSystemFolder(0), "");
}

TEST_F(HostKeys, EveryCallReadsTheRegistryAgain)
{
    Key(user_, HKEY_CURRENT_USER).SetString("System directory", a_.Path());
    EXPECT_EQ(GetHostSystemFolder(0), a_.Path());
    // The slot can be dereferenced here because Key filled it above. Writing through it changes
    // the value under the same key.
    user_->SetString("System directory", b_.Path());
    EXPECT_EQ(GetHostSystemFolder(0), b_.Path());
    // B is still the system folder and holds no "formats.def", so adding the file to A and naming
    // A as the local folder moves the third answer back to A.
    WriteBytes(a_ / "formats.def", "");
    user_->SetString("Local System directory", a_.Path());
    EXPECT_EQ(GetHostSystemFolder(0), a_.Path());
}

// ---- Values of the wrong type ----

struct TypeErrorCase {
    const char* name;
    HKEY root;
    // Serves twice: as the name of the value to spoil and as the name expected in the error
    // message.
    const char* valueName;
    DWORD type;
};

// Both value names are tried under both roots, so a wrong type must end the lookup wherever it is
// met, even where the other root has a usable folder.
const TypeErrorCase kTypeErrorCases[] = {
    {"machine_system_dword", HKEY_LOCAL_MACHINE, "System directory", REG_DWORD},
    {"machine_local_binary", HKEY_LOCAL_MACHINE, "Local System directory", REG_BINARY},
    {"user_system_dword", HKEY_CURRENT_USER, "System directory", REG_DWORD},
    {"user_local_dword", HKEY_CURRENT_USER, "Local System directory", REG_DWORD},
    {"user_local_multi_string", HKEY_CURRENT_USER, "Local System directory", REG_MULTI_SZ},
};

class HostValueType : public HostKeys, public testing::WithParamInterface<TypeErrorCase> {};

TEST_P(HostValueType, EndsTheLookupNamingTheValue)
{
    const TypeErrorCase& c = GetParam();
    // Proper folders beside the wrong value, under both roots, change nothing.
    Key(machine_, HKEY_LOCAL_MACHINE).SetString("System directory", a_.Path());
    // Filling both slots first is what allows either of them to be dereferenced below.
    Key(user_, HKEY_CURRENT_USER).SetString("System directory", b_.Path());
    ScopedKey& wrong = c.root == HKEY_LOCAL_MACHINE ? *machine_ : *user_;
    // For the system cases this overwrites the proper folder just written; for the local cases it
    // adds a second value beside it. The length 4 keeps the three NULs after the first byte.
    wrong.SetBytes(c.valueName, c.type, std::string("\x07\0\0\0", 4));
    // The exception is caught by hand because its message is checked as well as its type. Without
    // an exception, FAIL ends the test at this point.
    try {
        GetHostSystemFolder(0);
        FAIL() << "no error";
    } catch (const ERegistryException& error) {
        EXPECT_EQ(error.Message(), std::string("Invalid data type for '") + c.valueName + "'");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostValueType, testing::ValuesIn(kTypeErrorCases),
                         [](const testing::TestParamInfo<TypeErrorCase>& info) { return info.param.name; });

// ---- Editions and their keys ----

TEST(BrandingTableRows, MainProductKeysOfBothGenerations)
{
    // Rows 0 and 11 do not use a branding file, so the key is the table's built-in path with
    // "\DESKTOP" added.
    EXPECT_EQ(GetHostRegistryKey(0), "\\Software\\Brevant\\Quorvel\\5.0\\DESKTOP");
    EXPECT_EQ(GetHostRegistryKey(11), "\\Software\\Brevant\\Quorvel\\6.0\\DESKTOP");
}

TEST(BrandingTableRows, RowsElevenApartNameOneEditionOneVersionApart)
{
    // Rows 0 to 10 are compared with rows 11 to 21, which covers the 22 rows. Inserting or moving
    // a row in one half breaks the pairing that this loop checks.
    for (int32_t row = 0; row < 11; ++row) {
        const std::string older = BrandingTable[row].BuiltInKeyPath;
        const std::string newer = BrandingTable[row + 11].BuiltInKeyPath;
        // A reverse search limited to position 0 is a prefix test: it gives 0 on a match and npos
        // otherwise.
        ASSERT_EQ(older.rfind("\\Software\\", 0), 0u) << row;
        // This has to stop the test, because size() - 4 on a shorter path would wrap round to a
        // huge position and make substr throw.
        ASSERT_GE(older.size(), 4u);
        EXPECT_EQ(older.substr(older.size() - 4), "\\5.0") << row;
        EXPECT_EQ(newer, older.substr(0, older.size() - 4) + "\\6.0") << row;
        // Rows 8 and 9, and so 19 and 20 in the newer half, take their key from the branding file.
        const bool branded = row == 8 || row == 9;
        EXPECT_EQ(BrandingTable[row].UsesBrandingFile, branded) << row;
        EXPECT_EQ(BrandingTable[row + 11].UsesBrandingFile, branded) << row;
        EXPECT_EQ(std::string(BrandingTable[row + 11].BrandingFileName), branded ? "setup.ini" : "") << row;
    }
}

TEST_F(HostKeys, EachEditionReadsItsOwnKey)
{
    // The fixture has one slot per root, so the second key under the user root needs its own. It
    // goes at the end of the test body, before the fixture's slots.
    std::optional<ScopedKey> newer;
    Key(user_, HKEY_CURRENT_USER).SetString("System directory", a_.Path());
    Key(newer, HKEY_CURRENT_USER, kRow11Key).SetString("System directory", b_.Path());
    EXPECT_EQ(GetHostSystemFolder(0), a_.Path());
    EXPECT_EQ(GetHostSystemFolder(11), b_.Path());
    // Neither key above belongs to edition 1, so its lookup ends at the default folder.
    EXPECT_EQ(GetHostSystemFolder(1), "C:\\");
}

TEST_F(HostKeys, EditionOutsideTheTableGetsTheDefaultFolder)
{
    Key(user_, HKEY_CURRENT_USER).SetString("System directory", a_.Path());
    // Valid editions run from 0 to 21. The list takes the nearest value on either side and both
    // ends of the type, so a check of the upper bound alone would not pass.
    for (int32_t edition : {-1, 22, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(GetHostSystemFolder(edition), "C:\\") << edition;
        // GetDefinitionsFileName takes no edition; it goes by the product index given here.
        SetHostContext(edition, 0, nullptr, 0);
        EXPECT_EQ(GetDefinitionsFileName(), "C:\\qexexp.def") << edition;
    }
}

// ---- The definitions file's name and a print system's extension ----

TEST_F(HostKeys, DefinitionsFileLiesInTheChosenFolder)
{
    const std::string with = a_.Path();
    const std::string without = with.substr(0, with.size() - 1);
    // A "\" is added only where the folder lacks one, so the first two rows give the same name.
    // Empty text also gets one, which turns it into "\qexexp.def".
    const struct {
        std::string folder;
        std::string expected;
    } cases[] = {
        {with, with + "qexexp.def"},
        {without, with + "qexexp.def"},
        {"", "\\qexexp.def"},  // the root folder of the current drive
    };
    SetHostContext(0, 0, nullptr, 0);
    for (const auto& c : cases) {
        // The slot is filled on the first pass and its value overwritten on the later ones. An
        // empty value under the machine key replaces the default folder, so the last row does not
        // give "C:\qexexp.def".
        Key(machine_, HKEY_LOCAL_MACHINE).SetString("System directory", c.folder);
        EXPECT_EQ(GetDefinitionsFileName(), c.expected) << c.folder;
    }
}

TEST_F(HostKeys, DefinitionsFileFollowsTheProductIndex)
{
    std::optional<ScopedKey> newer;
    Key(user_, HKEY_CURRENT_USER).SetString("System directory", a_.Path());
    Key(newer, HKEY_CURRENT_USER, kRow11Key).SetString("System directory", b_.Path());
    // Both keys stay as they are from here on; changing the product index alone must switch the
    // file from one folder to the other.
    SetHostContext(11, 0, nullptr, 0);
    EXPECT_EQ(GetDefinitionsFileName(), b_ / "qexexp.def");
    SetHostContext(0, 0, nullptr, 0);
    EXPECT_EQ(GetDefinitionsFileName(), a_ / "qexexp.def");
}

TEST_F(HostKeys, LookupErrorLeavesTheDefinitionsFileName)
{
    // A number where text is expected makes the lookup throw. The error must pass through both
    // functions; in particular, the extension must not fall back to "pof" as it does for a missing
    // file.
    Key(user_, HKEY_CURRENT_USER).SetDword("System directory", 1);
    SetHostContext(0, 0, nullptr, 0);
    EXPECT_THROW(GetDefinitionsFileName(), ERegistryException);
    EXPECT_THROW(GetSystemExtension("Alpha"), ERegistryException);
}

TEST_F(HostKeys, SystemExtension)
{
    // The extension is "pof" when the file, section, key or value is missing or empty. Section and
    // key names match without regard to case, blanks around key and value are dropped, and a
    // leading dot stays. Of [Alpha] and [ALPHA], which count as the same name, the later one
    // decides, so "one" gives way to "two".
    struct Case {
        const char* name;
        const char* file;  // nullptr: no definitions file
        const char* system;
        const char* expected;
    } const cases[] = {
        {"no_file", nullptr, "Alpha", "pof"},
        {"missing_section", "[Beta]\nExtension=txt\n", "Alpha", "pof"},
        {"missing_key", "[Alpha]\nStartDoc=x\n", "Alpha", "pof"},
        {"empty_value", "[Alpha]\nExtension=\n", "Alpha", "pof"},
        {"lower_case_key_and_blanks", "[Alpha]\n  extension =  txt  \n", "alpha", "txt"},
        {"leading_dot_kept", "[Alpha]\nExtension=.csv\n", "Alpha", ".csv"},
        {"last_of_two_sections", "[Alpha]\nExtension=one\n[ALPHA]\nExtension=two\n", "Alpha", "two"},
    };
    Key(user_, HKEY_CURRENT_USER).SetString("System directory", a_.Path());
    SetHostContext(0, 0, nullptr, 0);
    // The file of the previous pass is deleted first, so the row without a file really has none.
    // On the first pass there is nothing to delete and the failed call is ignored.
    for (const Case& c : cases) {
        ::DeleteFileA((a_ / "qexexp.def").c_str());
        if (c.file) WriteBytes(a_ / "qexexp.def", c.file);
        EXPECT_EQ(GetSystemExtension(c.system), c.expected) << c.name;
    }
}

// ---- The branding file beside the executable of the process ----

// setup.ini beside this test program, removed before and after each test. Each test starts
// with the table as the library's load leaves it, as a fresh host process would.
class BrandingFile : public testing::Test {
protected:
    void SetUp() override
    {
        // The file goes before the table is reset. Rows remember what an earlier lookup found, so
        // without the reset a test would see the branding of the test before it.
        Remove();
        FinalizeOEMConsts();
    }
    void TearDown() override { Remove(); }
    // Handles a file and a folder of this name alike: the call that does not fit what is there
    // fails and is ignored. The attributes are cleared first because a read-only file cannot be
    // deleted.
    void Remove() const
    {
        ::SetFileAttributesA(name_.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(name_.c_str());
        ::RemoveDirectoryA(name_.c_str());
    }
    void Write(const std::string& text) const { WriteBytes(name_, text); }

    const std::string name_ = ExeFolder() + "setup.ini";
};

struct BrandingCase {
    const char* name;
    const char* file;  // nullptr: no file
    // The path without "\DESKTOP", which the test adds before it compares.
    const char* keyPath;
};

// Without a file, row 9 keeps its built-in path. With one, the path is "\SOFTWARE\", company, "\",
// product, "\" and version, even if parts are empty: no names at all leave three "\" before "1.0".
// The version defaults to 1 and 0. "0x7" reads as 7, "two" falls back to 0, and "012" is decimal
// 12. A "\" inside the company name stays, which adds a level to the path.
const BrandingCase kBrandingCases[] = {
    {"no_file", nullptr, "\\Software\\Brevant\\Label Designer\\5.0"},
    {"company_and_product", "[Application]\nCompanyName=Acme\nProductName=Designer\n",
     "\\SOFTWARE\\Acme\\Designer\\1.0"},
    {"none_of_the_keys", "[Application]\nOther=1\n", "\\SOFTWARE\\\\\\1.0"},
    {"no_application_section", "[Setup]\nCompanyName=Acme\n", "\\SOFTWARE\\\\\\1.0"},
    {"hex_major_and_word_minor", "[application]\nCompanyName=Acme\nProductName=Designer\nVersionMajor=0x7\n"
                                 "VersionMinor=two\n",
     "\\SOFTWARE\\Acme\\Designer\\7.0"},
    {"negative_and_leading_zeros", "[Application]\nVersionMajor=-3\nVersionMinor=012\n", "\\SOFTWARE\\\\\\-3.12"},
    {"values_trimmed_and_used_as_read", "[Application]\nCompanyName=  Acme\\Corp \nProductName=\n",
     "\\SOFTWARE\\Acme\\Corp\\\\1.0"},
};

class Branding : public BrandingFile, public testing::WithParamInterface<BrandingCase> {};

TEST_P(Branding, BuildsTheKeyPath)
{
    const BrandingCase& c = GetParam();
    if (c.file) Write(c.file);
    EXPECT_EQ(GetHostRegistryKey(9), std::string(c.keyPath) + "\\DESKTOP");
    // The row counts as loaded even when there was no file: the mark says that the question is
    // settled, not that a file was read.
    EXPECT_TRUE(BrandingLoaded(9));
}

INSTANTIATE_TEST_SUITE_P(Cases, Branding, testing::ValuesIn(kBrandingCases),
                         [](const testing::TestParamInfo<BrandingCase>& info) { return info.param.name; });

TEST_F(BrandingFile, FolderOfThatNameCountsAsNoFile)
{
    // The name exists but is no file, so edition 20 must keep its built-in path. TearDown removes
    // the folder again.
    ASSERT_TRUE(::CreateDirectoryA(name_.c_str(), nullptr));
    EXPECT_EQ(GetHostRegistryKey(20), "\\Software\\Brevant\\Label Designer\\6.0\\DESKTOP");
    EXPECT_TRUE(BrandingLoaded(20));
}

TEST_F(BrandingFile, EditionsWithoutBrandingIgnoreTheFile)
{
    Write("[Application]\nCompanyName=Acme\nProductName=Designer\n");
    EXPECT_EQ(GetHostRegistryKey(0), "\\Software\\Brevant\\Quorvel\\5.0\\DESKTOP");
    EXPECT_EQ(GetHostRegistryKey(7), std::string(BrandingTable[7].BuiltInKeyPath) + "\\DESKTOP");
}

TEST_F(BrandingFile, MissingFileIsNotSoughtAgain)
{
    EXPECT_EQ(GetHostRegistryKey(9), "\\Software\\Brevant\\Label Designer\\5.0\\DESKTOP");
    // The file arrives after the first lookup has settled row 9, so the second lookup must still
    // give the built-in path.
    Write("[Application]\nCompanyName=Acme\nProductName=Designer\n");
    EXPECT_EQ(GetHostRegistryKey(9), "\\Software\\Brevant\\Label Designer\\5.0\\DESKTOP");
}

TEST_F(BrandingFile, FileIsReadOncePerEdition)
{
    Write("[Application]\nCompanyName=Acme\nProductName=Designer\n");
    EXPECT_EQ(GetHostRegistryKey(8), "\\SOFTWARE\\Acme\\Designer\\1.0\\DESKTOP");
    EXPECT_FALSE(BrandingLoaded(19));  // the same file name, but its own row
    // Row 8 has been read and must keep Acme; row 19 has not and must pick up the new text. The
    // missing minor version gives "2.0".
    Write("[Application]\nCompanyName=Other\nProductName=Name\nVersionMajor=2\n");
    EXPECT_EQ(GetHostRegistryKey(8), "\\SOFTWARE\\Acme\\Designer\\1.0\\DESKTOP");
    EXPECT_EQ(GetHostRegistryKey(19), "\\SOFTWARE\\Other\\Name\\2.0\\DESKTOP");
    Remove();
    EXPECT_EQ(GetHostRegistryKey(8), "\\SOFTWARE\\Acme\\Designer\\1.0\\DESKTOP");
    EXPECT_EQ(GetHostRegistryKey(19), "\\SOFTWARE\\Other\\Name\\2.0\\DESKTOP");
}

TEST_F(BrandingFile, UnreadableFileEndsTheLookupUntilItIsFree)
{
    Write("[Application]\nCompanyName=Acme\nProductName=Designer\n");
    {
        // Share mode 0 makes other attempts to open the file fail while this handle is open. The
        // inner block ends its life, so the file is free for the last lookup.
        unique_hfile held(::CreateFileA(name_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        try {
            GetHostRegistryKey(9);
            FAIL() << "no error";
        } catch (const EFOpenError& error) {
            EXPECT_EQ(error.Message(), Format("Cannot open file \"%s\". %s",
                                              {name_, SysErrorMessage(ERROR_SHARING_VIOLATION)}));
        }
        // A failed read must leave the row unmarked and its built-in path in place. Were it
        // marked, the lookup after the block would not try the file again and would give the wrong
        // key.
        EXPECT_FALSE(BrandingLoaded(9));
        EXPECT_EQ(ProductKeyPath(9), "\\Software\\Brevant\\Label Designer\\5.0");
    }
    EXPECT_EQ(GetHostRegistryKey(9), "\\SOFTWARE\\Acme\\Designer\\1.0\\DESKTOP");
}

// A copy of the host tool and the library in a folder of their own, with a branding file: the
// branding file beside the host's executable, not beside the library, decides the key.
TEST(BrandedHost, BrandingFileBesideTheHostDecidesTheFolder)
{
    ScratchFolder host;
    ScratchFolder branded;
    ScratchFolder builtIn;
    qextest::CopyFileTo(ExeFolder() + "qexhost.exe", host / "qexhost.exe");
    qextest::CopyFileTo(ExeFolder() + "QExExp.dll", host / "QExExp.dll");
    WriteBytes(host / "setup.ini", "[Application]\r\nCompanyName=Acme\r\nProductName=Designer\r\n");
    // The two definitions files differ in their section name, so the output of the list command
    // tells which registry key the host followed.
    WriteBytes(branded / "qexexp.def", "[Branded]\r\nExtension=txt\r\n");
    WriteBytes(builtIn / "qexexp.def", "[Built in]\r\nExtension=txt\r\n");
    const ScopedKey brandedKey(HKEY_CURRENT_USER, "SOFTWARE\\Acme\\Designer\\1.0\\DESKTOP");
    brandedKey.SetString("System directory", branded.Path());
    // This is the built-in key of row 9, used when no branding file lies beside the running host.
    const ScopedKey builtInKey(HKEY_CURRENT_USER, "Software\\Brevant\\Label Designer\\5.0\\DESKTOP");
    builtInKey.SetString("System directory", builtIn.Path());

    // The / operator binds tighter than +, so the full path is formed before the quotes are joined
    // on. The quotes keep a path with blanks in one piece.
    const qextest::ProcessResult copy = qextest::RunProcess("\"" + host / "qexhost.exe" + "\" --product 9 list");
    EXPECT_EQ(copy.exitCode, 0u) << copy.err;
    EXPECT_EQ(copy.out, "Branded\r\n");

    // The tool in the build folder has no branding file beside it.
    const qextest::ProcessResult plain = qextest::RunProcess("\"" + ExeFolder() + "qexhost.exe\" --product 9 list");
    EXPECT_EQ(plain.exitCode, 0u) << plain.err;
    EXPECT_EQ(plain.out, "Built in\r\n");
}

}  // namespace
