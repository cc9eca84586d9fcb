#include "kelpaw/SelfExtract.h"

#include "common/BufferedFile.h"
#include "format/DiffFormat.h"
#include "format/DiffHeader.h"
#include "kelpaw/KelpaWStrings.h"
#include "kelpaw/RegistryFolder.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t kSelfBufferSize = 1024;
constexpr size_t kSearchChunk = 64 * 1024;

// The diff data begins with the magic and the version 4.2. The program's own
// copy of the magic must not be followed by that version (the build checks
// it), so the ten bytes are never put together here: each place where the
// magic occurs is checked for the version after it.
constexpr size_t kPatternSize = DiffFormat::kMagicSize + 2;

bool HasVersionAfterMagic(const char* magic) {
    return static_cast<uint8_t>(magic[DiffFormat::kMagicSize]) == DiffFormat::kVersionMajor &&
           static_cast<uint8_t>(magic[DiffFormat::kMagicSize + 1]) == DiffFormat::kVersionMinor;
}

// Shorter files cannot hold a header, its trailer and a body.
constexpr uint64_t kMinimumLength = 20;

// Where the first complete pattern starts that ends at least 10 bytes before
// the end of the file. The file is searched in chunks; a chunk keeps the
// tail of the one before, so a pattern across their border is found.
std::optional<uint64_t> FindDiffData(CFile& file, uint64_t length) {
    // The library's find looks for the first byte with memchr: on a program
    // of megabytes several times faster than a searcher whose table of
    // skips is a hash map.
    const std::string_view magic(DiffFormat::kMagic, DiffFormat::kMagicSize);
    const uint64_t limit = length - kPatternSize;
    std::vector<char> window;
    uint64_t windowStart = 0;
    file.SeekToBegin();
    for (uint64_t position = 0; position < limit;) {
        const size_t keep = std::min(window.size(), kPatternSize - 1);
        windowStart += window.size() - keep;
        window.erase(window.begin(), window.end() - static_cast<std::ptrdiff_t>(keep));
        const auto count = static_cast<size_t>(std::min<uint64_t>(kSearchChunk, limit - position));
        window.resize(keep + count);
        if (file.Read(window.data() + keep, count) != count)
            return std::nullopt;
        position += count;
        const std::string_view text(window.data(), window.size());
        for (size_t found = text.find(magic);
             found != std::string_view::npos && text.size() - found >= kPatternSize;
             found = text.find(magic, found + 1)) {
            if (HasVersionAfterMagic(text.data() + found))
                return windowStart + found;
        }
    }
    return std::nullopt;
}

// The checks after the pattern was found at `start`; fills `info` as far as
// it gets, and sets its offset only when the data is usable. The registry
// value the diff names is looked up only for the program's own data.
void CheckDiffData(CFile& file, uint64_t start, bool bOwnData, SelfExtractInfo& info) {
    DiffFormat::DiffHeader header = DiffFormat::ReadDiffHeader(file, start);
    info.strTitle = std::move(header.title);
    switch (header.problem) {
    case DiffFormat::HeaderProblem::none:
        break;
    case DiffFormat::HeaderProblem::trailerBeyondEnd:
        info.nDamageMessage = IDS_SFX_TOO_SHORT;
        return;
    case DiffFormat::HeaderProblem::checksumMismatch:
        info.nDamageMessage = IDS_BROKEN_SFX;
        return;
    case DiffFormat::HeaderProblem::notDiffFile:
    case DiffFormat::HeaderProblem::badVersion:
    case DiffFormat::HeaderProblem::trailerInsideHeader:
    case DiffFormat::HeaderProblem::badOptions:
        return; // plain mode, without a word
    }
    info.nSfxOffset = header.bodyLengthPos;
    if (bOwnData && header.registryPath) {
        try {
            info.targetFolder = LookupRegistryFolder(*header.registryPath);
        } catch (...) {
            // a registry that cannot be read leaves the default target
        }
    }
}

SelfExtractInfo Detect(const std::string& path, bool bOwnData) {
    SelfExtractInfo info;
    info.strSelfPath = path;
    try {
        CBufferedFile file(path, CBufferedFile::modeRead, kSelfBufferSize);
        const uint64_t length = file.GetLength();
        if (length < kMinimumLength)
            return info;
        const auto start = FindDiffData(file, length);
        // Data at the very start is a plain diff file, read as such.
        if (start && (bOwnData || *start > 0))
            CheckDiffData(file, *start, bOwnData, info);
    } catch (...) {
        // any failure to read leaves plain mode
    }
    return info;
}

} // namespace

SelfExtractInfo DetectSelfExtracting(const std::string& selfPath) {
    return Detect(selfPath, true);
}

SelfExtractInfo DetectSelfExtractingDiff(const std::string& diffPath) {
    return Detect(diffPath, false);
}
