/*
 * Converts between integers and big-endian bytes through small stack buffers, so each number goes
 * to or comes from the file as one block. The Put methods share PutBigEndian, and the Get methods
 * end in ReadExactly, which turns a short read into an exception.
 */
#include "common/BigEndianStream.h"

#include <stdexcept>

namespace {

// Writes the low `size` bytes of `value`, most significant first.
void PutBigEndian(CFile& file, uint32_t value, int size) {
    uint8_t bytes[4];
    // For 0x012345 and size 3 the shifts are 16, 8 and 0, giving 01 23 45. Higher bits of the
    // value are dropped.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
    file.Write(bytes, static_cast<size_t>(size));
}

uint64_t FromBigEndian(const uint8_t* bytes, int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

void CBigEndianStream::PutByte(uint32_t value) {
    PutBigEndian(*m_pFile, value, 1);
}
void CBigEndianStream::PutWord(uint32_t value) {
    PutBigEndian(*m_pFile, value, 2);
}
void CBigEndianStream::PutTriple(uint32_t value) {
    PutBigEndian(*m_pFile, value, 3);
}
void CBigEndianStream::PutDword(uint32_t value) {
    PutBigEndian(*m_pFile, value, 4);
}

uint8_t CBigEndianStream::GetByte() {
    return static_cast<uint8_t>(GetNumber(1));
}
uint16_t CBigEndianStream::GetWord() {
    return static_cast<uint16_t>(GetNumber(2));
}
uint32_t CBigEndianStream::GetTriple() {
    return static_cast<uint32_t>(GetNumber(3));
}
uint32_t CBigEndianStream::GetDword() {
    return static_cast<uint32_t>(GetNumber(4));
}

uint64_t CBigEndianStream::GetQword() {
    // A separate statement fixes the order of the two reads; the operands of a single | expression
    // could be evaluated either way round.
    const uint64_t high = GetDword();
    return (high << 32) | GetDword();
}

uint64_t CBigEndianStream::GetNumber(int size) {
    // The upper bound protects the 8-byte buffer below.
    if (size < 1 || size > 8)
        throw std::invalid_argument("GetNumber: size must be 1 to 8");
    uint8_t bytes[8];
    ReadExactly(bytes, static_cast<size_t>(size));
    return FromBigEndian(bytes, size);
}

void CBigEndianStream::GetBytes(void* buffer, size_t count) {
    if (count > 0)
        ReadExactly(buffer, count);
}

void CBigEndianStream::ReadExactly(void* buffer, size_t count) {
    if (m_pFile->Read(buffer, count) < count)
        throw CFileException(CFileException::endOfFile, -1);
}
