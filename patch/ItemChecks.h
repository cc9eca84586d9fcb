#pragma once
// What an item needs to find in the target before it is applied. The engine
// asks these rules of the disk and stops at the first item that breaks them;
// the check before a run asks them of the target as the run would have left
// it by then, and goes on. One set of rules, so that the two cannot come to
// different verdicts.

#include "patch/DiffItem.h"
#include "patch/TargetFiles.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class CReusedBuffer;

namespace platform {
class SafeFolder;
}

// The target as the rules see it. Paths are relative to the target folder.
class ITargetState {
public:
    virtual ~ITargetState() = default;
    // The kind of the entry at the path, links not followed; none when
    // nothing is there.
    virtual std::optional<platform::EntryKind> KindAt(const std::string& strPath) const = 0;
    // The CRC-32 a file item gives for the entry at the path: of a file's
    // content or of a link's text; 0xFFFFFFFF when it cannot be read.
    virtual uint32_t CrcAt(const std::string& strPath, platform::EntryKind kind) = 0;
    // The run deletes the entry at the path anyway: a new entry that needs
    // its place moves it out of the way instead of failing.
    virtual bool IsPendingDeletion(const std::string& strPath) const = 0;
};

// The target folder on disk.
class CTargetOnDisk : public ITargetState {
public:
    using PendingTest = std::function<bool(const std::string& strPath)>;
    // Files are read into the memory `buffer` lends; `checkStop` is asked
    // while a large one is read; `isPendingDeletion` (none: nothing is)
    // tells the deletions the run has taken on so far.
    CTargetOnDisk(const platform::SafeFolder& folder, CReusedBuffer& buffer, StopCheck checkStop,
                  PendingTest isPendingDeletion = {})
        : m_folder(folder), m_buffer(buffer), m_checkStop(std::move(checkStop)),
          m_isPendingDeletion(std::move(isPendingDeletion)) {}

    std::optional<platform::EntryKind> KindAt(const std::string& strPath) const override;
    uint32_t CrcAt(const std::string& strPath, platform::EntryKind kind) override;
    bool IsPendingDeletion(const std::string& strPath) const override {
        return m_isPendingDeletion && m_isPendingDeletion(strPath);
    }

private:
    const platform::SafeFolder& m_folder;
    CReusedBuffer& m_buffer;
    StopCheck m_checkStop;
    PendingTest m_isPendingDeletion;
};

// What the rules found for one item: nothing in the way, a warning (the run
// goes on without the item) or a failure (the run stops). The path is the
// item's, relative to the target.
struct ItemFinding {
    enum Verdict { clear, warning, failure };
    Verdict verdict = clear;
    int nCode = 0; // PatchWarning or PatchFailure
    std::string strPath;
};

// The entry of the kind the file item's attributes tell: a link item wants
// a link, any other a regular file.
platform::EntryKind KindOfFileItem(int nAttributes);

// An entry to delete (kDeletedFolder, kDeletedFile) must be there as its
// kind, else a warning; a file's content must be the one the diff was made
// from. `beforeReading` is called once the file is about to be read.
ItemFinding CheckDeletion(ITargetState& target, const DiffItem& item,
                          const std::function<void()>& beforeReading = {});

// An entry the item changes (kChangedFile) or re-times (kChangedFileState)
// must be there as its kind with the content the diff was made from.
ItemFinding CheckFileToUpdate(ITargetState& target, const DiffItem& item);

// A folder the item re-times must be there.
ItemFinding CheckFolderToUpdate(const ITargetState& target, const DiffItem& item);

// Where the folders of a chain begin that the run has to create, for an
// item that needs strFolder (its own path, or its file's folder) to be one.
struct FolderChain {
    // The end of the first prefix of strFolder that is no folder (the target
    // folder itself, "", being the first prefix); none when all are.
    std::optional<size_t> firstMissing;
    // An entry the run deletes anyway stands at that prefix.
    bool bPendingInTheWay = false;
    // Anything else there fails the item with the code it gives.
    ItemFinding finding;
};
FolderChain FindFolderChain(const ITargetState& target, const std::string& strFolder,
                            const std::string& strItem, int nCodeForFile);

// The end of the next longer prefix of a relative path that ends at a
// component's end (the empty prefix ends at 0).
size_t NextPrefixEnd(const std::string& strPath, size_t end);
