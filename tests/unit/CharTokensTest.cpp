/*
 * Checks the table of control-character tokens and the decoder that turns tokens such as <CR> and
 * <#1B> into single bytes. One list of expected rows serves twice: it is compared index by index
 * with SpecialChars, and each of its tokens is then sent through DecodeSpecialChars, alone and
 * between letters. A second list pairs whole input texts with their results, mostly near misses
 * that must come back unchanged. The reader of two hex digits is also called directly, and a long
 * text closes the set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CharTokens.h"
#include "Templates.h"

using namespace qex;

namespace {

// The table as the marker menu lists it and the decoder tries it.
const struct {
    const char* token;
    unsigned char code;
    // Padded with blanks to four characters: CR carries two blanks, ESC one and FNC1 none.
    const char* mnemonic;
    const char* fullName;
} kRows[] = {
    {"<SOH>", 0x01, "SOH ", "Start of Heading"},
    {"<STX>", 0x02, "STX ", "Start of Text"},
    {"<ETX>", 0x03, "ETX ", "End of Text"},
    {"<EOT>", 0x04, "EOT ", "End of Transmission"},
    {"<ETB>", 0x17, "ETB ", "End Transmission Block"},
    {"<EM>", 0x19, "EM  ", "End of Medium"},
    {"<ENQ>", 0x05, "ENQ ", "Enquiry"},
    {"<ACK>", 0x06, "ACK ", "Acknowledgement"},
    {"<BEL>", 0x07, "BEL ", "Bell"},
    {"<BS>", 0x08, "BS  ", "Back Space"},
    {"<HT>", 0x09, "HT  ", "Horizontal Tab"},
    {"<VT>", 0x0B, "VT  ", "Vertical Tab"},
    {"<CR>", 0x0D, "CR  ", "Carriage Return"},
    {"<LF>", 0x0A, "LF  ", "Line Feed"},
    {"<FF>", 0x0C, "FF  ", "Form Feed"},
    {"<SO>", 0x0E, "SO  ", "Shift Out"},
    {"<SI>", 0x0F, "SI  ", "Shift In"},
    {"<DLE>", 0x10, "DLE ", "Data Link Escape"},
    {"<DC1>", 0x11, "DC1 ", "XON - Device Control 1"},
    {"<DC2>", 0x12, "DC2 ", "Device Control 2"},
    {"<DC3>", 0x13, "DC3 ", "XOFF - Device Control 3"},
    {"<DC4>", 0x14, "DC4 ", "Device Control 4"},
    {"<FS>", 0x1C, "FS  ", "File Separator"},
    {"<GS>", 0x1D, "GS  ", "Group Separator"},
    {"<RS>", 0x1E, "RS  ", "Record Separator"},
    {"<US>", 0x1F, "US  ", "Unit Separator"},
    {"<NAK>", 0x15, "NAK ", "Negative Acknowledgement"},
    {"<SYN>", 0x16, "SYN ", "Synchronous Idle"},
    {"<CAN>", 0x18, "CAN ", "Cancel"},
    {"<SUB>", 0x1A, "SUB ", "Substitute"},
    {"<ESC>", 0x1B, "ESC ", "Escape"},
    {"<FNC1>", 0xBC, "FNC1", "Function Code 1"},
    {"<FNC2>", 0xBD, "FNC2", "Function Code 2"},
    {"<FNC3>", 0xBE, "FNC3", "Function Code 3"},
    {"<FNC4>", 0xBF, "FNC4", "Function Code 4"},
};
// A row added to only one of the two tables stops the build here; without this, the loop below
// could index past the end of kRows.
static_assert(sizeof kRows / sizeof kRows[0] == SpecialCharCount, "one expected row per table row");

TEST(SpecialChars, RowsInTableOrder)
{
    for (int i = 0; i < SpecialCharCount; ++i) {
        SCOPED_TRACE(kRows[i].token);
        EXPECT_EQ(SpecialChars[i].Code, kRows[i].code);
        EXPECT_STREQ(SpecialChars[i].Mnemonic, kRows[i].mnemonic);
        EXPECT_EQ(std::strlen(SpecialChars[i].Mnemonic), 4u);
        EXPECT_STREQ(SpecialChars[i].FullName, kRows[i].fullName);
    }
}

TEST(DecodeSpecialChars, EveryTokenGivesItsCode)
{
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.token);
        EXPECT_EQ(DecodeSpecialChars(row.token), std::string(1, static_cast<char>(row.code)));
        // Letters on both sides show that a token is found inside a text and that its neighbours
        // survive.
        EXPECT_EQ(DecodeSpecialChars(std::string("a") + row.token + "b"),
                  std::string("a") + static_cast<char>(row.code) + "b");
    }
}

struct DecodeCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // A std::string, not a pointer, because some cases hold a NUL in the middle.
    std::string text;
    std::string decoded;
};

// Decoding is one pass: output is not looked at again. In "<<#23>41>" the first "<" opens no token
// and is copied, "<#23>" gives "#", and "41>" follows as text; the result "<#41>" stays as it is
// instead of becoming "A". After a failed match only the "<" is passed over, so "<CR<LF>" still
// decodes its second token.
const DecodeCase kDecodeCases[] = {
    {"empty", "", ""},
    {"no_token", "plain text", "plain text"},
    {"tokens_in_a_row", "<SO><SOH><SO>", "\x0E\x01\x0E"},
    {"token_between_text", "A<CR><LF>B", "A\r\nB"},
    {"lower_case", "<cr>", "<cr>"},
    {"mixed_case", "<Cr>", "<Cr>"},
    {"blank_after_open", "< CR>", "< CR>"},
    {"blank_before_close", "<CR >", "<CR >"},
    {"missing_close", "<CR", "<CR"},
    {"missing_close_then_token", "<CR<LF>", "<CR\n"},
    {"unknown_mnemonic", "<FNC5>", "<FNC5>"},
    {"prefix_of_mnemonic", "<FNC>", "<FNC>"},
    {"lone_open_at_end", "a<", "a<"},
    {"only_open", "<", "<"},
    {"open_before_token", "<<CR>", "<\r"},
    {"close_alone", "a>b", "a>b"},
    {"hex_lower", "<#1b>", "\x1B"},
    {"hex_upper", "<#1B>", "\x1B"},
    {"hex_mixed", "<#aF>", "\xAF"},
    {"hex_ff", "<#ff>", "\xFF"},
    {"hex_nul", "x<#00>y", std::string("x\0y", 3)},
    {"hex_bad_first_digit", "<#G1>", "<#G1>"},
    {"hex_bad_second_digit", "<#1G>", "<#1G>"},
    {"hex_one_digit", "<#1>", "<#1>"},
    {"hex_three_digits", "<#414>", "<#414>"},
    {"hex_no_digits", "<#>", "<#>"},
    {"hex_lone_hash_at_end", "<#", "<#"},
    {"hex_one_digit_at_end", "a<#1", "a<#1"},
    {"hex_two_digits_at_end", "a<#41", "a<#41"},
    {"hex_produced_open_not_a_token", "<#3C>CR>", "<CR>"},
    {"hex_produced_hash_not_a_token", "<<#23>41>", "<#41>"},
    {"open_before_hex", "<<#41>>", "<A>"},
    {"double_hash", "<##41>", "<##41>"},
    {"high_and_control_bytes_kept", "\x80\xFF\x01\t", "\x80\xFF\x01\t"},
    {"embedded_nul_kept", std::string("<\0CR>", 5), std::string("<\0CR>", 5)},
};

class DecodeSpecialCharsTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeSpecialCharsTest, Decodes)
{
    EXPECT_EQ(DecodeSpecialChars(GetParam().text), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeSpecialCharsTest, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(HexPairToByte, ReadsTwoDigitsAtPosition)
{
    // The digits are read from the given position, and whatever follows them does not matter:
    // "<#9a>" from 2 gives 0x9A. "12" from 1 has a single digit left and is refused, as are a
    // blank or a sign in place of a digit.
    const struct {
        const char* text;
        std::string::size_type p;
        bool ok;
        unsigned char value;
    } cases[] = {
        {"00", 0, true, 0x00}, {"1b", 0, true, 0x1B}, {"1B", 0, true, 0x1B}, {"fF", 0, true, 0xFF},
        {"<#9a>", 2, true, 0x9A}, {"x09", 1, true, 0x09}, {"G1", 0, false, 0}, {"1g", 0, false, 0},
        {" 1", 0, false, 0}, {"-1", 0, false, 0}, {"1", 0, false, 0}, {"12", 1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // 0x77 is none of the values expected below, so a write made in spite of a failure shows.
        unsigned char value = 0x77;
        EXPECT_EQ(HexPairToByte(c.text, c.p, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 0x77);  // untouched on failure
    }
}

TEST(DecodeSpecialChars, LongTextWithManyTokens)
{
    std::string text, decoded;
    for (int i = 0; i < 100000; ++i) {
        // Each round turns 16 characters into 8: "<" stays, "<#3C>" gives "<", "CR>" is text,
        // "<ESC>" gives one byte, and "x<" stays. The closing "<" meets the "<" of the next round,
        // so the rounds also test each other's edges.
        text += "<<#3C>CR><ESC>x<";
        decoded += "<<CR>\x1Bx<";
    }
    EXPECT_EQ(DecodeSpecialChars(text), decoded);
}

}  // namespace
