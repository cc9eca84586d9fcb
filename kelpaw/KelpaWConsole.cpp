/*
 * Takes the patcher from its arguments to an exit status without leaving the terminal.
 * RunKelpaWConsole parses the command line, finds out whether a diff is embedded and prints the
 * title; RunInConsole then carries out the run with an observer that reports it. Applying ends
 * there, while a list or a check goes on to PrintReport with the results the run left in PatchRun.
 */
#include "kelpaw/KelpaWConsole.h"

#include "kelpaw/DiffReports.h"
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

// A target folder fixed in the self-extracting data wins even over one given on the command line.
// Otherwise a path not given falls back to the default for the current folder.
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

PatchRunAction ActionOf(const CKelpaWCommandLine& commandLine) {
    if (commandLine.m_bList)
        return PatchRunAction::list;
    return commandLine.m_bDryRun ? PatchRunAction::check : PatchRunAction::apply;
}

// Applying shows everything unless quiet; only looking leaves the output to
// the report, and a JSON report has the output to itself.
ConsoleReporting ReportingOf(const CKelpaWCommandLine& commandLine) {
    const bool quiet = commandLine.m_bQuiet;
    if (!commandLine.m_bList && !commandLine.m_bDryRun)
        return ConsoleReporting::Quiet(quiet);
    // The success message is off because a list or a check patches nothing. "--dry-run" alone
    // gives {true, true, false}; adding --json gives {false, true, false}, which leaves only
    // progress, and that goes to standard error.
    return {!quiet && commandLine.m_bDryRun && !commandLine.m_bJson, !quiet, false};
}

// Prints what a list or a check found; returns the exit status.
int PrintReport(const CKelpaWCommandLine& commandLine, const PatchRun& run,
                const DiffDescription& diff, const ConsoleIo& io) {
    // Quiet does not silence a list, since the list is the very thing asked for.
    if (commandLine.m_bList) {
        io.out << (commandLine.m_bJson ? ListJson(diff, run.listedItems) + "\n"
                                       : ListText(run.listedItems));
        return runPatched;
    }
    // JSON is printed even when quiet, so a script can count on one object. The text form is
    // dropped when quiet, but only if the diff would apply.
    if (commandLine.m_bJson)
        io.out << CheckJson(diff, run.pszTarget, run.checkReport) << "\n";
    else if (!commandLine.m_bQuiet || !run.checkReport.WouldApply())
        io.out << CheckText(run.pszTarget, run.checkReport);
    io.out.flush();
    return CheckStatus(run.checkReport);
}

int RunInConsole(const CKelpaWCommandLine& commandLine, const RunPaths& paths,
                 const SelfExtractInfo& self, const ConsoleIo& io) {
    const ConsoleReporting reporting = ReportingOf(commandLine);
    if (reporting.bLines)
        io.out << FormatString(KelpaWStrings(), IDS_CONSOLE_TARGET, {PrintableName(paths.target)})
               << EndLine;
    PatchRun run;
    // A signal after the first one would break off the rollback it asked for.
    platform::InterruptFlag interrupt(
        run.bCancel, std::string(KelpaWStrings().Load(IDS_CONSOLE_FINISHING_UNDO)));
    // The observer refers to both the run and the interrupt flag, so it is declared after them and
    // destroyed first.
    CConsolePatchObserver observer(io, run, reporting, &interrupt);
    run.Set(&observer, paths.target, paths.diff, kProgressRange, self.nSfxOffset);
    run.action = ActionOf(commandLine);
    run.bRunning = true;
    // Called directly on this thread, so the observer's completion code and the results in `run`
    // are final on the next line.
    PatchThreadProc(&run);
    run.bRunning = false;
    // When a list or a check itself fails, the observer has already told why and there is no
    // report to print; the completion code becomes the exit status.
    if (observer.Code() != runPatched || run.action == PatchRunAction::apply)
        return observer.Code();
    return PrintReport(commandLine, run, {paths.diff, self.nSfxOffset != 0, self.strTitle}, io);
}

} // namespace

int RunKelpaWConsole(std::span<const std::string> argv, const std::string& selfPath,
                     const std::string& currentFolder, const ConsoleIo& io) {
    CKelpaWCommandLine commandLine;
    if (const auto status = ParseConsoleCommandLine(commandLine, argv, About(), io))
        return *status;

    SelfExtractInfo self = DetectSelfExtracting(selfPath);
    // Noted before `self` may be replaced below. From here on it means that this program carries
    // the diff, whereas a nonzero self.nSfxOffset can also come from the diff file that was named.
    const bool selfExtracting = self.nSfxOffset != 0;
    // An ordinary patcher may be handed a self-extracting diff as its diff file. `self` then
    // describes that file, and the operands keep their usual meaning of DIFF and TARGET. Damage
    // found in the program itself skips this step, so its own message is the one reported.
    if (!selfExtracting && self.nDamageMessage == 0)
        self = DetectSelfExtractingDiff(
            GivenPathOr(commandLine.m_strDiffFile, DefaultDiffFile(currentFolder), currentFolder));
    if (self.nDamageMessage != 0) {
        io.err << KelpaWStrings().Load(self.nDamageMessage) << EndLine;
        return kExitDamagedSfx;
    }
    if (selfExtracting) {
        try {
            // Only now is it known that the program brings its own diff, so the operand could not
            // be read as the target during parsing.
            commandLine.TakeOperandAsTarget();
        } catch (const CZVException& error) {
            return RefuseCommandLine(error, About(), io);
        }
    }
    // A plain diff without a title gets no title line. JSON suppresses it as well, to keep the
    // output a single object.
    const bool titled = selfExtracting || !self.strTitle.empty();
    if (titled && !commandLine.m_bQuiet && !commandLine.m_bJson)
        io.out << PrintableName(PatcherTitle(self.strTitle)) << EndLine;
    return RunInConsole(commandLine, PathsOfRun(commandLine, self, currentFolder), self, io);
}
