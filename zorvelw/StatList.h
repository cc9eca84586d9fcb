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

// The entries, larger eliminated size (file size minus diff size) first.
std::vector<const CStatItem*> SortByEliminatedSize(std::span<const CStatItem> items);

// One entry in the form of string 121 (two lines, each ended by "\r\n").
std::string FormatStatEntry(const CStatItem& item);
