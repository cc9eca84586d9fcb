/*
 * Builds folder trees for the tests, reads diff files back and rebuilds a version from them in
 * memory. `DecodeDiff` checks the frame of the file, expands the body and splits it into items;
 * `ApplyDiff` applies those to a snapshot of the old folder, and `FolderDifference` compares the
 * result with a snapshot of the new one. Malformed data throws `std::runtime_error`, which tests
 * of failed runs rely on.
 */
#include "tests/zorvelw/DiffTestSupport.h"

#include "codec/LHAExtractFile.h"
#include "common/BlockMemFile.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <sys/stat.h>

namespace difftest {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

// Reads big-endian fields from a byte range and refuses to run past its end.
class Reader {
public:
    // Keeps a reference, so the data must outlive the reader. Both limits are offsets from the
    // start of the data, and `begin` must not be above `end`.
    Reader(const Bytes& data, size_t begin, size_t end) : m_data(data), m_pos(begin), m_end(end) {}

    size_t Pos() const { return m_pos; }
    bool AtEnd() const { return m_pos == m_end; }
    // Holds up to eight bytes. The bytes 00 00 00 1D give 29.
    uint64_t Number(size_t size) {
        Need(size);
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value = value << 8 | m_data[m_pos++];
        return value;
    }
    Bytes Take(size_t count) {
        Need(count);
        Bytes taken(m_data.begin() + static_cast<ptrdiff_t>(m_pos),
                    m_data.begin() + static_cast<ptrdiff_t>(m_pos + count));
        m_pos += count;
        return taken;
    }
    std::string Text(size_t count) {
        const Bytes bytes = Take(count);
        return std::string(bytes.begin(), bytes.end());
    }

private:
    void Need(size_t count) const {
        // Compares with what is left instead of adding to the position, so a huge count cannot
        // wrap around. The position never passes the end, so the subtraction is sound.
        if (count > m_end - m_pos)
            Fail("data ends " + std::to_string(count - (m_end - m_pos)) + " bytes early at " +
                 std::to_string(m_pos));
    }

    const Bytes& m_data;
    size_t m_pos;
    size_t m_end;
};

Bytes Expand(const Bytes& compressed) {
    CBlockMemFile source;
    source.Write(compressed.data(), compressed.size());
    // Writing leaves the position at the end, and the extractor has to read from the start.
    source.SeekToBegin();
    CLHAExtractFile extract(source, nullptr, nullptr);
    Bytes body(static_cast<size_t>(extract.GetLength()));
    extract.SeekToBegin();
    if (extract.Read(body.data(), body.size()) != body.size())
        Fail("expanded body shorter than its length");
    return body;
}

void ReadOptions(Reader& in, DecodedDiff& diff) {
    // Each tag must be below the one before, and 3 is above the highest allowed. So 2, 1, 0 or a
    // lone 0 passes, while a repeated tag, 1 before 2, or any tag from 3 up fails.
    int lastTag = 3; // tags come in the order 2, 1, 0
    for (;;) {
        const int tag = static_cast<int>(in.Number(1));
        if (tag >= lastTag)
            Fail("option tag " + std::to_string(tag) + " out of order");
        lastTag = tag;
        // Tag 0 ends the list and has no text after it.
        if (tag == 0)
            return;
        const std::string text = in.Text(static_cast<size_t>(in.Number(2)));
        (tag == 2 ? diff.hasTitle : diff.hasRegPath) = true;
        (tag == 2 ? diff.title : diff.regPath) = text;
    }
}

// Contents are shown by size only, which keeps the message short for large files.
std::string Describe(const Entry& entry) {
    return std::string(entry.folder ? "folder" : "file") + " of " +
           std::to_string(entry.content.size()) + " bytes, attributes " +
           std::to_string(entry.attributes) + ", time " + std::to_string(entry.time);
}

bool Same(const Entry& a, const Entry& b) {
    return a.folder == b.folder && a.content == b.content && a.attributes == b.attributes &&
           a.time == b.time;
}

// The packed attributes the scanner gives an entry on this system.
uint8_t PackedAttributes(const fs::directory_entry& entry) {
    // Follows links, so links have to be dealt with before this is called, as `TakeSnapshot` does.
    const fs::perms perms = entry.status().permissions();
    const bool writable =
        (perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) !=
        fs::perms::none;
    // A file with mode 0644 gives 0x01, with 0755 0x11 and with 0444 0x05; a writable folder gives
    // 0. The write test accepts any of the three write bits, the execute test just the owner's.
    uint8_t packed = writable ? 0 : 0x04;
    if (!entry.is_directory()) {
        packed |= 0x01;
        if ((perms & fs::perms::owner_exec) != fs::perms::none)
            packed |= 0x10;
    }
    return packed;
}

} // namespace

void WriteBytes(const fs::path& path, const std::string& content) {
    PutFile(path, Text(content));
}

void MakeTree(const fs::path& root, const TreeLayout& layout) {
    // Made even for an empty layout, so an empty version is still a folder.
    fs::create_directories(root);
    for (const std::string& folder : layout.folders)
        fs::create_directories(root / folder);
    for (const auto& [path, content] : layout.files)
        WriteBytes(root / path, content);
}

DecodedDiff DecodeDiff(const Bytes& file, size_t prefixLength) {
    DecodedDiff diff;
    diff.prefixLength = prefixLength;
    // Makes sure the range for the reader below does not end before it begins.
    if (file.size() < prefixLength + 4)
        Fail("file too short");
    // Ends before the last four bytes, so the checksum cannot be read as part of the body.
    Reader in(file, prefixLength, file.size() - 4);
    if (in.Text(8) != "ACP:DIFF" || in.Number(1) != 4 || in.Number(1) != 2 || in.Number(1) != 0)
        Fail("bad magic or version");
    const uint64_t trailer = in.Number(4);
    // The offset counts from the start of the file, prefix included: 29 in a file of 33 bytes.
    if (trailer != file.size() - 4)
        Fail("trailer offset " + std::to_string(trailer) + " in a file of " +
             std::to_string(file.size()) + " bytes");
    // The checksum also covers the prefix. It is checked before the options and the body are read,
    // so damaged bytes there are reported as such.
    if (Reader(file, trailer, file.size()).Number(4) !=
        Crc(Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(trailer))))
        Fail("checksum differs");
    ReadOptions(in, diff);
    diff.compressedLength = static_cast<uint32_t>(in.Number(4));
    const Bytes compressed = in.Take(diff.compressedLength);
    if (!in.AtEnd())
        Fail("bytes between the body and the checksum");
    diff.body = Expand(compressed);
    diff.items = ReadBody(diff.body);
    return diff;
}

// Keys are paths relative to `root` with backslashes, as the diff stores them. The root itself has
// no entry.
Folder TakeSnapshot(const fs::path& root) {
    Folder version;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Lexically: fs::relative would resolve the links it is to keep.
        std::string relative = entry.path().lexically_relative(root).string();
        std::ranges::replace(relative, '/', '\\');
        // Must come before the folder test, since `is_directory` follows a link and would describe
        // its target.
        if (entry.is_symlink()) {
            // A link is a small file holding its text, marked by bit 5.
            version[relative] = Entry{false, Text(fs::read_symlink(entry.path()).string()),
                                      kLinkAttributes, LinkTimeOf(entry.path())};
            continue;
        }
        const bool folder = entry.is_directory();
        version[relative] = Entry{folder, folder ? Bytes() : ReadAll(entry.path()),
                                  PackedAttributes(entry), DiffTimeOf(entry.path())};
    }
    return version;
}

// Works on its own copy, so the caller's snapshot stays as it was.
Folder ApplyDiff(Folder oldVersion, const DecodedDiff& diff) {
    ApplyBody(diff.items, oldVersion);
    return oldVersion;
}

// Returns the first difference, or an empty string when there is none. The second pass is needed
// for entries that only `actual` has.
std::string FolderDifference(const Folder& actual, const Folder& expected) {
    for (const auto& [path, entry] : expected) {
        const auto found = actual.find(path);
        if (found == actual.end())
            return "missing " + path;
        if (!Same(found->second, entry))
            return path + ": " + Describe(found->second) + " instead of " + Describe(entry);
    }
    for (const auto& [path, entry] : actual)
        if (!expected.contains(path))
            return "unexpected " + path;
    return {};
}

// Counts units of 100 nanoseconds from 1601 and drops any remainder. One second after the start of
// 1970 gives 116444736010000000.
uint64_t DiffTimeOf(const fs::path& path) {
    using namespace std::chrono;
    constexpr uint64_t kUnixEpochIn1601Units = 116444736000000000ull;
    const auto system = file_clock::to_sys(fs::last_write_time(path));
    const auto units = duration_cast<nanoseconds>(system.time_since_epoch()).count() / 100;
    return kUnixEpochIn1601Units + static_cast<uint64_t>(units);
}

uint64_t LinkTimeOf(const fs::path& path) {
    constexpr uint64_t kUnixEpochIn1601Units = 116444736000000000ull;
    struct stat status {};
    // Uses `lstat` to get the time of the link itself; `DiffTimeOf` would give that of its target.
    if (lstat(path.c_str(), &status) != 0)
        Fail("cannot describe " + path.string());
    return kUnixEpochIn1601Units + static_cast<uint64_t>(status.st_mtim.tv_sec) * 10000000u +
           static_cast<uint64_t>(status.st_mtim.tv_nsec) / 100;
}

} // namespace difftest
