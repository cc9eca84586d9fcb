/*
 * Orders the entries of a folder tree and creates them. MakeEntry builds a folder or file and
 * scans it at once; since DFSDir::Scan calls MakeEntry for its children, one call builds a whole
 * subtree.
 */
#include "common/FolderTree.h"

#include <algorithm>

namespace {

// Folds ASCII letters only, independent of the locale; other bytes stay as they are.
unsigned char FoldCase(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

} // namespace

int CompareNamesNoCase(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const int diff =
            FoldCase(static_cast<unsigned char>(a[i])) - FoldCase(static_cast<unsigned char>(b[i]));
        if (diff != 0)
            return diff;
    }
    // When one name begins with the other, the shorter comes first: "ab" before "ABC".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

DFSEntry::DFSEntry(std::string name, FileTime time, uint32_t attributes)
    : m_strName(std::move(name)), m_time(time), m_newTime(time),
      m_attributes(static_cast<uint8_t>(attributes)),
      m_newAttributes(static_cast<uint8_t>(attributes)) {}

void DFSEntry::SetNewState(FileTime time, uint32_t attributes) {
    m_newTime = time;
    m_newAttributes = static_cast<uint8_t>(attributes);
}

// DFSDir::Scan merges lists by this order, so it must agree with ScansBefore. Equal entries are
// not before each other.
bool DFSEntry::IsBefore(const DFSEntry& other) const {
    const int type = GetType();
    const int otherType = other.GetType();
    if (type != otherType)
        return type < otherType;
    return CompareNamesNoCase(m_strName, other.m_strName) < 0;
}

void DFSDir::InsertSorted(std::unique_ptr<DFSEntry> child) {
    // Stops at the first child not before the new one, so an equal child ends up behind it.
    auto position = std::find_if(m_children.begin(), m_children.end(),
                                 [&](const auto& existing) { return !existing->IsBefore(*child); });
    m_children.insert(position, std::move(child));
}

std::unique_ptr<DFSEntry> MakeEntry(const ScanHooks& hooks, const std::string& parentPath,
                                    const std::string& name, FileTime time, uint32_t size,
                                    uint32_t attributes) {
    std::unique_ptr<DFSEntry> entry;
    if (attributes & platform::attrFolder) {
        entry = std::make_unique<DFSDir>(name, time, PackAttributes(attributes));
    } else {
        auto file = std::make_unique<DFSFile>(name, time, PackAttributes(attributes));
        file->m_dwSize = size;
        entry = std::move(file);
    }
    // A scan that was stopped discards the entry with what it had gathered, and the null result
    // stops the folders above too.
    if (!entry->Scan(hooks, parentPath))
        return nullptr;
    return entry;
}
