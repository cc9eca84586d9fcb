#include "zorvelw/DiffWrite.h"

#include "codec/LHACompressFile.h"
#include "common/BigEndianStream.h"
#include "common/BlockMemFile.h"
#include "common/Crc32.h"
#include "common/FolderTree.h"
#include "diff/MkDiff.h"
#include "format/DiffFormat.h"
#include "zorvelw/DiffRun.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

constexpr uint32_t kBodyBlockSize = 4096;
constexpr size_t kCopyPiece = 1024;
// The format's offsets are 32-bit and its compressed body stays below 2^31.
constexpr uint64_t kMaxBodyLength = 0x7FFFFFFF;
constexpr uint64_t kMaxTrailerOffset = std::numeric_limits<uint32_t>::max();

// Copies `count` bytes, or everything up to the end of `from` when `count`
// is unlimited, in pieces that pass the diff file's small buffer.
void CopyBytes(CFile& from, CFile& to, uint64_t count) {
    uint8_t piece[kCopyPiece];
    while (count > 0) {
        const size_t wanted = count < kCopyPiece ? static_cast<size_t>(count) : kCopyPiece;
        const size_t got = from.Read(piece, wanted);
        if (got == 0)
            break;
        to.Write(piece, got);
        count -= got;
    }
}

constexpr uint64_t kToTheEnd = std::numeric_limits<uint64_t>::max();

void WriteOption(CBigEndianStream& out, DiffFormat::OptionTag tag, const std::string& text) {
    if (text.empty())
        return;
    if (text.size() > std::numeric_limits<uint16_t>::max())
        throw std::length_error("Diff file option too long (" + std::to_string(text.size()) +
                                " bytes, at most 65535): " + text.substr(0, 64) + "...");
    out.PutByte(tag);
    out.PutWord(static_cast<uint32_t>(text.size()));
    out.GetFile().Write(text.data(), text.size());
}

void WriteHeader(CBigEndianStream& out) {
    out.GetFile().Write(DiffFormat::kMagic, DiffFormat::kMagicSize);
    out.PutByte(DiffFormat::kVersionMajor);
    out.PutByte(DiffFormat::kVersionMinor);
    out.PutByte(DiffFormat::kVersionThird);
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

void CheckLength(uint64_t length, uint64_t limit, const char* what) {
    if (length > limit)
        throw std::length_error(std::string(what) + " too large for the diff format (" +
                                std::to_string(length) + " bytes)");
}

} // namespace

void WriteDiff(DiffRun& run, CFile& diffFile, CFile* sfxModule, DFSDir& deleted, DFSDir& added,
               DFSDir& changed) {
    CBigEndianStream out(diffFile);
    if (sfxModule != nullptr) {
        sfxModule->SeekToBegin();
        CopyBytes(*sfxModule, diffFile, kToTheEnd);
    }
    WriteHeader(out);
    const uint64_t trailerOffsetPos = diffFile.GetPosition();
    out.PutDword(0);
    WriteOption(out, DiffFormat::kOptionWindowTitle, run.pszTitle);
    WriteOption(out, DiffFormat::kOptionRegistryPath, run.pszRegPath);
    out.PutByte(DiffFormat::kOptionEnd);

    CBlockMemFile body(kBodyBlockSize);
    WriteBody(run, body, deleted, added, changed);
    const uint64_t bodyLength = body.GetLength();
    CheckLength(bodyLength, kMaxBodyLength, "Compressed diff body");
    out.PutDword(static_cast<uint32_t>(bodyLength));
    body.SeekToBegin();
    CopyBytes(body, diffFile, bodyLength);
    body.Close();

    const uint64_t trailerOffset = diffFile.GetPosition();
    CheckLength(trailerOffset, kMaxTrailerOffset - DiffFormat::kChecksumSize, "Diff file");
    diffFile.Seek(static_cast<int64_t>(trailerOffsetPos), CFile::begin);
    out.PutDword(static_cast<uint32_t>(trailerOffset));
    diffFile.SeekToBegin();
    const uint32_t checksum = StreamCrc32(diffFile, kCrcToEnd);
    diffFile.Seek(static_cast<int64_t>(trailerOffset), CFile::begin);
    out.PutDword(checksum);
    diffFile.Flush();
}
