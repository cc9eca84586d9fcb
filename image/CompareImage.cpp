/*
 * Merges two sorted folder trees level by level, reports what differs and adds up the differences
 * through the recursion. Both trees must be in IsBefore order, and OrderEqualNames has to run on
 * both beforehand if names differing only in case are to meet their namesakes.
 */
#include "image/CompareImage.h"

#include "platform/Path.h"

namespace {

int CompareFiles(const DFSFile& image, const DFSFile& file, IImageCompareOutput& output,
                 const std::string& path) {
    if (image.m_dwSize == file.m_dwSize && image.m_dwCrc == file.m_dwCrc)
        return 0;
    output.ReportChanged(image, file, path);
    return 1;
}

int CompareChildren(const DFSDir& image, const DFSDir& folder, IImageCompareOutput& output,
                    const std::string& prefix) {
    int changes = 0;
    auto i = image.m_children.begin();
    auto f = folder.m_children.begin();
    while (i != image.m_children.end()) {
        const DFSEntry& old = **i;
        // With a, c in the image and b, c in the folder, a is reported as deleted, then b as
        // added, and c is compared with c. An exhausted folder makes every remaining image entry a
        // deletion.
        if (f == folder.m_children.end() || old.IsBefore(**f)) {
            output.ReportDeleted(old, prefix + old.m_strName);
            ++changes;
            ++i;
            continue;
        }
        const DFSEntry& now = **f;
        if (old.IsAfter(now)) {
            output.ReportAdded(now, prefix + now.m_strName);
            ++changes;
            ++f;
            continue;
        }
        // The same kind and the same name without regard to case.
        if (old.GetType() == DFSEntry::typeFolder)
            changes +=
                CompareChildren(static_cast<const DFSDir&>(old), static_cast<const DFSDir&>(now),
                                output, prefix + old.m_strName + platform::kPathSeparator);
        else
            changes +=
                CompareFiles(static_cast<const DFSFile&>(old), static_cast<const DFSFile&>(now),
                             output, prefix + old.m_strName);
        ++i;
        ++f;
    }
    // The loop above ends with the image's entries, so whatever the folder still holds is new.
    for (; f != folder.m_children.end(); ++f) {
        output.ReportAdded(**f, prefix + (*f)->m_strName);
        ++changes;
    }
    return changes;
}

} // namespace

void OrderEqualNames(DFSDir& folder) {
    folder.m_children.sort([](const auto& a, const auto& b) {
        // The bytes decide only where neither entry sorts before the other, which keeps the order
        // that the merge relies on.
        if (a->IsBefore(*b) || b->IsBefore(*a))
            return a->IsBefore(*b);
        return a->m_strName < b->m_strName;
    });
    for (const auto& child : folder.m_children) {
        if (child->GetType() == DFSEntry::typeFolder)
            OrderEqualNames(static_cast<DFSDir&>(*child));
    }
}

int CompareFolders(const DFSDir& image, const DFSDir& folder, IImageCompareOutput& output) {
    return CompareChildren(image, folder, output, {});
}
