#pragma once
// Diff files made for the patcher's tests: a body of item records (written
// with the shared DiffBody) compressed with the product's codec and framed
// with header, options and checksum, optionally behind an executable part.

#include "tests/common/TestFiles.h"
#include "tests/support/DiffBody.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kelpawtest {

using testfiles::Bytes;
using testsupport::DiffBody;

struct DiffOptions {
    DiffOptions& Title(std::string text) {
        title = std::move(text);
        return *this;
    }
    DiffOptions& Registry(std::string path) {
        registryPath = std::move(path);
        return *this;
    }

    std::optional<std::string> title;
    std::optional<std::string> registryPath;
    bool registryBeforeTitle = false; // the wrong order, for the damaged case
};

// The diff data for the decompressed `body` (compressed here), with `prefix`
// (an executable) in front; the checksum covers both.
Bytes MakeDiff(const std::string& body, const DiffOptions& options = {}, const Bytes& prefix = {});

// Computes the checksum again after a test changed bytes before the trailer.
void FixChecksum(Bytes& file);

// The file with `count` bytes cut off the end of the compressed body and
// the trailer offset and checksum made right again: damage that only the
// decompressor can see.
Bytes CutCompressedBody(const Bytes& file, size_t count, size_t prefixSize = 0);

// Where the length of the compressed body stands in a file that MakeDiff made
// (the self-extracting offset of the patch run).
uint64_t CompressedLengthPos(const Bytes& file, size_t prefixSize);

Bytes ToBytes(const std::string& text);

} // namespace kelpawtest
