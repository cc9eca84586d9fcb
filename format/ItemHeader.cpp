/*
 * Reads the start of a record byte by byte, since the first byte decides whether a header word or
 * the end mark follows; the result stays damaged until every check has passed.
 */
#include "format/ItemHeader.h"

#include "common/BigEndianStream.h"

namespace DiffFormat {

ItemHeader ReadItemHeader(CBigEndianStream& stream) {
    ItemHeader header;
    const uint8_t firstByte = stream.GetByte();
    const unsigned kind = KindOfFirstByte(firstByte);
    if (kind == KindOfFirstByte(kEndMarkByte)) {
        if (stream.GetDword() == kEndMarkValue)
            header.status = ItemHeader::end;
        return header;
    }
    if (kind < kFirstItemKind || kind > kLastItemKind)
        return header;
    header.kind = static_cast<ItemKind>(kind);
    header.length = LengthOfHeaderWord(static_cast<uint16_t>(firstByte << 8 | stream.GetByte()));
    // An added file has 13 bytes of fixed fields, so lengths from 14 to 273 pass.
    if (header.length <= kMaxRecordLength && header.length > FixedFieldsSize(header.kind))
        header.status = ItemHeader::item;
    return header;
}

} // namespace DiffFormat
