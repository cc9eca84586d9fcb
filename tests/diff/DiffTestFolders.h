#pragma once
// Folders on disk for the diff engine's tests, and the engine run over them
// the way the diff run drives it.

#include "DiffBodyReader.h"
#include "diff/MkDiff.h"
#include "tests/support/TempFolder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

namespace difftest {

namespace fs = std::filesystem;

using testsupport::TempFolder;

// Writes the file (creating its folders) and gives it a fixed time, so that
// equal files in two versions also have equal times.
void PutFile(const fs::path& path, const Bytes& content, int timeStep = 0);
void PutFolder(const fs::path& path, int timeStep = 0);
// Sets the fixed time on every folder below `root` (their times change
// whenever an entry is created in them).
void FixFolderTimes(const fs::path& root, int timeStep = 0);
Bytes ReadAll(const fs::path& path);

Bytes RandomBytes(std::mt19937& random, size_t size);
Bytes Text(const std::string& text);

// Scans both folders, compares them and writes the whole body, as the diff
// run does. `afterCompare` runs between the comparison and the first record.
Bytes MakeBody(const std::string& oldDir, const std::string& newDir, int32_t criticalSize,
               DiffCallback callback = nullptr, void* user = nullptr,
               const std::function<void()>& afterCompare = {});
// The data block that DiffFile writes for one pair of files (old may be empty).
Bytes DiffOneFile(const std::string& oldPath, const std::string& newPath, int32_t criticalSize,
                  DiffCallback callback = nullptr, void* user = nullptr);

// A folder's contents as the body reader holds them, from a scan.
Folder LoadFolder(const std::string& dir);

} // namespace difftest
