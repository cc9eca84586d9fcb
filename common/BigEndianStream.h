#pragma once
// Moves integers to and from the product's own file formats, most
// significant byte first. It keeps no buffer and no position of its own, so
// calls on the wrapped file may be mixed in freely.

#include "common/File.h"

#include <cstddef>
#include <cstdint>

class CBigEndianStream {
public:
    // The stream does not own `file`, which must outlive it.
    explicit CBigEndianStream(CFile& file) : m_pFile(&file) {}

    CFile& GetFile() const { return *m_pFile; }

    // Each writes the low 8, 16, 24 or 32 bits in one Write call.
    void PutByte(uint32_t value);
    void PutWord(uint32_t value);
    void PutTriple(uint32_t value);
    void PutDword(uint32_t value);

    // Each reads its bytes with one Read call; a short read throws
    // CFileException::endOfFile (OS error -1) after consuming what was there.
    uint8_t GetByte();
    uint16_t GetWord();
    uint32_t GetTriple();
    uint32_t GetDword();
    // Two GetDword reads, the first the high half.
    uint64_t GetQword();
    // `size` bytes (1 to 8, else std::invalid_argument) as one number.
    uint64_t GetNumber(int size);
    // Exactly `count` bytes; nothing happens for 0.
    void GetBytes(void* buffer, size_t count);

private:
    void ReadExactly(void* buffer, size_t count);

    CFile* m_pFile;
};
