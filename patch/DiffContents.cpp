/*
 * Builds the list by looping over item headers until the end mark. For an item with a data block,
 * ReadBlockSizes must run even if nobody wants the sizes, since it moves the stream to the next
 * header.
 */
#include "patch/DiffContents.h"

#include "patch/MkPatch.h"

std::vector<ListedItem> ReadDiffContents(CBigEndianStream& body) {
    std::vector<ListedItem> items;
    for (;;) {
        const DiffFormat::ItemHeader header = DiffFormat::ReadItemHeader(body);
        if (header.status == DiffFormat::ItemHeader::end)
            return items;
        if (header.status == DiffFormat::ItemHeader::damaged)
            throw CMkPatchException(patchDamaged);
        ListedItem listed{ReadDiffItem(body, header), std::nullopt};
        if (HasDataBlock(listed.item.nKind))
            listed.sizes = ReadBlockSizes(body);
        items.push_back(std::move(listed));
    }
}
