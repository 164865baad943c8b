#include "ExportStream.h"

#include <algorithm>
#include <cstring>

#include "Classes.h"
#include "IniFiles.h"
#include "SysUtils.h"
#include "Templates.h"

namespace qex {

namespace {

constexpr char kEsc = 0x1B;
constexpr size_t kBlockSize = 64 * 1024;
// A marker block: ESC ESC "#", a three-byte length field and at most 999 payload bytes.
constexpr size_t kHeaderSize = 6;
constexpr size_t kLongestBlock = kHeaderSize + 999;

// The stream, read in blocks, with enough look-ahead to hold one whole marker block.
class BlockReader {
public:
    explicit BlockReader(ByteSource& source) : source_(source), buffer_(kBlockSize + kLongestBlock) {}

    // Makes at least Count bytes available unless the stream ends first; returns how many are.
    size_t Ensure(size_t count)
    {
        if (end_ - begin_ >= count || atEnd_) return end_ - begin_;
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        while (end_ < count && !atEnd_) {
            const size_t got = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
            if (got == 0) atEnd_ = true;
            end_ += got;
        }
        return end_ - begin_;
    }
    const char* Data() const { return buffer_.data() + begin_; }
    void Consume(size_t count) { begin_ += count; }

private:
    ByteSource& source_;
    std::vector<char> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool atEnd_ = false;
};

// The target, written in blocks. After the first refused write nothing more is sent.
class BlockWriter {
public:
    explicit BlockWriter(ByteSink& sink) : sink_(sink), buffer_(kBlockSize) {}

    void Append(const char* data, size_t count)
    {
        if (failed_ || count == 0) return;
        if (used_ + count > buffer_.size() && !Flush()) return;
        if (count >= buffer_.size()) {
            failed_ = !sink_.Write(data, count);
            return;
        }
        std::memcpy(buffer_.data() + used_, data, count);
        used_ += count;
    }
    void Append(const std::string& text) { Append(text.data(), text.size()); }

    bool Flush()
    {
        if (!failed_ && used_ > 0) failed_ = !sink_.Write(buffer_.data(), used_);
        used_ = 0;
        return !failed_;
    }
    bool Failed() const { return failed_; }

private:
    ByteSink& sink_;
    std::vector<char> buffer_;
    size_t used_ = 0;
    bool failed_ = false;
};

ExportOutcome Scan(BlockReader& in, BlockWriter& out, const MarkerTexts& texts)
{
    std::string text;
    for (;;) {
        size_t available = in.Ensure(1);
        if (available == 0) return ExportOutcome::Done;
        const char* bytes = in.Data();

        // Plain data up to the next ESC goes out in one piece.
        if (bytes[0] != kEsc) {
            const void* esc = std::memchr(bytes, kEsc, available);
            const size_t run = esc ? static_cast<size_t>(static_cast<const char*>(esc) - bytes) : available;
            out.Append(bytes, run);
            in.Consume(run);
            if (out.Failed()) return ExportOutcome::WriteFailed;
            continue;
        }

        // An ESC starts a block only when ESC "#" follows it; otherwise it is data and the scan
        // goes on right behind it.
        available = in.Ensure(3);
        bytes = in.Data();
        if (available < 3 || bytes[1] != kEsc || bytes[2] != '#') {
            out.Append(bytes, 1);
            in.Consume(1);
            if (out.Failed()) return ExportOutcome::WriteFailed;
            continue;
        }

        available = in.Ensure(kHeaderSize);
        if (available < kHeaderSize) return ExportOutcome::BadBlock;  // ends inside the length field
        int32_t length = 0;
        if (!TryStrToInt(std::string(in.Data() + 3, 3), length)) return ExportOutcome::BadBlock;
        const size_t payload = length > 0 ? static_cast<size_t>(length) : 0;
        available = in.Ensure(kHeaderSize + payload);
        bytes = in.Data();
        // A payload that the stream's end cuts short is fine once its code is complete.
        const size_t present = std::min(payload, available - kHeaderSize);
        const size_t codeLength = std::min<size_t>(payload, 3);
        if (present < codeLength) return ExportOutcome::BadBlock;
        if (!texts.ExpandMarker(std::string(bytes + kHeaderSize, codeLength), text)) return ExportOutcome::BadBlock;
        out.Append(text);
        in.Consume(kHeaderSize + present);
        if (out.Failed()) return ExportOutcome::WriteFailed;
    }
}

}  // namespace

MarkerTexts::MarkerTexts(const PrintSystemTemplates& templates, const TMemIniFile& variables)
    : templates_(templates), variables_(variables)
{
    TStringList sections;
    variables.ReadSections(sections);
    for (const std::string& name : sections) sectionById_.emplace(variables.ReadInteger(name, "ID", 0), name);
}

const std::string& MarkerTexts::VariableSection(int32_t id) const
{
    const auto found = sectionById_.find(id);
    return found == sectionById_.end() ? noSection_ : found->second;
}

bool MarkerTexts::ExpandMarker(const std::string& code, std::string& output) const
{
    static const char* const kVanishing[] = {"996", "994", "993", "992", "991", "990", "989"};
    output.clear();
    if (code == "999") {
        output = ExpandTemplate(variables_, templates_.StartPage, std::string());
    } else if (code == "998") {
        output = ExpandTemplate(variables_, templates_.EndPage, std::string());
    } else if (code == "997") {
        output = ExpandTemplate(variables_, templates_.Quantity, std::string());
    } else if (std::find(std::begin(kVanishing), std::end(kVanishing), code) == std::end(kVanishing)) {
        int32_t id = 0;
        if (!TryStrToInt(code, id)) return false;
        output = ExpandTemplate(variables_, templates_.Variables, VariableSection(id));
    }
    output = DecodeSpecialChars(output);
    return true;
}

ExportOutcome WriteExport(ByteSource& stream, ByteSink& target, const PrintSystemTemplates& templates,
                          const TMemIniFile& variables)
{
    const MarkerTexts texts(templates, variables);
    BlockReader in(stream);
    BlockWriter out(target);
    ExportOutcome outcome = ExportOutcome::Done;
    try {
        out.Append(ExpandTemplate(variables, templates.StartDoc, std::string()));
        outcome = Scan(in, out, texts);
        if (outcome == ExportOutcome::Done) out.Append(ExpandTemplate(variables, templates.EndDoc, std::string()));
    } catch (...) {
        out.Flush();
        throw;
    }
    if (!out.Flush()) return ExportOutcome::WriteFailed;
    return outcome;
}

}  // namespace qex
