// Template expansion against the label variable file, and special-character decoding.
// Portable: the code page conversion comes from the platform layer.
#pragma once

#include <string>

namespace qex {

class TMemIniFile;

// The stream file's name with the extension ".lvr" (ChangeFileExt rule).
std::string LabelVariableFileName(const std::string& streamFile);

// "Name" in any ASCII letter case reads "LongName"; any other field name is itself.
std::string MapFieldName(const std::string& fieldName);
// The key's value in the section of the loaded variable file, enclosing double quotes removed.
std::string ReadFieldValue(const TMemIniFile& variables, const std::string& key, const std::string& sectionName);
// Replaces each [field] placeholder by its value; never fails; linear in the template's length.
std::string ExpandTemplate(const TMemIniFile& variables, const std::string& templ, const std::string& sectionName);

// Replaces "<MNEMONIC>" and "<#hh>" tokens by their bytes; never fails.
std::string DecodeSpecialChars(const std::string& text);
// Position P counts from 0 here; the caller guarantees P + 1 lies inside the text.
bool HexPairToByte(const std::string& text, std::string::size_type p, unsigned char& value);

}  // namespace qex
