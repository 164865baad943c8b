/*
 * Holds an INI file in memory as an ordered list of sections with ordered lines, so that it can be
 * searched, changed and written back in the same order. Parse fills sections_, and look-ups go
 * through lastByName_, which maps an upper-cased name to the index of the last section so named.
 * Among equal keys the last one wins too. Because the map holds positions, code that adds or
 * removes sections must bring it up to date. Changes stay in memory until UpdateFile writes them;
 * comments and blank lines are dropped in parsing and so are not written back.
 */
#include "IniFiles.h"

#include "SysUtils.h"

namespace qex {

TMemIniFile::TMemIniFile(std::string fileName) : fileName_(std::move(fileName))
{
    std::string bytes;
    // When no file is there yet the copy stays empty, and UpdateFile can create the file later.
    if (ReadFileBytes(fileName_, bytes)) Parse(bytes);
}

TMemIniFile TMemIniFile::FromText(const std::string& text, std::string fileName)
{
    TMemIniFile ini;
    ini.fileName_ = std::move(fileName);
    ini.Parse(text);
    return ini;
}

TMemIniFile::Line TMemIniFile::MakeKeyLine(const std::string& key, const std::string& value)
{
    Line line;
    line.text = key + "=" + value;
    line.isKey = true;
    line.keyUpper = AnsiUpperCase(key);
    // The value starts just after the "=": key "Width" and value "20" give "Width=20" and position
    // 6.
    line.valuePos = key.size() + 1;
    return line;
}

void TMemIniFile::Parse(const std::string& bytesIn)
{
    const std::string::size_type end = bytesIn.find('\0');  // a NUL ends the text
    const std::string::size_type size = end == std::string::npos ? bytesIn.size() : end;
    Section* current = nullptr;
    std::string::size_type pos = 0;
    while (pos < size) {
        std::string::size_type stop = pos;
        while (stop < size && bytesIn[stop] != '\r' && bytesIn[stop] != '\n') ++stop;
        const std::string line = Trim(bytesIn.substr(pos, stop - pos));
        pos = stop;
        if (pos < size && bytesIn[pos] == '\r') ++pos;
        // CR LF counts as one line end, and a lone CR or a lone LF ends a line too.
        if (stop < size && bytesIn[stop] == '\r' && pos < size && bytesIn[pos] == '\n') ++pos;
        else if (stop < size && bytesIn[stop] == '\n') ++pos;

        if (line.empty() || line[0] == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            Section section;
            section.name = Trim(line.substr(1, line.size() - 2));
            section.nameUpper = AnsiUpperCase(section.name);
            sections_.push_back(std::move(section));
            // push_back may move the sections in memory, so the pointer is taken anew after each
            // one.
            current = &sections_.back();
            continue;
        }
        // Lines above the first header belong to no section and are dropped.
        if (current == nullptr) continue;
        // The first "=" splits the line: "a = b=c" gives key "a" and value "b=c", kept as "a=b=c".
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            // A line without "=" is kept for Text and counts in SectionExists, but isKey stays
            // false, so key look-ups pass over it.
            Line kept;
            kept.text = line;
            current->lines.push_back(std::move(kept));
        } else {
            current->lines.push_back(MakeKeyLine(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))));
        }
    }
    Reindex();
}

void TMemIniFile::Reindex()
{
    lastByName_.clear();
    // A later section of the same name overwrites the earlier index, which makes the last one win.
    for (size_t i = 0; i < sections_.size(); ++i) lastByName_[sections_[i].nameUpper] = i;
}

const TMemIniFile::Section* TMemIniFile::Find(const std::string& section) const
{
    const auto it = lastByName_.find(AnsiUpperCase(section));
    return it == lastByName_.end() ? nullptr : &sections_[it->second];
}

TMemIniFile::Section* TMemIniFile::Find(const std::string& section)
{
    const auto it = lastByName_.find(AnsiUpperCase(section));
    return it == lastByName_.end() ? nullptr : &sections_[it->second];
}

const TMemIniFile::Line* TMemIniFile::FindKey(const Section& section, const std::string& keyUpper)
{
    for (auto it = section.lines.rbegin(); it != section.lines.rend(); ++it)
        if (it->isKey && it->keyUpper == keyUpper) return &*it;
    return nullptr;
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& fallback) const
{
    const Section* found = Find(section);
    if (found == nullptr) return fallback;
    const Line* line = FindKey(*found, AnsiUpperCase(key));
    return line == nullptr ? fallback : line->text.substr(line->valuePos);
}

int32_t TMemIniFile::ReadInteger(const std::string& section, const std::string& key,
                                 int32_t fallback) const
{
    // A missing key reads as empty text, which is no number, so the fallback covers missing and
    // malformed values alike.
    return StrToIntDef(ReadString(section, key, std::string()), fallback);
}

bool TMemIniFile::SectionExists(const std::string& section) const
{
    const Section* found = Find(section);
    // A header with no lines kept under it counts as absent.
    return found != nullptr && !found->lines.empty();
}

void TMemIniFile::ReadSections(TStringList& list) const
{
    list.Clear();
    for (const auto& section : sections_) list.Add(section.name);
}

void TMemIniFile::WriteString(const std::string& section, const std::string& key,
                              const std::string& value)
{
    Section* found = Find(section);
    if (found == nullptr) {
        Section added;
        added.name = section;
        added.nameUpper = AnsiUpperCase(section);
        sections_.push_back(std::move(added));
        // The section was appended, so no other index changes and a full Reindex isn't needed.
        lastByName_[sections_.back().nameUpper] = sections_.size() - 1;
        found = &sections_.back();
    }
    const std::string keyUpper = AnsiUpperCase(key);
    // Searches from the end as FindKey does, so the line replaced is the one ReadString returns.
    // It keeps its place but takes the caller's spelling of the key.
    for (auto it = found->lines.rbegin(); it != found->lines.rend(); ++it) {
        if (it->isKey && it->keyUpper == keyUpper) {
            *it = MakeKeyLine(key, value);
            return;
        }
    }
    found->lines.push_back(MakeKeyLine(key, value));
}

void TMemIniFile::EraseSection(const std::string& section)
{
    const auto it = lastByName_.find(AnsiUpperCase(section));
    if (it == lastByName_.end()) return;
    sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(it->second));
    // Erasing shifts the sections behind it, so their indexes must be rebuilt. An earlier section
    // of the same name, if there is one, now becomes the one found.
    Reindex();
}

std::string TMemIniFile::Text() const
{
    std::string text;
    for (const auto& section : sections_) {
        text += "[" + section.name + "]\r\n";
        for (const auto& line : section.lines) text += line.text + "\r\n";
        text += "\r\n";
    }
    return text;
}

void TMemIniFile::UpdateFile() const
{
    ReplaceFileBytes(fileName_, Text());
}

}  // namespace qex
