#include "zorvelw/StatList.h"

#include "diff/MkDiff.h"
#include "zorvelw/ZorvelStrings.h"

#include <algorithm>

namespace {

int64_t EliminatedSize(const CStatItem& item) {
    return int64_t{item.nFileSize} - item.nDiffSize;
}

// value * 100 / divisor rounded half away from zero, as the platform's
// MulDiv does; 0 for a zero divisor.
int64_t Percentage(int64_t value, int64_t divisor) {
    if (divisor == 0)
        return 0;
    const bool negative = (value < 0) != (divisor < 0);
    const int64_t magnitude = value < 0 ? -value : value;
    const int64_t absDivisor = divisor < 0 ? -divisor : divisor;
    const int64_t rounded = (magnitude * 100 + absDivisor / 2) / absDivisor;
    return negative ? -rounded : rounded;
}

} // namespace

CStatItem MakeStatItem(const CDiffProgress& record) {
    return {record.pszPath, record.nFileSize, record.nDiffSize};
}

std::vector<const CStatItem*> SortByEliminatedSize(std::span<const CStatItem> items) {
    std::vector<const CStatItem*> sorted;
    sorted.reserve(items.size());
    for (const CStatItem& item : items)
        sorted.push_back(&item);
    std::ranges::stable_sort(sorted, [](const CStatItem* a, const CStatItem* b) {
        return EliminatedSize(*a) > EliminatedSize(*b);
    });
    return sorted;
}

std::string FormatStatEntry(const CStatItem& item) {
    const int64_t eliminated = EliminatedSize(item);
    return FormatString(ZorvelStrings(), IDS_STAT_ENTRY,
                        {item.strName, item.nFileSize, item.nDiffSize, -eliminated,
                         Percentage(eliminated, item.nFileSize), eliminated < 0 ? "+" : ""});
}
