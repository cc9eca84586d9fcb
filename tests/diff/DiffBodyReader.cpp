/*
 * Turns the bytes of a diff body into items and replays them on a folder in memory. ReadBody walks
 * the records with a Cursor and hands each data block to ParseBlock; ApplyBody then takes the
 * items in order, gets contents from Rebuild and compares them by Crc. Parsing checks only what
 * the bytes alone can show, while offsets and old sizes are checked when the old content is at
 * hand. Broken rules end in Fail, which throws, so callers get no partial result from parsing.
 */
#include "DiffBodyReader.h"

#include <stdexcept>

namespace difftest {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

// Reads forward through a range of borrowed bytes, which must outlive it. Both reading methods
// call Need before they touch data, so the position does not pass the end.
class Cursor {
public:
    Cursor(const Bytes& data, size_t begin, size_t end) : m_data(data), m_pos(begin), m_end(end) {}

    bool AtEnd() const { return m_pos == m_end; }
    size_t Position() const { return m_pos; }
    // Big-endian: the bytes 03 E8 give 3 * 256 + 232 = 1000. The result holds four bytes, so a
    // larger size would shift the first ones out.
    uint32_t Number(size_t size) {
        Need(size);
        uint32_t value = 0;
        for (size_t k = 0; k < size; ++k)
            value = (value << 8) | m_data[m_pos++];
        return value;
    }
    Bytes Take(size_t size) {
        Need(size);
        Bytes bytes(m_data.begin() + static_cast<std::ptrdiff_t>(m_pos),
                    m_data.begin() + static_cast<std::ptrdiff_t>(m_pos + size));
        m_pos += size;
        return bytes;
    }

private:
    // Compares with the bytes left instead of adding to the position, so a huge size from the
    // input cannot wrap around.
    void Need(size_t size) const {
        if (m_end - m_pos < size)
            Fail("data ends too early");
    }

    const Bytes& m_data;
    size_t m_pos;
    size_t m_end;
};

// The caller's cursor must run over the same data, since its position is used to place a second
// cursor that confines the commands to this block.
DataBlock ParseBlock(Cursor& in, const Bytes& data) {
    DataBlock block;
    block.length = in.Number(4);
    Cursor body(data, in.Position(), in.Position() + block.length);
    // The copy is dropped; the call checks that the stated length fits the outer range, before the
    // inner cursor reads, and moves the caller past the block.
    in.Take(block.length);
    block.flags = static_cast<uint8_t>(body.Number(1));
    if (block.flags & ~3u)
        Fail("unknown flags");
    const size_t offsetSize = (block.flags & 1) ? 4 : 3;
    const bool words = block.flags & 2;
    block.oldSize = body.Number(offsetSize);
    while (!body.AtEnd()) {
        const uint32_t header = body.Number(words ? 2 : 1);
        // A set top bit means a copy from the old version, and the bit below it then belongs to
        // the count, hence the test for 2 or more. In byte form 0x9E is an old copy of 30 bytes,
        // 0xC5 one of 69, 0x5E a new copy of 30 and 0x1E a literal of 30.
        const uint32_t top = words ? header >> 14 : header >> 6;
        Command command{};
        if (top >= 2) {
            command.kind = Command::copyOld;
            command.count = header & (words ? 0x7FFF : 0x7F);
        } else {
            command.kind = top == 1 ? Command::copyNew : Command::literal;
            command.count = header & (words ? 0x3FFF : 0x3F);
        }
        if (command.count == 0)
            Fail("command with a count of 0");
        if (command.kind == Command::literal)
            command.bytes = body.Take(command.count);
        else
            command.offset = body.Number(offsetSize);
        block.commands.push_back(std::move(command));
    }
    return block;
}

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// Bitwise CRC-32 with the reflected polynomial, low bit first. Subtracting the low bit from 0
// gives a mask of all ones or all zeros, so the polynomial is applied only when that bit was set.
// Empty data gives 0.
uint32_t Crc(const Bytes& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

DataBlock ReadDataBlock(const Bytes& bytes) {
    Cursor in(bytes, 0, bytes.size());
    DataBlock block = ParseBlock(in, bytes);
    if (!in.AtEnd())
        Fail("bytes after the data block");
    return block;
}

std::vector<BodyItem> ReadBody(const Bytes& body) {
    // Fixed fields per kind 1..7, before the path.
    static const size_t kFixed[8] = {0, 0, 4, 9, 13, 17, 13, 9};
    std::vector<BodyItem> items;
    Cursor in(body, 0, body.size());
    for (;;) {
        // Read alone because the end mark starts with one byte, 0x80; kinds 1 to 7 give first
        // bytes from 0x10 to 0x7F, so the two cannot be confused.
        const uint32_t first = in.Number(1);
        if (first == 0x80) {
            if (in.Number(4) != 0xF7B8256B)
                Fail("bad end mark");
            if (!in.AtEnd())
                Fail("bytes after the end mark");
            return items;
        }
        const uint32_t word = (first << 8) | in.Number(1);
        BodyItem item;
        item.kind = static_cast<int>(word >> 12);
        // The length covers the fixed fields and the path, but not a data block. For example,
        // 0x4016 is kind 4 with length 22: 13 fixed bytes, then a path of 9.
        const uint32_t length = word & 0x3FF;
        // The kind is tested first, since it indexes kFixed in the last test. That test also keeps
        // the path length below from wrapping.
        if (item.kind < 1 || item.kind > 7 || (word & 0x0C00) || length > 273 ||
            length < kFixed[item.kind])
            Fail("bad record header");
        // The fields read from here to the path must add up to kFixed; for kind 5 that is 4 + 4 +
        // 1 + 8 = 17.
        if (item.kind == 2 || item.kind == 4 || item.kind == 5 || item.kind == 6)
            item.crc = in.Number(4);
        if (item.kind == 5)
            item.newCrc = in.Number(4);
        if (item.kind >= 3) {
            item.attributes = static_cast<uint8_t>(in.Number(1));
            // High half first, in two statements, because the order of two reads within one
            // expression would not be fixed.
            item.time = uint64_t{in.Number(4)} << 32;
            item.time |= in.Number(4);
        }
        item.path = Text(in.Take(length - kFixed[item.kind]));
        if (item.path.empty() || item.path.front() == '\\' || item.path.back() == '\\')
            Fail("bad path " + item.path);
        item.hasBlock = item.kind == 4 || item.kind == 5;
        if (item.hasBlock)
            item.block = ParseBlock(in, body);
        items.push_back(std::move(item));
    }
}

Bytes Rebuild(const DataBlock& block, const Bytes& oldVersion) {
    Bytes out;
    for (const Command& command : block.commands) {
        switch (command.kind) {
        case Command::literal:
            out.insert(out.end(), command.bytes.begin(), command.bytes.end());
            break;
        case Command::copyOld:
            // Added in 64 bits, as a 32-bit sum could wrap: offset 0xFFFFFFFF plus 1 would become
            // 0 and pass.
            if (uint64_t{command.offset} + command.count > oldVersion.size())
                Fail("copy beyond the old version");
            out.insert(out.end(), oldVersion.begin() + command.offset,
                       oldVersion.begin() + command.offset + command.count);
            break;
        case Command::copyNew:
            // Only the start must already exist. The copy goes byte by byte and may read what it
            // has just appended: after one 'q', offset 0 with count 199 gives 200 of them.
            if (command.offset >= out.size())
                Fail("copy from the output at or after its end");
            for (uint32_t k = 0; k < command.count; ++k)
                out.push_back(out[command.offset + k]);
            break;
        }
    }
    return out;
}

std::vector<CopyRun> CopyRuns(const DataBlock& block) {
    std::vector<CopyRun> runs;
    uint32_t position = 0;
    bool previousCopy = false;
    for (const Command& command : block.commands) {
        const bool copy = command.kind != Command::literal;
        if (copy) {
            const bool fromNew = command.kind == Command::copyNew;
            CopyRun* last = runs.empty() ? nullptr : &runs.back();
            // Old copies of 127 bytes at 10 and 73 at 137 join into one run of 200. A literal
            // between them keeps them apart, even if the offsets continue. A previous copy also
            // means that runs is not empty, so last is not null here.
            if (previousCopy && last->fromNew == fromNew &&
                last->sourceOffset + last->length == command.offset)
                last->length += command.count;
            else
                runs.push_back({position, command.offset, command.count, fromNew});
        }
        previousCopy = copy;
        position += command.count;
    }
    return runs;
}

namespace {

Entry& Existing(Folder& folder, const std::string& path, bool isFolder) {
    const auto it = folder.find(path);
    if (it == folder.end() || it->second.folder != isFolder)
        Fail("missing " + path);
    return it->second;
}

// A path without a separator lies at the top level, which has no entry of its own, so it passes.
void CheckParent(const Folder& folder, const std::string& path) {
    const size_t cut = path.rfind('\\');
    if (cut == std::string::npos)
        return;
    const auto it = folder.find(path.substr(0, cut));
    if (it == folder.end() || !it->second.folder)
        Fail("no folder for " + path);
}

} // namespace

// Changes the folder in place, so items before a failing one stay applied.
void ApplyBody(const std::vector<BodyItem>& items, Folder& folder) {
    for (const BodyItem& item : items) {
        switch (item.kind) {
        case 1:
            Existing(folder, item.path, true);
            if (const auto next = folder.upper_bound(item.path);
                next != folder.end() && next->first.rfind(item.path + "\\", 0) == 0)
                Fail("deleted folder not empty: " + item.path);
            folder.erase(item.path);
            break;
        case 2:
            if (Crc(Existing(folder, item.path, false).content) != item.crc)
                Fail("deleted file's CRC differs: " + item.path);
            folder.erase(item.path);
            break;
        case 3: {
            CheckParent(folder, item.path);
            // A folder that is already there is accepted and gets the new attributes and time; its
            // contents have their own keys and stay.
            if (const auto it = folder.find(item.path); it != folder.end() && !it->second.folder)
                Fail("added folder over a file: " + item.path);
            folder[item.path] = Entry{true, {}, item.attributes, item.time};
            break;
        }
        case 4: {
            CheckParent(folder, item.path);
            if (folder.count(item.path))
                Fail("added file exists: " + item.path);
            if (item.block.oldSize != 0)
                Fail("added file states an old size: " + item.path);
            // With no old content, any copy from the old version fails in Rebuild.
            Bytes content = Rebuild(item.block, {});
            if (Crc(content) != item.crc)
                Fail("added file's CRC differs: " + item.path);
            folder[item.path] = Entry{false, std::move(content), item.attributes, item.time};
            break;
        }
        case 5: {
            Entry& entry = Existing(folder, item.path, false);
            if (Crc(entry.content) != item.crc)
                Fail("changed file's old CRC differs: " + item.path);
            const uint32_t stated = item.block.oldSize;
            // The length without the flags byte and the old size field: a literal "ab" has length
            // 7, so 3 command bytes.
            const uint32_t commandBytes = item.block.length - ((item.block.flags & 1) ? 5 : 4);
            // A stated size must be the real one. Zero is accepted only for an old file of at most
            // 5 bytes or for at most 10 command bytes.
            if (stated != 0 ? stated != entry.content.size()
                            : entry.content.size() > 5 && commandBytes > 10)
                Fail("stated old size does not fit: " + item.path);
            // Built apart from the entry, which is still the copy source and is replaced only once
            // the new CRC fits.
            Bytes content = Rebuild(item.block, entry.content);
            if (Crc(content) != item.newCrc)
                Fail("changed file's new CRC differs: " + item.path);
            entry = Entry{false, std::move(content), item.attributes, item.time};
            break;
        }
        case 6: {
            Entry& entry = Existing(folder, item.path, false);
            if (Crc(entry.content) != item.crc)
                Fail("state-changed file's CRC differs: " + item.path);
            entry.attributes = item.attributes;
            entry.time = item.time;
            break;
        }
        case 7: {
            Entry& entry = Existing(folder, item.path, true);
            entry.attributes = item.attributes;
            entry.time = item.time;
            break;
        }
        default:
            Fail("unknown kind");
        }
    }
}

} // namespace difftest
