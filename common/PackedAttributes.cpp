/*
 * Converts between platform attribute flags and the packed byte, one bit at a time; packing keeps
 * six flags, while unpacking gives back only two of them.
 */
#include "common/PackedAttributes.h"

#include "platform/FileSystem.h"

uint8_t PackAttributes(uint32_t attributes) {
    static constexpr struct {
        uint32_t from;
        uint8_t to;
    } kBits[] = {
        {platform::attrArchive, packedArchive},       {platform::attrHidden, packedHidden},
        {platform::attrReadOnly, packedReadOnly},     {platform::attrSystem, packedSystem},
        {platform::attrExecutable, packedExecutable}, {platform::attrLink, packedLink},
    };
    uint8_t packed = 0;
    // Flags missing from the table are dropped: attrReadOnly with attrLink gives 0x04 | 0x20 =
    // 0x24.
    for (const auto& bit : kBits)
        if (attributes & bit.from)
            packed |= bit.to;
    return packed;
}

uint32_t UnpackAttributes(uint8_t packed) {
    uint32_t attributes = 0;
    if (packed & packedReadOnly)
        attributes |= platform::attrReadOnly;
    if (packed & packedExecutable)
        attributes |= platform::attrExecutable;
    return attributes;
}
