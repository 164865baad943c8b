// The export stream rewriter's core: the scan over marker blocks, the marker texts and the
// target's bytes. Portable: the files reach it as a ByteSource and a ByteSink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qex {

class TMemIniFile;

// Where the stream's bytes come from. Read returns how many bytes it gave, 0 only at the end.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual size_t Read(char* buffer, size_t count) = 0;
};

// Where the target's bytes go. Write returns false when not all of them could be written.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool Write(const char* data, size_t count) = 0;
};

// The six templates of a print system's section, empty when missing.
struct PrintSystemTemplates {
    std::string Variables;
    std::string StartPage;
    std::string EndPage;
    std::string Quantity;
    std::string StartDoc;
    std::string EndDoc;
};

// The text that replaces one marker block. The variable file is a snapshot for the whole
// export, so the "ID" of each section is read once, up front: a look-up then costs the same
// whatever the number of variables.
class MarkerTexts {
public:
    MarkerTexts(const PrintSystemTemplates& templates, const TMemIniFile& variables);

    // ExpandMarker: sets Output to the block's text, expanded and decoded. False when the code
    // is not one of the fixed codes and is no number either.
    bool ExpandMarker(const std::string& code, std::string& output) const;

    // ExpandMarker's result for a code of at most three bytes, worked out on the code's first
    // use and kept for the rest of the export: the templates and the variable file do not change
    // meanwhile. Null when the code is no number.
    const std::string* TextFor(const char* code, size_t length);

    // The first section, in file order, whose "ID" reads as Id; empty when none has it.
    const std::string& VariableSection(int32_t id) const;

private:
    struct Known {
        bool valid;
        std::string text;
    };

    const PrintSystemTemplates& templates_;
    const TMemIniFile& variables_;
    std::unordered_map<int32_t, std::string> sectionById_;
    std::string noSection_;
    std::unordered_map<uint32_t, Known> byCode_;  // key: the code's length and bytes
};

enum class ExportOutcome {
    Done,          // the whole target is written
    BadBlock,      // a marker block's length or code is no number, or the block is cut short there
    WriteFailed,   // the target refused bytes; what it took stays
};

// Writes the target: "StartDoc" expanded, the stream with each block replaced, "EndDoc"
// expanded. Reads and writes in blocks; counts are 64-bit. Whatever was written before a
// failure or an exception reaches the sink.
ExportOutcome WriteExport(ByteSource& stream, ByteSink& target, const PrintSystemTemplates& templates,
                          const TMemIniFile& variables);

}  // namespace qex
