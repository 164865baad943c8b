/*
 * Pins down how text becomes a 32-bit integer and how file names get their extension, with one
 * table and one parameterised test for each. Number cases run through TryStrToInt, StrToInt and
 * StrToIntDef, which must agree on what is valid and differ in how they report failure: false, an
 * EConvertError or the caller's default. Smaller tests cover an embedded NUL, the error text, path
 * delimiters and Format.
 */
#include <gtest/gtest.h>

#include "SysUtils.h"

using namespace qex;

namespace {

struct NumberCase {
    const char* name;
    const char* text;
    bool valid;
    int32_t value;
};

// Hex digits may fill all 32 bits and are taken as a bit pattern, so $FFFFFFFF is -1, while
// decimal 2147483648 is already one too many. Blanks are skipped only in front, and the sign comes
// before the hex prefix: -$1F is -(16 + 15) = -31.
const NumberCase kNumberCases[] = {
    {"decimal", "012", true, 12},
    {"leading_blank", " 12", true, 12},
    {"two_leading_blanks", "  3", true, 3},
    {"plus", "+12", true, 12},
    {"minus", "-12", true, -12},
    {"dollar", "$0C", true, 12},
    {"x_lower", "x0C", true, 12},
    {"x_upper", "X0c", true, 12},
    {"zero_x", "0xC", true, 12},
    {"zero_X", "0X1f", true, 31},
    {"hex_letters", "xab", true, 171},
    {"negative_hex", "-$1F", true, -31},
    {"all_f_is_minus_one", "$FFFFFFFF", true, -1},
    {"max", "2147483647", true, 2147483647},
    {"min", "-2147483648", true, INT32_MIN},
    {"too_big", "2147483648", false, 0},
    {"hex_too_big", "$100000000", false, 0},
    {"trailing_blank", "12 ", false, 0},
    {"letters", "abc", false, 0},
    {"empty", "", false, 0},
    {"blanks_only", "   ", false, 0},
    {"lone_sign", "-", false, 0},
    {"lone_prefix", "$", false, 0},
    {"zero_x_alone", "0x", false, 0},
    {"tab_is_no_blank", "\t1", false, 0},
    {"exponent", "1e3", false, 0},
    {"two_signs", "+-1", false, 0},
    {"two_letters", "ab", false, 0},
};

class NumberRule : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberRule, ReadsLikeStrToInt)
{
    const NumberCase& c = GetParam();
    int32_t value = 0;
    ASSERT_EQ(TryStrToInt(c.text, value), c.valid);
    if (c.valid) {
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(StrToInt(c.text), c.value);
    } else {
        EXPECT_THROW(StrToInt(c.text), EConvertError);
        EXPECT_EQ(StrToIntDef(c.text, 77), 77);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberRule, testing::ValuesIn(kNumberCases),
                         [](const testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

}  // namespace

TEST(NumberRuleText, EndsAtFirstNul)
{
    // The explicit length 3 brings the NUL and the x into the string. Built from the bare literal
    // it would hold just "7", and the test would prove nothing.
    EXPECT_EQ(StrToInt(std::string("7\0x", 3)), 7);
}

TEST(NumberRuleText, ErrorMessageNamesTheText)
{
    try {
        StrToInt("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
    }
}

struct ExtensionCase {
    const char* name;
    const char* file;
    bool has;
    const char* changed;  // ChangeFileExt(file, ".lvr")
};

// A dot counts only when no backslash or colon follows it. In "a.b:c" the colon comes later, so
// .lvr is appended; in "a.b.c" just the last ".c" is replaced.
const ExtensionCase kExtensionCases[] = {
    {"plain", "out", false, "out.lvr"},
    {"with_ext", "out.dat", true, "out.lvr"},
    {"trailing_dot", "out.", true, "out.lvr"},
    {"dot_in_folder", "C:\\a.b\\out", false, "C:\\a.b\\out.lvr"},
    {"drive_only", "C:out", false, "C:out.lvr"},
    {"dot_then_drive", "a.b:c", false, "a.b:c.lvr"},
    {"two_dots", "a.b.c", true, "a.b.lvr"},
};

class FileNames : public testing::TestWithParam<ExtensionCase> {};

TEST_P(FileNames, ExtensionRule)
{
    const ExtensionCase& c = GetParam();
    EXPECT_EQ(HasExtension(c.file), c.has);
    EXPECT_EQ(ChangeFileExt(c.file, ".lvr"), c.changed);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileNames, testing::ValuesIn(kExtensionCases),
                         [](const testing::TestParamInfo<ExtensionCase>& info) { return info.param.name; });

TEST(FileNameHelpers, TrailingDelimiterAndFormat)
{
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "\\");
    EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\"), "C:\\");
    EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\x"), "C:\\x\\");
    // The %s inside the argument must come through untouched, so inserted text is not scanned for
    // placeholders again.
    EXPECT_EQ(Format("Name %s already in use.", {"a%sb"}), "Name a%sb already in use.");
    EXPECT_EQ(Format("100%% %s", {"x"}), "100% x");
}
