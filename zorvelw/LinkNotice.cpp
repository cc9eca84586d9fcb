/*
 * Walks a scanned version tree, reads the text of each link from the disk and tells the observer
 * of those that are absolute or climb above the version folder. The walk carries the folder depth
 * along, since the same text may stay inside from a deep folder and leave from a shallow one.
 */
#include "zorvelw/LinkNotice.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "shell/PrintableName.h"
#include "zorvelw/DiffRun.h"
#include "zorvelw/ZorvelStrings.h"

namespace {

void ReportIn(const DFSDir& folder, const std::string& path, size_t depth,
              IDiffRunObserver& observer) {
    for (const auto& child : folder.m_children) {
        const std::string childPath = platform::JoinPath(path, child->m_strName);
        if (child->GetType() == DFSEntry::typeFolder) {
            ReportIn(static_cast<const DFSDir&>(*child), childPath, depth + 1, observer);
            continue;
        }
        std::string text;
        // IsLink is asked first, so the disk is touched for links only; one whose text cannot be
        // read is passed over.
        if (static_cast<const DFSFile&>(*child).IsLink() &&
            platform::ReadLinkText(childPath, text) == 0 && LinkLeavesFolder(text, depth))
            observer.OnLinkLeaving(childPath, text);
    }
}

} // namespace

bool LinkLeavesFolder(std::string_view text, size_t depth) {
    if (text.starts_with(platform::kPathSeparator))
        return true;
    // Walks the components as the system would, without looking at the disk:
    // a link inside the tree is never followed, so none on the way counts.
    size_t level = depth;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(platform::kPathSeparator, start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view component = text.substr(start, end - start);
        // With '/' as separator and depth 1, "../x" goes 1, 0, 1 and stays inside, while "../../x"
        // meets its second ".." at level 0 and leaves. Coming back in later does not count.
        if (component == "..") {
            if (level == 0)
                return true;
            --level;
        } else if (!component.empty() && component != ".") {
            ++level;
        }
        start = end + 1;
    }
    return false;
}

void ReportLinksLeaving(const DFSDir& root, IDiffRunObserver& observer) {
    ReportIn(root, root.m_strName, 0, observer);
}

std::string LinkLeavingLine(std::string_view path, std::string_view text) {
    return FormatString(ZorvelStrings(), IDS_LINK_LEAVES,
                        {PrintableName(path), PrintableName(text)});
}
