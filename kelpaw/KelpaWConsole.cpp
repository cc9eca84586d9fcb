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

// The diff file and the target folder the run works on.
struct RunPaths {
    std::string diff;
    std::string target;
};

RunPaths PathsOfRun(const CKelpaWCommandLine& commandLine, const SelfExtractInfo& self,
                    const std::string& currentFolder) {
    RunPaths paths;
    paths.target = self.targetFolder
                       ? *self.targetFolder
                       : GivenPathOr(commandLine.m_strTargetFolder,
                                     DefaultTargetFolder(currentFolder), currentFolder);
    paths.diff = self.nSfxOffset != 0 ? self.strSelfPath
                                      : GivenPathOr(commandLine.m_strDiffFile,
                                                    DefaultDiffFile(currentFolder), currentFolder);
    return paths;
}

int ApplyInConsole(const CKelpaWCommandLine& commandLine, const RunPaths& paths, uint64_t sfxOffset,
                   const ConsoleIo& io) {
    if (!commandLine.m_bQuiet)
        io.out << FormatString(KelpaWStrings(), IDS_CONSOLE_TARGET, {PrintableName(paths.target)})
               << EndLine;
    PatchRun run;
    // A signal after the first one would break off the rollback it asked for.
    platform::InterruptFlag interrupt(
        run.bCancel, std::string(KelpaWStrings().Load(IDS_CONSOLE_FINISHING_UNDO)));
    CConsolePatchObserver observer(io, run, commandLine.m_bQuiet, &interrupt);
    run.Set(&observer, paths.target, paths.diff, kProgressRange, sfxOffset);
    run.bRunning = true;
    PatchThreadProc(&run);
    run.bRunning = false;
    return observer.Code();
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
    if (selfExtracting) {
        try {
            commandLine.TakeOperandAsTarget();
        } catch (const CZVException& error) {
            return RefuseCommandLine(error, About(), io);
        }
    }
    if ((selfExtracting || !self.strTitle.empty()) && !commandLine.m_bQuiet)
        io.out << PrintableName(PatcherTitle(self.strTitle)) << EndLine;
    return ApplyInConsole(commandLine, PathsOfRun(commandLine, self, currentFolder),
                          self.nSfxOffset, io);
}
