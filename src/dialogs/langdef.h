// The host's thirty user-interface languages and the translation dictionary's language for each.
#pragma once

#include <cstdint>

namespace qex {

constexpr int32_t LanguageCount = 30;

struct recLang {
    const char* Abbrev;       // three upper-case letters
    int32_t Number;           // the host's language index, 1-based row position
    int32_t LanguageID;       // Windows primary language and sub-language
    const char* IsoCode;      // lower case, in three rows with a region suffix
    const char* Region;       // regional variant; empty in most rows
    const char* Editions;     // ";"-separated tags of the host editions offering the language
    uint8_t DictLanguage;     // the language's index in the translation dictionary
    const char* EnglishName;
};

// Row i - 1 holds the host's language index i.
extern const recLang Languages[LanguageCount];

// The dictionary language for the host's language index 1 to 30. Any other index gives 0, the
// dictionary's master language, so the dialogs keep their native texts.
int16_t GetDictionaryLanguage(int32_t index);

}  // namespace qex
