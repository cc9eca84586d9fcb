// The program's own link to the patcher it ships with: the build generates
// the patcher's name and CRC-32 after linking it, so only the program, not
// the run library and its tests, is rebuilt when the patcher changes.

#include "platform/Path.h"
#include "platform/Process.h"
#include "zorvelw/DiffRun.h"
#include "zorvelw/SfxModuleCrc.h"

#include <algorithm>

SfxModule ShippedSfxModule() {
    std::string folder = platform::GetExecutablePath();
    folder.erase(std::min(folder.size(), folder.rfind(platform::kPathSeparator)));
    return {platform::JoinPath(folder, kSfxModuleName), kSfxModuleCrc, kSfxModuleCrcKnown};
}

int DiffThreadProc(DiffRun* run) {
    RunDiff(*run, ShippedSfxModule());
    return 0;
}
