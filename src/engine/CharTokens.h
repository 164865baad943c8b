// The special-character table: the bytes that templates name by tokens in angle brackets.
#pragma once

#include <cstdint>

namespace qex {

struct recSpecChar {
    uint8_t Code;
    char Mnemonic[5];      // four characters, padded on the right with blanks, and a NUL
    const char* FullName;
};

constexpr int SpecialCharCount = 35;
extern const recSpecChar SpecialChars[SpecialCharCount];

void FinalizeSpecialChars();

}  // namespace qex
