#include "patch/RebuildFile.h"

#include "common/BigEndianStream.h"
#include "common/BlockMemFile.h"
#include "common/DiskFile.h"
#include "format/DiffFormat.h"
#include "patch/BlockReader.h"
#include "patch/DiffItem.h"
#include "patch/MkPatch.h"
#include "patch/OldVersion.h"
#include "patch/RebuiltOutput.h"
#include "patch/TargetFiles.h"
#include "platform/SafeFolder.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

namespace {

// Repeats move at most this much at a time; memory use does not grow with
// the file.
constexpr uint32_t kPieceSize = 4096;

// Output between two questions whether to stop: small enough that a stop
// comes within a fraction of a second, large enough to cost nothing.
constexpr uint64_t kStopCheckInterval = 256 * 1024;

// Commands are read this many at a time before they are carried out, so
// that the bytes they copy are asked for early: on data whose copies come
// from all over a large old version (a table whose entries all moved), each
// copy otherwise waits for memory far longer than it takes.
constexpr size_t kBatchSize = 32;

// The literal bytes of a batch are kept in a room this large; a literal that
// does not fit ends the batch and is read when its turn comes.
constexpr size_t kBatchLiteralRoom = 16 * 1024;

// Carries out the commands of one data block.
class CRebuilder {
public:
    CRebuilder(CBlockReader& block, CRebuiltOutput& output, IOldVersion* pOld, int64_t nRemaining,
               const StopCheck& checkStop)
        : m_block(block), m_output(output), m_pOld(pOld), m_nRemaining(nRemaining),
          m_checkStop(checkStop) {}

    // Reads the flags and the old size and checks the size against the old
    // version's length (0 without one); false when they do not fit.
    bool ReadHeader(uint64_t oldLength) {
        const auto flags = static_cast<uint8_t>(m_block.Number(1));
        m_bWideOffsets = (flags & DiffFormat::kFlagWideOffsets) != 0;
        m_bWordHeaders = (flags & DiffFormat::kFlagWordHeaders) != 0;
        const uint32_t oldSize = ReadOffset();
        m_nRemaining -= 1;
        if (oldSize != 0)
            return oldSize == oldLength;
        return oldLength <= 5 || m_nRemaining <= 10;
    }

    // A failure to read the block (its end, the body's end) comes after the
    // commands read before it are carried out, as when they were carried
    // out one by one: a damaged command among them fails first.
    void Run() {
        while (m_nRemaining > 0) {
            std::exception_ptr failure;
            try {
                ReadBatch();
            } catch (...) {
                failure = std::current_exception();
            }
            for (size_t n = 0; n < m_nCommands; ++n)
                CarryOut(m_commands[n]);
            if (failure)
                std::rethrow_exception(failure);
        }
    }

    // Completes the output.
    bool Succeeded(uint32_t dwExpectedCrc) {
        return m_output.Finish() == dwExpectedCrc && m_nRemaining == 0;
    }

private:
    enum class Kind : uint8_t { literal, streamedLiteral, oldCopy, repeat };

    struct Command {
        Kind kind;
        uint32_t count;
        // The source: in the old version, in the output, or (a literal) in
        // the batch's room.
        uint64_t offset;
    };

    uint32_t ReadOffset() {
        const size_t size =
            m_bWideOffsets ? DiffFormat::kWideOffsetSize : DiffFormat::kNarrowOffsetSize;
        m_nRemaining -= static_cast<int64_t>(size);
        return m_block.Number(size);
    }

    // Reads commands until the batch is full, a literal does not fit its
    // room, or the block ends; starts loading what they copy.
    void ReadBatch() {
        m_nCommands = 0;
        m_nLiteralFill = 0;
        while (m_nRemaining > 0 && m_nCommands < kBatchSize) {
            const Command command = ReadCommand();
            m_commands[m_nCommands++] = command;
            if (command.kind == Kind::streamedLiteral)
                return;
        }
    }

    Command ReadCommand() {
        const DiffFormat::CommandEncoding& encoding =
            m_bWordHeaders ? DiffFormat::kWordCommands : DiffFormat::kByteCommands;
        m_nRemaining -= static_cast<int64_t>(encoding.headerSize);
        const uint32_t header = m_block.Number(encoding.headerSize);
        if (header & encoding.oldCopyFlag) {
            const Command command{Kind::oldCopy, header & encoding.maxOldCopy, ReadOffset()};
            if (m_pOld != nullptr)
                m_pOld->Prefetch(command.offset, command.count);
            return command;
        }
        if (header & encoding.selfCopyFlag) {
            const Command command{Kind::repeat, header & encoding.maxSelfCopy, ReadOffset()};
            m_output.Prefetch(command.offset, command.count);
            return command;
        }
        const uint32_t count = header & encoding.maxLiteral;
        m_nRemaining -= count;
        if (count > kBatchLiteralRoom - m_nLiteralFill)
            return {Kind::streamedLiteral, count, 0};
        const Command command{Kind::literal, count, m_nLiteralFill};
        for (uint32_t left = count; left > 0;) {
            const std::span<const uint8_t> bytes = m_block.Bytes(left);
            std::memcpy(m_literals + m_nLiteralFill, bytes.data(), bytes.size());
            m_nLiteralFill += bytes.size();
            left -= static_cast<uint32_t>(bytes.size());
        }
        return command;
    }

    void CarryOut(const Command& command) {
        switch (command.kind) {
        case Kind::literal:
            Emit(m_literals + command.offset, command.count);
            return;
        case Kind::streamedLiteral:
            StreamLiteral(command.count);
            return;
        case Kind::oldCopy:
            CopyFromOld(command.offset, command.count);
            return;
        case Kind::repeat:
            RepeatOutput(command.offset, command.count);
            return;
        }
    }

    void Produced(size_t count) {
        m_nSinceStopCheck += count;
        if (m_nSinceStopCheck >= kStopCheckInterval && m_checkStop) {
            m_nSinceStopCheck = 0;
            m_checkStop();
        }
    }

    void Emit(const uint8_t* data, size_t count) {
        m_output.Write(data, count);
        Produced(count);
    }

    // Read from the block now: it is the batch's last command.
    void StreamLiteral(uint32_t count) {
        while (count > 0) {
            const std::span<const uint8_t> bytes = m_block.Bytes(count);
            Emit(bytes.data(), bytes.size());
            count -= static_cast<uint32_t>(bytes.size());
        }
    }

    // Straight into the output. What the old version does not deliver (past
    // its end, or no old version at all) is left out; the final checksum
    // rejects the result.
    void CopyFromOld(uint64_t offset, uint32_t count) {
        if (m_pOld == nullptr)
            return;
        uint64_t source = offset;
        while (count > 0) {
            const std::span<uint8_t> room = m_output.Room(count);
            const size_t got = m_pOld->Read(source, room.data(), room.size());
            m_output.Commit(got);
            Produced(got);
            source += room.size();
            count -= static_cast<uint32_t>(room.size());
        }
    }

    // Works as a byte-by-byte copy from `offset` to the end, so that it may
    // run into the bytes it produces. Through a buffer of its own: the
    // output's room may be where the oldest bytes it keeps in memory are.
    void RepeatOutput(uint64_t offset, uint32_t count) {
        if (offset >= m_output.Written())
            throw CMkPatchException(patchDamaged);
        const uint64_t distance = m_output.Written() - offset;
        if (distance < std::min(count, kPieceSize)) {
            RepeatPattern(offset, static_cast<uint32_t>(distance), count);
            return;
        }
        uint64_t source = offset;
        while (count > 0) {
            const uint32_t piece = std::min(count, kPieceSize);
            m_output.ReadBack(source, m_buffer, piece);
            Emit(m_buffer, piece);
            source += piece;
            count -= piece;
        }
    }

    // The source overlaps what the command writes: the bytes from offset to
    // the end repeat as a pattern.
    void RepeatPattern(uint64_t offset, uint32_t length, uint32_t count) {
        m_output.ReadBack(offset, m_buffer, length);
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

    CBlockReader& m_block;
    CRebuiltOutput& m_output;
    IOldVersion* m_pOld;
    int64_t m_nRemaining;
    bool m_bWideOffsets = false;
    bool m_bWordHeaders = false;
    const StopCheck& m_checkStop;
    uint64_t m_nSinceStopCheck = 0;
    Command m_commands[kBatchSize];
    size_t m_nCommands = 0;
    uint8_t m_literals[kBatchLiteralRoom];
    size_t m_nLiteralFill = 0;
    uint8_t m_buffer[kPieceSize];
};

// Runs the commands of the block into `output`; `oldPath` names the old
// version in a failure about its size.
void RunBlock(CBigEndianStream& stream, CRebuiltOutput& output, IOldVersion* old,
              int64_t nRemaining, uint32_t dwExpectedCrc, const std::string& oldPath,
              RebuildBuffers& buffers, const StopCheck& checkStop) {
    CBlockReader block(stream.GetFile(), nRemaining, buffers.commands);
    CRebuilder rebuilder(block, output, old, nRemaining, checkStop);
    if (!rebuilder.ReadHeader(old ? old->Length() : 0))
        throw CMkPatchException(patchOldSize, oldPath);
    rebuilder.Run();
    if (!rebuilder.Succeeded(dwExpectedCrc))
        throw CMkPatchException(patchDamaged);
}

// Runs the block into `output` with the old version pstrOld (none: an
// added file) read from the folder.
void RebuildInto(CBigEndianStream& stream, const platform::SafeFolder& folder,
                 CRebuiltOutput& output, int64_t nRemaining, uint32_t dwExpectedCrc,
                 const std::string* pstrOld, RebuildBuffers& buffers, const StopCheck& checkStop) {
    std::unique_ptr<IOldVersion> old;
    if (pstrOld) {
        try {
            old = OpenOldVersion(folder, *pstrOld, buffers.oldBlocks);
        } catch (const CFileException& e) {
            throw CMkPatchException(patchOldOpen, folder.FullPath(*pstrOld),
                                    static_cast<int>(e.m_lOsError));
        }
    }
    RunBlock(stream, output, old.get(), nRemaining, dwExpectedCrc,
             pstrOld ? folder.FullPath(*pstrOld) : std::string(), buffers, checkStop);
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

// Content written only to be checksummed: nothing is kept, and nothing can
// be read back.
class CDiscardedFile : public CFile {
public:
    uint64_t GetPosition() const override { return m_nLength; }
    uint64_t Seek(int64_t, SeekPosition) override { throw CFileException(CFileException::badSeek); }
    size_t Read(void*, size_t) override { return 0; }
    void Write(const void*, size_t count) override { m_nLength += count; }

private:
    uint64_t m_nLength = 0;
};

// The text of a link rebuilt from the block, checked as the link's content.
std::string RebuildLinkText(CBigEndianStream& stream, const platform::SafeFolder& folder,
                            uint32_t dwExpectedCrc, const std::string* pstrOld,
                            RebuildBuffers& buffers) {
    const int64_t nRemaining = static_cast<int32_t>(stream.GetDword());
    CLinkTextFile old;
    if (pstrOld) {
        std::string text;
        if (const platform::OsError error = folder.ReadLink(*pstrOld, text))
            throw CMkPatchException(patchOldOpen, folder.FullPath(*pstrOld), error);
        old.Write(text.data(), text.size());
    }
    std::unique_ptr<IOldVersion> oldVersion =
        pstrOld ? CacheOldVersion(old, buffers.oldBlocks) : nullptr;
    CLinkTextFile text;
    CRebuiltOutput output(text, nullptr, buffers.history);
    RunBlock(stream, output, oldVersion.get(), nRemaining, dwExpectedCrc,
             pstrOld ? folder.FullPath(*pstrOld) : std::string(), buffers, {});
    // A text with a zero byte cannot be a link's: the diff was not made by
    // scanning one.
    std::string linkText = text.Text();
    if (linkText.find('\0') != std::string::npos)
        throw CMkPatchException(patchDamaged);
    return linkText;
}

} // namespace

void RebuildFileInto(CBigEndianStream& stream, const platform::SafeFolder& folder,
                     CDiskFile& output, uint32_t dwExpectedCrc, const std::string* pstrOld,
                     RebuildBuffers& buffers, const StopCheck& checkStop) {
    // The length is signed, as the format's readers have always taken it: a
    // block of 2 GiB or more is damaged.
    const int64_t nRemaining = static_cast<int32_t>(stream.GetDword());
    CRebuiltOutput rebuilt(output, &output.Handle(), buffers.history);
    RebuildInto(stream, folder, rebuilt, nRemaining, dwExpectedCrc, pstrOld, buffers, checkStop);
}

void RebuildFile(CBigEndianStream& stream, platform::SafeFolder& folder,
                 const std::string& strOutput, uint32_t dwExpectedCrc, const std::string* pstrOld,
                 RebuildBuffers& buffers, const StopCheck& checkStop) {
    std::unique_ptr<CDiskFile> output;
    try {
        // The new version of a changed file gets its final permissions from
        // the caller; until then nobody else may open it.
        output = CreateTargetFile(folder, strOutput, pstrOld != nullptr);
    } catch (const CFileException& e) {
        throw CMkPatchException(patchFileCreate, folder.FullPath(strOutput),
                                static_cast<int>(e.m_lOsError));
    }
    try {
        RebuildFileInto(stream, folder, *output, dwExpectedCrc, pstrOld, buffers, checkStop);
        output->Close();
    } catch (...) {
        output->Abort();
        folder.DeleteFile(strOutput);
        throw;
    }
}

void RebuildLink(CBigEndianStream& stream, platform::SafeFolder& folder,
                 const std::string& strOutput, uint32_t dwExpectedCrc, const std::string* pstrOld,
                 RebuildBuffers& buffers) {
    const std::string linkText = RebuildLinkText(stream, folder, dwExpectedCrc, pstrOld, buffers);
    if (const platform::OsError error = folder.CreateLink(strOutput, linkText))
        throw CMkPatchException(patchFileCreate, folder.FullPath(strOutput), error);
}

void CheckDataBlock(CBigEndianStream& stream, const platform::SafeFolder& folder, bool bLink,
                    uint32_t dwExpectedCrc, const std::string* pstrOld, CFile& scratch,
                    RebuildBuffers& buffers, const StopCheck& checkStop) {
    if (bLink) {
        RebuildLinkText(stream, folder, dwExpectedCrc, pstrOld, buffers);
        return;
    }
    // Most blocks repeat nothing from farther back than the output's
    // history holds: their content need not be kept anywhere.
    CFile& file = stream.GetFile();
    const uint64_t blockStart = file.GetPosition();
    const bool bFitsHistory =
        ReadBlockSizes(stream).nFarthestRepeat <= CRebuiltOutput::kHistorySize;
    file.Seek(static_cast<int64_t>(blockStart), CFile::begin);
    CDiscardedFile discarded;
    const int64_t nRemaining = static_cast<int32_t>(stream.GetDword());
    CRebuiltOutput output(bFitsHistory ? discarded : scratch, nullptr, buffers.history);
    RebuildInto(stream, folder, output, nRemaining, dwExpectedCrc, pstrOld, buffers, checkStop);
}
