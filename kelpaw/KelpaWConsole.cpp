#include "kelpaw/KelpaWConsole.h"

#include "kelpaw/KelpaWCommandLine.h"
#include "kelpaw/KelpaWStrings.h"
#include "kelpaw/PatcherTexts.h"
#include "kelpaw/SelfExtract.h"
#include "shell/ConsoleFrontEnd.h"
#include "shell/PrintableName.h"

namespace {

constexpr int32_t kProgressRange = 500;

ConsoleAbout About() {
    return {std::string(KelpaWStrings().Load(IDS_CONSOLE_USAGE)),
            std::string(KelpaWStrings().Load(IDS_CONSOLE_VERSION))};
}

} // namespace

int RunKelpaWConsole(std::span<const std::string> argv, const std::string& selfPath,
                     const std::string& currentFolder, const ConsoleIo& io) {
    CKelpaWCommandLine commandLine;
    if (const auto status = ParseConsoleCommandLine(commandLine, argv, About(), io))
        return *status;

    const SelfExtractInfo self = DetectSelfExtracting(selfPath);
    if (self.nDamageMessage != 0) {
        io.err << KelpaWStrings().Load(self.nDamageMessage) << EndLine;
        return kExitDamagedSfx;
    }
    const bool selfExtracting = self.nSfxOffset != 0;
    if ((selfExtracting || !self.strTitle.empty()) && !commandLine.m_bQuiet)
        io.out << PrintableName(PatcherTitle(self.strTitle)) << EndLine;
    const std::string target = self.targetFolder
                                   ? *self.targetFolder
                                   : GivenPathOr(commandLine.m_strTargetFolder,
                                                 DefaultTargetFolder(currentFolder), currentFolder);
    const std::string diff =
        selfExtracting
            ? selfPath
            : GivenPathOr(commandLine.m_strDiffFile, DefaultDiffFile(currentFolder), currentFolder);

    PatchRun run;
    // A signal after the first one would break off the rollback it asked for.
    platform::InterruptFlag interrupt(
        run.bCancel, std::string(KelpaWStrings().Load(IDS_CONSOLE_FINISHING_UNDO)));
    CConsolePatchObserver observer(io, run, commandLine.m_bQuiet, &interrupt);
    run.Set(&observer, target, diff, kProgressRange, self.nSfxOffset);
    run.bRunning = true;
    PatchThreadProc(&run);
    run.bRunning = false;
    return observer.Code();
}
