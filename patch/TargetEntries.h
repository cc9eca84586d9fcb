#pragma once
// What the patch engine asks about an entry of the target before it acts.

#include "platform/SafeFolder.h"

#include <string>

inline bool Exists(const platform::SafeFolder& folder, const std::string& strPath,
                   platform::FileInfo& info) {
    return folder.Query(strPath, info) == 0;
}

inline bool IsKind(const platform::SafeFolder& folder, const std::string& strPath,
                   platform::EntryKind kind) {
    platform::FileInfo info;
    return Exists(folder, strPath, info) && info.kind == kind;
}
