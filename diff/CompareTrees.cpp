#include "diff/CompareTrees.h"

#include "diff/DiffException.h"
#include "platform/Path.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Carries the new version's spelling of a name that changed only in case.
struct CNewSpelling {
    explicit CNewSpelling(std::string name) : m_strNewName(std::move(name)) {}
    virtual ~CNewSpelling() = default;
    std::string m_strNewName;
};

class CRespelledDir : public DFSDir, public CNewSpelling {
public:
    CRespelledDir(const DFSEntry& oldEntry, std::string newName)
        : DFSDir(oldEntry.m_strName, oldEntry.m_time, oldEntry.m_attributes),
          CNewSpelling(std::move(newName)) {}
};

class CRespelledFile : public DFSFile, public CNewSpelling {
public:
    CRespelledFile(const DFSFile& oldFile, std::string newName)
        : DFSFile(oldFile.m_strName, oldFile.m_time, oldFile.m_attributes),
          CNewSpelling(std::move(newName)) {
        m_dwCrc = oldFile.m_dwCrc;
        m_dwSize = oldFile.m_dwSize;
    }
};

using EntryPtr = std::unique_ptr<DFSEntry>;
using EntryList = std::list<EntryPtr>;

// InsertSorted, searching from the end: the comparison hands entries over in
// ascending order, so the place is almost always the end and a folder of
// many entries costs no quadratic search. An equal entry still goes in front
// of the existing one.
void InsertFromBack(DFSDir& folder, EntryPtr entry) {
    auto place = folder.m_children.end();
    while (place != folder.m_children.begin() && !(*std::prev(place))->IsBefore(*entry))
        --place;
    folder.m_children.insert(place, std::move(entry));
}

EntryPtr Take(EntryList& list, EntryList::iterator& it) {
    EntryPtr entry = std::move(*it);
    it = list.erase(it);
    return entry;
}

// A matched folder seen from one side: the old spelling, and the new one
// when it differs.
std::unique_ptr<DFSDir> MakeSideFolder(const DFSEntry& r, const DFSEntry& s,
                                       const DFSEntry& state) {
    std::unique_ptr<DFSDir> folder;
    if (r.m_strName == s.m_strName)
        folder = std::make_unique<DFSDir>(r.m_strName, state.m_time, state.m_attributes);
    else {
        folder = std::make_unique<CRespelledDir>(r, s.m_strName);
        folder->m_time = state.m_time;
        folder->m_attributes = state.m_attributes;
    }
    folder->m_newTime = folder->m_time;
    folder->m_newAttributes = folder->m_attributes;
    return folder;
}

void KeepIfFilled(DFSDir& result, std::unique_ptr<DFSDir> side) {
    if (!side->m_children.empty())
        InsertFromBack(result, std::move(side));
}

bool SameState(const DFSEntry& r, const DFSEntry& s) {
    return r.m_time == s.m_time && r.m_attributes == s.m_attributes;
}

// A file that became a link or the reverse: the old entry goes and the new
// one comes, as when a file becomes a folder, so that no reader ever
// rebuilds one kind of entry from the other.
bool IsRetyped(const DFSEntry& r, const DFSEntry& s) {
    return r.GetType() == DFSEntry::typeFile &&
           static_cast<const DFSFile&>(r).IsLink() != static_cast<const DFSFile&>(s).IsLink();
}

void CompareFiles(DFSFile& r, const DFSFile& s, EntryList& oldList, EntryList::iterator& o,
                  DFSDir& changed) {
    const bool sameContent = r.m_dwSize == s.m_dwSize && r.m_dwCrc == s.m_dwCrc;
    if (sameContent && SameState(r, s)) {
        ++o;
        return;
    }
    EntryPtr node = Take(oldList, o);
    if (r.m_strName != s.m_strName)
        node = std::make_unique<CRespelledFile>(r, s.m_strName);
    auto& file = static_cast<DFSFile&>(*node);
    file.m_dwNewCrc = s.m_dwCrc;
    file.m_dwNewSize = s.m_dwSize;
    file.SetNewState(s.m_time, s.m_attributes);
    file.m_bSameContent = sameContent;
    InsertFromBack(changed, std::move(node));
}

void CompareFolders(DFSDir& oldFolder, DFSDir& newFolder, DFSDir& deleted, DFSDir& added,
                    DFSDir& changed);

void CompareMatchedFolders(DFSDir& r, DFSDir& s, EntryList& oldList, EntryList::iterator& o,
                           DFSDir& deleted, DFSDir& added, DFSDir& changed) {
    auto deletedSide = std::make_unique<DFSDir>(r.m_strName, r.m_time, r.m_attributes);
    auto addedSide = MakeSideFolder(r, s, s);
    auto changedSide = MakeSideFolder(r, s, r);
    CompareFolders(r, s, *deletedSide, *addedSide, *changedSide);
    KeepIfFilled(deleted, std::move(deletedSide));
    KeepIfFilled(added, std::move(addedSide));
    KeepIfFilled(changed, std::move(changedSide));
    if (SameState(r, s)) {
        ++o;
        return;
    }
    r.SetNewState(s.m_time, s.m_attributes);
    r.m_bSameContent = true;
    InsertFromBack(changed, Take(oldList, o));
}

void CompareFolders(DFSDir& oldFolder, DFSDir& newFolder, DFSDir& deleted, DFSDir& added,
                    DFSDir& changed) {
    EntryList& oldList = oldFolder.m_children;
    EntryList& newList = newFolder.m_children;
    auto o = oldList.begin();
    auto n = newList.begin();
    while (o != oldList.end() || n != newList.end()) {
        if (o == oldList.end() || (n != newList.end() && (*o)->IsAfter(**n))) {
            InsertFromBack(added, Take(newList, n));
            continue;
        }
        DFSEntry& r = **o;
        if (n == newList.end() || r.IsBefore(**n)) {
            if (r.GetType() == DFSEntry::typeFolder)
                static_cast<DFSDir&>(r).m_bWhole = true;
            InsertFromBack(deleted, Take(oldList, o));
            continue;
        }
        DFSEntry& s = **n;
        if (IsRetyped(r, s)) {
            InsertFromBack(deleted, Take(oldList, o));
            InsertFromBack(added, Take(newList, n));
            continue;
        }
        if (r.GetType() == DFSEntry::typeFile)
            CompareFiles(static_cast<DFSFile&>(r), static_cast<const DFSFile&>(s), oldList, o,
                         changed);
        else
            CompareMatchedFolders(static_cast<DFSDir&>(r), static_cast<DFSDir&>(s), oldList, o,
                                  deleted, added, changed);
        ++n;
    }
}

// Two names of one folder that differ only in letter case would be matched
// by chance (and one of them read under the other's name); whatever their
// types, a diff cannot keep them apart on a system that ignores case.
void CheckNames(const DFSDir& folder, const std::string& fullPath) {
    std::vector<const std::string*> names;
    names.reserve(folder.m_children.size());
    for (const EntryPtr& child : folder.m_children)
        names.push_back(&child->m_strName);
    std::sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) {
        return CompareNamesNoCase(*a, *b) < 0;
    });
    const auto clash = std::adjacent_find(
        names.begin(), names.end(),
        [](const std::string* a, const std::string* b) { return CompareNamesNoCase(*a, *b) == 0; });
    if (clash != names.end())
        throw CDiffLimitException(CDiffLimitException::namesEqualNoCase, fullPath);
    for (const EntryPtr& child : folder.m_children)
        if (child->GetType() == DFSEntry::typeFolder)
            CheckNames(static_cast<const DFSDir&>(*child),
                       platform::JoinPath(fullPath, child->m_strName));
}

} // namespace

void CompareTrees(DFSDir& oldFolder, DFSDir& newFolder, DFSDir& deleted, DFSDir& added,
                  DFSDir& changed) {
    CheckNames(oldFolder, oldFolder.m_strName);
    CheckNames(newFolder, newFolder.m_strName);
    CompareFolders(oldFolder, newFolder, deleted, added, changed);
}

const std::string& NewName(const DFSEntry& entry) {
    if (const auto* respelled = dynamic_cast<const CNewSpelling*>(&entry))
        return respelled->m_strNewName;
    return entry.m_strName;
}
