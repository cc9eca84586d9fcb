#pragma once
// What SafeFolder's portable bookkeeping (SafeFolder.cpp) shares with its
// system backend: the handle of an open folder, where an entry is, and the
// walk-then-act pattern of every operation. Only the platform layer
// includes this.

#include "platform/SafeFolder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// An open folder, used only to reach the entries inside it; closes itself.
// The backend opens it; the bookkeeping only moves it around.
class FolderHandle {
public:
    FolderHandle() = default;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    FolderHandle(FolderHandle&& other) noexcept : m_native(std::exchange(other.m_native, kNone)) {}
    FolderHandle& operator=(FolderHandle&& other) noexcept {
        std::swap(m_native, other.m_native);
        return *this;
    }
    ~FolderHandle();

    // The folder at `path`, links on the way followed: the root is used as
    // the user gave it.
    OsError OpenPath(const std::string& path);
    // The folder `name` inside `parent`; a link, even to a folder, is
    // refused as "not a folder".
    OsError OpenBelow(const FolderHandle& parent, std::string_view name);
    // A second handle on the same folder, which outlives this one.
    OsError Duplicate(FolderHandle& copy) const;
    bool IsOpen() const { return m_native != kNone; }
    // The system's handle (a descriptor on POSIX).
    intptr_t Native() const { return m_native; }

private:
    static constexpr intptr_t kNone = -1;
    intptr_t m_native = kNone;
};

struct SafeFolder::OpenFolder {
    std::string relative; // "" for the root
    FolderHandle handle;
};

// Where an entry is: the open folder that holds it and its own name. The
// root is reached by its path as given (links in it followed, as the user
// chose it); everything below it without following any link.
struct EntryPlace {
    // The folder holding the entry: one of the cache, or `owned`; none for
    // the root itself.
    const FolderHandle* folder = nullptr;
    FolderHandle owned;
    std::string name; // the root's path for the root

    bool IsRoot() const { return folder == nullptr; }
    // Takes a folder of its own, so that the cache may close its copy.
    OsError Detach();
};

template <typename Action>
OsError SafeFolder::AtLocation(const std::string& relative, Action action) const {
    EntryPlace place;
    if (const OsError error = Locate(relative, place))
        return error;
    return action(static_cast<const EntryPlace&>(place));
}

template <typename Action>
OsError SafeFolder::ChangeAt(const std::string& relative, Action action) const {
    const OsError error = AtLocation(relative, action);
    Forget(relative);
    return error;
}

} // namespace platform
