#pragma once
// Byte-level helpers for the container around the bit stream and the input.

#include "common/File.h"

#include <cstdint>

namespace lha {

// Writes `value` as a 4-byte little-endian word.
void WriteWord(CFile& file, uint32_t value);
// Reads a 4-byte little-endian word; throws invalidFile when the file ends first.
uint32_t ReadWord(CFile& file);
// Copies `count` bytes from `from` to `to`; throws invalidFile when `from` ends first.
void CopyBytes(CFile& from, CFile& to, uint32_t count);
// Reads until `count` bytes or the end of the file; returns the number read.
uint32_t ReadUpTo(CFile& file, uint8_t* buffer, uint32_t count);

} // namespace lha
