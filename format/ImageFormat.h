#pragma once
// The checksum image: "ACP:CRC", the version bytes 1, 0, 4, then the root
// folder record. A folder record is the word 0x4000 + name length, the name,
// its children and the end marker 0xC000; a file record is the word
// 0x8000 + name length, size, CRC and the name. Integers are big-endian.

#include <cstdint>

namespace ImageFormat {

inline constexpr char kMagic[7] = {'A', 'C', 'P', ':', 'C', 'R', 'C'};
inline constexpr uint8_t kVersionMajor = 1;
inline constexpr uint8_t kVersionMinor = 0;
inline constexpr uint8_t kVersionBuild = 4; // written, never checked

// A record's word: the kind in the top two bits, the name's length below.
inline constexpr uint32_t kKindMask = 0xC000;
inline constexpr uint32_t kFolderRecord = 0x4000;
inline constexpr uint32_t kFileRecord = 0x8000;
inline constexpr uint32_t kEndMarker = 0xC000;
inline constexpr uint32_t kMaxNameLength = 0x3FFF;

// The root's full path is stored with this separator.
inline constexpr char kPathSeparator = '\\';

} // namespace ImageFormat
