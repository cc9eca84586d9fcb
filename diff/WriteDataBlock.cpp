// Turns the block list into a data block: literal runs for the gaps, copy
// commands for the blocks, in the narrower of the two command encodings.

#include "diff/MkDiff.h"
#include "format/DiffFormat.h"

#include <algorithm>

namespace {

using DiffFormat::CommandEncoding;

// Pieces in which literal bytes are read from the new version's file.
constexpr int32_t kLiteralPiece = 256;
// Every copy command counts this much when the two encodings are compared,
// whatever the width of its offset.
constexpr uint64_t kEstimatedCopySize = 4;

// Rounds up: 64 literals at a limit of 63 give (64 + 62) / 63 = 2 commands. A count of 0 gives 0,
// so an empty gap costs no header.
uint64_t Commands(uint64_t count, uint64_t maxCount) {
    return (count + maxCount - 1) / maxCount;
}

// The limit has to be the one WriteCopies splits by, or the length computed from it would not
// match the commands written.
uint64_t MaxCopy(const CommandEncoding& encoding, uint8_t source) {
    return source == CMkDiff::sourceNew ? encoding.maxSelfCopy : encoding.maxOldCopy;
}

// Bytes of the commands that the block list gives in one encoding, a copy
// command counted as `copySize` bytes.
uint64_t CommandsSize(const std::vector<CMkDiff::CEqBlock>& blocks, int32_t newSize,
                      const CommandEncoding& encoding, uint64_t copySize) {
    uint64_t size = 0;
    int64_t cursor = 0;
    // `end` must not lie before the cursor: blocks have to be sorted by new offset and must not
    // overlap, since a negative gap would turn into a huge unsigned one.
    const auto literals = [&](int64_t end) {
        const auto gap = static_cast<uint64_t>(end - cursor);
        size += gap + encoding.headerSize * Commands(gap, encoding.maxLiteral);
    };
    for (const CMkDiff::CEqBlock& block : blocks) {
        literals(block.nNewOffset);
        // In byte form a 200-byte copy from the old version needs two commands (127 + 73), so the
        // estimate counts 8 bytes for it.
        size += copySize *
                Commands(static_cast<uint64_t>(block.nLength), MaxCopy(encoding, block.nSource));
        cursor = int64_t{block.nNewOffset} + block.nLength;
    }
    // The tail behind the last block is literal too. With no blocks at all, this one gap covers
    // the whole new file.
    literals(newSize);
    return size;
}

const CommandEncoding& EncodingOf(bool wordForm) {
    return wordForm ? DiffFormat::kWordCommands : DiffFormat::kByteCommands;
}

// The width chosen here must agree with kFlagWordHeaders in the block's flags byte, because a
// reader has nothing else to tell the two forms apart.
void PutHeader(CBigEndianStream& output, bool wordForm, uint32_t header) {
    if (wordForm)
        output.PutWord(header);
    else
        output.PutByte(header);
}

} // namespace

// Writes the new content as a single byte-form literal command without any search for copies. The
// size goes out as the bare header byte, so it must not exceed 63: a larger value would set the
// bits that mark a copy.
void CMkDiff::WriteShortBlock(std::span<const uint8_t> newData, const std::string& newPath) {
    const auto size = static_cast<uint32_t>(newData.size());
    CheckBodyRoom(2 * sizeof(uint32_t) + (size ? 1 + size : 0), newPath);
    // The 5 covers flags (1), old size (3) and the command header (1). For 10 bytes of content the
    // length is 15, and with its own 4-byte field the block takes the 19 bytes checked above.
    m_pOutput->PutDword(size ? size + 5 : DiffFormat::kEmptyBlockLength);
    m_pOutput->PutDword(0); // flags 0 and a 3-byte old size 0
    if (size) {
        m_pOutput->PutByte(size);
        m_pOutput->GetFile().Write(newData.data(), size);
    }
}

void CMkDiff::WriteDataBlock(const CBlockSource& source, const std::string& newPath) {
    // Both sizes count, because copies take their offsets from the old version or from the new
    // output, and the old size itself is stored in the same width.
    const bool wideOffsets = source.nStatedOldSize > DiffFormat::kMaxNarrowValue ||
                             static_cast<uint32_t>(source.nNewSize) > DiffFormat::kMaxNarrowValue;
    const uint64_t byteEstimate =
        CommandsSize(source.blocks, source.nNewSize, DiffFormat::kByteCommands, kEstimatedCopySize);
    const uint64_t wordEstimate =
        CommandsSize(source.blocks, source.nNewSize, DiffFormat::kWordCommands, kEstimatedCopySize);
    // A tie goes to the byte form. A file of 100 literals takes 102 bytes either way and stays
    // with bytes; 127 literals need three byte headers (130) but one word header (129), so words
    // win.
    const bool wordForm = wordEstimate < byteEstimate;
    const CommandEncoding& encoding = EncodingOf(wordForm);
    const size_t offsetSize =
        wideOffsets ? DiffFormat::kWideOffsetSize : DiffFormat::kNarrowOffsetSize;

    // The length is known before the first command is written, so the block
    // is written straight through, without seeking back to its start.
    const uint64_t length =
        1 + offsetSize +
        CommandsSize(source.blocks, source.nNewSize, encoding, encoding.headerSize + offsetSize);
    // Must come before the first byte of the block is put out. It also keeps the length below
    // 2^31, so the cast to 32 bits in the next line loses nothing.
    CheckBodyRoom(DiffFormat::kBlockLengthSize + length, newPath);
    m_pOutput->PutDword(static_cast<uint32_t>(length));
    m_pOutput->PutByte((wideOffsets ? DiffFormat::kFlagWideOffsets : 0) |
                       (wordForm ? DiffFormat::kFlagWordHeaders : 0));
    if (wideOffsets)
        m_pOutput->PutDword(source.nStatedOldSize);
    else
        m_pOutput->PutTriple(source.nStatedOldSize);

    // The cursor is the end of the new content already covered by commands. This loop has to take
    // the same steps as CommandsSize, since the length already written depends on every command
    // and literal byte it predicted.
    int32_t cursor = 0;
    for (const CEqBlock& block : source.blocks) {
        WriteLiteralRun(source, cursor, block.nNewOffset - cursor, wordForm);
        WriteCopies(block, wordForm, wideOffsets);
        cursor = block.nNewOffset + block.nLength;
    }
    WriteLiteralRun(source, cursor, source.nNewSize - cursor, wordForm);
}

// Splits one gap into literal commands, taking the bytes from the new version's stream if there is
// one and otherwise from pNewData in memory. A count of 0 writes nothing, not even a header, as a
// command's count may not be 0.
void CMkDiff::WriteLiteralRun(const CBlockSource& source, int32_t start, int32_t count,
                              bool wordForm) {
    CBigEndianStream* newStream = source.pNewStream;
    const CommandEncoding& encoding = EncodingOf(wordForm);
    CFile& output = m_pOutput->GetFile();
    // One seek is enough for the whole run: the commands follow each other in the file, and each
    // read continues where the last one ended.
    if (newStream && count > 0)
        newStream->GetFile().Seek(start, CFile::begin);
    while (count > 0) {
        const int32_t command = std::min<int32_t>(count, encoding.maxLiteral);
        PutHeader(*m_pOutput, wordForm, static_cast<uint32_t>(command));
        if (newStream) {
            uint8_t piece[kLiteralPiece];
            // A word-form command can hold 16383 bytes, far more than the buffer, so its bytes
            // pass through in pieces: 600 bytes go as 256, 256 and 88, all behind one header.
            for (int32_t done = 0; done < command;) {
                const int32_t size = std::min(command - done, kLiteralPiece);
                newStream->GetBytes(piece, static_cast<size_t>(size));
                output.Write(piece, static_cast<size_t>(size));
                done += size;
            }
        } else {
            output.Write(source.pNewData + start, static_cast<size_t>(command));
        }
        start += command;
        count -= command;
    }
}

// Splits a block that is longer than one command can express. In byte form, 300 bytes from old
// offset 1000 become copies of 127 at 1000, 127 at 1127 and 46 at 1254.
void CMkDiff::WriteCopies(const CEqBlock& block, bool wordForm, bool wideOffsets) {
    const CommandEncoding& encoding = EncodingOf(wordForm);
    const bool fromNew = block.nSource == sourceNew;
    const int32_t maxCount = fromNew ? encoding.maxSelfCopy : encoding.maxOldCopy;
    const uint32_t flag = fromNew ? encoding.selfCopyFlag : encoding.oldCopyFlag;
    auto offset = static_cast<uint32_t>(block.nSourceOffset);
    for (int32_t remaining = block.nLength; remaining > 0;) {
        const int32_t command = std::min(remaining, maxCount);
        // The count never exceeds the encoding's limit, so it cannot reach into the flag bits:
        // 0x80 | 127 is 0xFF, the largest byte header.
        PutHeader(*m_pOutput, wordForm, flag | static_cast<uint32_t>(command));
        if (wideOffsets)
            m_pOutput->PutDword(offset);
        else
            m_pOutput->PutTriple(offset);
        // The source advances by as much as the output has grown, so the distance between the two
        // stays the same over all parts of a split block.
        offset += static_cast<uint32_t>(command);
        remaining -= command;
    }
}
