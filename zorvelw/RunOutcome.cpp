/*
 * Works out the memory figure for a run from the user's wish and the machine, and maps a
 * completion code to a string id. Nothing here keeps state.
 */
#include "zorvelw/RunOutcome.h"

#include "zorvelw/DiffRun.h"
#include "zorvelw/ZorvelStrings.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint32_t kBytesPerMb = 1048576;
constexpr int32_t kMaxCriticalSizeMb = 1024;
constexpr uint64_t kMaxCriticalBytes = 0x7FFFFFFF;

struct CodeMessage {
    int code;
    unsigned messageId;
};

constexpr CodeMessage kCodeMessages[] = {
    {diffCannotCreate, IDS_CANNOT_CREATE_DIFF},
    {diffWriteFailed, IDS_WRITE_FAILED},
    {diffNoNewFolder, IDS_NO_NEW_FOLDER},
    {diffNoOldFolder, IDS_NO_OLD_FOLDER},
    {diffCancelled, IDS_CANCELLED},
    {diffNoSfxModule, IDS_NO_SFX_MODULE},
    {diffBadSfxModule, IDS_BAD_SFX_MODULE},
};

} // namespace

uint32_t CriticalBytes(int32_t criticalSizeMb, uint64_t physicalMemory) {
    // Capping the third first keeps the later 32-bit cast lossless: with 1536 MB of memory a wish
    // for 600 MB yields 512 MB. Negative sizes count as 0.
    const uint64_t third = std::min(physicalMemory / 3, kMaxCriticalBytes);
    const uint64_t asked = static_cast<uint64_t>(std::max(criticalSizeMb, 0)) * kBytesPerMb;
    return static_cast<uint32_t>(asked == 0 || asked > third ? third : asked);
}

int32_t CriticalSizeInMb(uint32_t criticalBytes) {
    // Counts half megabytes, then rounds up: 1.5 MB is 3 halves, (3 + 1) / 2 = 2.
    return static_cast<int32_t>((criticalBytes / (kBytesPerMb / 2) + 1) / 2);
}

bool IsValidCriticalSize(int32_t criticalSizeMb) {
    return criticalSizeMb >= 0 && criticalSizeMb <= kMaxCriticalSizeMb;
}

unsigned CompletionMessageId(int code, bool cancelRequested) {
    if (code == diffDone)
        return 0;
    if (cancelRequested)
        return IDS_CANCELLED;
    const auto found = std::ranges::find(kCodeMessages, code, &CodeMessage::code);
    return found == std::end(kCodeMessages) ? 0 : found->messageId;
}
