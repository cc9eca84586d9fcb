/*
 * Keeps three spellings of one item's path in step while a folder tree is walked: entering an
 * entry appends its name to each and returns their earlier lengths, and leaving cuts them back to
 * those lengths. Marks must therefore be handed back in the reverse order of entering.
 */
#include "diff/ItemPath.h"

#include "diff/CompareTrees.h"
#include "diff/DiffException.h"
#include "format/DiffFormat.h"
#include "platform/Path.h"

#include <algorithm>

namespace {

std::string FullPath(const std::string& root, const std::string& relative) {
    if (relative.empty())
        return root;
    std::string native = relative;
    std::replace(native.begin(), native.end(), DiffFormat::kPathSeparator,
                 platform::kPathSeparator);
    return platform::JoinPath(root, native);
}

} // namespace

CItemPath::CItemPath(const std::string& oldRoot, const std::string& newRoot,
                     const std::string& relative)
    : m_strRelative(relative), m_strOldFull(FullPath(oldRoot, relative)),
      m_strNewFull(FullPath(newRoot, relative)), m_bHasNew(!newRoot.empty()) {}

CItemPath::Mark CItemPath::Enter(const DFSEntry& entry) {
    const Mark mark{m_strRelative.size(), m_strOldFull.size(), m_strNewFull.size()};
    if (!m_strRelative.empty())
        m_strRelative += DiffFormat::kPathSeparator;
    m_strRelative += entry.m_strName;
    (m_strOldFull += platform::kPathSeparator) += entry.m_strName;
    (m_strNewFull += platform::kPathSeparator) += NewName(entry);
    if (entry.m_strName.find(DiffFormat::kPathSeparator) != std::string::npos) {
        // A copy, since Shown() returns a reference to a string that Leave cuts next. Leave runs
        // before the throw so that a failed Enter keeps the path as it was.
        const std::string shown = Shown();
        Leave(mark);
        throw CDiffLimitException(CDiffLimitException::nameWithSeparator, shown);
    }
    return mark;
}

void CItemPath::Leave(const Mark& mark) {
    m_strRelative.resize(mark.relative);
    m_strOldFull.resize(mark.oldFull);
    m_strNewFull.resize(mark.newFull);
}
