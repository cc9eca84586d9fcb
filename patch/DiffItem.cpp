/*
 * Turns item records into DiffItem values and measures data blocks without producing their
 * content. ReadDiffItem takes the fixed fields in stored order, then the name, which RelativePath
 * checks component by component. ReadBlockSizes walks a block's commands and charges each part to
 * the stated length through Consume before reading or skipping it, so it finishes exactly behind
 * the block.
 */
#include "patch/DiffItem.h"

#include "common/BigEndianStream.h"
#include "format/DiffFormat.h"
#include "patch/MkPatch.h"
#include "platform/Path.h"

#include <algorithm>

namespace {

using namespace DiffFormat;

// Looks at the first two characters alone, so "C:" and "C:x" both count.
bool IsDrive(const std::string& component) {
    if (component.size() < 2 || component[1] != ':')
        return false;
    const char letter = component[0];
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

// A native separator inside a component would split it into parts that were never checked, and a
// NUL would cut the name short in a system call.
bool IsSafeComponent(const std::string& component) {
    return !component.empty() && component != "." && component != ".." &&
           component.find(platform::kPathSeparator) == std::string::npos &&
           component.find('\0') == std::string::npos;
}

// An item's name as a path relative to the target with the native separator,
// or a damaged-diff failure for anything that could leave the target folder.
std::string RelativePath(const std::string& strName) {
    std::string strPath;
    size_t start = 0;
    for (;;) {
        size_t end = strName.find(kPathSeparator, start);
        if (end == std::string::npos)
            end = strName.size();
        const std::string component = strName.substr(start, end - start);
        // An empty name, a leading or trailing separator and a doubled one each yield an empty
        // component and are refused here. A drive is looked for only in the first component.
        if (!IsSafeComponent(component) || (start == 0 && IsDrive(component)))
            throw CMkPatchException(patchDamaged);
        if (start != 0)
            strPath += platform::kPathSeparator;
        strPath += component;
        if (end == strName.size())
            return strPath;
        start = end + 1;
    }
}

// Takes `count` bytes of the block's remaining length; a command that needs
// more than is left runs past the block.
void Consume(int64_t& remaining, uint64_t count) {
    // The remaining length starts unsigned and drops only by what it still holds, so it is never
    // negative and the cast keeps its value.
    if (count > static_cast<uint64_t>(remaining))
        throw CMkPatchException(patchDamaged);
    remaining -= static_cast<int64_t>(count);
}

} // namespace

DiffItem ReadDiffItem(CBigEndianStream& stream, const ItemHeader& header) {
    const ItemKind nKind = header.kind;
    DiffItem item;
    item.nKind = nKind;
    if (nKind == kDeletedFile || nKind == kChangedFile || nKind == kChangedFileState)
        item.dwCrc = stream.GetDword();
    if (nKind == kAddedFile || nKind == kChangedFile)
        item.dwNewCrc = stream.GetDword();
    if (nKind != kDeletedFolder && nKind != kDeletedFile) {
        item.nAttributes = stream.GetByte();
        item.ftWrite = stream.GetQword();
    }
    // The header's length covers the fixed fields as well; what is left after them is the name.
    std::string strName(header.length - FixedFieldsSize(nKind), '\0');
    stream.GetBytes(strName.data(), strName.size());
    item.strPath = RelativePath(strName);
    return item;
}

BlockSizes ReadBlockSizes(CBigEndianStream& stream) {
    int64_t remaining = stream.GetDword();
    // A block stated as empty fails here, as it has no room for the flags byte.
    Consume(remaining, 1);
    const uint8_t flags = stream.GetByte();
    const int offsetSize =
        static_cast<int>((flags & kFlagWideOffsets) ? kWideOffsetSize : kNarrowOffsetSize);
    const CommandEncoding& encoding = (flags & kFlagWordHeaders) ? kWordCommands : kByteCommands;
    Consume(remaining, static_cast<uint64_t>(offsetSize));
    BlockSizes sizes;
    sizes.nOldSize = static_cast<uint32_t>(stream.GetNumber(offsetSize));
    CFile& file = stream.GetFile();
    while (remaining > 0) {
        Consume(remaining, encoding.headerSize);
        const uint32_t header =
            static_cast<uint32_t>(stream.GetNumber(static_cast<int>(encoding.headerSize)));
        const bool oldCopy = (header & encoding.oldCopyFlag) != 0;
        // The old-copy flag is tested first; once it is set, the self-copy bit is not treated as a
        // flag.
        const bool selfCopy = !oldCopy && (header & encoding.selfCopyFlag) != 0;
        // The largest count of each command form doubles as the mask that strips the flag bits
        // from the header.
        const uint32_t count =
            header & (oldCopy ? encoding.maxOldCopy
                              : (selfCopy ? encoding.maxSelfCopy : encoding.maxLiteral));
        if (selfCopy) {
            Consume(remaining, static_cast<uint64_t>(offsetSize));
            const uint64_t offset = stream.GetNumber(offsetSize);
            // Offsets count from the start of the new content: at 100 bytes produced, offset 30
            // reaches back 70. An offset at or past the produced end adds no reach, and keeps the
            // subtraction from wrapping.
            if (offset < sizes.nNewSize)
                sizes.nFarthestRepeat = std::max(sizes.nFarthestRepeat, sizes.nNewSize - offset);
            sizes.nNewSize += count;
            continue;
        }
        sizes.nNewSize += count;
        // An old copy is followed by its offset, a literal by its own bytes.
        const uint64_t skipped = oldCopy ? static_cast<uint64_t>(offsetSize) : count;
        Consume(remaining, skipped);
        // Nothing is read when skipping, so data that runs out has to be noticed by comparing
        // lengths.
        if (skipped > file.GetLength() - file.GetPosition())
            throw CFileException(CFileException::endOfFile);
        file.Seek(static_cast<int64_t>(skipped), CFile::current);
    }
    return sizes;
}
