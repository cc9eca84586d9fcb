#pragma once
// The start-up check of the patcher: does diff data follow the program in
// its own executable, and is it intact?

#include <cstdint>
#include <optional>
#include <string>

struct SelfExtractInfo {
    // The program's own executable.
    std::string strSelfPath;
    // 0 in plain mode; in self-extracting mode where the length of the
    // compressed body stands in the executable (PatchRun::nSfxOffset).
    uint64_t nSfxOffset = 0;
    // The diff's window title; empty when it has none. A title that was read
    // is kept even when the data then turns out not to be usable.
    std::string strTitle;
    // Self-extracting mode only: the target folder from the registry value
    // that the diff names, when the lookup succeeded. The front end shows it
    // and puts the focus on Start.
    std::optional<std::string> targetFolder;
    // Not 0 when the appended data is damaged: the message to show before
    // the program ends with the exit code -1.
    unsigned nDamageMessage = 0;
};

// Reads the executable at `selfPath` (the running program's own file) and
// looks for the diff data appended to it.
SelfExtractInfo DetectSelfExtracting(const std::string& selfPath);

// The same for the diff file of a plain run, so that a self-extracting diff
// can be listed, checked or applied without running it: the command line
// names its target, so the registry value it may name is not looked up, and
// a file that begins with the diff data is a plain diff (plain mode).
SelfExtractInfo DetectSelfExtractingDiff(const std::string& diffPath);
