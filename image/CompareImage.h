#pragma once
// Comparing a checksum image with a scanned folder: both trees are merged
// in their sort order and every difference is reported.

#include "common/FolderTree.h"

#include <string>

class IImageCompareOutput {
public:
    virtual ~IImageCompareOutput() = default;
    // `path` is relative to the compared folders, with the native separator.
    // An entry of the image that the folder lacks (a folder counts once,
    // with everything below it).
    virtual void ReportDeleted(const DFSEntry& entry, const std::string& path) = 0;
    // An entry of the folder that the image lacks.
    virtual void ReportAdded(const DFSEntry& entry, const std::string& path) = 0;
    // A file in both, of another size or CRC; the image's spelling names it.
    virtual void ReportChanged(const DFSFile& image, const DFSFile& folder,
                               const std::string& path) = 0;
};

// Names that differ only in case can stand side by side in a folder on this
// system. The tree order leaves such a pair in the order of insertion, which
// the image reader and the scanner give in opposite ways, so the merge would
// pair each entry with the other one. Ordering the pair by its bytes in both
// trees lets each entry meet its namesake; no other order changes.
void OrderEqualNames(DFSDir& folder);

// Merges the sorted children of the two roots (whose own names are not
// compared: an image may be checked against any folder), reports every
// difference and returns their number, those of all sub-folders included.
// The image is "old", the folder "new".
int CompareFolders(const DFSDir& image, const DFSDir& folder, IImageCompareOutput& output);
