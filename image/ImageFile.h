#pragma once
// The checksum image: a folder tree of names, sizes and CRC-32 values in a
// file of its own (format/ImageFormat.h has its layout).

#include "common/BigEndianStream.h"
#include "common/FolderTree.h"

#include <cstdint>
#include <memory>

// Why an image was refused.
enum class ImageError {
    unknownFormat,      // the magic differs
    unsupportedVersion, // the major or minor version differs
    broken,             // missing bytes, a bad record or nesting too deep
};

// Where the reader tells why it gives no tree.
class IImageReadOutput {
public:
    virtual ~IImageReadOutput() = default;
    virtual void ReportImageError(ImageError error) = 0;
};

// Deepest folder nesting below the root that an image may hold. A full path
// on this system has at most a few thousand bytes, so no scanned tree comes
// near it; deeper images are refused as broken instead of exhausting the
// stack of the recursive reader, comparison and tree destruction.
inline constexpr int kMaxImageDepth = 2048;

// Writes the header and the whole tree below `root`. The root's name is
// stored with the separators of the image ('\'). File exceptions of the
// stream leave unchanged; a name too long for the format throws
// CFileException::invalidFile.
void WriteImage(CBigEndianStream& stream, const DFSDir& root);

// Writes one folder record with everything below it.
void WriteImageFolder(CBigEndianStream& stream, const DFSDir& folder);

// Reads a whole image. Returns the root, or nothing after telling `output`
// why. Reads no further than the root's end marker.
std::unique_ptr<DFSDir> ReadImage(CBigEndianStream& stream, IImageReadOutput& output);

// Reads child records into `folder` up to its end marker; the children end
// up in the tree's sort order, whatever order the image holds them in.
// Throws CFileException (endOfFile for missing bytes, invalidFile for a bad
// record or nesting beyond kMaxImageDepth).
void ReadImageFolder(CBigEndianStream& stream, DFSDir& folder);
