#pragma once
// Who owns what a patch run writes into the target. A run that may give
// entries to other users (the superuser) leaves the tree owned as it was: the
// new version of a changed file keeps the owner and group of the file it
// replaces, and a new file, link or folder takes those of the folder it is
// made in. A run that may not never tries, so nothing fails there. Either
// way the set-user-ID and set-group-ID bits of a replaced file pass to its
// new version only when that is owned by the same user (group) that had them.
// Links are given to their owner themselves, never what they point to.

#include "platform/SafeFolder.h"

#include <cstdint>
#include <optional>
#include <string>

class COwnerRules {
public:
    // Asks the system once whether this process may change owners.
    explicit COwnerRules(const platform::SafeFolder& folder);
    // Tests decide for themselves.
    COwnerRules(const platform::SafeFolder& folder, bool bCanChangeOwners);

    // The entry at `relative` was just made: it takes the owner of the folder
    // holding it. Not for the target folder itself, whose folder lies outside.
    void TakeFolderOwner(const std::string& relative) const;
    // The entry at `relative` replaces the one kept at `kept`: it takes its
    // owner. Failures leave the entry as it is.
    void KeepOwner(const std::string& relative, const std::string& kept) const;
    // The permission bits the entry at `relative` may take over from the one
    // kept at `kept`, which had `permissions`: without the set-ID bits whose
    // owner it does not share (or that cannot be told).
    uint32_t PermissionsToPassOn(const std::string& relative, const std::string& kept,
                                 uint32_t permissions) const;

private:
    std::optional<platform::Owner> OwnerOf(const std::string& relative) const;

    const platform::SafeFolder& m_folder;
    bool m_bCanChangeOwners;
};

// The permission bits without the set-user-ID bit when the users differ and
// without the set-group-ID bit when the groups differ; an owner not known
// differs from every other.
uint32_t SetIdBitsKept(uint32_t permissions, const std::optional<platform::Owner>& had,
                       const std::optional<platform::Owner>& has);
