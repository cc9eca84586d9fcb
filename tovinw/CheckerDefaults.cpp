/*
 * Leaves joining the two fixed names to the caller's folder to platform::MakeAbsolutePath.
 */
#include "tovinw/CheckerDefaults.h"

#include "platform/Console.h"

std::string DefaultFolder(std::string_view currentFolder) {
    return platform::MakeAbsolutePath("Check", currentFolder);
}

std::string DefaultImageFile(std::string_view currentFolder) {
    return platform::MakeAbsolutePath("default.crc", currentFolder);
}
