// Template expansion in a double-byte code page: Shift-JIS characters whose trailing byte has the
// value of "[" (0x5B) or "]" (0x5D) must not be taken for brackets,
// nor those of "\" for path delimiters, and a character counts once.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "IniFiles.h"
#include "SysUtils.h"
#include "Templates.h"

using namespace qex;

namespace {

// Shift-JIS: 0x83 0x5B is U+30BC, 0x83 0x5D is U+30BE, 0x8A 0x5D is U+99A8.
const char kZe[] = "\x83\x5B";
const char kZo[] = "\x83\x5D";
const char kKaoru[] = "\x8A\x5D";
// 0x95 0x5C is U+8868, 0x83 0x5C is U+30BD: their trailing byte has the value of "\".
const char kHyo[] = "\x95\x5C";
const char kSo[] = "\x83\x5C";

// A failed ASSERT in SetUp skips the test body, but googletest still runs TearDown, so the
// switched code page never reaches the next test.
class DoubleByte : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(::IsValidCodePage(932));
        ASSERT_NE(::GetACP(), 932u) << "the test needs a single-byte ANSI code page to switch from";
        SetCodePageForTesting(932);
    }
    void TearDown() override { SetCodePageForTesting(0); }
};

TEST_F(DoubleByte, ConversionTakesTrailingBytesAsPartOfTheCharacter)
{
    EXPECT_EQ(AnsiToWide(std::string(kZe) + kZo + kKaoru), L"\u30BC\u30BE\u99A8");
    // The real brackets stay one byte beside trailing bytes of the same value: the result is 83 5B
    // 5B 83 5D 5D.
    EXPECT_EQ(WideToAnsi(L"\u30BC[\u30BE]"), std::string(kZe) + "[" + kZo + "]");
}

TEST_F(DoubleByte, TrailingBytesAreNoBrackets)
{
    const std::string zeZo = std::string(kZe) + kZo;
    // The nameless section gives "[Name]" its text through LongName and has a key that is itself a
    // double-byte character. The last section's header holds 5B twice, once as the bracket and
    // once inside its name.
    const std::string variables = std::string("[]\r\n") + "LongName=" + kKaoru + "x" + kZe + "\r\n" + kZo +
                                  "=" + kZe + "\r\n" + "[" + kZe + "]\r\nLongName=value\r\n";
    const TMemIniFile ini = TMemIniFile::FromText(variables);

    const struct {
        const char* name;
        std::string templ;
        std::string expected;
    } cases[] = {
        // Read as bytes, "\x5B\x83\x5D" would be a placeholder.
        {"no_placeholder", zeZo, zeZo},
        {"around_placeholder", "A" + std::string(kZo) + "[Name]" + kZe, "A" + std::string(kZo) + kKaoru + "x" + kZe + kZe},
        {"field_name_is_the_character", "<[" + std::string(kZo) + "]>", "<" + std::string(kZe) + ">"},
        {"open_without_real_close", "[Name" + std::string(kZo) + "x", "[Name" + std::string(kZo) + "x"},
        {"text_after_lone_open", "[Name][" + zeZo, std::string(kKaoru) + "x" + kZe + "[" + zeZo},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandTemplate(ini, c.templ, ""), c.expected) << c.name;
    // The third argument picks the section, so LongName comes from the one named by the character
    // and not from the nameless one.
    EXPECT_EQ(ExpandTemplate(ini, "[Name]", kZe), "value");
}

// A value of two characters keeps its quote, a longer one loses it. The first case is three bytes
// (22 83 5B) but two characters, so counting bytes would strip it.
TEST_F(DoubleByte, QuoteRuleCountsCharacters)
{
    const struct {
        const char* name;
        std::string stored;
        std::string read;
    } cases[] = {
        {"quote_and_one_character", "\"" + std::string(kZe), "\"" + std::string(kZe)},
        {"one_character_and_quote", std::string(kZe) + "\"", std::string(kZe) + "\""},
        {"one_character_enclosed", "\"" + std::string(kZe) + "\"", kZe},
        {"two_characters_after_quote", "\"" + std::string(kZe) + kZo, std::string(kZe) + kZo},
    };
    for (const auto& c : cases) {
        const TMemIniFile variables = TMemIniFile::FromText("[S]\r\nK=" + c.stored + "\r\n");
        EXPECT_EQ(ReadFieldValue(variables, "K", "S"), c.read) << c.name;
    }
}

TEST_F(DoubleByte, PathDelimitersAreCharacters)
{
    const std::string hyo = kHyo;
    const std::string so = kSo;
    // The name already ends in byte 5C, so a byte comparison would add no delimiter here.
    EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\" + hyo), "C:\\" + hyo + "\\");
    EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\" + hyo + "\\"), "C:\\" + hyo + "\\");
    // Searching bytes from the end would stop inside the last character and return the whole name
    // as the path.
    EXPECT_EQ(ExtractFilePath("C:\\a\\" + so), "C:\\a\\");
    EXPECT_EQ(ExtractFilePath("C:\\" + so + "\\x.exe"), "C:\\" + so + "\\");

    const struct {
        const char* name;
        std::string file;
        bool has;
        std::string changed;  // ChangeFileExt(file, ".lvr")
    } cases[] = {
        {"extension_ends_in_the_character", "out." + hyo, true, "out.lvr"},
        {"folder_ends_in_the_character", "a.b\\" + so + "\\out", false, "a.b\\" + so + "\\out.lvr"},
        {"name_ends_in_the_character", "a.b\\out" + so, false, "a.b\\out" + so + ".lvr"},
    };
    // For "out." plus 95 5C, a byte search would see a delimiter after the dot and find no
    // extension. In the other two cases the only dot belongs to a folder, so ".lvr" is appended,
    // not exchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(HasExtension(c.file), c.has) << c.name;
        EXPECT_EQ(ChangeFileExt(c.file, ".lvr"), c.changed) << c.name;
    }
}

TEST_F(DoubleByte, ResetReturnsToTheAnsiCodePage)
{
    SetCodePageForTesting(0);
    // In a single-byte code page the same two bytes are two characters; under 932 they were one.
    EXPECT_EQ(AnsiToWide(kZe).size(), 2u);
    EXPECT_EQ(WideToAnsi(AnsiToWide(kZe)), kZe);
}

}  // namespace
