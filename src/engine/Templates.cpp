#include "Templates.h"

#include <cstring>

#include "IniFiles.h"
#include "CharTokens.h"
#include "SysUtils.h"

namespace qex {

std::string LabelVariableFileName(const std::string& streamFile)
{
    return ChangeFileExt(streamFile, ".lvr");
}

std::string MapFieldName(const std::string& fieldName)
{
    return SameTextAscii(fieldName, "Name") ? std::string("LongName") : fieldName;
}

std::string ReadFieldValue(const TMemIniFile& variables, const std::string& key, const std::string& sectionName)
{
    std::string value = variables.ReadString(sectionName, key, std::string());
    // Up to two characters stay as they are, so that a lone '"' or '""' is kept as data. They
    // are characters of the code page: in a double-byte one, '"' and one character are 3 bytes.
    if (value.size() < 3 || AnsiToWide(value).size() < 3) return value;
    if (value.front() == '"') value.erase(0, 1);
    if (!value.empty() && value.back() == '"') value.pop_back();
    return value;
}

namespace {

// The opening bracket of the next placeholder at or after `from`, or npos. When a "[" precedes the
// first "]", it is the last "[" before that "]"; otherwise it is the first "[". Nothing it looks
// at lies beyond the placeholder that the caller then consumes (or the scan ends there), so the
// expansion as a whole stays linear.
std::wstring::size_type NextOpening(const std::wstring& w, std::wstring::size_type from)
{
    const auto first = w.find(L'[', from);
    if (first == std::wstring::npos) return std::wstring::npos;
    const auto close = w.find(L']', from);
    if (close == std::wstring::npos || close < first) return first;
    return w.rfind(L'[', close);
}

}  // namespace

std::string ExpandTemplate(const TMemIniFile& variables, const std::string& templ, const std::string& sectionName)
{
    // Brackets are sought among characters, not bytes: in a double-byte code page a trailing
    // byte may have the value of "[" or "]".
    const std::wstring w = AnsiToWide(templ);
    std::wstring r;
    r.reserve(w.size());
    std::wstring::size_type pos = 0;  // start of what remains of the working text
    for (auto s = NextOpening(w, pos); s != std::wstring::npos; s = NextOpening(w, pos)) {
        r.append(w, pos, s - pos);
        pos = s;
        const auto c = w.find(L']', s);
        if (c == std::wstring::npos) break;
        const std::string field = WideToAnsi(w.substr(s + 1, c - s - 1));
        r += AnsiToWide(ReadFieldValue(variables, MapFieldName(field), sectionName));
        pos = c + 1;
    }
    r.append(w, pos, std::wstring::npos);
    return WideToAnsi(r);
}

bool HexPairToByte(const std::string& text, std::string::size_type p, unsigned char& value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    if (p + 1 >= text.size()) return false;
    int digits[2];
    for (int k = 0; k < 2; ++k) {
        char ch = text[p + k];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        const char* found = ch == '\0' ? nullptr : std::strchr(kDigits, ch);
        if (found == nullptr) return false;
        digits[k] = static_cast<int>(found - kDigits);
    }
    value = static_cast<unsigned char>(digits[0] * 16 + digits[1]);
    return true;
}

namespace {

// Length of the row's token "<MNEMONIC>" when it stands complete in `s` at `i`, else 0.
std::string::size_type TokenAt(const std::string& s, std::string::size_type i, const recSpecChar& row)
{
    std::string::size_type m = 4;
    while (m > 0 && row.Mnemonic[m - 1] == ' ') --m;
    const std::string::size_type length = m + 2;
    if (s.size() - i < length) return 0;
    if (s.compare(i + 1, m, row.Mnemonic, m) != 0 || s[i + m + 1] != '>') return 0;
    return length;
}

}  // namespace

std::string DecodeSpecialChars(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    const std::string::size_type l = s.size();
    std::string::size_type i = 0;
    while (i < l) {
        if (s[i] != '<') {
            out += s[i];
            ++i;
            continue;
        }
        if (i + 1 < l && s[i + 1] == '#') {
            unsigned char byte = 0;
            if (i + 4 < l && s[i + 4] == '>' && HexPairToByte(s, i + 2, byte)) {
                out += static_cast<char>(byte);
                i += 5;
            } else {
                // No row's token begins with "<#", so the table is not tried.
                out += '<';
                ++i;
            }
            continue;
        }
        std::string::size_type length = 0;
        for (const recSpecChar& row : SpecialChars) {
            length = TokenAt(s, i, row);
            if (length != 0) {
                out += static_cast<char>(row.Code);
                break;
            }
        }
        if (length == 0) {
            out += '<';
            length = 1;
        }
        i += length;
    }
    return out;
}

}  // namespace qex
