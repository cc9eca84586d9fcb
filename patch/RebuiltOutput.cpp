#include "patch/RebuiltOutput.h"

#include "common/File.h"
#include "common/ReusedBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

// The view grows in steps of at least this much as the output grows, so that
// a large output is viewed again only a few times.
constexpr uint64_t kSmallestView = 16 * 1024 * 1024;

} // namespace

CRebuiltOutput::CRebuiltOutput(CFile& file, const platform::NativeFile* pHandle,
                               CReusedBuffer& history)
    : m_file(file), m_pHandle(pHandle), m_pHistory(history.Take(kHistorySize)) {}

void CRebuiltOutput::Write(const uint8_t* data, size_t count) {
    for (size_t done = 0; done < count;) {
        const std::span<uint8_t> room = Room(count - done);
        std::memcpy(room.data(), data + done, room.size());
        Commit(room.size());
        done += room.size();
    }
}

// Never more than one step: nothing leaves the history before it is passed
// on.
std::span<uint8_t> CRebuiltOutput::Room(size_t count) {
    const auto at = static_cast<size_t>(m_nWritten % kHistorySize);
    return {m_pHistory + at, std::min({count, kHistorySize - at, kPassStep})};
}

void CRebuiltOutput::Commit(size_t count) {
    m_nWritten += count;
    if (m_nWritten - m_nPassed >= kPassStep)
        PassOn();
}

void CRebuiltOutput::PassOn() {
    while (m_nPassed < m_nWritten) {
        const auto at = static_cast<size_t>(m_nPassed % kHistorySize);
        const size_t piece =
            static_cast<size_t>(std::min<uint64_t>(m_nWritten - m_nPassed, kHistorySize - at));
        m_file.Write(m_pHistory + at, piece);
        m_crc.Update(m_pHistory + at, piece);
        m_nPassed += piece;
    }
}

uint32_t CRebuiltOutput::Finish() {
    PassOn();
    return m_crc.Result();
}

void CRebuiltOutput::CopyFromHistory(uint64_t offset, uint8_t* out, size_t count) const {
    for (size_t done = 0; done < count;) {
        const auto at = static_cast<size_t>((offset + done) % kHistorySize);
        const size_t piece = std::min(count - done, kHistorySize - at);
        std::memcpy(out + done, m_pHistory + at, piece);
        done += piece;
    }
}

void CRebuiltOutput::ReadBack(uint64_t offset, uint8_t* out, size_t count) {
    if (InHistory(offset))
        return CopyFromHistory(offset, out, count);
    // A long copy from far back may reach into what the file lacks yet.
    if (offset + count > m_nPassed)
        PassOn();
    if (!ReadThroughView(offset, out, count))
        ReadFromFile(offset, out, count);
}

void CRebuiltOutput::Prefetch(uint64_t offset, size_t count) const {
    // The history is small and recent: it is near at hand anyway. What the
    // view does not show yet is seen when it grows.
    if (offset < m_nWritten && !InHistory(offset) && offset + count <= m_nPassed)
        m_view.Prefetch(offset, count);
}

bool CRebuiltOutput::ReadThroughView(uint64_t offset, uint8_t* out, size_t count) {
    if (m_pHandle == nullptr || m_bViewFailed)
        return false;
    if (offset + count > m_view.Length()) {
        if (m_view.Map(*m_pHandle, std::max(2 * m_nWritten, kSmallestView)) != 0) {
            m_bViewFailed = true;
            return false;
        }
    }
    if (!m_view.Copy(offset, out, count))
        throw CFileException(CFileException::endOfFile);
    return true;
}

void CRebuiltOutput::ReadFromFile(uint64_t offset, uint8_t* out, size_t count) {
    m_file.Seek(static_cast<int64_t>(offset), CFile::begin);
    if (m_file.Read(out, count) != count)
        throw CFileException(CFileException::endOfFile);
    m_file.Seek(static_cast<int64_t>(m_nPassed), CFile::begin);
}
