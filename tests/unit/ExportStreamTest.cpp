// The stream rewriter's core: marker blocks, their codes and texts, and the target's bytes,
// over in-memory sources and sinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "ExportStream.h"
#include "IniFiles.h"

using namespace qex;

namespace {

// N counts the NUL that ends the literal, hence N - 1; NULs inside are kept, which a plain
// conversion from const char* would cut off.
template <size_t N>
std::string Bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}

// A marker block with the length field and payload as given.
std::string Block(const std::string& lengthField, const std::string& payload)
{
    // Block("003", "999") gives nine bytes: ESC ESC "#", three of length and three of payload. The
    // length is not checked against the payload, which lets the tests build cut and malformed
    // blocks.
    return "\x1B\x1B#" + lengthField + payload;
}

// Hands out the bytes in pieces of at most Chunk, as a file read in odd sizes would.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string bytes, size_t chunk = 1 << 20) : bytes_(std::move(bytes)), chunk_(chunk) {}
    size_t Read(char* buffer, size_t count) override
    {
        // At the end of the bytes n becomes 0, which tells the reader that the stream is over. As
        // n never exceeds what is left, pos_ cannot pass the end and the subtraction cannot wrap.
        const size_t n = std::min({count, chunk_, bytes_.size() - pos_});
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    std::string bytes_;
    size_t chunk_;
    size_t pos_ = 0;
};

// Takes bytes until Capacity is reached; a write beyond it is refused, its fitting part kept.
class MemorySink : public ByteSink {
public:
    // The default, npos, stands for no limit.
    explicit MemorySink(size_t capacity = std::string::npos) : capacity_(capacity) {}
    bool Write(const char* data, size_t count) override
    {
        ++writes;
        // Tested before this call can set the flag itself, so the refused write is not counted,
        // only those that come after it.
        if (refused) ++writesAfterRefusal;
        // With a capacity of 100000 and 65536 bytes held, room is 34464: a write of 65536 bytes
        // then leaves its first 34464 here and returns false.
        const size_t room = capacity_ - std::min(capacity_, bytes.size());
        bytes.append(data, std::min(room, count));
        if (count > room) refused = true;
        return count <= room;
    }
    std::string bytes;
    int writes = 0;
    bool refused = false;
    int writesAfterRefusal = 0;

private:
    size_t capacity_;
};

// Keeps the target beside the outcome, because the tests also check what was written before an
// export broke off.
struct Outcome {
    ExportOutcome outcome;
    std::string target;
};

// The braces make each expansion visible: a variable without a value still leaves "{}", while a
// code that vanishes leaves nothing. StartDoc and EndDoc stay unset, so a test that wants them
// sets them itself.
PrintSystemTemplates PlainTemplates()
{
    PrintSystemTemplates t;
    t.StartPage = "{page}";
    t.EndPage = "{end}";
    t.Quantity = "{qty}";
    t.Variables = "{[Name]}";
    return t;
}

// ID 10 is there to be reached by the hexadecimal code "xA". ID 995 lies among the codes 989 to
// 999, the others of which give a fixed text or nothing.
const char* const kVariables =
    "[First]\r\nID=7\r\nLongName=seven\r\n"
    "[Second]\r\nID=12\r\nLongName=twelve\r\n"
    "[Third]\r\nID=10\r\nLongName=ten\r\n"
    "[Fourth]\r\nID=995\r\nLongName=nine-nine-five\r\n";

// Runs one export from memory to memory. The source keeps its default piece of 1 MiB, so splitting
// a stream into small reads is left to the Chunks tests.
Outcome Export(const std::string& stream, const PrintSystemTemplates& templates = PlainTemplates(),
           const std::string& variables = kVariables)
{
    const TMemIniFile ini = TMemIniFile::FromText(variables);
    MemorySource source(stream);
    MemorySink sink;
    const ExportOutcome outcome = WriteExport(source, sink, templates, ini);
    return {outcome, sink.bytes};
}

TEST(ExportStream, WorkedExample)
{
    PrintSystemTemplates t;
    t.StartPage = "<FF>";
    t.Variables = "[Name]";
    // Byte by byte: 41 42 is "AB"; the first block has length 003 and code 999 and becomes the
    // form feed 0C; 43 is "C"; the second has length 005 and code 012, which finds ID 12 and gives
    // "W" (57), while its last two bytes, "XY", are skipped; 44 is "D".
    const std::string stream = Bytes("\x41\x42\x1B\x1B\x23\x30\x30\x33\x39\x39\x39\x43"
                                     "\x1B\x1B\x23\x30\x30\x35\x30\x31\x32\x58\x59\x44");
    const Outcome run = Export(stream, t, "[V]\r\nID=12\r\nLongName=W\r\n");
    EXPECT_EQ(run.outcome, ExportOutcome::Done);
    EXPECT_EQ(run.target, Bytes("\x41\x42\x0C\x43\x57\x44"));
}

TEST(ExportStream, DocumentTextsFrameTheStream)
{
    PrintSystemTemplates t = PlainTemplates();
    t.StartDoc = "<S>";
    t.EndDoc = "<E>";
    // Both texts are written even around an empty stream, and their tokens are not decoded.
    EXPECT_EQ(Export("", t).target, "<S><E>");
    // With all templates empty the stream must come out byte for byte, including the NUL and an
    // ESC ESC that no "#" follows.
    const std::string data = Bytes("any\0bytes\xFF\x1B\x1Bx");
    const Outcome run = Export(data, PrintSystemTemplates());
    EXPECT_EQ(run.outcome, ExportOutcome::Done);
    EXPECT_EQ(run.target, data);
}

// ---- Length fields ----

struct LengthCase {
    const char* name;
    std::string field;
};

class ValidLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ValidLength, MakesAThreeBytePayload)
{
    // A length read wrongly would show at once: too long would swallow the "b", too short would
    // leave payload bytes in the target.
    const Outcome run = Export("a" + Block(GetParam().field, "999") + "b");
    EXPECT_EQ(run.outcome, ExportOutcome::Done);
    EXPECT_EQ(run.target, "a{page}b");
}

// The field is always three characters wide, so a prefix or a blank takes the place of a digit.
// All six forms mean 3.
const LengthCase kValidLengths[] = {
    {"decimal", "003"}, {"blanks", "  3"}, {"plus", "+03"},
    {"dollar", "$03"},  {"x", "x03"},      {"zero_x", "0x3"},
};
INSTANTIATE_TEST_SUITE_P(Forms, ValidLength, ::testing::ValuesIn(kValidLengths),
                         [](const auto& info) { return std::string(info.param.name); });

class BadLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(BadLength, EndsTheExportBeforeTheBlock)
{
    PrintSystemTemplates t = PlainTemplates();
    t.StartDoc = "S";
    t.EndDoc = "E";
    // The first block is sound and its text must stay in the target. From the bad block on nothing
    // is written: neither the "c" nor the EndDoc text "E".
    const Outcome run = Export("a" + Block("003", "998") + "b" + Block(GetParam().field, "999") + "c", t);
    EXPECT_EQ(run.outcome, ExportOutcome::BadBlock);
    EXPECT_EQ(run.target, "Sa{end}b");
}

// Blanks may lead, as in "  3" above, but not trail. "000" and "-01" do read as numbers, yet a
// block needs a length of at least 1.
const LengthCase kBadLengths[] = {
    {"trailing_blanks", "3  "}, {"letters", "abc"}, {"zero", "000"},
    {"negative", "-01"},        {"nul_first", Bytes("\0\x30\x33")},
};
INSTANTIATE_TEST_SUITE_P(Forms, BadLength, ::testing::ValuesIn(kBadLengths),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Codes ----

struct CodeCase {
    const char* name;
    std::string block;
    bool valid;
    // Compared only when valid is true.
    const char* text;
};

class Code : public ::testing::TestWithParam<CodeCase> {};

TEST_P(Code, SelectsItsText)
{
    // The "<" and ">" show where the export stopped: after a bad code the "<" is there and the ">"
    // is not.
    const Outcome run = Export("<" + GetParam().block + ">");
    if (GetParam().valid) {
        EXPECT_EQ(run.outcome, ExportOutcome::Done);
        EXPECT_EQ(run.target, std::string("<") + GetParam().text + ">");
    } else {
        EXPECT_EQ(run.outcome, ExportOutcome::BadBlock);
        EXPECT_EQ(run.target, "<");
    }
}

// The code is the first three bytes of the payload, or fewer when the length is smaller;
// "012XXXXX" is code 012 with five bytes skipped. The fixed codes count only as three bytes, so
// "99" is looked up as a variable with ID 99, finds none and leaves "{}". A code that is no
// number, such as "ab" or "12 ", is a bad block, whereas an unknown number is not.
const CodeCase kCodes[] = {
    {"start_page", Block("003", "999"), true, "{page}"},
    {"end_page", Block("003", "998"), true, "{end}"},
    {"quantity", Block("003", "997"), true, "{qty}"},
    {"vanishing_996", Block("003", "996"), true, ""},
    {"vanishing_994", Block("003", "994"), true, ""},
    {"vanishing_993", Block("003", "993"), true, ""},
    {"vanishing_992", Block("003", "992"), true, ""},
    {"vanishing_991", Block("003", "991"), true, ""},
    {"vanishing_990", Block("003", "990"), true, ""},
    {"vanishing_989", Block("003", "989"), true, ""},
    {"code_995_is_a_variable", Block("003", "995"), true, "{nine-nine-five}"},
    {"payload_beyond_code_skipped", Block("008", "012XXXXX"), true, "{twelve}"},
    {"one_byte", Block("001", "7"), true, "{seven}"},
    {"two_bytes", Block("002", "12"), true, "{twelve}"},
    {"hexadecimal", Block("002", "xA"), true, "{ten}"},
    {"two_letters", Block("002", "ab"), false, ""},
    {"fixed_code_needs_three_bytes", Block("002", "99"), true, "{}"},
    {"unknown_id", Block("003", "123"), true, "{}"},
    {"blank_after_digits", Block("003", "12 "), false, ""},
};
INSTANTIATE_TEST_SUITE_P(Table, Code, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return std::string(info.param.name); });

// A code's text is worked out once per export; codes that differ in any byte or in length
// keep texts of their own.
TEST(ExportStream, RepeatedCodesKeepTheirOwnTexts)
{
    // "99" begins like "999" and "990" but is looked up as a variable, and "7" and "007" are
    // different bytes that reach the same section. 990 adds nothing to the target. The closing
    // "ab" is no number, so the run ends there with the earlier texts kept.
    const Outcome run = Export(Block("003", "999") + Block("002", "99") + Block("003", "990") + Block("001", "7") +
                               Block("003", "007") + Block("003", "999") + Block("002", "99") + Block("002", "ab"));
    EXPECT_EQ(run.outcome, ExportOutcome::BadBlock);
    EXPECT_EQ(run.target, "{page}{}{seven}{seven}{page}{}");
}

TEST(ExportStream, VariableLookupTakesTheFirstSectionInFileOrder)
{
    // Code 000 stops at [Quoted] and never gets to [Missing]; 005 passes [Quoted], whose ID is not
    // 5, and stops at [Five] before [Again]. "-0" is the number 0 as well, written in two bytes.
    const std::string variables =
        "[Quoted]\r\nID=\"5\"\r\nLongName=quoted\r\n"
        "[Five]\r\nID=5\r\nLongName=five\r\n"
        "[Again]\r\nID=5\r\nLongName=again\r\n"
        "[Missing]\r\nLongName=missing\r\n";
    // A quoted ID reads as 0, so 000 selects the first section whose ID is missing, bad or 0.
    EXPECT_EQ(Export(Block("003", "000") + Block("003", "005") + Block("002", "-0"),
                     PlainTemplates(), variables).target,
              "{quoted}{five}{quoted}");
    // [A] has ID 3, so the search goes on to [B], whose missing ID counts as 0.
    EXPECT_EQ(Export(Block("003", "000"), PlainTemplates(), "[A]\r\nID=3\r\n[B]\r\nLongName=b\r\n").target, "{b}");
}

TEST(ExportStream, UnknownIdReadsTheSectionWithTheEmptyName)
{
    EXPECT_EQ(Export(Block("003", "444") + "!").target, "{}!");
    // The header "[]" has the empty name, so its LongName stands in for an ID that no section has.
    EXPECT_EQ(Export(Block("003", "444"), PlainTemplates(), "[]\r\nLongName=nameless\r\n").target, "{nameless}");
}

// ---- ESC and the end of the stream ----

struct EscCase {
    const char* name;
    std::string stream;
    ExportOutcome outcome;
    std::string target;
};

class Escapes : public ::testing::TestWithParam<EscCase> {};

TEST_P(Escapes, Scan)
{
    PrintSystemTemplates t = PlainTemplates();
    // Written only when the export runs to its end, so "|E" is absent from each BadBlock target
    // below.
    t.EndDoc = "|E";
    const Outcome run = Export(GetParam().stream, t);
    EXPECT_EQ(run.outcome, GetParam().outcome);
    EXPECT_EQ(run.target, GetParam().target);
}

// Of three ESC the first is data and the last two open the block. Once "#" follows ESC ESC, the
// length and the code must be complete: length 005 with only "01" behind it is bad. The rest of
// the payload may be missing: length 900 with five bytes left still gives its text and ends as
// Done. In the last case the length 9 covers "998" and the six bytes that look like a new block,
// so the "999" after them is plain data.
const EscCase kEscapes[] = {
    {"three_esc_then_block", "\x1B" + Block("003", "999") + "z", ExportOutcome::Done, "\x1B{page}z|E"},
    {"single_esc_hash_is_data", "a\x1B#003999", ExportOutcome::Done, "a\x1B#003999|E"},
    {"esc_esc_other_is_data", "\x1B\x1Bx003999", ExportOutcome::Done, "\x1B\x1Bx003999|E"},
    {"two_esc_at_end", "a\x1B\x1B", ExportOutcome::Done, "a\x1B\x1B|E"},
    {"one_esc_at_end", "a\x1B", ExportOutcome::Done, "a\x1B|E"},
    {"esc_esc_hash_at_end", "a\x1B\x1B#", ExportOutcome::BadBlock, "a"},
    {"cut_in_length_field", "a\x1B\x1B#00", ExportOutcome::BadBlock, "a"},
    {"cut_in_code", "a" + Block("005", "01"), ExportOutcome::BadBlock, "a"},
    {"cut_in_two_byte_code", "a" + Block("002", "1"), ExportOutcome::BadBlock, "a"},
    {"cut_before_payload", "a" + Block("001", ""), ExportOutcome::BadBlock, "a"},
    {"block_ends_stream", "a" + Block("003", "998"), ExportOutcome::Done, "a{end}|E"},
    {"payload_longer_than_stream", "a" + Block("900", "998xy"), ExportOutcome::Done, "a{end}|E"},
    {"block_bytes_not_scanned", Block("009", "998\x1B\x1B#003") + "999", ExportOutcome::Done, "{end}999|E"},
};
INSTANTIATE_TEST_SUITE_P(Table, Escapes, ::testing::ValuesIn(kEscapes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Expansion and decoding ----

TEST(ExportStream, OnlyMarkerTextsAreDecoded)
{
    PrintSystemTemplates t;
    // [Name] is replaced here too, with the LongName of the nameless section, but "<ESC>" and the
    // inserted "<LF>" stay as written. Only the texts of marker codes are decoded.
    t.StartDoc = "<ESC>[Name]";
    t.EndDoc = "<CR>";
    t.StartPage = "<ESC>";
    t.Variables = "[Name]";
    // The second value carries a token and a complete marker block, to show that the first is
    // decoded and the second is not expanded again.
    const std::string variables = "[]\r\nLongName=<LF>\r\n[V]\r\nID=1\r\nLongName=<#41>\x1B\x1B#003999\r\n";
    const Outcome run = Export(Block("003", "999") + Block("001", "1"), t, variables);
    EXPECT_EQ(run.outcome, ExportOutcome::Done);
    // The value's token is decoded in the marker text; its ESC ESC "#" is written, not scanned.
    EXPECT_EQ(run.target, "<ESC><LF>\x1B" "A\x1B\x1B#003999<CR>");
}

// ---- Blocks and pieces ----

struct ChunkCase {
    const char* name;
    // The most bytes one Read hands out.
    size_t chunk;
};

class Chunks : public ::testing::TestWithParam<ChunkCase> {};

// Blocks and lone ESCs at irregular spacing fall on every alignment to the reader's blocks;
// read in pieces of any size, they give the same target.
TEST_P(Chunks, BlocksAcrossBufferBoundaries)
{
    std::string stream;
    std::string expected;
    // A fixed seed keeps the test repeatable from run to run.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
        // The unsigned product is meant to wrap. The result comes from the upper 16 bits, because
        // the low bits of such a generator repeat after short cycles.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    while (stream.size() < 600000) {
        // Data is letters only, so no "#" can follow a lone ESC ESC by chance. A run may be empty;
        // then an ESC ESC from the round before stands directly in front of the next marker and
        // must still come out as data.
        const std::string data(next(300), static_cast<char>('a' + next(26)));
        stream += data;
        expected += data;
        switch (next(3)) {
        case 0:
            // Length 5 covers the code 999 and two bytes to skip.
            stream += Block("005", "99912");
            expected += "{page}";
            break;
        case 1:
            // $1F is 31: three bytes of code and 28 ESC. These must be skipped, not scanned, even
            // when the payload is split between two reads.
            stream += Block("$1F", "012" + std::string(28, '\x1B'));
            expected += "{twelve}";
            break;
        default:
            stream += "\x1B\x1B";
            expected += "\x1B\x1B";
            break;
        }
    }
    const TMemIniFile ini = TMemIniFile::FromText(kVariables);
    MemorySource source(stream, GetParam().chunk);
    MemorySink sink;
    EXPECT_EQ(WriteExport(source, sink, PlainTemplates(), ini), ExportOutcome::Done);
    EXPECT_EQ(sink.bytes, expected);
}

// A piece of 1 splits each marker at every place it can be split. 1 << 22 is far longer than the
// stream, so there only the reader's own count limits a read.
const ChunkCase kChunks[] = {{"bytewise", 1}, {"odd", 7}, {"block", 65536}, {"whole", 1 << 22}};
INSTANTIATE_TEST_SUITE_P(Sizes, Chunks, ::testing::ValuesIn(kChunks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportStream, WritesInBlocksNotPerByte)
{
    const TMemIniFile ini = TMemIniFile::FromText(kVariables);
    std::string stream;
    for (int i = 0; i < 10000; ++i) stream += "ab" + Block("003", "999");
    // One byte per read, so a writer that passed on what each read brought would need tens of
    // thousands of calls.
    MemorySource source(stream, 1);
    MemorySink sink;
    EXPECT_EQ(WriteExport(source, sink, PlainTemplates(), ini), ExportOutcome::Done);
    // Each round of eleven bytes, "ab" and a nine-byte block, becomes the eight bytes "ab{page}".
    EXPECT_EQ(sink.bytes.size(), 10000u * 8u);
    EXPECT_LE(sink.writes, 3);
}

TEST(ExportStream, RefusedWriteStopsTheExport)
{
    PrintSystemTemplates t = PlainTemplates();
    t.EndDoc = "end";
    const TMemIniFile ini = TMemIniFile::FromText(kVariables);
    // Twice what the sink takes, so the refusal comes while plain data is written, before the
    // marker block and the EndDoc text.
    std::string stream(200000, 'x');
    stream += Block("003", "999");
    MemorySource source(stream);
    MemorySink sink(100000);
    EXPECT_EQ(WriteExport(source, sink, t, ini), ExportOutcome::WriteFailed);
    EXPECT_EQ(sink.bytes, std::string(100000, 'x'));
    // After a refusal the sink must not be called again, not even for bytes still held back or for
    // EndDoc.
    EXPECT_EQ(sink.writesAfterRefusal, 0);
}

TEST(ExportStream, WhatWasWrittenReachesTheSinkWhenReadingFails)
{
    class FailingSource : public ByteSource {
    public:
        size_t Read(char* buffer, size_t count) override
        {
            // The first call delivers ten bytes and the second throws, so the failure comes while
            // those bytes may still wait in the writer's buffer.
            if (done_) throw std::runtime_error("read failed");
            done_ = true;
            std::memset(buffer, 'r', std::min<size_t>(count, 10));
            return std::min<size_t>(count, 10);
        }

    private:
        bool done_ = false;
    };
    const TMemIniFile ini = TMemIniFile::FromText("");
    FailingSource source;
    MemorySink sink;
    // The source's exception must reach the caller and not be turned into an ExportOutcome.
    EXPECT_THROW(WriteExport(source, sink, PlainTemplates(), ini), std::runtime_error);
    EXPECT_EQ(sink.bytes, std::string(10, 'r'));
}

// Streams beyond 4 GiB: nothing in the scan wraps at 32 bits.
TEST(ExportStream, StreamBeyondFourGigabytes)
{
    class ZeroSource : public ByteSource {
    public:
        size_t Read(char* buffer, size_t count) override
        {
            if (left_ == 0) {
                // After the tail has gone out, the next call reports the end of the stream.
                if (tailDone_) return 0;
                tailDone_ = true;
                const std::string tail = Block("003", "999");
                std::memcpy(buffer, tail.data(), tail.size());
                return tail.size();
            }
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left_, count));
            std::memset(buffer, 0, n);
            left_ -= n;
            return n;
        }

    private:
        // 17 beyond 2^32: a 32-bit counter would take this length for 17.
        uint64_t left_ = (uint64_t{1} << 32) + 17;
        bool tailDone_ = false;
    };
    class CountingSink : public ByteSink {
    public:
        bool Write(const char* data, size_t count) override
        {
            total += count;
            tail.append(data, count);
            // Only the last 16 bytes are kept, so more than 4 GiB can pass through without being
            // stored.
            if (tail.size() > 16) tail.erase(0, tail.size() - 16);
            return true;
        }
        uint64_t total = 0;
        std::string tail;
    };
    if (sizeof(size_t) < 8) GTEST_SKIP() << "a 64-bit host shows the 32-bit wrap";
    const TMemIniFile ini = TMemIniFile::FromText("");
    ZeroSource source;
    CountingSink sink;
    EXPECT_EQ(WriteExport(source, sink, PlainTemplates(), ini), ExportOutcome::Done);
    // 4294967296 + 17 zero bytes and the six of "{page}" make 4294967319; a total wrapped at 32
    // bits would be 23.
    EXPECT_EQ(sink.total, (uint64_t{1} << 32) + 17 + 6);
    EXPECT_EQ(sink.tail.substr(sink.tail.size() - 6), "{page}");
}

}  // namespace
