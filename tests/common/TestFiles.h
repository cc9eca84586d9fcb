/*
 * Supplies repeatable test data, whole-file disk access and a CFile backed by a vector that
 * belongs to the test. RecordingFile holds only a pointer to that vector and its own position, so
 * a test can look at the bytes directly, even after the file object is gone. Its reads, writes and
 * successful seeks share one position and one call log, which shows the order they came in.
 */
#pragma once
// Helpers for the file tests: the shared temporary folder, whole-file reads
// and writes, and an in-memory CFile that records what is asked of it.

#include "common/File.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace testfiles {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using testsupport::TempFolder;

// The standard fixes the sequence of mt19937, so the same size and seed give the same bytes on
// every platform. The cast keeps the low 8 bits of each number.
inline Bytes RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<uint8_t>(generator());
    return bytes;
}

inline void WriteWholeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives empty bytes, the same as an empty file.
inline Bytes ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when taking every permission away from a file does not stop this
// process from reading it (the tests run as root).
inline bool PermissionsAreIgnored(const TempFolder& folder) {
    const fs::path probe = folder.Path() / "permission-probe";
    WriteWholeFile(probe, Bytes{1});
    fs::permissions(probe, fs::perms::none);
    // The temporary stream closes at the end of this statement, before the permissions come back
    // and the probe is removed.
    const bool readable = std::ifstream(probe).is_open();
    fs::permissions(probe, fs::perms::owner_all);
    fs::remove(probe);
    return readable;
}

// A CFile in memory that logs every call that reaches it.
class RecordingFile : public CFile {
public:
    struct Call {
        char op; // 'r' read, 'w' write, 's' seek
        // For reads and writes the position before the call, for a seek the position it landed on.
        // The count is what was asked for, even if a read got less.
        uint64_t position;
        size_t count;
        bool operator==(const Call&) const = default;
    };

    // The content is borrowed and must outlive this object.
    explicit RecordingFile(Bytes* content) : m_content(content) {}

    uint64_t GetPosition() const override { return m_position; }
    uint64_t Seek(int64_t offset, SeekPosition from) override {
        const int64_t base = from == begin     ? 0
                             : from == current ? static_cast<int64_t>(m_position)
                                               : static_cast<int64_t>(m_content->size());
        // Checked before anything changes, so a refused seek leaves the position alone and is not
        // logged. Seeking past the end is allowed: 5 from the end of 10 bytes gives 15.
        if (base + offset < 0)
            throw CFileException(CFileException::badSeek);
        m_position = static_cast<uint64_t>(base + offset);
        calls.push_back({'s', m_position, 0});
        return m_position;
    }
    uint64_t GetLength() override { return m_content->size(); }
    size_t Read(void* buffer, size_t count) override {
        calls.push_back({'r', m_position, count});
        // Past the end the plain subtraction would wrap around to a huge unsigned number, so that
        // case counts as nothing available.
        const size_t available =
            m_position < m_content->size() ? m_content->size() - m_position : 0;
        const size_t got = std::min(count, available);
        std::copy_n(m_content->begin() + static_cast<std::ptrdiff_t>(m_position), got,
                    static_cast<uint8_t*>(buffer));
        m_position += got;
        return got;
    }
    void Write(const void* buffer, size_t count) override {
        // Logged before the failure check, so refused writes show up in the calls too.
        calls.push_back({'w', m_position, count});
        if (failWrites)
            throw CFileException(CFileException::diskFull, 28);
        // A write past the end grows the content and fills the gap with zeros: 2 bytes at position
        // 6 of a 4-byte content make 8 bytes, with bytes 4 and 5 zero.
        if (m_content->size() < m_position + count)
            m_content->resize(m_position + count);
        std::copy_n(static_cast<const uint8_t*>(buffer), count,
                    m_content->begin() + static_cast<std::ptrdiff_t>(m_position));
        m_position += count;
    }

    std::vector<Call> calls;
    bool failWrites = false;

private:
    Bytes* m_content;
    uint64_t m_position = 0;
};

} // namespace testfiles
