#include "kelpaw/KelpaWConsole.h"

#include "kelpaw/KelpaWCommandLine.h"
#include "kelpaw/KelpaWStrings.h"
#include "kelpaw/PatcherTexts.h"
#include "kelpaw/SelfExtract.h"
#include "platform/Console.h"
#include "platform/Interrupt.h"

#include <ostream>

namespace {

constexpr int32_t kProgressRange = 500;

std::string PathOrDefault(const std::string& given, const std::string& preset,
                          const std::string& currentFolder) {
    return given.empty() ? preset : platform::MakeAbsolutePath(given, currentFolder);
}

} // namespace

int RunKelpaWConsole(std::span<const std::string> argv, const std::string& selfPath,
                     const std::string& currentFolder, const KelpaWConsoleIo& io) {
    const std::string_view usage = KelpaWStrings().Load(IDS_CONSOLE_USAGE);
    CKelpaWCommandLine commandLine;
    try {
        commandLine.Parse(argv);
    } catch (const CZVException& error) {
        io.err << error.Message() << "\n\n" << usage << std::endl;
        return kExitBadCommandLine;
    }
    if (commandLine.m_bHelp) {
        io.out << usage << std::endl;
        return 0;
    }

    const SelfExtractInfo self = DetectSelfExtracting(selfPath);
    if (self.nDamageMessage != 0) {
        io.err << KelpaWStrings().Load(self.nDamageMessage) << std::endl;
        return kExitDamagedSfx;
    }
    const bool selfExtracting = self.nSfxOffset != 0;
    if (selfExtracting || !self.strTitle.empty())
        io.out << PatcherTitle(self.strTitle) << std::endl;
    const std::string target =
        self.targetFolder ? *self.targetFolder
                          : PathOrDefault(commandLine.m_strTargetFolder,
                                          DefaultTargetFolder(currentFolder), currentFolder);
    const std::string diff = selfExtracting
                                 ? selfPath
                                 : PathOrDefault(commandLine.m_strDiffFile,
                                                 DefaultDiffFile(currentFolder), currentFolder);

    PatchRun run;
    CConsolePatchObserver observer(io, run);
    run.Set(&observer, target, diff, kProgressRange, self.nSfxOffset);
    run.bRunning = true;
    {
        // Ctrl+C asks the run to stop, so that it rolls back instead of leaving half a patch.
        const platform::InterruptFlag interrupt(run.bCancel);
        PatchThreadProc(&run);
    }
    run.bRunning = false;
    return observer.Code();
}
