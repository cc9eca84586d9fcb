#pragma once
// The diff file: its header, the option records, the item records
// of the body and the data blocks that rebuild a file. The maker writes and the
// patcher reads with these same values; all integers are big-endian.

#include <cstddef>
#include <cstdint>

namespace DiffFormat {

// File header: magic, version bytes, then the 32-bit offset of the trailing CRC-32.
inline constexpr char kMagic[8] = {'A', 'C', 'P', ':', 'D', 'I', 'F', 'F'};
inline constexpr size_t kMagicSize = sizeof(kMagic);
inline constexpr uint8_t kVersionMajor = 4;
inline constexpr uint8_t kVersionMinor = 2;
inline constexpr uint8_t kVersionThird = 0;                 // written, never checked
inline constexpr size_t kTrailerOffsetPos = kMagicSize + 3; // relative to the diff data
inline constexpr size_t kOptionsPos = kTrailerOffsetPos + 4;
inline constexpr size_t kChecksumSize = 4;

// Option records: a tag byte; tags 1 and 2 carry a 16-bit length and that many bytes.
// They appear at most once each, in the order title, registry path, end.
enum OptionTag : uint8_t {
    kOptionEnd = 0,
    kOptionRegistryPath = 1,
    kOptionWindowTitle = 2,
};

// Item kinds, the high four bits of a record's header word.
enum ItemKind : uint8_t {
    kDeletedFolder = 1,      // path
    kDeletedFile = 2,        // old CRC, path
    kAddedFolder = 3,        // attributes, time, path
    kAddedFile = 4,          // new CRC, attributes, time, path; then a data block
    kChangedFile = 5,        // old CRC, new CRC, new attributes, new time, path; then a data block
    kChangedFileState = 6,   // CRC, new attributes, new time, path
    kChangedFolderState = 7, // new attributes, new time, path
};
inline constexpr uint8_t kFirstItemKind = kDeletedFolder;
inline constexpr uint8_t kLastItemKind = kChangedFolderState;

// Header word: bits 15-12 kind, bits 11-10 zero, bits 9-0 the record's length
// after the header word (data blocks not counted).
inline constexpr unsigned kKindShift = 12;
inline constexpr uint16_t kLengthMask = 0x03FF;
inline constexpr uint16_t kReservedMask = 0x0C00;
inline constexpr size_t kMaxRecordLength = 273; // readers refuse longer records

inline constexpr uint16_t MakeHeaderWord(ItemKind kind, size_t length) {
    return static_cast<uint16_t>((unsigned{kind} << kKindShift) | (length & kLengthMask));
}
// The kind stands in the high four bits of a record's first byte, so a reader
// tells a record from the end mark before it reads the second byte. Readers
// ignore the reserved bits.
inline constexpr unsigned KindOfFirstByte(uint8_t firstByte) {
    return firstByte >> (kKindShift - 8);
}
inline constexpr size_t LengthOfHeaderWord(uint16_t word) {
    return word & kLengthMask;
}

// Fixed fields in front of the path, per kind (sizes: CRC 4, attributes 1, time 8).
inline constexpr size_t kCrcSize = 4;
inline constexpr size_t kTimeSize = 8;
inline constexpr size_t kAttrSize = 1;
inline constexpr size_t FixedFieldsSize(ItemKind kind) {
    switch (kind) {
    case kDeletedFolder:
        return 0;
    case kDeletedFile:
        return kCrcSize;
    case kAddedFolder:
    case kChangedFolderState:
        return kAttrSize + kTimeSize;
    case kAddedFile:
    case kChangedFileState:
        return kCrcSize + kAttrSize + kTimeSize;
    case kChangedFile:
        return 2 * kCrcSize + kAttrSize + kTimeSize;
    }
    return 0;
}
// The longest relative path a record of this kind can hold.
inline constexpr size_t MaxPathLength(ItemKind kind) {
    return kMaxRecordLength - FixedFieldsSize(kind);
}

// End of the item list: this byte (where a header word would begin), then this value.
inline constexpr uint8_t kEndMarkByte = 0x80;
inline constexpr uint32_t kEndMarkValue = 0xF7B8256B;
inline constexpr size_t kEndMarkSize = 5;

// Relative paths inside a diff always use this separator.
inline constexpr char kPathSeparator = '\\';

// Data block: 32-bit length N of what follows, flags byte, old size (3 or 4 bytes),
// then commands until N bytes are used.
inline constexpr uint8_t kFlagWideOffsets = 0x01; // old size and offsets take 4 bytes, else 3
inline constexpr uint8_t kFlagWordHeaders = 0x02; // command headers are 16-bit words, else bytes
inline constexpr uint8_t kKnownFlags = kFlagWideOffsets | kFlagWordHeaders;
inline constexpr uint32_t kMaxNarrowValue = 0xFFFFFF; // above it offsets need 4 bytes
inline constexpr size_t kNarrowOffsetSize = 3;
inline constexpr size_t kWideOffsetSize = 4;

// Command headers. Byte form: 00cccccc literal, 01cccccc copy from the rebuilt
// output, 1ccccccc copy from the old version. Word form: the same top bits in a
// 16-bit word with 14, 14 and 15 count bits. A count is never 0.
struct CommandEncoding {
    uint16_t selfCopyFlag; // copy from the output being rebuilt
    uint16_t oldCopyFlag;  // copy from the old version
    uint16_t maxLiteral;
    uint16_t maxSelfCopy;
    uint16_t maxOldCopy;
    size_t headerSize;
};
inline constexpr CommandEncoding kByteCommands = {0x40, 0x80, 63, 63, 127, 1};
inline constexpr CommandEncoding kWordCommands = {0x4000, 0x8000, 16383, 16383, 32767, 2};

// The smallest data blocks: no old size, at most one literal command.
inline constexpr size_t kBlockLengthSize = 4;
inline constexpr size_t kEmptyBlockLength = 4; // flags + 3-byte old size

} // namespace DiffFormat
