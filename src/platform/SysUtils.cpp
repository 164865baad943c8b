/*
 * Provides the portable text helpers: pattern filling, number parsing, trimming, case changes and
 * file name splitting. StrToInt and StrToIntDef both rest on TryStrToInt and differ only in what
 * they do with a refused text. The file name helpers rest on LastDelimiter, which uses the
 * platform's IsLeadByte to step over double-byte characters, so a name is not cut in the middle of
 * one.
 */
#include "SysUtils.h"

#include <cstring>

namespace qex {

std::string Format(const std::string& pattern, std::initializer_list<std::string> args)
{
    std::string out;
    out.reserve(pattern.size() + 32);
    auto next = args.begin();
    for (std::string::size_type i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            // Once the arguments run out, a further "%s" is copied as it stands. Inserted text
            // isn't scanned again, so a "%" inside an argument is harmless: "%s: 5%%" with "a"
            // gives "a: 5%".
            if (pattern[i + 1] == 's' && next != args.end()) {
                out += *next++;
                ++i;
                continue;
            }
            if (pattern[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

namespace {

// Gives -1 for a character that is no hexadecimal digit, which TryStrToInt takes as a refusal.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool TryStrToInt(const std::string& textIn, int32_t& value)
{
    const std::string text(textIn.c_str());  // the text ends at its first NUL
    std::string::size_type i = 0;
    const std::string::size_type n = text.size();
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix without digits, such as "-" or "0x", is refused, and so is empty text.
    if (i >= n) return false;
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = hex ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) return false;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Checked after each digit, so the 64-bit product can't overflow before an overlong number
        // is refused.
        if (magnitude > 0xFFFFFFFFull) return false;
    }
    if (hex) {
        // Hexadecimal fills the 32 bits as they are: "$FFFFFFFF" gives -1, and "-$1" gives the
        // same through the unsigned negation.
        uint32_t bits = static_cast<uint32_t>(magnitude);
        if (negative) bits = 0u - bits;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    if (negative) {
        // The negative side reaches one further, so "-2147483648" passes while "2147483648" is
        // refused. Negating in 64 bits keeps that limit from overflowing.
        if (magnitude > 2147483648ull) return false;
        value = static_cast<int32_t>(-static_cast<int64_t>(magnitude));
    } else {
        if (magnitude > 2147483647ull) return false;
        value = static_cast<int32_t>(magnitude);
    }
    return true;
}

int32_t StrToInt(const std::string& text)
{
    int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(Format("'%s' is not a valid integer value", {std::string(text.c_str())}));
    return value;
}

int32_t StrToIntDef(const std::string& text, int32_t fallback)
{
    int32_t value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}

std::string IntToStr(int64_t value)
{
    return std::to_string(value);
}

// The casts matter where char is signed: bytes above 127 would be negative there and be trimmed as
// blanks.
std::string Trim(const std::string& text)
{
    std::string::size_type first = 0;
    std::string::size_type last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 32) ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32) --last;
    return text.substr(first, last - first);
}

std::string AsciiUpperCase(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string LowerCase(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool SameTextAscii(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && AsciiUpperCase(a) == AsciiUpperCase(b);
}

// Scans from the front, because only the bytes before it tell whether a byte is a character of its
// own or the second half of one. In code page 932 that second half can be 0x5C, the code of the
// backslash.
std::string::size_type LastDelimiter(const std::string& delimiters, const std::string& text)
{
    std::string::size_type found = std::string::npos;
    std::string::size_type i = 0;
    while (i < text.size()) {
        if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
            i += 2;
            continue;
        }
        if (delimiters.find(text[i]) != std::string::npos) found = i;
        ++i;
    }
    return found;
}

std::string::size_type ExtensionPos(const std::string& fileName)
{
    // Including the path delimiters in the search rules out dots in folder names: for "dir.x\file"
    // the last match is the backslash, so there is no extension.
    const auto pos = LastDelimiter(".\\:", fileName);
    if (pos == std::string::npos || fileName[pos] != '.') return std::string::npos;
    return pos;
}

bool HasExtension(const std::string& fileName)
{
    return ExtensionPos(fileName) != std::string::npos;
}

// The new extension must bring its own dot: "a.txt" with ".ini" gives "a.ini". Empty text just
// removes the old one.
std::string ChangeFileExt(const std::string& fileName, const std::string& extension)
{
    const auto pos = ExtensionPos(fileName);
    return (pos == std::string::npos ? fileName : fileName.substr(0, pos)) + extension;
}

std::string ExtractFilePath(const std::string& fileName)
{
    const auto pos = LastDelimiter("\\:", fileName);
    return pos == std::string::npos ? std::string() : fileName.substr(0, pos + 1);
}

std::string IncludeTrailingPathDelimiter(const std::string& folder)
{
    // The test for empty text is needed: size() - 1 would wrap to npos, which is also what
    // LastDelimiter returns, and the folder would come back without its backslash. As it is, an
    // empty folder gives "\".
    if (!folder.empty() && LastDelimiter("\\", folder) == folder.size() - 1) return folder;
    return folder + '\\';
}

}  // namespace qex
