/*
 * Holds the constant language table and turns the host's language index into the dictionary's. The
 * lookup goes by row position alone and does not read Number, so the order of the rows is part of
 * the contract.
 */
#include "langdef.h"

namespace qex {

namespace {

// Edition tags: STD standard, PRO professional, ENT enterprise, LITE entry level, SRV print
// server, OEM white-label builds.
const char kAll[] = "STD;PRO;ENT;LITE;SRV;OEM";
const char kWestern[] = "STD;PRO;ENT;LITE;OEM";
// Besides kAll, the one list here that includes SRV.
const char kBusiness[] = "PRO;ENT;SRV";
const char kAsian[] = "PRO;ENT;OEM";

}  // namespace

// A new row goes at the end, with LanguageCount raised to match, because moving a row changes what
// an index means. LanguageID keeps the primary language in its low ten bits and the sub-language
// above them: 0x0816 is language 0x16, sub-language 2, and 0x0416 is sub-language 1 of the same.
// LanguageID and IsoCode are not unique keys, as FIN and FST share both.
const recLang Languages[LanguageCount] = {
    {"ENG", 1, 0x0409, "en", "", kAll, 25, "English"},
    {"SLO", 2, 0x0424, "sl", "", kAll, 1, "Slovenian"},
    {"CRO", 3, 0x041A, "hr", "", kWestern, 2, "Croatian"},
    {"GER", 4, 0x0407, "de", "", kAll, 3, "German"},
    {"DAN", 5, 0x0406, "da", "", kWestern, 4, "Danish"},
    {"FRA", 6, 0x040C, "fr", "", kAll, 7, "French"},
    {"SPA", 7, 0x040A, "es", "", kAll, 6, "Spanish"},
    {"ITA", 8, 0x0410, "it", "", kAll, 8, "Italian"},
    {"FIN", 9, 0x040B, "fi", "", kWestern, 10, "Finnish"},
    {"DUT", 10, 0x0413, "nl", "", kWestern, 16, "Dutch"},
    {"POR", 11, 0x0816, "pt", "Portugese (Portugal)", kWestern, 0, "Portuguese"},
    {"CZE", 12, 0x0405, "cs", "", kWestern, 20, "Czech"},
    {"POL", 13, 0x0415, "pl", "", kWestern, 11, "Polish"},
    {"HUN", 14, 0x040E, "hu", "", kWestern, 9, "Hungarian"},
    {"RUS", 15, 0x0419, "ru", "", kBusiness, 5, "Russian"},
    {"GRE", 16, 0x0408, "el", "", "STD", 0, "Greek"},
    {"TUR", 17, 0x041F, "tr", "", kBusiness, 28, "Turkish"},
    {"SWE", 18, 0x041D, "sv", "", kWestern, 19, "Swedish"},
    {"HEB", 19, 0x040D, "he", "", "PRO;ENT", 17, "Hebrew"},
    {"SVK", 20, 0x041B, "sk", "", kWestern, 12, "Slovak"},
    {"LIT", 21, 0x0427, "lt", "", "STD;PRO", 13, "Lithuanian"},
    {"CHI", 22, 0x0404, "zh-ch", "Chinese (Taiwan)", kAsian, 14, "Traditional Chinese"},
    {"SCH", 23, 0x0804, "zh-ch", "Chinese (PRC)", kAsian, 15, "Simplified Chinese"},
    {"TAI", 24, 0x041E, "th", "", kAsian, 18, "Thai"},
    {"KOR", 25, 0x0412, "ko", "", kAsian, 27, "Korean"},
    {"JAP", 26, 0x0411, "ja", "", kAsian, 21, "Japanese"},
    {"UKR", 27, 0x0422, "uk", "", kBusiness, 22, "Ukrainian"},
    {"FST", 28, 0x040B, "fi", "", "OEM", 0, "Finnish"},
    {"NOR", 29, 0x0414, "no", "", kWestern, 26, "Norwegian"},
    {"PBR", 30, 0x0416, "pt-br", "Portugese (Brazil)", kAll, 29, "Portuguese (Brazil)"},
};

int16_t GetDictionaryLanguage(int32_t index)
{
    // Checked before the subtraction below, so that neither 0 nor 31 reaches outside the table.
    if (index < 1 || index > LanguageCount) return 0;
    // Index 12 reads row 11, CZE, and gives 20. POR, GRE and FST hold 0, so a result of 0 does not
    // prove that the index was out of range.
    return Languages[index - 1].DictLanguage;
}

}  // namespace qex
