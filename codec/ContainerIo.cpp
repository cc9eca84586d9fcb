/*
 * Moves whole words and byte runs between files, looping over short reads. A read of zero bytes
 * counts as the end of the file, which is an error except in ReadUpTo, where the shorter count is
 * returned.
 */
#include "codec/ContainerIo.h"

#include <algorithm>

namespace lha {

namespace {

void ReadExactly(CFile& file, uint8_t* buffer, size_t count) {
    while (count != 0) {
        const size_t n = file.Read(buffer, count);
        if (n == 0)
            throw CFileException(CFileException::invalidFile, 0);
        buffer += n;
        count -= n;
    }
}

} // namespace

void WriteWord(CFile& file, uint32_t value) {
    // Shifts fix the byte order whatever the host's own order is.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    file.Write(bytes, sizeof bytes);
}

uint32_t ReadWord(CFile& file) {
    uint8_t bytes[4];
    ReadExactly(file, bytes, sizeof bytes);
    // The top byte is widened to unsigned first, because as an int it could be shifted into the
    // sign bit.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void CopyBytes(CFile& from, CFile& to, uint32_t count) {
    uint8_t buffer[16384];
    while (count != 0) {
        // Pieces are capped at the stack buffer's size, so memory use does not grow with count.
        const uint32_t piece = std::min<uint32_t>(count, sizeof buffer);
        ReadExactly(from, buffer, piece);
        to.Write(buffer, piece);
        count -= piece;
    }
}

uint32_t ReadUpTo(CFile& file, uint8_t* buffer, uint32_t count) {
    uint32_t got = 0;
    while (got < count) {
        const size_t n = file.Read(buffer + got, count - got);
        if (n == 0)
            break;
        got += static_cast<uint32_t>(n);
    }
    return got;
}

} // namespace lha
