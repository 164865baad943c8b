#include "ExportStream.h"

#include <algorithm>
#include <cstring>

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <emmintrin.h>
#endif

#include "Classes.h"
#include "IniFiles.h"
#include "SysUtils.h"
#include "Templates.h"

namespace qex {

namespace {

constexpr char kEsc = 0x1B;
constexpr size_t kBlockSize = 1024 * 1024;
// A marker block: ESC ESC "#", a three-byte length field and at most 999 payload bytes.
constexpr size_t kHeaderSize = 6;
constexpr size_t kLongestBlock = kHeaderSize + 999;

// The offset of the first ESC in Bytes, or Count when there is none. Plain data is most of a
// stream, and a byte loop here would cost more than the file system, so x86 compares 16 bytes
// at a time (every processor that runs the host has SSE2) and others a machine word at a time.
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
__attribute__((target("sse2"))) size_t FindEsc(const char* bytes, size_t count)
{
    const __m128i escs = _mm_set1_epi8(kEsc);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(block, escs));
        if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    for (; i < count; ++i)
        if (bytes[i] == kEsc) return i;
    return count;
}
#else
size_t FindEsc(const char* bytes, size_t count)
{
    using Word = size_t;
    constexpr Word kOnes = ~Word{0} / 0xFF;  // 0x0101...01
    constexpr Word kHighs = kOnes * 0x80;
    constexpr Word kEscs = kOnes * static_cast<unsigned char>(kEsc);
    size_t i = 0;
    for (; i + sizeof(Word) <= count; i += sizeof(Word)) {
        Word word;
        std::memcpy(&word, bytes + i, sizeof word);
        const Word x = word ^ kEscs;  // a zero byte where an ESC stands
        if (((x - kOnes) & ~x & kHighs) != 0) break;
    }
    for (; i < count; ++i)
        if (bytes[i] == kEsc) return i;
    return count;
}
#endif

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

ExportOutcome Scan(BlockReader& in, BlockWriter& out, MarkerTexts& texts)
{
    for (;;) {
        size_t available = in.Ensure(1);
        if (available == 0) return ExportOutcome::Done;
        const char* bytes = in.Data();

        // Plain data up to the next ESC goes out in one piece.
        if (bytes[0] != kEsc) {
            const size_t run = FindEsc(bytes, available);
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
        const std::string* text = texts.TextFor(bytes + kHeaderSize, codeLength);
        if (text == nullptr) return ExportOutcome::BadBlock;
        out.Append(*text);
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

const std::string* MarkerTexts::TextFor(const char* code, size_t length)
{
    uint32_t key = static_cast<uint32_t>(length) << 24;
    for (size_t i = 0; i < length; ++i) key |= static_cast<uint32_t>(static_cast<unsigned char>(code[i])) << (16 - 8 * i);
    auto found = byCode_.find(key);
    if (found == byCode_.end()) {
        Known known{false, std::string()};
        known.valid = ExpandMarker(std::string(code, length), known.text);
        found = byCode_.emplace(key, std::move(known)).first;
    }
    return found->second.valid ? &found->second.text : nullptr;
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
    MarkerTexts texts(templates, variables);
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
