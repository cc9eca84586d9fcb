#pragma once
// The per-file results of a diff run and their text.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct CDiffProgress;

// One added or changed file: its path in the new version, its length and
// the bytes the run wrote for it.
struct CStatItem {
    std::string strName;
    int32_t nFileSize = 0;
    int32_t nDiffSize = 0;
};

// The record of a finished data block as a statistics entry.
CStatItem MakeStatItem(const CDiffProgress& record);

// The statistics dialog's sort orders, by its radio buttons; each puts the
// larger value first. The ratio is the eliminated share of the file in
// hundredths of a percent (0 for an empty file).
enum class StatSortKey { eliminatedSize, compressionRatio, sourceSize, diffSize };

// The entries in the order of `key`; equal entries keep the run's order.
std::vector<const CStatItem*> SortStatItems(std::span<const CStatItem> items, StatSortKey key);

// The statistics dialog's text: every entry in the order of `key`.
std::string StatListText(std::span<const CStatItem> items, StatSortKey key);

// One entry in the form of string 121 (two lines, each ended by "\r\n").
std::string FormatStatEntry(const CStatItem& item);
