#pragma once
// A diff's header and options: the one reader, for a plain diff file and for
// the diff data appended to a self-extracting one, and the writer.

#include <cstdint>
#include <optional>
#include <string>

class CBigEndianStream;
class CFile;

namespace DiffFormat {

enum class HeaderProblem {
    none,
    notDiffFile,         // the magic differs
    badVersion,          // the major or minor version differs
    trailerInsideHeader, // the trailer position is not behind the header
    trailerBeyondEnd,    // the trailer position leaves no room for the checksum
    checksumMismatch,    // the stored checksum is not that of the bytes before it
    badOptions,          // an unknown tag, or the tags out of order
};

struct DiffHeader {
    HeaderProblem problem = HeaderProblem::none;
    std::string title;                       // the window title; empty when none
    std::optional<std::string> registryPath; // where the target folder is looked up
    uint64_t bodyLengthPos = 0; // where the compressed body's length stands (no problem only)
};

// Reads the diff data that begins at `start` of `file`, in the readers'
// order: magic (byte by byte, nothing past the first differing byte is
// read), version, trailer position, the checksum of everything in front of
// the trailer (from the start of the file, a self-extracting module
// included), then the options. Stops at the first problem, keeping the
// options read so far. A file that ends too soon throws the file exception
// of the read.
DiffHeader ReadDiffHeader(CFile& file, uint64_t start);

// The options a maker writes; an empty text is left out. Each text has at
// most 65535 bytes (the writer's caller checks).
struct DiffOptions {
    std::string title;
    std::string registryPath;
};

// Writes the header with the trailer position `trailer` and the options.
void WriteDiffHeader(CBigEndianStream& out, uint32_t trailer, const DiffOptions& options);

} // namespace DiffFormat
