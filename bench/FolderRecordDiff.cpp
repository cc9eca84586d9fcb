// Writes a plain diff whose body holds `count` records that give the folder
// "a" a new time, and nothing else: a few hundred kilobytes that make the
// patcher keep one undo record per item. bench/patch_memory.sh applies it.
// With CLAIM, the compressed body's length word says that it expands to
// CLAIM bytes (at most 2^31 - 1): a small diff that makes the patcher expand
// a body far larger than its data, until the item list is found damaged.
//
//   make_folder_record_diff COUNT OUTPUT [CLAIM]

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

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s COUNT OUTPUT [CLAIM]\n", argv[0]);
        return 64;
    }
    Bytes file(std::begin(DiffFormat::kMagic), std::end(DiffFormat::kMagic));
    file.push_back(DiffFormat::kVersionMajor);
    file.push_back(DiffFormat::kVersionMinor);
    file.push_back(DiffFormat::kVersionThird);
    Put(file, 0, 4);
    file.push_back(DiffFormat::kOptionEnd);
    Bytes body = CompressedBody(std::strtoul(argv[1], nullptr, 10));
    if (argc == 4) {
        // The container's first word, little-endian; bit 31 (stored) stays clear.
        const uint32_t claim =
            static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) & 0x7FFFFFFF;
        for (int i = 0; i < 4; ++i)
            body[i] = static_cast<uint8_t>(claim >> (8 * i));
    }
    Put(file, body.size(), 4);
    file.insert(file.end(), body.begin(), body.end());
    const size_t trailer = file.size();
    for (int i = 0; i < 4; ++i)
        file[DiffFormat::kTrailerOffsetPos + i] = static_cast<uint8_t>(trailer >> (24 - 8 * i));
    CCrc32 crc;
    crc.Update(file.data(), file.size());
    Put(file, crc.Result(), 4);
    std::ofstream(argv[2], std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    return 0;
}
