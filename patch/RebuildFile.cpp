#include "patch/RebuildFile.h"

#include "common/BigEndianStream.h"
#include "common/BlockMemFile.h"
#include "common/BufferedFile.h"
#include "common/Crc32.h"
#include "format/DiffFormat.h"
#include "patch/MkPatch.h"
#include "patch/TargetFiles.h"
#include "platform/SafeFolder.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Every transfer moves at most this much; memory use does not grow with the
// file. Larger than the files' own buffers, so bulk copies go straight to disk.
constexpr uint32_t kPieceSize = 4096;

// Output between two questions whether to stop: small enough that a stop
// comes within a fraction of a second, large enough to cost nothing.
constexpr uint64_t kStopCheckInterval = 256 * 1024;

// The old version read in blocks kept in a few slots, the least recently used
// one refilled: copies jump around near where the previous ones read, and a
// short copy must not cost a refill of everything around it.
class COldVersionCache {
public:
    explicit COldVersionCache(CFile& file) : m_file(file) {}

    // Copies up to `count` bytes from `offset` into `out`; fewer only at the
    // end of the file.
    size_t Read(uint64_t offset, uint8_t* out, size_t count) {
        size_t done = 0;
        while (done < count) {
            const Slot& slot = Fetch(offset + done);
            const size_t within = static_cast<size_t>(offset + done - slot.start);
            if (within >= slot.fill)
                break;
            const size_t piece = std::min(count - done, slot.fill - within);
            std::memcpy(out + done, slot.data.get() + within, piece);
            done += piece;
        }
        return done;
    }

private:
    static constexpr size_t kBlockSize = 64 * 1024;
    static constexpr size_t kSlots = 16;

    struct Slot {
        uint64_t start = UINT64_MAX;
        size_t fill = 0;
        uint64_t lastUse = 0;
        std::unique_ptr<uint8_t[]> data;
    };

    const Slot& Fetch(uint64_t offset) {
        const uint64_t start = offset - offset % kBlockSize;
        Slot* victim = &m_slots[0];
        for (Slot& slot : m_slots) {
            if (slot.start == start) {
                slot.lastUse = ++m_nUses;
                return slot;
            }
            if (slot.lastUse < victim->lastUse)
                victim = &slot;
        }
        if (!victim->data)
            victim->data = std::make_unique<uint8_t[]>(kBlockSize);
        victim->start = UINT64_MAX; // not valid while it is being read
        m_file.Seek(static_cast<int64_t>(start), CFile::begin);
        victim->fill = m_file.Read(victim->data.get(), kBlockSize);
        victim->start = start;
        victim->lastUse = ++m_nUses;
        return *victim;
    }

    CFile& m_file;
    Slot m_slots[kSlots];
    uint64_t m_nUses = 0;
};

// The latest output kept in memory, so that a repeat of recent output is
// served without reading the file back.
class COutputHistory {
public:
    COutputHistory() : m_data(std::make_unique<uint8_t[]>(kSize)) {}

    void Append(const uint8_t* data, size_t count, uint64_t writtenBefore) {
        for (size_t done = 0; done < count;) {
            const size_t at = static_cast<size_t>((writtenBefore + done) % kSize);
            const size_t piece = std::min(count - done, kSize - at);
            std::memcpy(m_data.get() + at, data + done, piece);
            done += piece;
        }
    }
    // Whether [offset, offset + count) of the output is still held, the
    // output being `written` bytes long.
    static bool Holds(uint64_t offset, size_t count, uint64_t written) {
        return offset + count <= written && written - offset <= kSize;
    }
    void Copy(uint64_t offset, uint8_t* out, size_t count) const {
        for (size_t done = 0; done < count;) {
            const size_t at = static_cast<size_t>((offset + done) % kSize);
            const size_t piece = std::min(count - done, kSize - at);
            std::memcpy(out + done, m_data.get() + at, piece);
            done += piece;
        }
    }

private:
    static constexpr size_t kSize = 1024 * 1024;
    std::unique_ptr<uint8_t[]> m_data;
};

// Carries out the commands of one data block.
class CRebuilder {
public:
    CRebuilder(CBigEndianStream& stream, CFile& output, CFile* pOld, int64_t nRemaining,
               const StopCheck& checkStop)
        : m_stream(stream), m_output(output), m_nRemaining(nRemaining), m_checkStop(checkStop) {
        if (pOld)
            m_pOld = std::make_unique<COldVersionCache>(*pOld);
    }

    // Reads the flags and the old size and checks the size against the old
    // version's length (0 without one); false when they do not fit.
    bool ReadHeader(uint64_t oldLength) {
        const uint8_t flags = m_stream.GetByte();
        m_bWideOffsets = (flags & DiffFormat::kFlagWideOffsets) != 0;
        m_bWordHeaders = (flags & DiffFormat::kFlagWordHeaders) != 0;
        const uint32_t oldSize = ReadOffset();
        m_nRemaining -= 1;
        if (oldSize != 0)
            return oldSize == oldLength;
        return oldLength <= 5 || m_nRemaining <= 10;
    }

    void Run() {
        m_crc.Reset();
        while (m_nRemaining > 0)
            RunCommand();
    }

    bool Succeeded(uint32_t dwExpectedCrc) const {
        return m_nRemaining == 0 && m_crc.Result() == dwExpectedCrc;
    }

private:
    uint32_t ReadOffset() {
        m_nRemaining -= static_cast<int64_t>(m_bWideOffsets ? DiffFormat::kWideOffsetSize
                                                            : DiffFormat::kNarrowOffsetSize);
        return m_bWideOffsets ? m_stream.GetDword() : m_stream.GetTriple();
    }

    void RunCommand() {
        const DiffFormat::CommandEncoding& encoding =
            m_bWordHeaders ? DiffFormat::kWordCommands : DiffFormat::kByteCommands;
        m_nRemaining -= static_cast<int64_t>(encoding.headerSize);
        const uint16_t header = m_bWordHeaders ? m_stream.GetWord() : m_stream.GetByte();
        if (header & encoding.oldCopyFlag)
            CopyFromOld(header & encoding.maxOldCopy);
        else if (header & encoding.selfCopyFlag)
            RepeatOutput(header & encoding.maxSelfCopy);
        else
            Literal(header & encoding.maxLiteral);
    }

    void Emit(const uint8_t* data, size_t count) {
        m_output.Write(data, count);
        m_history.Append(data, count, m_nWritten);
        m_crc.Update(data, count);
        m_nWritten += count;
        m_nSinceStopCheck += count;
        if (m_nSinceStopCheck >= kStopCheckInterval && m_checkStop) {
            m_nSinceStopCheck = 0;
            m_checkStop();
        }
    }

    void Literal(uint32_t count) {
        m_nRemaining -= count;
        while (count > 0) {
            const uint32_t piece = std::min(count, kPieceSize);
            m_stream.GetBytes(m_buffer, piece);
            Emit(m_buffer, piece);
            count -= piece;
        }
    }

    // What the old version does not deliver (past its end, or no old version
    // at all) is left out; the final checksum rejects the result.
    void CopyFromOld(uint32_t count) {
        const uint32_t offset = ReadOffset();
        if (m_pOld == nullptr)
            return;
        uint64_t source = offset;
        while (count > 0) {
            const uint32_t piece = std::min(count, kPieceSize);
            Emit(m_buffer, m_pOld->Read(source, m_buffer, piece));
            source += piece;
            count -= piece;
        }
    }

    // Works as a byte-by-byte copy from `offset` to the end, so that it may
    // run into the bytes it produces.
    void RepeatOutput(uint32_t count) {
        const uint64_t offset = ReadOffset();
        if (offset >= m_nWritten)
            throw CMkPatchException(patchDamaged);
        const uint64_t distance = m_nWritten - offset;
        if (distance < std::min(count, kPieceSize)) {
            RepeatPattern(offset, static_cast<uint32_t>(distance), count);
            return;
        }
        uint64_t source = offset;
        while (count > 0) {
            const uint32_t piece = std::min(count, kPieceSize);
            ReadOutput(source, piece);
            Emit(m_buffer, piece);
            source += piece;
            count -= piece;
        }
    }

    // The source overlaps what the command writes: the bytes from offset to
    // the end repeat as a pattern.
    void RepeatPattern(uint64_t offset, uint32_t length, uint32_t count) {
        ReadOutput(offset, length);
        uint32_t filled = length;
        while (filled < std::min(count, kPieceSize)) {
            const uint32_t more = std::min(filled, kPieceSize - filled);
            std::memcpy(m_buffer + filled, m_buffer, more);
            filled += more;
        }
        const uint32_t period = filled - filled % length;
        while (count > 0) {
            const uint32_t piece = std::min(count, period);
            Emit(m_buffer, piece);
            count -= piece;
        }
    }

    // Reads output already written into the buffer: from memory while it is
    // recent, else back from the file.
    void ReadOutput(uint64_t offset, uint32_t count) {
        if (COutputHistory::Holds(offset, count, m_nWritten)) {
            m_history.Copy(offset, m_buffer, count);
            return;
        }
        m_output.Seek(static_cast<int64_t>(offset), CFile::begin);
        if (m_output.Read(m_buffer, count) != count)
            throw CFileException(CFileException::endOfFile);
        m_output.Seek(static_cast<int64_t>(m_nWritten), CFile::begin);
    }

    CBigEndianStream& m_stream;
    CFile& m_output;
    std::unique_ptr<COldVersionCache> m_pOld;
    COutputHistory m_history;
    int64_t m_nRemaining;
    bool m_bWideOffsets = false;
    bool m_bWordHeaders = false;
    uint64_t m_nWritten = 0;
    const StopCheck& m_checkStop;
    uint64_t m_nSinceStopCheck = 0;
    CCrc32 m_crc;
    uint8_t m_buffer[kPieceSize];
};

// Runs the commands of the block into `output`; `oldPath` names the old
// version in a failure about its size.
void RunBlock(CBigEndianStream& stream, CFile& output, CFile* old, uint64_t oldLength,
              int64_t nRemaining, uint32_t dwExpectedCrc, const std::string& oldPath,
              const StopCheck& checkStop) {
    CRebuilder rebuilder(stream, output, old, nRemaining, checkStop);
    if (!rebuilder.ReadHeader(oldLength))
        throw CMkPatchException(patchOldSize, oldPath);
    rebuilder.Run();
    if (!rebuilder.Succeeded(dwExpectedCrc))
        throw CMkPatchException(patchDamaged);
}

void RebuildInto(CBigEndianStream& stream, platform::SafeFolder& folder, CBufferedFile& output,
                 int64_t nRemaining, uint32_t dwExpectedCrc, const std::string* pstrOld,
                 const StopCheck& checkStop) {
    std::unique_ptr<CBufferedFile> old;
    if (pstrOld) {
        try {
            old = OpenTargetFile(folder, *pstrOld, CBufferedFile::modeRead);
        } catch (const CFileException& e) {
            throw CMkPatchException(patchOldOpen, folder.FullPath(*pstrOld),
                                    static_cast<int>(e.m_lOsError));
        }
    }
    // The length as the file knows it: asking through seeks would cost two
    // more system calls per changed file.
    RunBlock(stream, output, old.get(), old ? old->GetFileLength() : 0, nRemaining, dwExpectedCrc,
             pstrOld ? folder.FullPath(*pstrOld) : std::string(), checkStop);
    old.reset();
    output.Close();
}

// No system keeps a longer link text; a block that rebuilds more is damaged,
// and so the text of a link is never more than this in memory.
constexpr uint64_t kLongestLinkText = 1 << 16;

class CLinkTextFile : public CBlockMemFile {
public:
    void Write(const void* buffer, size_t count) override {
        if (GetPosition() + count > kLongestLinkText)
            throw CMkPatchException(patchDamaged);
        CBlockMemFile::Write(buffer, count);
    }

    std::string Text() {
        std::string text(static_cast<size_t>(GetLength()), '\0');
        SeekToBegin();
        Read(text.data(), text.size());
        return text;
    }
};

} // namespace

void RebuildFile(CBigEndianStream& stream, platform::SafeFolder& folder,
                 const std::string& strOutput, uint32_t dwExpectedCrc, const std::string* pstrOld,
                 const StopCheck& checkStop) {
    // The length is signed, as the format's readers have always taken it: a
    // block of 2 GiB or more is damaged.
    const int64_t nRemaining = static_cast<int32_t>(stream.GetDword());
    std::unique_ptr<CBufferedFile> output;
    try {
        // The new version of a changed file gets its final permissions from
        // the caller; until then nobody else may open it.
        output =
            OpenTargetFile(folder, strOutput, CBufferedFile::modeReadWrite, pstrOld != nullptr);
    } catch (const CFileException& e) {
        throw CMkPatchException(patchFileCreate, folder.FullPath(strOutput),
                                static_cast<int>(e.m_lOsError));
    }
    try {
        RebuildInto(stream, folder, *output, nRemaining, dwExpectedCrc, pstrOld, checkStop);
    } catch (...) {
        output.reset();
        folder.DeleteFile(strOutput);
        throw;
    }
}

void RebuildLink(CBigEndianStream& stream, platform::SafeFolder& folder,
                 const std::string& strOutput, uint32_t dwExpectedCrc, const std::string* pstrOld) {
    const int64_t nRemaining = static_cast<int32_t>(stream.GetDword());
    CLinkTextFile old;
    if (pstrOld) {
        std::string text;
        if (const platform::OsError error = folder.ReadLink(*pstrOld, text))
            throw CMkPatchException(patchOldOpen, folder.FullPath(*pstrOld), error);
        old.Write(text.data(), text.size());
    }
    CLinkTextFile output;
    RunBlock(stream, output, pstrOld ? &old : nullptr, pstrOld ? old.GetLength() : 0, nRemaining,
             dwExpectedCrc, pstrOld ? folder.FullPath(*pstrOld) : std::string(), {});
    // A text with a zero byte cannot be a link's: the diff was not made by
    // scanning one.
    const std::string text = output.Text();
    if (text.find('\0') != std::string::npos)
        throw CMkPatchException(patchDamaged);
    if (const platform::OsError error = folder.CreateLink(strOutput, text))
        throw CMkPatchException(patchFileCreate, folder.FullPath(strOutput), error);
}
