#pragma once
// Links that point out of the version folder ship as they are (a patcher
// recreates their text and never follows them), but the maker of the diff
// should see them: an absolute link, or one that climbs above the folder,
// means something different on every machine it arrives on.

#include "common/FolderTree.h"

#include <string>
#include <string_view>

class IDiffRunObserver;

// True when the text of a link `depth` folders below the version folder
// is absolute or leads above the version folder.
bool LinkLeavesFolder(std::string_view text, size_t depth);

// Tells the observer of every such link in the scanned version `root`.
void ReportLinksLeaving(const DFSDir& root, IDiffRunObserver& observer);

// The notice of one such link: its full path and its text, control
// characters escaped.
std::string LinkLeavingLine(std::string_view path, std::string_view text);
