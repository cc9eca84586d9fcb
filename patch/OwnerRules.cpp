/*
 * Gives a new entry its owner, from its parent folder or from the kept old version, and works out
 * which set-ID bits its permissions may still carry. Without the right to change owners both
 * setters do nothing, and the bits are then judged by the owners found on disk.
 */
#include "patch/OwnerRules.h"

#include "platform/Process.h"

namespace {

constexpr uint32_t kSetUserId = 04000;
constexpr uint32_t kSetGroupId = 02000;

} // namespace

COwnerRules::COwnerRules(const platform::SafeFolder& folder)
    : COwnerRules(folder, platform::CanChangeOwners()) {}

COwnerRules::COwnerRules(const platform::SafeFolder& folder, bool bCanChangeOwners)
    : m_folder(folder), m_bCanChangeOwners(bCanChangeOwners) {}

void COwnerRules::TakeFolderOwner(const std::string& relative) const {
    if (!m_bCanChangeOwners || relative.empty())
        return;
    if (const auto owner = OwnerOf(std::string(platform::ParentOf(relative))))
        m_folder.SetOwner(relative, *owner);
}

void COwnerRules::KeepOwner(const std::string& relative, const std::string& kept) const {
    if (!m_bCanChangeOwners)
        return;
    if (const auto owner = OwnerOf(kept))
        m_folder.SetOwner(relative, *owner);
}

// Reads the present owner of `relative`, so it must run after KeepOwner: asked earlier, it would
// compare the owner the entry was created with.
uint32_t COwnerRules::PermissionsToPassOn(const std::string& relative, const std::string& kept,
                                          uint32_t permissions) const {
    // Most files carry neither bit: their owners need not be asked.
    if ((permissions & (kSetUserId | kSetGroupId)) == 0)
        return permissions;
    return SetIdBitsKept(permissions, OwnerOf(kept), OwnerOf(relative));
}

std::optional<platform::Owner> COwnerRules::OwnerOf(const std::string& relative) const {
    platform::Owner owner;
    if (m_folder.GetOwner(relative, owner) != 0)
        return std::nullopt;
    return owner;
}

// An owner that could not be read counts as different, which clears both bits. User and group are
// judged apart: 06755 with a new user but the same group becomes 02755.
uint32_t SetIdBitsKept(uint32_t permissions, const std::optional<platform::Owner>& had,
                       const std::optional<platform::Owner>& has) {
    const bool sameUser = had && has && had->user == has->user;
    const bool sameGroup = had && has && had->group == has->group;
    if (!sameUser)
        permissions &= ~kSetUserId;
    if (!sameGroup)
        permissions &= ~kSetGroupId;
    return permissions;
}
