#pragma once
// What begins each record of a decompressed diff body: a header word, or the
// end mark after the last record.

#include "format/DiffFormat.h"

#include <cstddef>

class CBigEndianStream;

namespace DiffFormat {

struct ItemHeader {
    enum Status { item, end, damaged };
    Status status = damaged;
    ItemKind kind = kDeletedFolder; // for an item
    size_t length = 0;              // of the record after the header word
};

// Reads the next header word, or the end mark with its value. `damaged` for a
// kind outside the known ones, a wrong end mark value, and a length that
// readers refuse: above kMaxRecordLength, or too short for the kind's fixed
// fields and a path of at least one byte. File exceptions of the stream
// (running out of data) pass through.
ItemHeader ReadItemHeader(CBigEndianStream& stream);

} // namespace DiffFormat
