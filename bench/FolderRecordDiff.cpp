// Writes a plain diff whose body holds `count` records that give the folder
// "a" a new time, and nothing else: a few hundred kilobytes that make the
// patcher keep one undo record per item. bench/patch_memory.sh applies it.
// With --bomb, the body is instead CLAIM bytes of zeros (at most 2^31 - 1)
// in a stream of about 7 bytes per 16 MiB: blocks of 65535 copies of 256
// bytes whose codes take no bits. The patcher has to expand it all before it
// finds that it holds no item list.
//
//   make_folder_record_diff COUNT OUTPUT
//   make_folder_record_diff --bomb CLAIM OUTPUT

#include "codec/LHACompressFile.h"
#include "common/BlockMemFile.h"
#include "common/Crc32.h"
#include "format/DiffFormat.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put(Bytes& bytes, uint64_t value, int size) {
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// One folder-state record: header word, attribute byte, time, name.
Bytes FolderRecord() {
    Bytes record;
    const uint16_t length = 1 + 8 + 1;
    Put(record, (uint32_t(DiffFormat::kChangedFolderState) << 12) | length, 2);
    record.push_back(0x10);
    Put(record, 132'000'000'000'000'000ull, 8);
    record.push_back('a');
    return record;
}

Bytes CompressedBody(unsigned long count) {
    CBlockMemFile target;
    CLHACompressFile compressor(target, nullptr, nullptr);
    const Bytes record = FolderRecord();
    Bytes chunk;
    for (int i = 0; i < 4096; ++i)
        chunk.insert(chunk.end(), record.begin(), record.end());
    for (unsigned long done = 0; done < count; done += 4096) {
        const unsigned long now = std::min<unsigned long>(4096, count - done);
        compressor.Write(chunk.data(), now * record.size());
    }
    Bytes end;
    end.push_back(DiffFormat::kEndMarkByte);
    Put(end, DiffFormat::kEndMarkValue, 4);
    compressor.Write(end.data(), end.size());
    compressor.Finish();
    Bytes container(target.GetLength());
    target.SeekToBegin();
    target.Read(container.data(), container.size());
    return container;
}

class CBitWriter {
public:
    void Put(uint32_t value, unsigned count) {
        for (unsigned bit = count; bit-- > 0;) {
            if (m_nBits % 8 == 0)
                m_bytes.push_back(0);
            if ((value >> bit) & 1)
                m_bytes.back() |= static_cast<uint8_t>(0x80 >> (m_nBits % 8));
            ++m_nBits;
        }
    }
    const Bytes& Data() const { return m_bytes; }

private:
    Bytes m_bytes;
    uint64_t m_nBits = 0;
};

void PutLittleEndian(Bytes& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One block of `count` symbols whose three code tables are each one symbol,
// so that every symbol takes no bits.
void PutSingleSymbolBlock(CBitWriter& bits, uint32_t count, unsigned symbol) {
    bits.Put(count, 16);
    bits.Put(0, 5); // code-length table: one symbol,
    bits.Put(0, 5); // 0
    bits.Put(0, 9); // literal/length table: one symbol,
    bits.Put(symbol, 9);
    bits.Put(0, 4); // distance table: one symbol,
    bits.Put(0, 4); // slot 0, distance 1
}

// One zero byte, then blocks of the longest copy (256 bytes) at distance 1.
Bytes ZerosBody(uint32_t claim) {
    constexpr uint32_t kCopiesPerBlock = 65535;
    constexpr unsigned kLongestCopy = 509; // the length symbol of 256 bytes
    CBitWriter bits;
    PutSingleSymbolBlock(bits, 1, 0);
    for (uint64_t made = 1; made < claim; made += uint64_t(kCopiesPerBlock) * 256)
        PutSingleSymbolBlock(bits, kCopiesPerBlock, kLongestCopy);
    Bytes container;
    PutLittleEndian(container, claim);
    PutLittleEndian(container, static_cast<uint32_t>(bits.Data().size()));
    container.insert(container.end(), bits.Data().begin(), bits.Data().end());
    return container;
}

} // namespace

int main(int argc, char** argv) {
    const bool bomb = argc == 4 && std::string(argv[1]) == "--bomb";
    if (argc != 3 && !bomb) {
        std::fprintf(stderr, "usage: %s COUNT OUTPUT | --bomb CLAIM OUTPUT\n", argv[0]);
        return 64;
    }
    const unsigned long number = std::strtoul(argv[argc - 2], nullptr, 10);
    const char* output = argv[argc - 1];
    Bytes file(std::begin(DiffFormat::kMagic), std::end(DiffFormat::kMagic));
    file.push_back(DiffFormat::kVersionMajor);
    file.push_back(DiffFormat::kVersionMinor);
    file.push_back(DiffFormat::kVersionThird);
    Put(file, 0, 4);
    file.push_back(DiffFormat::kOptionEnd);
    const Bytes body =
        bomb ? ZerosBody(static_cast<uint32_t>(number) & 0x7FFFFFFF) : CompressedBody(number);
    Put(file, body.size(), 4);
    file.insert(file.end(), body.begin(), body.end());
    const size_t trailer = file.size();
    for (int i = 0; i < 4; ++i)
        file[DiffFormat::kTrailerOffsetPos + i] = static_cast<uint8_t>(trailer >> (24 - 8 * i));
    CCrc32 crc;
    crc.Update(file.data(), file.size());
    Put(file, crc.Result(), 4);
    std::ofstream(output, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    return 0;
}
