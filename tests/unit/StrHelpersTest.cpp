/*
 * Exercises PadLeft, which brings a string to an exact width by padding or cutting on the left,
 * and RepeatString, which joins copies of one. PadLeft runs through a parameterised table, so each
 * case is a named test of its own, while RepeatString loops over a local table. Both take signed
 * numbers, and zero or less must give an empty string.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "StrHelpers.h"

using namespace qex;

namespace {

struct PadCase {
    const char* name;
    std::string s;
    int32_t width;
    std::string pad;
    std::string expected;
};

// The padding is itself cut on the left, so its end meets the text: width 4 needs three characters
// before "7", and "abab" loses its first to give "bab". An empty pad can add nothing, yet longer
// strings are still cut to the width.
const PadCase kPadCases[] = {
    {"OneDigit", "7", 3, "0", "007"},
    {"TwoDigits", "42", 3, "0", "042"},
    {"ExactWidth", "191", 3, "0", "191"},
    {"LongerLosesLeftEnd", "1234", 3, "0", "234"},
    {"EmptyString", "", 3, "0", "000"},
    {"ZeroWidth", "7", 0, "0", ""},
    {"NegativeWidth", "7", -1, "ab", ""},
    {"MinimumWidth", "1234", INT32_MIN, "0", ""},
    {"LongPadCutAtLeftEnd", "7", 4, "ab", "bab7"},
    {"LongPadWholeCopies", "7", 5, "ab", "abab7"},
    {"EmptyPadShorterReturnsS", "7", 3, "", "7"},
    {"EmptyPadEmptyString", "", 3, "", ""},
    {"EmptyPadLongerStillCut", "1234", 3, "", "234"},
};

class PadLeftTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadLeftTest, Result)
{
    const PadCase& c = GetParam();
    EXPECT_EQ(c.expected, PadLeft(c.s, c.width, c.pad));
}

INSTANTIATE_TEST_SUITE_P(Cases, PadLeftTest, ::testing::ValuesIn(kPadCases),
                         [](const ::testing::TestParamInfo<PadCase>& info) { return info.param.name; });

TEST(PadLeft, LeavesItsArgumentsAlone)
{
    const std::string s = "7";
    const std::string pad = "ab";
    EXPECT_EQ("abab7", PadLeft(s, 5, pad));
    EXPECT_EQ("7", s);
    EXPECT_EQ("ab", pad);
}

TEST(RepeatString, Counts)
{
    const struct {
        std::string s;
        int32_t count;
        std::string expected;
    } cases[] = {
        {"ab", 3, "ababab"},
        {"ab", 1, "ab"},
        {"ab", 0, ""},
        {"ab", -1, ""},
        {"ab", INT32_MIN, ""},
        {"", 5, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, RepeatString(c.s, c.count)) << c.s << " x " << c.count;
    }
}

}  // namespace
