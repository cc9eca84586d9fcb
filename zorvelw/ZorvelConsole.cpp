/*
 * Makes a diff from the terminal, from the arguments to the exit status. The command line is
 * parsed, its paths made absolute and merged with the default fields; then the size range and the
 * target file are checked, and each of these steps can end the program before a run starts. During
 * the run an observer collects counts, entries and the completion code. Success is reported on
 * io.out, while refusals, failures and the critical size line go to io.err, so the output can be
 * piped.
 */
#include "zorvelw/ZorvelConsole.h"

#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "shell/ConsoleFrontEnd.h"
#include "shell/Json.h"
#include "shell/PrintableName.h"
#include "shell/ProgressLine.h"
#include "zorvelw/ConsoleObserver.h"
#include "zorvelw/RunOutcome.h"
#include "zorvelw/ZorvelCommandLine.h"
#include "zorvelw/ZorvelFields.h"
#include "zorvelw/ZorvelStrings.h"

#include <chrono>
#include <cstdio>

namespace {

constexpr int32_t kBarRange = 500;

std::string_view Text(unsigned id) {
    return ZorvelStrings().Load(id);
}

ConsoleAbout About() {
    std::string usage(Text(IDS_USAGE));
    usage += Text(IDS_CONSOLE_USAGE);
    usage += Text(IDS_CONSOLE_EXIT_STATUS);
    return {usage, std::string(Text(IDS_CONSOLE_VERSION))};
}

// Paths typed on the command line become full paths without trailing
// separators before anything else looks at them.
void MakePathsAbsolute(CZorvelCommandLine& cmdLine, const std::string& currentFolder) {
    // Only the three file system paths change; the registry path and the title stay as typed.
    for (std::string* path :
         {&cmdLine.m_strOldFolder, &cmdLine.m_strNewFolder, &cmdLine.m_strDiffFile})
        *path = platform::MakeAbsolutePath(*path, currentFolder);
}

// String 117 on a terminal; without one the answer is no.
bool MayOverwrite(bool yesGiven, const ConsoleIo& io) {
    return yesGiven || AskOnTerminal(io, Text(IDS_OVERWRITE_QUESTION));
}

// Start's checks of the diff file path; 0 when the run may go on.
int CheckDiffFile(const std::string& diffFile, bool yesGiven, const ConsoleIo& io) {
    platform::FileInfo info;
    // A failed query counts as "nothing there yet"; whether the file can really be created shows
    // in the run.
    if (platform::QueryFileInfo(diffFile, info, platform::LinkPolicy::followToFolder) != 0)
        return 0;
    // Tested before the overwrite question, because not even --yes can let a diff replace a
    // folder.
    if (info.kind == platform::EntryKind::folder) {
        io.err << Text(IDS_CANNOT_CREATE_DIFF) << '\n';
        return diffCannotCreate;
    }
    return MayOverwrite(yesGiven, io) ? 0 : kExitNotOverwritten;
}

// String 121 per file, with the terminal's line ends.
void PrintStatistics(const std::vector<CStatItem>& items, CConsoleOut& out) {
    for (const CStatItem* item : SortStatItems(items, StatSortKey::eliminatedSize)) {
        // A copy, since the entry belongs to the observer and PrintJson needs the name in its raw
        // form.
        CStatItem printable = *item;
        printable.strName = PrintableName(item->strName);
        std::string entry = FormatStatEntry(printable);
        // Erasing the '\r' leaves `at` on the '\n', so the search resumes there and "\r\n" becomes
        // "\n".
        for (size_t at = entry.find("\r\n"); at != std::string::npos; at = entry.find("\r\n", at))
            entry.erase(at, 1);
        out << entry;
    }
    out << Flush;
}

// What the console says about a finished diff.
struct Outcome {
    // References only: the fields and the observer must outlive the outcome, which Run builds just
    // for the call to ReportSuccess.
    const CZorvelFields& fields;
    const CConsoleObserver& observer;
    uint64_t nSize = 0;
    int64_t nMilliseconds = 0;
};

std::string SecondsText(int64_t milliseconds) {
    char text[32];
    // 1340 milliseconds become "1.3". Even the largest 64-bit count has 16 digits before the
    // point, so the buffer is big enough.
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(milliseconds) / 1000);
    return text;
}

void PrintSummary(const Outcome& outcome, CConsoleOut& out) {
    const DiffItemCounts& counts = outcome.observer.Counts();
    out << FormatString(
               ZorvelStrings(), IDS_CONSOLE_SUMMARY,
               {outcome.fields.m_strDiffFile,
                Text(outcome.fields.m_bMakeSfx ? IDS_CONSOLE_KIND_SFX : IDS_CONSOLE_KIND_PLAIN),
                FormatSize(outcome.nSize), counts.nAdded, counts.nChanged, counts.nDeleted,
                SecondsText(outcome.nMilliseconds)})
        << EndLine;
}

void PrintJson(const Outcome& outcome, CConsoleOut& out) {
    // Each file is rendered to a complete JSON object first; the array of them is then added
    // through AddJson rather than as quoted text.
    std::vector<std::string> files;
    for (const CStatItem* item :
         SortStatItems(outcome.observer.StatItems(), StatSortKey::eliminatedSize))
        files.push_back(CJsonObject()
                            .AddText("path", item->strName)
                            .AddNumber("size", item->nFileSize)
                            .AddNumber("diffSize", item->nDiffSize)
                            .Text());
    const DiffItemCounts& counts = outcome.observer.Counts();
    out << JsonShape("diff-statistics")
               .AddText("file", outcome.fields.m_strDiffFile)
               .AddText("kind", outcome.fields.m_bMakeSfx ? "self-extracting" : "plain")
               .AddNumber("size", static_cast<int64_t>(outcome.nSize))
               .AddNumber("added", counts.nAdded)
               .AddNumber("changed", counts.nChanged)
               .AddNumber("deleted", counts.nDeleted)
               .AddNumber("milliseconds", outcome.nMilliseconds)
               .AddJson("files", JsonArray(files))
               .Text()
        << EndLine;
}

// A failed query gives 0, so the report of a finished diff still appears.
uint64_t FileSize(const std::string& path) {
    platform::FileInfo info;
    return platform::QueryFileInfo(path, info, platform::LinkPolicy::followToFolder) == 0
               ? info.size
               : 0;
}

void ReportSuccess(const Outcome& outcome, const CZorvelCommandLine& cmdLine, CConsoleOut& out) {
    // JSON is tested first and therefore wins over --quiet, which silences the text report only.
    if (cmdLine.m_bJson)
        return PrintJson(outcome, out);
    if (cmdLine.m_bQuiet)
        return;
    // With --exit the list per file is dropped and just the summary remains.
    if (!cmdLine.m_bExit)
        PrintStatistics(outcome.observer.StatItems(), out);
    PrintSummary(outcome, out);
}

int Run(const CZorvelFields& fields, const CZorvelCommandLine& cmdLine, int (*threadProc)(DiffRun*),
        const ConsoleIo& io) {
    const uint32_t criticalBytes =
        CriticalBytes(fields.m_nCriticalSize, platform::GetPhysicalMemory());
    if (!cmdLine.m_bQuiet)
        io.err << FormatString(ZorvelStrings(), IDS_CRITICAL_SIZE_SET,
                               {CriticalSizeInMb(criticalBytes)})
               << '\n';
    // Declared before the run, which keeps a pointer to it, and so destroyed after it.
    CConsoleObserver observer(ConsoleProgressLine(io, cmdLine.m_bQuiet), io.err);
    DiffRun run;
    // Both progress bars get the same range. An empty registry path tells the run that no lookup
    // was chosen, even if the fields hold a path.
    run.Set(&observer, criticalBytes, fields.m_strOldFolder, fields.m_strNewFolder,
            fields.m_strDiffFile, kBarRange, kBarRange, fields.m_bMakeSfx,
            fields.m_bRegistryLookup ? fields.m_strRegistryPath : std::string(),
            fields.m_strWindowTitle);
    // The steady clock keeps the duration right when the system time is changed during the run.
    const auto start = std::chrono::steady_clock::now();
    // Ctrl+C is the Terminate button of the terminal.
    RunInterruptible(run, threadProc);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    const int code = observer.Code();
    // Read after the run has ended, so a request to stop made at any point counts: a write failure
    // after Ctrl+C prints "cancelled" and exits with diffCancelled.
    const unsigned message = CompletionMessageId(code, run.bCancel);
    if (message == 0) {
        ReportSuccess({fields, observer, FileSize(fields.m_strDiffFile),
                       std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()},
                      cmdLine, io.out);
        return code;
    }
    io.err << Text(message) << '\n';
    if (!observer.Reason().empty())
        io.err << observer.Reason() << '\n';
    // A run stopped on request says so whatever code it ended with.
    return message == IDS_CANCELLED ? diffCancelled : code;
}

} // namespace

int RunZorvelConsole(std::span<const std::string> argv, const std::string& currentFolder,
                     int (*threadProc)(DiffRun*), const ConsoleIo& io) {
    CZorvelCommandLine cmdLine;
    // A status that is present ends the program here, whatever its number; an absent one means go
    // on.
    if (const auto status = ParseConsoleCommandLine(cmdLine, argv, About(), io))
        return *status;
    // Must come before the fields are filled, since the file check, the run and the report use the
    // paths in the fields as they stand.
    MakePathsAbsolute(cmdLine, currentFolder);
    const CZorvelFields fields = ApplyCommandLine(cmdLine, DefaultZorvelFields(currentFolder));
    // The switch handler refuses only 0. Without this check CriticalBytes would quietly turn a
    // negative size into a third of the memory.
    if (!IsValidCriticalSize(fields.m_nCriticalSize)) {
        io.err << Text(IDS_CONSOLE_CRITICAL_RANGE) << '\n';
        return kExitBadCommandLine;
    }
    if (const int refused = CheckDiffFile(fields.m_strDiffFile, cmdLine.m_bYes, io))
        return refused;
    return Run(fields, cmdLine, threadProc, io);
}
