#include "ConsoleMain.h"

#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "shell/ConsoleFrontEnd.h"
#include "zorvelw/ConsoleObserver.h"
#include "zorvelw/DiffRun.h"
#include "zorvelw/RunOutcome.h"
#include "zorvelw/ZorvelCommandLine.h"
#include "zorvelw/ZorvelFields.h"
#include "zorvelw/ZorvelStrings.h"

#include <iostream>

namespace {

constexpr int32_t kBarRange = 500;

std::string_view Text(unsigned id) {
    return ZorvelStrings().Load(id);
}

std::string Usage() {
    std::string usage(Text(IDS_USAGE));
    usage += Text(IDS_CONSOLE_USAGE);
    usage += Text(IDS_CONSOLE_EXIT_STATUS);
    return usage;
}

// Paths typed on the command line become full paths without trailing
// separators before anything else looks at them.
void MakePathsAbsolute(CZorvelCommandLine& cmdLine, const std::string& currentFolder) {
    for (std::string* path :
         {&cmdLine.m_strOldFolder, &cmdLine.m_strNewFolder, &cmdLine.m_strDiffFile})
        *path = platform::MakeAbsolutePath(*path, currentFolder);
}

bool AnswerIsYes(const std::string& answer) {
    for (const char* yes : {"y", "Y", "yes", "Yes", "YES", "д", "Д", "да", "Да", "ДА"})
        if (answer == yes)
            return true;
    return false;
}

// String 117 on a terminal; without one the answer is no.
bool MayOverwrite(bool yesGiven) {
    if (yesGiven)
        return true;
    std::cerr << Text(IDS_OVERWRITE_QUESTION);
    if (!platform::IsTerminal(platform::StandardStream::input)) {
        std::cerr << Text(IDS_CONSOLE_NOT_ASKED) << '\n';
        return false;
    }
    std::cerr << Text(IDS_CONSOLE_YES_NO) << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return AnswerIsYes(answer);
}

// Start's checks of the diff file path; 0 when the run may go on.
int CheckDiffFile(const std::string& diffFile, bool yesGiven) {
    platform::FileInfo info;
    if (platform::QueryFileInfo(diffFile, info, platform::LinkPolicy::followToFolder) != 0)
        return 0;
    if (info.kind == platform::EntryKind::folder) {
        std::cerr << Text(IDS_CANNOT_CREATE_DIFF) << '\n';
        return diffCannotCreate;
    }
    return MayOverwrite(yesGiven) ? 0 : kExitNotOverwritten;
}

// String 121 per file, with the terminal's line ends.
void PrintStatistics(const std::vector<CStatItem>& items) {
    for (const CStatItem* item : SortStatItems(items, StatSortKey::eliminatedSize)) {
        std::string entry = FormatStatEntry(*item);
        for (size_t at = entry.find("\r\n"); at != std::string::npos; at = entry.find("\r\n", at))
            entry.erase(at, 1);
        std::cout << entry;
    }
    std::cout << std::flush;
}

int Run(const CZorvelFields& fields, const CZorvelCommandLine& cmdLine) {
    const uint32_t criticalBytes =
        CriticalBytes(fields.m_nCriticalSize, platform::GetPhysicalMemory());
    std::cerr << FormatString(ZorvelStrings(), IDS_CRITICAL_SIZE_SET,
                              {CriticalSizeInMb(criticalBytes)})
              << '\n';
    ConsoleObserver observer(std::cerr, platform::IsTerminal(platform::StandardStream::error));
    DiffRun run;
    run.Set(&observer, criticalBytes, fields.m_strOldFolder, fields.m_strNewFolder,
            fields.m_strDiffFile, kBarRange, kBarRange, fields.m_bMakeSfx,
            fields.m_bRegistryLookup ? fields.m_strRegistryPath : std::string(),
            fields.m_strWindowTitle);
    // Ctrl+C is the Terminate button of the terminal.
    RunInterruptible(run, DiffThreadProc);

    const int code = observer.Code();
    const unsigned message = CompletionMessageId(code, run.bCancel);
    if (message == 0) {
        if (!cmdLine.m_bExit)
            PrintStatistics(observer.StatItems());
        return code;
    }
    std::cerr << Text(message) << '\n';
    if (!observer.Reason().empty())
        std::cerr << observer.Reason() << '\n';
    // A run stopped on request says so whatever code it ended with.
    return message == IDS_CANCELLED ? diffCancelled : code;
}

} // namespace

int ConsoleMain(std::span<const std::string> args) {
    CZorvelCommandLine cmdLine;
    const std::string usage = Usage();
    try {
        if (const auto status = ParseConsoleCommandLine(cmdLine, args, usage, std::cout, std::cerr,
                                                        kExitBadCommandLine))
            return *status;
    } catch (const std::exception&) {
        std::cerr << usage << '\n';
        return kExitBadCommandLine;
    }
    const std::string currentFolder = platform::GetCurrentFolder();
    MakePathsAbsolute(cmdLine, currentFolder);
    const CZorvelFields fields = ApplyCommandLine(cmdLine, DefaultZorvelFields(currentFolder));
    if (!IsValidCriticalSize(fields.m_nCriticalSize)) {
        std::cerr << Text(IDS_CONSOLE_CRITICAL_RANGE) << '\n';
        return kExitBadCommandLine;
    }
    if (const int refused = CheckDiffFile(fields.m_strDiffFile, cmdLine.m_bYes))
        return refused;
    return Run(fields, cmdLine);
}
