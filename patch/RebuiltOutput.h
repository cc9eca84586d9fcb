#pragma once
// The file being rebuilt: written in order, checksummed, and read back by the
// repeats of its data block, which may reach anywhere into what it already
// holds.

#include "common/Crc32.h"
#include "platform/FileView.h"

#include <cstddef>
#include <cstdint>
#include <span>

class CFile;
class CReusedBuffer;

class CRebuiltOutput {
public:
    // Writes go to `file` (standing at its start), in large pieces from the
    // history, whose memory `history` lends. `pHandle` is the open file
    // beneath, viewed in memory for repeats of output written long ago;
    // without one (an output in memory) or where no view can be had, `file`
    // is read back instead.
    CRebuiltOutput(CFile& file, const platform::NativeFile* pHandle, CReusedBuffer& history);

    uint64_t Written() const { return m_nWritten; }
    void Write(const uint8_t* data, size_t count);
    // Where the next bytes go, so that they can be put there without a copy
    // between: room for at most `count` (> 0) bytes, at least one. What is
    // put there counts as written once Commit is called for it.
    std::span<uint8_t> Room(size_t count);
    void Commit(size_t count);
    // Copies `count` bytes from `offset` (offset + count <= Written()) into
    // `out`. Throws CFileException (end of file) when the file no longer
    // holds them.
    void ReadBack(uint64_t offset, uint8_t* out, size_t count);
    // Tells that a ReadBack of these bytes comes soon: where they are in
    // memory, the processor starts loading them.
    void Prefetch(uint64_t offset, size_t count) const;
    // Writes what the file still lacks; returns the CRC-32 of everything
    // written.
    uint32_t Finish();

    // The latest output, kept in memory: most repeats reach back only a
    // little, and are served without touching the file. An output no longer
    // than this is never read back from its file.
    static constexpr size_t kHistorySize = 1024 * 1024;

private:
    // Commands write a few dozen bytes each; the file and the checksum get
    // the history in pieces this large, where both run many times faster.
    static constexpr size_t kPassStep = 64 * 1024;

    bool InHistory(uint64_t offset) const { return m_nWritten - offset <= kHistorySize; }
    // Writes and checksums the history that has not been yet.
    void PassOn();
    void CopyFromHistory(uint64_t offset, uint8_t* out, size_t count) const;
    // False when no view can be had.
    bool ReadThroughView(uint64_t offset, uint8_t* out, size_t count);
    void ReadFromFile(uint64_t offset, uint8_t* out, size_t count);

    CFile& m_file;
    const platform::NativeFile* m_pHandle;
    uint8_t* m_pHistory;
    uint64_t m_nWritten = 0;
    CCrc32 m_crc;
    // Output up to here is in the file, where the view sees it, and in the
    // checksum; the file stands here.
    uint64_t m_nPassed = 0;
    platform::FileView m_view;
    bool m_bViewFailed = false;
};
