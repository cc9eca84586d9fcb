#pragma once
// The path of the item being written, kept three ways at once: relative with
// "\" as the diff stores it (old spelling), and as full paths on disk in the
// old and in the new version.

#include "common/FolderTree.h"

#include <cstddef>
#include <string>

class CItemPath {
public:
    struct Mark {
        size_t relative, oldFull, newFull;
    };

    // `relative` is the relative path of the folder being walked ("\"
    // between components, empty for a root). An empty root is not used.
    CItemPath(const std::string& oldRoot, const std::string& newRoot, const std::string& relative);

    // Appends one entry; throws CDiffLimitException when its name holds "\".
    Mark Enter(const DFSEntry& entry);
    void Leave(const Mark& mark);

    const std::string& Relative() const { return m_strRelative; }
    const std::string& OldFull() const { return m_strOldFull; }
    const std::string& NewFull() const { return m_strNewFull; }
    // The full path to name in a message.
    const std::string& Shown() const { return m_bHasNew ? m_strNewFull : m_strOldFull; }

private:
    std::string m_strRelative;
    std::string m_strOldFull;
    std::string m_strNewFull;
    bool m_bHasNew;
};
