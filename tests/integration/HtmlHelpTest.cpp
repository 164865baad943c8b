// The HTML Help loader against fake help controls registered under the control's class key.
// Wine's own registration is saved before each test and put back afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Handles.h"
#include "HtmlHlp.h"
#include "QexTest.h"
#include "SysUtils.h"

using namespace qextest;

namespace {

// Lies under HKEY_CLASSES_ROOT. The key's default value, the one with the empty name, holds the
// path of the control's DLL.
const char kClassKey[] = "CLSID\\{adb880a6-d8ff-11cf-9377-00aa003b7a11}\\InprocServer32";

// Taken from the environment with its capitals kept, since the expected paths must tell an
// expanded root from a lower-cased one.
std::string SystemRoot()
{
    char buffer[MAX_PATH] = {};
    ::ExpandEnvironmentStringsA("%systemroot%", buffer, MAX_PATH);
    return buffer;
}

std::string Replace(std::string text, const std::string& token, const std::string& by)
{
    // The search goes on behind the inserted text, so a replacement that contains the token is not
    // replaced again. The token must not be empty: it would match at every position and the loop
    // would not end.
    for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + by.size()))
        text.replace(at, token.size(), by);
    return text;
}

// Snapshot of the class key's values, written back when the object goes, also when a test fails.
class ClassKeyGuard {
public:
    ClassKeyGuard()
    {
        qex::unique_hkey key;
        // Remembers whether the key was there at all, because a missing key must be deleted
        // afterwards, while a key without values must stay.
        existed_ = ::RegOpenKeyExA(HKEY_CLASSES_ROOT, kClassKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
        if (!existed_) return;
        for (DWORD i = 0;; ++i) {
            // A registry value name has at most 16383 characters; the extra one takes the
            // terminating NUL.
            char name[16384];
            // Set anew on each pass, because the call overwrites it with the length of the name it
            // found.
            DWORD nameLength = sizeof name;
            DWORD type = 0;
            DWORD size = 0;
            // Without a data buffer this call gives only name, type and size. The size is then
            // used to make room for the query that fetches the bytes.
            if (::RegEnumValueA(key.get(), i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
                break;
            Value value{name, type, std::string(size, '\0')};
            ::RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value.data[0]), &size);
            // Cuts the buffer to the number of bytes the query reported.
            value.data.resize(size);
            saved_.push_back(value);
        }
    }
    ~ClassKeyGuard()
    {
        if (!existed_) {
            ::RegDeleteKeyA(HKEY_CLASSES_ROOT, kClassKey);
            return;
        }
        qex::unique_hkey key;
        // Creates rather than opens, because a test may have removed the key.
        if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, kClassKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                              nullptr) != ERROR_SUCCESS)
            return;
        ::RegDeleteValueA(key.get(), "");
        // The default value has just been deleted, so one set by a test does not stay behind if
        // the key had none before. The saved values go back with their type and exact bytes,
        // including any terminating NUL.
        for (const Value& value : saved_)
            ::RegSetValueExA(key.get(), value.name.c_str(), 0, value.type,
                             reinterpret_cast<const BYTE*>(value.data.data()), static_cast<DWORD>(value.data.size()));
    }
    // A copy would write the snapshot back a second time, possibly in the middle of a test.
    ClassKeyGuard(const ClassKeyGuard&) = delete;
    ClassKeyGuard& operator=(const ClassKeyGuard&) = delete;

    // Writes the bytes exactly as given, so the caller supplies the terminating NUL of a text
    // value. A failed assertion here leaves this function but does not end the test that called
    // it.
    static void SetDefault(DWORD type, const std::string& bytes)
    {
        qex::unique_hkey key;
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CLASSES_ROOT, kClassKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                                    nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegSetValueExA(key.get(), "", 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                   static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
    // The length of size() + 1 takes in the NUL that c_str() guarantees, so it is stored as part
    // of the value.
    static void SetPath(const std::string& path) { SetDefault(REG_SZ, std::string(path.c_str(), path.size() + 1)); }
    static void Remove() { ::RegDeleteKeyA(HKEY_CLASSES_ROOT, kClassKey); }

private:
    struct Value {
        std::string name;
        DWORD type;
        std::string data;
    };
    bool existed_ = false;
    std::vector<Value> saved_;
};

// Copies of the two fake controls under the Windows folder, with capitals in their names so that
// lower-casing shows, and the log they write.
class FakeControls {
public:
    // The copies lie under the Windows folder so that a path starting with %SystemRoot% can reach
    // them. The result variable is cleared, so no value from outside decides what the control
    // returns.
    FakeControls()
        : folder_(SystemRoot() + "\\QexHelpTest"), withWide_(folder_ + "\\FakeHelp.DLL"),
          withoutWide_(folder_ + "\\NoWide.DLL"), log_(scratch_ / "calls.log")
    {
        ::CreateDirectoryA(folder_.c_str(), nullptr);
        ::CopyFileA((ExeFolder() + "fakehelp.dll").c_str(), withWide_.c_str(), FALSE);
        ::CopyFileA((ExeFolder() + "fakehelp_nowide.dll").c_str(), withoutWide_.c_str(), FALSE);
        ::SetEnvironmentVariableA("QEX_FAKEHELP_LOG", log_.c_str());
        ::SetEnvironmentVariableA("QEX_FAKEHELP_RESULT", nullptr);
    }
    // Windows does not delete a DLL that is still loaded, so the control must have been released
    // by now; the fixture's destructor sees to that.
    ~FakeControls()
    {
        ::SetEnvironmentVariableA("QEX_FAKEHELP_LOG", nullptr);
        ::SetEnvironmentVariableA("QEX_FAKEHELP_RESULT", nullptr);
        ::DeleteFileA(withWide_.c_str());
        ::DeleteFileA(withoutWide_.c_str());
        ::RemoveDirectoryA(folder_.c_str());
    }
    FakeControls(const FakeControls&) = delete;
    FakeControls& operator=(const FakeControls&) = delete;

    const std::string& Folder() const { return folder_; }
    const std::string& WithWide() const { return withWide_; }
    const std::string& WithoutWide() const { return withoutWide_; }

    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        const std::string text = ReadBytes(log_);
        for (std::string::size_type start = 0; start < text.size();) {
            const auto end = text.find('\n', start);
            // For a last line without a line break, end is npos and the count is larger than what
            // is left, so substr takes the rest of the text.
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

private:
    // Members are initialised in the order declared here: the log's path needs the scratch folder,
    // and the paths of both copies need folder_. Moving one of them up would use a member before
    // it exists.
    ScratchFolder scratch_;
    std::string folder_;
    std::string withWide_;
    std::string withoutWide_;
    std::string log_;
};

bool InProcess(const std::string& path)
{
    // Asking for the handle adds no reference, so the check does not keep the module loaded.
    return ::GetModuleHandleA(path.c_str()) != nullptr;
}

class HtmlHelpLoader : public testing::Test {
protected:
    // The body runs before the members are destroyed, so the control is released before controls_
    // deletes its files and classKey_ restores the registry. It also covers tests that stop
    // halfway.
    ~HtmlHelpLoader() override { qex::UnloadHtmlHelp(); }

    // Checks the module handle and the three entry pointers along with the flag, so that a release
    // cannot leave a pointer into an unloaded module.
    void ExpectNotLoaded() const
    {
        EXPECT_FALSE(qex::HtmlHelpLoaded());
        EXPECT_EQ(qex::HtmlHelpModule, nullptr);
        EXPECT_EQ(qex::HtmlHelpAEntry, nullptr);
        EXPECT_EQ(qex::HtmlHelpWEntry, nullptr);
        EXPECT_EQ(qex::HtmlHelpEntry, nullptr);
    }

    // Declared first, so the key is saved before anything else is set up and restored last.
    ClassKeyGuard classKey_;
    FakeControls controls_;
};

// How the class key's default value leads to the control's file. In the values, {root} stands
// for the expansion of %systemroot% and {lroot} for its lower-case form.
struct LookupCase {
    const char* name;
    DWORD type;           // REG_NONE: the class key is missing
    const char* value;
    const char* pathIn;   // what the caller passes
    bool found;
    const char* pathOut;
    bool loads;           // LoadHtmlHelp, which always starts from an empty path
};

// A path that names a file is kept as written. Otherwise the text is lower-cased and the first
// %systemroot% replaced, so "%SystemRoot%\QexHelpTest" becomes "{root}\qexhelptest", the root
// keeping its capitals. Other references and a second %systemroot% stay, whatever the value's
// type. An empty value clears the caller's path, while a missing key leaves it alone; that row is
// found through the caller's path, yet LoadHtmlHelp, with no such path, loads nothing.
const LookupCase kLookupCases[] = {
    {"as_written_unchanged", REG_SZ, "{root}\\QexHelpTest\\FakeHelp.DLL", "", true,
     "{root}\\QexHelpTest\\FakeHelp.DLL", true},
    {"system_root_capitals_expanded", REG_SZ, "%SystemRoot%\\QexHelpTest\\FakeHelp.DLL", "", true,
     "{root}\\qexhelptest\\fakehelp.dll", true},
    {"expandable_type_same_rule", REG_EXPAND_SZ, "%SystemRoot%\\QexHelpTest\\FakeHelp.DLL", "", true,
     "{root}\\qexhelptest\\fakehelp.dll", true},
    {"windows_folder_reference_kept", REG_SZ, "%WinDir%\\QexHelpTest\\FakeHelp.DLL", "", false,
     "%windir%\\qexhelptest\\fakehelp.dll", false},
    {"only_first_system_root_expanded", REG_SZ, "%SystemRoot%\\QexHelpTest\\%SystemRoot%\\FakeHelp.DLL", "", false,
     "{root}\\qexhelptest\\%systemroot%\\fakehelp.dll", false},
    {"folder", REG_SZ, "{root}\\QexHelpTest", "", false, "{lroot}\\qexhelptest", false},
    {"missing_file", REG_SZ, "{root}\\QexHelpTest\\Missing.DLL", "", false, "{lroot}\\qexhelptest\\missing.dll",
     false},
    {"empty_value", REG_SZ, "", "{root}\\QexHelpTest\\FakeHelp.DLL", false, "", false},
    {"dword_value", REG_DWORD, "\x01\x02\x03\x04", "", false, "", false},
    {"multi_string_value", REG_MULTI_SZ, "{root}\\QexHelpTest\\FakeHelp.DLL", "", false, "", false},
    {"missing_key_keeps_path", REG_NONE, "", "{root}\\QexHelpTest\\FakeHelp.DLL", true,
     "{root}\\QexHelpTest\\FakeHelp.DLL", false},
};

class ControlLookup : public HtmlHelpLoader, public testing::WithParamInterface<LookupCase> {
protected:
    static std::string Expand(const char* text)
    {
        const std::string root = SystemRoot();
        // The text "{root}" does not occur inside "{lroot}", so neither replacement disturbs the
        // other's token.
        return Replace(Replace(text, "{lroot}", qex::LowerCase(root)), "{root}", root);
    }
};

TEST_P(ControlLookup, FindsAndLoads)
{
    const LookupCase& c = GetParam();
    // REG_NONE is a marker of the table here and is not written to the registry.
    if (c.type == REG_NONE) {
        ClassKeyGuard::Remove();
    } else {
        // Text values carry their terminating NUL; a multi-string its second one.
        std::string bytes = Expand(c.value);
        if (c.type == REG_SZ || c.type == REG_EXPAND_SZ) bytes += '\0';
        if (c.type == REG_MULTI_SZ) bytes += std::string(2, '\0');
        ClassKeyGuard::SetDefault(c.type, bytes);
    }

    std::string path = Expand(c.pathIn);
    bool found = true;
    // The call sits inside the macro so that an exception counts as a failure and the checks after
    // it still run.
    EXPECT_NO_THROW(found = qex::FindHtmlHelpControl(path));
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(path, Expand(c.pathOut));

    bool loaded = true;
    EXPECT_NO_THROW(loaded = qex::LoadHtmlHelp());
    EXPECT_EQ(loaded, c.loads);
    EXPECT_EQ(qex::HtmlHelpLoaded(), c.loads);
    // Module names are compared without regard to case, so the copy is found under its capitals
    // even when it was loaded through a lower-cased path.
    EXPECT_EQ(InProcess(controls_.WithWide()), c.loads);
}

INSTANTIATE_TEST_SUITE_P(HtmlHelp, ControlLookup, testing::ValuesIn(kLookupCases),
                         [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

TEST_F(HtmlHelpLoader, LoadResolvesEntriesAndUnloadClearsThem)
{
    ClassKeyGuard::SetPath(controls_.WithWide());
    ASSERT_TRUE(qex::LoadHtmlHelp());
    const HMODULE module = ::GetModuleHandleA(controls_.WithWide().c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(qex::HtmlHelpModule, module);
    EXPECT_EQ(reinterpret_cast<FARPROC>(qex::HtmlHelpAEntry), ::GetProcAddress(module, "HtmlHelpA"));
    EXPECT_EQ(reinterpret_cast<FARPROC>(qex::HtmlHelpWEntry), ::GetProcAddress(module, "HtmlHelpW"));
    // The general entry must be the ANSI one, not the wide one.
    EXPECT_EQ(qex::HtmlHelpEntry, qex::HtmlHelpAEntry);

    EXPECT_TRUE(qex::UnloadHtmlHelp());
    ExpectNotLoaded();
    EXPECT_FALSE(InProcess(controls_.WithWide()));
    // One attach and one detach, with no command logged in between.
    const std::vector<std::string> expected = {"ATTACH", "DETACH FreeLibrary"};
    EXPECT_EQ(controls_.Log(), expected);
}

TEST_F(HtmlHelpLoader, ControlWithoutWideEntryIsReleasedAtOnce)
{
    ClassKeyGuard::SetPath(controls_.WithoutWide());
    EXPECT_FALSE(qex::LoadHtmlHelp());
    ExpectNotLoaded();
    EXPECT_FALSE(InProcess(controls_.WithoutWide()));
    // The attach line proves that the control was loaded and then given up for its missing entry;
    // a lookup that failed earlier would leave no line.
    const std::vector<std::string> expected = {"ATTACH", "DETACH FreeLibrary"};
    EXPECT_EQ(controls_.Log(), expected);
}

TEST_F(HtmlHelpLoader, LoadWhileLoadedKeepsTheFirstControl)
{
    ClassKeyGuard::SetPath(controls_.WithWide());
    ASSERT_TRUE(qex::LoadHtmlHelp());
    const HMODULE first = qex::HtmlHelpModule;

    // The key now names the other control. The second load must report success without following
    // it, since the first control is still in use.
    ClassKeyGuard::SetPath(controls_.WithoutWide());
    EXPECT_TRUE(qex::LoadHtmlHelp());
    EXPECT_EQ(qex::HtmlHelpModule, first);
    EXPECT_FALSE(InProcess(controls_.WithoutWide()));

    // One release frees it: the second load took no reference of its own.
    EXPECT_TRUE(qex::UnloadHtmlHelp());
    EXPECT_FALSE(InProcess(controls_.WithWide()));
}

TEST_F(HtmlHelpLoader, UnloadWhileNotLoadedSucceeds)
{
    EXPECT_TRUE(qex::UnloadHtmlHelp());
    ExpectNotLoaded();
}

TEST_F(HtmlHelpLoader, CallWhileNotLoadedDoesNothing)
{
    // A usable control is registered and would answer 1234 if it were reached. The null result and
    // the empty log show that the call did not load it on demand.
    ClassKeyGuard::SetPath(controls_.WithWide());
    ::SetEnvironmentVariableA("QEX_FAKEHELP_RESULT", "1234");
    EXPECT_EQ(qex::CallHtmlHelp(reinterpret_cast<HWND>(0x10A0), "help.chm", 15, 190), nullptr);
    EXPECT_TRUE(controls_.Log().empty());
}

struct CallCase {
    const char* name;
    // A plain number that is cast to a window handle; no window stands behind it.
    UINT_PTR caller;
    const char* file;
    UINT command;
    DWORD_PTR data;
    const char* result;  // what the control returns, hex
    const char* logged;
};

// The log shows caller and data as eight hex digits and the command in decimal: data 190 is logged
// as 000000BE, and command 0x12 as 18. The last row fills all 32 bits of data, so a loss of the
// top bit would show in the log.
const CallCase kCallCases[] = {
    {"topic_shown", 0x10A0, "C:\\Help\\Label Help.chm", 15, 190, "5A5A",
     "HtmlHelpA 000010A0 C:\\Help\\Label Help.chm 15 000000BE"},
    {"topic_missing_gives_zero", 0, "x.chm", 15, 9999999, "0", "HtmlHelpA 00000000 x.chm 15 0098967F"},
    {"other_command_and_full_data", 0x7FFE, "help.chm", 0x12, 0xFFFFFFFF, "FFFF0001",
     "HtmlHelpA 00007FFE help.chm 18 FFFFFFFF"},
};

class HelpCall : public HtmlHelpLoader, public testing::WithParamInterface<CallCase> {};

TEST_P(HelpCall, PassesArgumentsAndReturnsResult)
{
    const CallCase& c = GetParam();
    ClassKeyGuard::SetPath(controls_.WithWide());
    ASSERT_TRUE(qex::LoadHtmlHelp());
    ::SetEnvironmentVariableA("QEX_FAKEHELP_RESULT", c.result);

    const HWND result = qex::CallHtmlHelp(reinterpret_cast<HWND>(c.caller), c.file, c.command, c.data);

    // FFFF0001 is above the largest signed 32-bit number, so the text is read with an unsigned
    // conversion.
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(result), std::stoul(c.result, nullptr, 16));
    // There is no detach line yet, because the control stays loaded until the fixture goes.
    const std::vector<std::string> expected = {"ATTACH", c.logged};
    EXPECT_EQ(controls_.Log(), expected);
}

INSTANTIATE_TEST_SUITE_P(HtmlHelp, HelpCall, testing::ValuesIn(kCallCases),
                         [](const testing::TestParamInfo<CallCase>& info) { return info.param.name; });

struct ExpandCase {
    const char* name;
    std::string text;
    std::string expanded;
};

// Needs neither the class key nor the fake controls, so it does not build on HtmlHelpLoader. A
// null value in the destructor removes the variables from the process again.
class EnvironmentExpansion : public testing::TestWithParam<ExpandCase> {
protected:
    EnvironmentExpansion()
    {
        ::SetEnvironmentVariableA("QEX_HELPTEST_NAME", "Label Files");
        ::SetEnvironmentVariableA("QEX_HELPTEST_LONG", std::string(3000, 'L').c_str());
    }
    ~EnvironmentExpansion() override
    {
        ::SetEnvironmentVariableA("QEX_HELPTEST_NAME", nullptr);
        ::SetEnvironmentVariableA("QEX_HELPTEST_LONG", nullptr);
    }
};

TEST_P(EnvironmentExpansion, ReplacesReferences)
{
    std::string text = GetParam().text;
    // The text is changed in place, and the result is true even where there was nothing to
    // replace.
    EXPECT_TRUE(qex::ExpandEnvironment(text));
    EXPECT_EQ(text, GetParam().expanded);
}

// The long case gives 3002 characters, far beyond MAX_PATH, so a fixed path buffer would not hold
// it. A reference to an unset variable stays as written, percent signs included.
INSTANTIATE_TEST_SUITE_P(
    HtmlHelp, EnvironmentExpansion,
    testing::Values(ExpandCase{"reference", "%QEX_HELPTEST_NAME%\\x", "Label Files\\x"},
                    ExpandCase{"case_insensitive_name", "%qex_helptest_name%", "Label Files"},
                    ExpandCase{"no_reference", "plain", "plain"},
                    ExpandCase{"empty", "", ""},
                    ExpandCase{"unknown_kept", "%QEX_HELPTEST_UNSET%", "%QEX_HELPTEST_UNSET%"},
                    ExpandCase{"long_result", "<%QEX_HELPTEST_LONG%>", "<" + std::string(3000, 'L') + ">"}),
    [](const testing::TestParamInfo<ExpandCase>& info) { return info.param.name; });

// The library itself: its load finds and loads the control, its unload releases it.
TEST_F(HtmlHelpLoader, LibraryLoadsControlAndReleasesItAtUnload)
{
    // Must come before the library object, whose construction loads the library and with it the
    // control.
    ClassKeyGuard::SetPath(controls_.WithWide());
    Library library;
    EXPECT_TRUE(InProcess(controls_.WithWide()));

    library.Unload();
    EXPECT_FALSE(InProcess(controls_.WithWide()));
    // No command reaches the control between load and release.
    const std::vector<std::string> expected = {"ATTACH", "DETACH FreeLibrary"};
    EXPECT_EQ(controls_.Log(), expected);
}

TEST_F(HtmlHelpLoader, LibraryLoadsWithoutUsableControl)
{
    struct Registration {
        const char* name;
        DWORD type;
        std::string bytes;
    };
    // The first two values carry their NUL because SetDefault adds none. The length 4 of the last
    // keeps its zero bytes.
    const Registration registrations[] = {
        {"folder", REG_SZ, controls_.Folder() + '\0'},
        {"without_wide_entry", REG_SZ, controls_.WithoutWide() + '\0'},
        {"dword_value", REG_DWORD, std::string("\x01\x00\x00\x00", 4)},
    };
    for (const Registration& r : registrations) {
        SCOPED_TRACE(r.name);
        ClassKeyGuard::SetDefault(r.type, r.bytes);
        // Declared outside the macro so that the library stays loaded during both checks below. It
        // is released at the end of the pass, before the next registration is written.
        std::unique_ptr<Library> library;
        EXPECT_NO_THROW(library = std::make_unique<Library>());
        EXPECT_FALSE(InProcess(controls_.WithWide()));
        EXPECT_FALSE(InProcess(controls_.WithoutWide()));
    }
}

}  // namespace
