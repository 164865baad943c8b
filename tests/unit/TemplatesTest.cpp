/*
 * Checks how bracketed field names in a template are replaced by values from INI text. The main
 * table expands templates against one sample text and compares the whole result. Separate tables
 * then pin rules that show through in those results: the mapping of Name to LongName, the removal
 * of quotes round a value and the empty result for a missing section or key. A timing test guards
 * against quadratic scans, and the last test covers the name of the variable file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "IniFiles.h"
#include "Templates.h"

using namespace qex;

namespace {

// A variable file as the host writes it: a "[]" section for the document and page templates and
// one section per label variable.
const char kVariables[] =
    "ignored=before any section\r\n"
    "[]\r\n"
    "LongName=Widget\r\n"
    "Name=never read\r\n"
    "Prefix=\"P-\"\r\n"
    "Bracketed=[Prefix]\r\n"
    "Token=<CR>\r\n"
    "a[Name=odd key\r\n"
    "=empty key\r\n"
    "  Padded  =  trimmed  \r\n"
    "[Var1]\r\n"
    "ID=1\r\n"
    "LongName=Article\r\n"
    "Length=12\r\n"
    "Prefix=first\r\n"
    "[Var2]\r\n"
    "LongName=first of two\r\n"
    "Suffix=kg\r\n"
    "[var2]\r\n"
    "LongName=second of two\r\n";

struct ExpandCase {
    const char* name;
    const char* templ;
    // An empty string selects the section under the "[]" header; it does not mean a search through
    // all sections.
    const char* section;
    const char* expected;
};

// While no stray ']' came before, the last '[' ahead of a ']' opens the field: "[a[b[Name]" keeps
// "[a[b" and replaces just "[Name]". Field names are not trimmed but stored keys are, so "[ Name]"
// misses both the mapping to LongName and every key. Sections whose names differ only in case do
// not merge: [var2] hides the earlier [Var2], and Suffix, set only there, reads as empty.
const ExpandCase kExpandCases[] = {
    {"empty_template", "", "", ""},
    {"no_brackets", "plain text <CR>", "Var1", "plain text <CR>"},
    {"one_placeholder", "N=[Name];", "", "N=Widget;"},
    {"name_lower", "[name]", "", "Widget"},
    {"name_upper", "[NAME]", "", "Widget"},
    {"name_mixed", "[nAmE]", "", "Widget"},
    {"long_name", "[LongName]", "", "Widget"},
    {"key_case_ignored", "[lONGnAME]", "", "Widget"},
    {"blank_after_open", "<[ Name]>", "", "<>"},
    {"blank_before_close", "<[Name ]>", "", "<>"},
    {"trimmed_key_reads_untrimmed_name", "[Padded]", "", "trimmed"},
    {"double_brackets", "[[Name]]", "", "[Widget]"},
    {"close_before_open", "]x[Name]", "", "]xWidget"},
    {"close_only", "a]b]c", "", "a]b]c"},
    {"close_then_open", "][", "", "]["},
    {"several_open_before_close", "[a[b[Name]", "", "[a[bWidget"},
    {"open_text_then_placeholder", "[some text [Name] end", "", "[some text Widget end"},
    // After a lone "]", the first "[" opens, and the field runs to the next "]".
    {"first_open_after_lone_close", "]x[a[Name]y", "", "]xodd keyy"},
    {"open_without_close", "x[Name", "", "x[Name"},
    {"open_without_close_after_placeholder", "[Name] and [Prefix", "", "Widget and [Prefix"},
    {"trailing_open", "[Name][", "", "Widget["},
    {"empty_placeholder", "<[]>", "", "<empty key>"},
    {"empty_placeholder_without_empty_key", "<[]>", "Var1", "<>"},
    {"value_not_rescanned", "[Bracketed]", "", "[Prefix]"},
    {"token_in_value_kept", "[Token]", "", "<CR>"},
    {"quotes_removed", "[Prefix]x", "", "P-x"},
    {"name_key_unreachable", "[Name]", "", "Widget"},
    {"missing_key", "a[Nothing]b", "", "ab"},
    {"adjacent_placeholders", "[Name][Length][Name]", "Var1", "Article12Article"},
    {"variable_section", "[Name]:[Length]", "Var1", "Article:12"},
    {"section_case_ignored", "[Name]", "VAR1", "Article"},
    {"unknown_section", "a[Name]b[Length]c", "Var9", "abc"},
    {"duplicate_section_reads_later", "[Name]", "Var2", "second of two"},
    {"duplicate_section_hides_earlier_keys", "<[Suffix]>", "var2", "<>"},
    {"key_before_first_section_ignored", "<[ignored]>", "", "<>"},
    {"id_readable_as_field", "[ID]", "Var1", "1"},
};

class ExpandTemplateTest : public testing::TestWithParam<ExpandCase> {
protected:
    // GoogleTest builds a new fixture object for each case, so the text is parsed afresh and no
    // case can affect the next. The const also makes sure that expansion needs only read access to
    // the variables.
    const TMemIniFile variables_ = TMemIniFile::FromText(kVariables);
};

TEST_P(ExpandTemplateTest, ReplacesPlaceholders)
{
    const ExpandCase& c = GetParam();
    EXPECT_EQ(ExpandTemplate(variables_, c.templ, c.section), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExpandTemplateTest, testing::ValuesIn(kExpandCases),
                         [](const testing::TestParamInfo<ExpandCase>& info) { return info.param.name; });

// Without a "[]" header there is no section with the empty name, whatever else the file holds.
TEST(ExpandTemplate, EmptySectionNameNeedsEmptyHeader)
{
    // This first LongName stands before any header, so it belongs to no section and must not be
    // taken for part of the empty one.
    const TMemIniFile without = TMemIniFile::FromText("LongName=before\r\n[Var1]\r\nLongName=Article\r\n");
    EXPECT_EQ(ExpandTemplate(without, "<[Name]>", ""), "<>");
    const TMemIniFile with = TMemIniFile::FromText("[Var1]\r\nLongName=Article\r\n[]\r\nLongName=Doc\r\n");
    EXPECT_EQ(ExpandTemplate(with, "<[Name]>", ""), "<Doc>");
}

TEST(ExpandTemplate, BytesOutsidePlaceholdersKept)
{
    const TMemIniFile variables = TMemIniFile::FromText("[]\r\nLongName=\xE9t\xE9\r\n");
    EXPECT_EQ(ExpandTemplate(variables, "\x01\x1B\xC4\xD6[Name]\xFC\x7F", ""), "\x01\x1B\xC4\xD6\xE9t\xE9\xFC\x7F");
}

// A scan that erased the front of the text, or searched again from its start, at each
// placeholder would need hours here; the bound only separates linear from quadratic.
TEST(ExpandTemplate, LongTemplatesTakeLinearTime)
{
    const TMemIniFile variables = TMemIniFile::FromText(kVariables);
    const int count = 200000;
    struct Shape {
        const char* name;
        std::string piece;
        std::string expected;
    };
    // Each piece is repeated 200000 times, so work that grows with the square of the count would
    // dominate. The second and third shapes put a stray bracket before every placeholder, where a
    // search restarted too far back would repeat its work.
    const Shape shapes[] = {
        {"placeholders", "[Name]", "Widget"},
        {"close_before_each", "][Name]", "]Widget"},
        {"open_before_each", "[x[Name]", "[xWidget"},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const Shape& shape : shapes) {
        std::string templ, expected;
        for (int i = 0; i < count; ++i) {
            templ += shape.piece;
            expected += shape.expected;
        }
        EXPECT_EQ(ExpandTemplate(variables, templ, ""), expected) << shape.name;
    }
    // Many opening brackets before the only closing one.
    const std::string opens(count, '[');
    // The last of the 200000 opening brackets starts the field, so the other 199999 stay in the
    // output, hence substr(1).
    EXPECT_EQ(ExpandTemplate(variables, opens + "Name]", ""), opens.substr(1) + "Widget");
    // Many closing brackets and no opening one, then a placeholder at the very end.
    const std::string closes(count, ']');
    EXPECT_EQ(ExpandTemplate(variables, closes + "[Name]", ""), closes + "Widget");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

struct MapCase {
    const char* fieldName;
    const char* key;
};

// The whole name must match, ignoring ASCII case. "Nam", "Names" and names with a blank come back
// unchanged, and so does the one with byte C1 in place of the A.
const MapCase kMapCases[] = {
    {"Name", "LongName"},    {"name", "LongName"},     {"NAME", "LongName"},
    {"nAmE", "LongName"},    {"LongName", "LongName"}, {" Name", " Name"},
    {"Name ", "Name "},      {"Names", "Names"},       {"Nam", "Nam"},
    {"", ""},                {"Prefix", "Prefix"},     {"N\xC1ME", "N\xC1ME"},
};

TEST(MapFieldName, FoldsOnlyName)
{
    for (const MapCase& c : kMapCases) EXPECT_EQ(MapFieldName(c.fieldName), c.key) << '"' << c.fieldName << '"';
}

struct QuoteCase {
    const char* name;
    const char* stored;
    const char* read;
};

// Quotes go only from values of at least three characters, at most one from each end, and each end
// is treated on its own, so a quote at just one end of abc is removed too. The stored length
// decides: three quotes lose the front one, and although two are left then, the back one still
// goes, leaving one.
const QuoteCase kQuoteCases[] = {
    {"one_quote", "\"", "\""},
    {"two_quotes", "\"\"", "\"\""},
    {"two_chars_quoted_front", "\"a", "\"a"},
    {"three_quotes", "\"\"\"", "\""},
    {"four_quotes", "\"\"\"\"", "\"\""},
    {"enclosed", "\"abc\"", "abc"},
    {"enclosed_one_char", "\"a\"", "a"},
    {"front_only", "\"abc", "abc"},
    {"back_only", "abc\"", "abc"},
    {"inner_quotes_kept", "\"say \"hi\"\"", "say \"hi\""},
    {"inner_only", "a\"b", "a\"b"},
    {"unquoted", "text", "text"},
    {"one_char", "x", "x"},
};

TEST(ReadFieldValue, RemovesEnclosingQuotes)
{
    for (const QuoteCase& c : kQuoteCases) {
        const TMemIniFile variables = TMemIniFile::FromText(std::string("[S]\r\nK=") + c.stored + "\r\n");
        EXPECT_EQ(ReadFieldValue(variables, "K", "S"), c.read) << c.name;
    }
}

TEST(ReadFieldValue, MissingSectionOrKeyIsEmpty)
{
    const TMemIniFile variables = TMemIniFile::FromText("[S]\r\nK=v\r\n");
    EXPECT_EQ(ReadFieldValue(variables, "K", "S"), "v");
    EXPECT_EQ(ReadFieldValue(variables, "k", "s"), "v");
    EXPECT_EQ(ReadFieldValue(variables, "Other", "S"), "");
    EXPECT_EQ(ReadFieldValue(variables, "K", "T"), "");
    EXPECT_EQ(ReadFieldValue(variables, "K", ""), "");
}

TEST(LabelVariableFileName, ReplacesOrAppendsExtension)
{
    // Only the part after the last dot of the file name changes, so label.tar.gz becomes
    // label.tar.lvr. A dot in a folder name or before a colon starts no extension; .lvr is
    // appended there, and an empty name yields .lvr alone.
    const struct {
        const char* stream;
        const char* variables;
    } cases[] = {
        {"C:\\Jobs\\label.prn", "C:\\Jobs\\label.lvr"},
        {"C:\\Jobs\\label", "C:\\Jobs\\label.lvr"},
        {"C:\\Jobs\\label.tar.gz", "C:\\Jobs\\label.tar.lvr"},
        {"C:\\Jobs.old\\label", "C:\\Jobs.old\\label.lvr"},
        {"label.", "label.lvr"},
        {"a.b:label", "a.b:label.lvr"},
        {"", ".lvr"},
    };
    for (const auto& c : cases) EXPECT_EQ(LabelVariableFileName(c.stream), c.variables) << c.stream;
}

}  // namespace
