#pragma once
// The packed attribute byte that diff files and checksum images store for
// every entry, and its conversion from and to the file system's attributes.

#include <cstdint>

enum PackedAttribute : uint8_t {
    packedArchive = 0x01,
    packedHidden = 0x02,
    packedReadOnly = 0x04,
    packedSystem = 0x08,
    packedExecutable = 0x10, // owner-execute; readers on Windows ignore it
    // A symbolic link: the item's content is the link's text. Readers that
    // know no links ignore the bit and see a small file holding the text.
    packedLink = 0x20,
};

// File system attribute value (platform::Attribute) to the packed byte.
uint8_t PackAttributes(uint32_t attributes);

// The file system attributes a packed byte asks a patched entry to get: the
// read-only and execute bits. Archive, hidden and system have no meaning on
// this system and are ignored.
uint32_t UnpackAttributes(uint8_t packed);
