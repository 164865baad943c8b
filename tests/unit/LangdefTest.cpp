/*
 * Checks the language table and GetDictionaryLanguage, which count differently: the function takes
 * a one-based row number, while the Languages array starts at 0. Parameterised cases pin single
 * numbers, including some outside the table, and the two plain tests read the rows directly. The
 * tests share no mutable state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "langdef.h"

using namespace qex;

namespace {

struct LanguageCase {
    const char* name;
    int32_t index;
    int16_t dictLanguage;
};

// A result of 0 has two meanings: rows 11, 16 and 28 exist and yield it, and so do 0, 31, -1 and
// the int32_t limits, which name no row. The result alone cannot tell a caller which case applies.
const LanguageCase kLanguageCases[] = {
    {"english_is_not_the_master", 1, 25},
    {"slovenian", 2, 1},
    {"finnish", 9, 10},
    {"portuguese_uses_master", 11, 0},
    {"greek_uses_master", 16, 0},
    {"second_finnish_uses_master", 28, 0},
    {"brazilian_portuguese_last_row", 30, 29},
    {"zero", 0, 0},
    {"one_past_the_end", 31, 0},
    {"minus_one", -1, 0},
    {"huge", INT32_MAX, 0},
    {"most_negative", INT32_MIN, 0},
};

class DictionaryLanguage : public testing::TestWithParam<LanguageCase> {};

TEST_P(DictionaryLanguage, MapsHostIndex)
{
    EXPECT_EQ(GetDictionaryLanguage(GetParam().index), GetParam().dictLanguage);
}

INSTANTIATE_TEST_SUITE_P(Langdef, DictionaryLanguage, testing::ValuesIn(kLanguageCases),
                         [](const testing::TestParamInfo<LanguageCase>& info) { return info.param.name; });

TEST(Langdef, TwoFinnishRowsDifferOnlyInDictionaryLanguage)
{
    const recLang& first = Languages[9 - 1];
    const recLang& second = Languages[28 - 1];
    EXPECT_STREQ(first.EnglishName, second.EnglishName);
    EXPECT_EQ(first.LanguageID, second.LanguageID);
    EXPECT_STREQ(first.IsoCode, second.IsoCode);
    EXPECT_NE(GetDictionaryLanguage(9), GetDictionaryLanguage(28));
}

// The row invariants every reader of the table may rely on.
TEST(Langdef, RowsAreWellFormed)
{
    std::set<std::string> tags;
    int regions = 0;
    for (int32_t i = 0; i < LanguageCount; ++i) {
        const recLang& row = Languages[i];
        SCOPED_TRACE(row.EnglishName);
        EXPECT_EQ(row.Number, i + 1);
        EXPECT_EQ(std::strlen(row.Abbrev), 3u);
        for (const char* c = row.Abbrev; *c; ++c) EXPECT_TRUE(*c >= 'A' && *c <= 'Z');
        EXPECT_LE(row.DictLanguage, 29);
        EXPECT_NE(row.DictLanguage, 23);
        EXPECT_NE(row.DictLanguage, 24);
        if (*row.Region) ++regions;

        int count = 0;
        std::string editions = row.Editions;
        // The list is cut at each ';' and the last piece runs to the end: "AB;C" gives "AB", then
        // "C" from start 3. A trailing ';' leaves start equal to the size, where substr returns an
        // empty tag and the check below fails.
        for (std::string::size_type start = 0;;) {
            const auto end = editions.find(';', start);
            const std::string tag = editions.substr(start, end == std::string::npos ? end : end - start);
            EXPECT_FALSE(tag.empty());
            for (char c : tag) EXPECT_TRUE(c >= 'A' && c <= 'Z') << tag;
            tags.insert(tag);
            ++count;
            if (end == std::string::npos) break;
            start = end + 1;
        }
        EXPECT_GE(count, 1);
        EXPECT_LE(count, 6);
    }
    EXPECT_EQ(regions, 4);
    EXPECT_EQ(tags.size(), 6u);
}

}  // namespace
