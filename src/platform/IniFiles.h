// The in-memory INI file and its dialect, which every INI reader and writer of the library
// shares: the definitions file, the label variable file and the branding file. Portable.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Classes.h"

namespace qex {

class TMemIniFile {
public:
    // Reads the whole file now; a missing file (or a folder of that name) gives an empty copy.
    // A file that exists but cannot be read raises EFOpenError.
    explicit TMemIniFile(std::string fileName);

    // A copy parsed from text, bound to FileName (without one, UpdateFile fails to create it).
    static TMemIniFile FromText(const std::string& text, std::string fileName = std::string());

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t fallback) const;
    bool SectionExists(const std::string& section) const;
    void ReadSections(TStringList& list) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void EraseSection(const std::string& section);

    // The copy in the file's form: each section's header, its kept lines, an empty line; CR LF.
    std::string Text() const;
    // Writes Text() over the file named at creation.
    void UpdateFile() const;

private:
    struct Line {
        std::string text;      // as the file gives it back: "name=value" or the kept line
        bool isKey = false;
        std::string keyUpper;  // upper-cased key name, for look-ups
        std::string::size_type valuePos = 0;
    };
    struct Section {
        std::string name;
        std::string nameUpper;
        std::vector<Line> lines;
    };

    TMemIniFile() = default;
    void Parse(const std::string& bytes);
    void Reindex();
    const Section* Find(const std::string& section) const;
    Section* Find(const std::string& section);
    static const Line* FindKey(const Section& section, const std::string& keyUpper);
    static Line MakeKeyLine(const std::string& key, const std::string& value);

    std::string fileName_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> lastByName_;  // upper-cased name -> last section
};

}  // namespace qex
