#include "zorvelw/DiffWrite.h"

#include "codec/LHACompressFile.h"
#include "common/BigEndianStream.h"
#include "common/BlockMemFile.h"
#include "common/Crc32.h"
#include "common/FolderTree.h"
#include "diff/MkDiff.h"
#include "format/DiffFormat.h"
#include "format/DiffHeader.h"
#include "zorvelw/DiffRun.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kBodyBlockSize = 4096;
constexpr uint32_t kHeaderBlockSize = 1024;
// Pieces this large pass the diff file's small buffer straight to the disk.
constexpr size_t kCopyPiece = 256 * 1024;
// The format's offsets are 32-bit and its compressed body stays below 2^31.
constexpr uint64_t kMaxBodyLength = 0x7FFFFFFF;
constexpr uint64_t kMaxTrailerOffset = std::numeric_limits<uint32_t>::max();

// Copies `count` bytes from the position of `from` into the diff file and
// adds them to the file's checksum. A source that ends early would leave
// the trailer position wrong, so it is a failure.
void CopyBytes(CFile& from, CFile& to, uint64_t count, CCrc32& crc) {
    const auto piece = std::make_unique_for_overwrite<uint8_t[]>(kCopyPiece);
    while (count > 0) {
        const size_t wanted = count < kCopyPiece ? static_cast<size_t>(count) : kCopyPiece;
        const size_t got = from.Read(piece.get(), wanted);
        if (got != wanted)
            throw CFileException(CFileException::endOfFile);
        crc.Update(piece.get(), got);
        to.Write(piece.get(), got);
        count -= got;
    }
}

void CheckOption(const std::string& text) {
    if (text.size() > std::numeric_limits<uint16_t>::max())
        throw std::length_error("Diff file option too long (" + std::to_string(text.size()) +
                                " bytes, at most 65535): " + text.substr(0, 64) + "...");
}

// The uncompressed body through the diff engine into the compressor, which
// leaves the compressed body in `body`.
void WriteBody(DiffRun& run, CBlockMemFile& body, DFSDir& deleted, DFSDir& added, DFSDir& changed) {
    CLHACompressFile compressor(body, diffrun::PackCallback, &run);
    try {
        {
            CBigEndianStream stream(compressor);
            CMkDiff mkDiff(stream, static_cast<int32_t>(run.dwCritical), diffrun::DiffCallback,
                           &run);
            std::string path;
            mkDiff.WriteDeleted(deleted, path);
            mkDiff.WriteAdded(added, added.m_strName, path);
            mkDiff.WriteChanged(changed, changed.m_strName, added.m_strName, path);
            mkDiff.WriteEnd();
        }
        run.pObserver->OnCurrentProgress(run.nRange);
        compressor.Finish();
    } catch (...) {
        // Finished or not, the filter must write nothing more when it goes.
        compressor.m_bAbort = true;
        throw;
    }
}

// The header and options as they stand in the file, then the body's length
// once it is known.
std::vector<uint8_t> HeaderBytes(uint32_t trailer, const DiffFormat::DiffOptions& options,
                                 std::optional<uint32_t> bodyLength = std::nullopt) {
    CBlockMemFile file(kHeaderBlockSize);
    CBigEndianStream stream(file);
    DiffFormat::WriteDiffHeader(stream, trailer, options);
    if (bodyLength)
        stream.PutDword(*bodyLength);
    std::vector<uint8_t> bytes(file.GetLength());
    file.SeekToBegin();
    file.Read(bytes.data(), bytes.size());
    return bytes;
}

void CheckLength(uint64_t length, uint64_t limit, const char* what) {
    if (length > limit)
        throw std::length_error(std::string(what) + " too large for the diff format (" +
                                std::to_string(length) + " bytes)");
}

} // namespace

// One pass over the data: the body's length gives the trailer position, so
// only that field is written again, and the checksum grows with every byte
// instead of being read back from the file. The header goes out before the
// body is compressed, with a zero in place of the trailer position, so that
// a run stopped meanwhile leaves the module, the header and the options.
void WriteDiff(DiffRun& run, CFile& diffFile, CFile* sfxModule, DFSDir& deleted, DFSDir& added,
               DFSDir& changed) {
    const DiffFormat::DiffOptions options{run.pszTitle, run.pszRegPath};
    CheckOption(options.title);
    CheckOption(options.registryPath);
    CCrc32 crc;
    uint64_t moduleLength = 0;
    if (sfxModule != nullptr) {
        moduleLength = sfxModule->GetLength();
        sfxModule->SeekToBegin();
        CopyBytes(*sfxModule, diffFile, moduleLength, crc);
    }
    const std::vector<uint8_t> placeholder = HeaderBytes(0, options);
    diffFile.Write(placeholder.data(), placeholder.size());

    CBlockMemFile body(kBodyBlockSize);
    WriteBody(run, body, deleted, added, changed);
    const uint64_t bodyLength = body.GetLength();
    CheckLength(bodyLength, kMaxBodyLength, "Compressed diff body");
    const uint64_t trailerOffset =
        moduleLength + placeholder.size() + DiffFormat::kBlockLengthSize + bodyLength;
    CheckLength(trailerOffset, kMaxTrailerOffset - DiffFormat::kChecksumSize, "Diff file");

    const std::vector<uint8_t> header = HeaderBytes(static_cast<uint32_t>(trailerOffset), options,
                                                    static_cast<uint32_t>(bodyLength));
    crc.Update(header.data(), header.size());
    CBigEndianStream out(diffFile);
    diffFile.Seek(static_cast<int64_t>(moduleLength + DiffFormat::kTrailerOffsetPos), CFile::begin);
    out.PutDword(static_cast<uint32_t>(trailerOffset));
    diffFile.Seek(0, CFile::end);
    diffFile.Write(header.data() + placeholder.size(), header.size() - placeholder.size());
    body.SeekToBegin();
    CopyBytes(body, diffFile, bodyLength, crc);
    body.Close();
    out.PutDword(crc.Result());
    diffFile.Flush();
}
