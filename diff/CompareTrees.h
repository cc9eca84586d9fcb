#pragma once
// Sorts every difference between the scanned old and new version trees into
// three result folders (deleted, added, changed) whose nodes CMkDiff then
// writes as item records.
//
// Names that differ only in letter case match. Records keep the old version's
// spelling (the target folder holds it); where the new version spells a
// folder or a changed file differently, the result node also knows the new
// spelling, so that the new version is read under its real name.

#include "common/FolderTree.h"

#include <string>

// Compares the children of two matching folders (recursively), moving nodes
// out of both trees into `deleted`, `added` and `changed`. Called with the
// two roots it first checks both trees and throws CDiffLimitException when a
// folder holds two names equal without regard to case.
void CompareTrees(DFSDir& oldFolder, DFSDir& newFolder, DFSDir& deleted, DFSDir& added,
                  DFSDir& changed);

// The name under which `entry` is found in the new version.
const std::string& NewName(const DFSEntry& entry);
