/*
 * Writes and reads what stands in front of a diff's body. Reading goes in stages over one stream:
 * magic and version, then the trailer with its checksum, then the options, and a stage runs only
 * if the one before found no problem. The stream's position links the stages, but the checksum
 * pass moves it away, so the options need a seek back. The writer puts the options in the one
 * order the reader accepts.
 */
#include "format/DiffHeader.h"

#include "common/BigEndianStream.h"
#include "common/Crc32.h"
#include "format/DiffFormat.h"

namespace DiffFormat {

namespace {

HeaderProblem CheckMagicAndVersion(CBigEndianStream& stream) {
    for (const char expected : kMagic)
        if (stream.GetByte() != static_cast<uint8_t>(expected))
            return HeaderProblem::notDiffFile;
    if (stream.GetByte() != kVersionMajor || stream.GetByte() != kVersionMinor)
        return HeaderProblem::badVersion;
    stream.GetByte(); // the third version number is not checked
    return HeaderProblem::none;
}

// The options' end byte at least lies between the trailer position's field
// and the trailer, so a trailer right behind that field cannot be one.
HeaderProblem CheckTrailer(CBigEndianStream& stream, uint64_t start) {
    CFile& file = stream.GetFile();
    const uint32_t trailer = stream.GetDword();
    // The position counts from the beginning of the file, not from `start`. For a plain diff with
    // `start` 0 the options begin at 15, so the trailer can be at 16 at the earliest.
    if (trailer <= start + kOptionsPos)
        return HeaderProblem::trailerInsideHeader;
    // The header's fields have already been read, so the file is longer than the checksum and the
    // subtraction cannot wrap. In a file of 100 bytes the trailer may be at 96 at most.
    if (trailer > file.GetLength() - kChecksumSize)
        return HeaderProblem::trailerBeyondEnd;
    file.SeekToBegin();
    const uint32_t computed = StreamCrc32(file, trailer);
    file.Seek(trailer, CFile::begin);
    return stream.GetDword() == computed ? HeaderProblem::none : HeaderProblem::checksumMismatch;
}

std::string ReadText(CBigEndianStream& stream) {
    // The 16-bit length keeps the allocation to 65535 bytes, even in a damaged file.
    std::string text(stream.GetWord(), '\0');
    stream.GetBytes(text.data(), text.size());
    return text;
}

// Each option is tried once and in a fixed order, so a title behind the registry path leaves its
// tag unconsumed and ends as badOptions. A registry path of length 0 is still set, unlike one that
// is absent.
HeaderProblem ReadOptions(CBigEndianStream& stream, DiffHeader& header) {
    uint8_t tag = stream.GetByte();
    if (tag == kOptionWindowTitle) {
        header.title = ReadText(stream);
        tag = stream.GetByte();
    }
    if (tag == kOptionRegistryPath) {
        header.registryPath = ReadText(stream);
        tag = stream.GetByte();
    }
    return tag == kOptionEnd ? HeaderProblem::none : HeaderProblem::badOptions;
}

void WriteOption(CBigEndianStream& out, OptionTag tag, const std::string& text) {
    if (text.empty())
        return;
    out.PutByte(tag);
    out.PutWord(static_cast<uint32_t>(text.size()));
    out.GetFile().Write(text.data(), text.size());
}

} // namespace

void WriteDiffHeader(CBigEndianStream& out, uint32_t trailer, const DiffOptions& options) {
    out.GetFile().Write(kMagic, kMagicSize);
    out.PutByte(kVersionMajor);
    out.PutByte(kVersionMinor);
    out.PutByte(kVersionThird);
    out.PutDword(trailer);
    WriteOption(out, kOptionWindowTitle, options.title);
    WriteOption(out, kOptionRegistryPath, options.registryPath);
    out.PutByte(kOptionEnd);
}

DiffHeader ReadDiffHeader(CFile& file, uint64_t start) {
    CBigEndianStream stream(file);
    DiffHeader header;
    file.Seek(static_cast<int64_t>(start), CFile::begin);
    header.problem = CheckMagicAndVersion(stream);
    if (header.problem == HeaderProblem::none)
        header.problem = CheckTrailer(stream, start);
    if (header.problem != HeaderProblem::none)
        return header;
    // CheckTrailer has left the stream behind the stored checksum, at the other end of the data.
    file.Seek(static_cast<int64_t>(start + kOptionsPos), CFile::begin);
    header.problem = ReadOptions(stream, header);
    if (header.problem == HeaderProblem::none)
        header.bodyLengthPos = file.GetPosition();
    return header;
}

} // namespace DiffFormat
