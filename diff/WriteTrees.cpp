// The item records: the walks over the three result trees and the record
// layouts.

#include "diff/DiffException.h"
#include "diff/ItemPath.h"
#include "diff/MkDiff.h"
#include "format/DiffFormat.h"

namespace {

// The body must stay below 2 GiB: its length and offsets are 32-bit values
// that readers take as signed.
constexpr uint64_t kBodyLimit = uint64_t{1} << 31;

bool IsFolder(const DFSEntry& entry) {
    return entry.GetType() == DFSEntry::typeFolder;
}

} // namespace

// Called ahead of the bytes it counts, so that the exception comes before they are written. The
// end position may reach 2^31 - 1 at most; the sum is made in 64 bits and cannot wrap.
void CMkDiff::CheckBodyRoom(uint64_t bytes, const std::string& path) const {
    if (m_pOutput->GetFile().GetPosition() + bytes >= kBodyLimit)
        throw CDiffLimitException(CDiffLimitException::bodyTooLarge, path);
}

// Checks and writes the header word only. The caller must follow it with exactly the fixed fields
// of this kind and then the path, because the length stated here already counts them.
void CMkDiff::BeginRecord(uint8_t kind, const CItemPath& path) {
    const auto itemKind = static_cast<DiffFormat::ItemKind>(kind);
    const size_t pathLength = path.Relative().size();
    // The limit depends on the kind: a changed file has 17 bytes of fixed fields, which leaves 273
    // - 17 = 256 bytes for its path, while a deleted folder can use all 273.
    if (pathLength > DiffFormat::MaxPathLength(itemKind))
        throw CDiffLimitException(CDiffLimitException::pathTooLong, path.Shown());
    const size_t length = DiffFormat::FixedFieldsSize(itemKind) + pathLength;
    // The 2 is the header word itself. A data block behind the record is not included; it makes
    // its own check when its size is known.
    CheckBodyRoom(2 + length, path.Shown());
    // An added file with a 20-byte path has length 13 + 20 = 33, which gives the word 0x4021.
    m_pOutput->PutWord(DiffFormat::MakeHeaderWord(itemKind, length));
}

void CMkDiff::PutPath(const CItemPath& path) {
    m_pOutput->GetFile().Write(path.Relative().data(), path.Relative().size());
}

// The high half goes first, so that the two big-endian halves read as one big-endian 64-bit value.
void CMkDiff::PutTime(uint64_t time) {
    m_pOutput->PutDword(static_cast<uint32_t>(time >> 32));
    m_pOutput->PutDword(static_cast<uint32_t>(time));
}

void CMkDiff::WriteDeleted(DFSDir& folder, std::string& path) {
    CItemPath itemPath(path.empty() ? folder.m_strName : std::string(), {}, path);
    WriteDeletedIn(folder, itemPath);
}

void CMkDiff::WriteAdded(DFSDir& folder, const std::string& newRoot, std::string& path) {
    CItemPath itemPath(newRoot, newRoot, path);
    WriteAddedIn(folder, itemPath);
}

void CMkDiff::WriteChanged(DFSDir& folder, const std::string& oldRoot, const std::string& newRoot,
                           std::string& path) {
    CItemPath itemPath(oldRoot, newRoot, path);
    WriteChangedIn(folder, itemPath);
}

// A whole folder is emptied bottom-up: its files, each sub-folder after its
// contents, then the folder itself.
void CMkDiff::WriteDeletedIn(DFSDir& folder, CItemPath& path) {
    for (auto& child : folder.m_children) {
        // The walk shares one path object. Each Enter is undone by the Leave at the end of the
        // same pass, so the next child starts from the folder's own path again.
        const CItemPath::Mark mark = path.Enter(*child);
        if (IsFolder(*child)) {
            auto& sub = static_cast<DFSDir&>(*child);
            // Everything below a whole folder goes with it, so the mark is handed down before the
            // recursion, which needs it to decide whether the sub-folder gets a record of its own.
            sub.m_bWhole = sub.m_bWhole || folder.m_bWhole;
            WriteDeletedIn(sub, path);
        } else {
            BeginRecord(DiffFormat::kDeletedFile, path);
            m_pOutput->PutDword(static_cast<DFSFile&>(*child).m_dwCrc);
            PutPath(path);
        }
        path.Leave(mark);
    }
    // All children have been left by now, so the path names this folder again. A folder that is
    // not whole still exists in the new version and adds only the records of its contents.
    if (folder.m_bWhole) {
        BeginRecord(DiffFormat::kDeletedFolder, path);
        PutPath(path);
    }
}

// Every folder comes before its contents, with the new version's state.
void CMkDiff::WriteAddedIn(DFSDir& folder, CItemPath& path) {
    for (auto& child : folder.m_children) {
        const CItemPath::Mark mark = path.Enter(*child);
        if (IsFolder(*child)) {
            BeginRecord(DiffFormat::kAddedFolder, path);
            m_pOutput->PutByte(child->m_attributes);
            PutTime(child->m_time);
            PutPath(path);
            WriteAddedIn(static_cast<DFSDir&>(*child), path);
        } else {
            BeginRecord(DiffFormat::kAddedFile, path);
            m_pOutput->PutDword(static_cast<DFSFile&>(*child).m_dwCrc);
            m_pOutput->PutByte(child->m_attributes);
            PutTime(child->m_time);
            PutPath(path);
            const auto& file = static_cast<const DFSFile&>(*child);
            // An added file has no old version, hence the empty old path and the CRC 0. The call
            // comes after the complete record, since the data block stands directly behind the
            // path.
            DiffContent(file.IsLink(), {}, 0, path.NewFull(), file.m_dwCrc);
        }
        path.Leave(mark);
    }
}

// Walks the tree of changes. A folder with the same content gets a state record and is not
// entered; one with different content gets no record here, only those of its children.
void CMkDiff::WriteChangedIn(DFSDir& folder, CItemPath& path) {
    for (auto& child : folder.m_children) {
        const CItemPath::Mark mark = path.Enter(*child);
        if (IsFolder(*child)) {
            if (child->m_bSameContent) {
                BeginRecord(DiffFormat::kChangedFolderState, path);
                m_pOutput->PutByte(child->m_newAttributes);
                PutTime(child->m_newTime);
                PutPath(path);
            } else {
                WriteChangedIn(static_cast<DFSDir&>(*child), path);
            }
        } else {
            const auto& file = static_cast<const DFSFile&>(*child);
            // This one flag decides the kind, the second CRC and the data block. They have to
            // change together: a state record has 13 bytes of fixed fields and nothing behind its
            // path, a changed file has 17 and a data block.
            const bool sameContent = file.m_bSameContent;
            BeginRecord(sameContent ? DiffFormat::kChangedFileState : DiffFormat::kChangedFile,
                        path);
            m_pOutput->PutDword(file.m_dwCrc);
            if (!sameContent)
                m_pOutput->PutDword(file.m_dwNewCrc);
            m_pOutput->PutByte(file.m_newAttributes);
            PutTime(file.m_newTime);
            PutPath(path);
            if (!sameContent)
                DiffContent(file.IsLink(), path.OldFull(), file.m_dwCrc, path.NewFull(),
                            file.m_dwNewCrc);
        }
        path.Leave(mark);
    }
}

// A link changes only into a link: the folder comparison makes any other
// change of kind a deletion and an addition.
void CMkDiff::DiffContent(bool link, const std::string& oldPath, uint32_t oldCrc,
                          const std::string& newPath, uint32_t newCrc) {
    if (link)
        DiffLink(oldPath, oldCrc, newPath, newCrc);
    else
        DiffFile(oldPath, oldCrc, newPath, newCrc);
}

// Closes the item list. The high four bits of the mark's first byte are 8, one above the last item
// kind, so it cannot be taken for a record.
void CMkDiff::WriteEnd() {
    // No item is to blame when there is no room for the end mark, so the path is empty.
    CheckBodyRoom(DiffFormat::kEndMarkSize, "");
    m_pOutput->PutByte(DiffFormat::kEndMarkByte);
    m_pOutput->PutDword(DiffFormat::kEndMarkValue);
}
