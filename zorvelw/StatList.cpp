/*
 * Turns the records of finished files into entries, orders them and formats them as text. The
 * length minus the bytes written drives both the sorting and the printed figures, and is negative
 * where the diff data outgrew the file.
 */
#include "zorvelw/StatList.h"

#include "diff/MkDiff.h"
#include "zorvelw/ZorvelStrings.h"

#include <algorithm>

namespace {

int64_t EliminatedSize(const CStatItem& item) {
    // Widened before subtracting, so two 32-bit sizes cannot overflow.
    return int64_t{item.nFileSize} - item.nDiffSize;
}

// value * scale / divisor rounded half away from zero, as the platform's
// MulDiv does; 0 for a zero divisor.
int64_t MulDiv(int64_t value, int64_t scale, int64_t divisor) {
    if (divisor == 0)
        return 0;
    const bool negative = (value < 0) != (divisor < 0);
    const int64_t magnitude = value < 0 ? -value : value;
    const int64_t absDivisor = divisor < 0 ? -divisor : divisor;
    // Rounds on magnitudes and restores the sign afterwards: 2 * 100 / 3 becomes (200 + 1) / 3 =
    // 67, and -2 gives -67.
    const int64_t rounded = (magnitude * scale + absDivisor / 2) / absDivisor;
    return negative ? -rounded : rounded;
}

int64_t SortValue(const CStatItem& item, StatSortKey key) {
    switch (key) {
    case StatSortKey::eliminatedSize:
        return EliminatedSize(item);
    case StatSortKey::compressionRatio:
        return MulDiv(EliminatedSize(item), 10000, item.nFileSize);
    case StatSortKey::sourceSize:
        return item.nFileSize;
    case StatSortKey::diffSize:
        return item.nDiffSize;
    }
    return 0;
}

} // namespace

CStatItem MakeStatItem(const CDiffProgress& record) {
    return {record.pszPath, record.nFileSize, record.nDiffSize};
}

std::vector<const CStatItem*> SortStatItems(std::span<const CStatItem> items, StatSortKey key) {
    // The pointers refer to the caller's entries, which must outlive the result and stay in place.
    std::vector<const CStatItem*> sorted;
    sorted.reserve(items.size());
    for (const CStatItem& item : items)
        sorted.push_back(&item);
    std::ranges::stable_sort(sorted, [key](const CStatItem* a, const CStatItem* b) {
        return SortValue(*a, key) > SortValue(*b, key);
    });
    return sorted;
}

std::string StatListText(std::span<const CStatItem> items, StatSortKey key) {
    std::string text;
    for (const CStatItem* item : SortStatItems(items, key))
        text += FormatStatEntry(*item);
    return text;
}

std::string FormatStatEntry(const CStatItem& item) {
    const int64_t eliminated = EliminatedSize(item);
    // A 200-byte file that took 250 bytes passes a change of 50, a ratio of -25 and "+", since a
    // positive number prints no sign itself.
    return FormatString(ZorvelStrings(), IDS_STAT_ENTRY,
                        {item.strName, item.nFileSize, item.nDiffSize, -eliminated,
                         MulDiv(eliminated, 100, item.nFileSize), eliminated < 0 ? "+" : ""});
}
