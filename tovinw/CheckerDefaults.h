#pragma once
// The checker's preset paths: "Check" and "default.crc" in the current
// folder.

#include <string>
#include <string_view>

std::string DefaultFolder(std::string_view currentFolder);
std::string DefaultImageFile(std::string_view currentFolder);
