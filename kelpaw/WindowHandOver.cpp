/*
 * Decides whether the window program takes over from the terminal patcher, and carries that out.
 * OpensWindow judges the display and the command line, WindowProgramBeside forms the path, and
 * HandOverToWindow replaces the process with the program at that path. A successful replacement
 * does not return, so the text it yields always means failure.
 */
#include "kelpaw/WindowHandOver.h"

#include "kelpaw/KelpaWCommandLine.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "shell/DisplayChoice.h"
#include "shell/StringTable.h"

#include <vector>

namespace {

// The name CMake gives the window program's target.
constexpr std::string_view kWindowProgramName = "KelpaWDialog";

// This number has to be unique only within kEntries, the one table it is looked up in.
enum : unsigned { IDS_NO_WINDOW_PROGRAM = 1 };

// Its own table: the self-extracting module links the program's table and
// has no use for this text.
constexpr StringEntry kEntries[] = {
    {IDS_NO_WINDOW_PROGRAM,
     "KelpaW: the window program %1!s! cannot be started (%2!s!); working in the terminal.",
     "KelpaW: не удается запустить оконную программу %1!s! (%2!s!); работа продолжается в "
     "терминале."},
};
static_assert(IsValidStringTable(kEntries));

bool AnswersInTheTerminal(const CKelpaWCommandLine& cmdLine) {
    return cmdLine.m_bConsole || cmdLine.m_bHelp || cmdLine.m_bVersion || cmdLine.m_bQuiet ||
           cmdLine.m_bList || cmdLine.m_bDryRun || cmdLine.m_bJson;
}

} // namespace

bool OpensWindow(std::span<const std::string> argv, const char* display,
                 const char* waylandDisplay) {
    // Tested first, so that without a display the command line is not parsed here at all.
    if (!WantsDialog(display, waylandDisplay, false))
        return false;
    CKelpaWCommandLine cmdLine;
    try {
        cmdLine.Parse(argv);
    } catch (const std::exception&) {
        return false;
    }
    return !AnswersInTheTerminal(cmdLine);
}

std::string WindowProgramBeside(std::string_view executablePath) {
    return platform::JoinPath(platform::FolderOf(executablePath), kWindowProgramName);
}

std::string HandOverToWindow(const std::string& windowProgram, std::span<const std::string> argv) {
    std::vector<std::string> arguments(argv.begin(), argv.end());
    // By convention the first argument names the program, so it becomes the window program's path;
    // the rest pass unchanged. An empty list is left alone, since front() on it is undefined.
    if (!arguments.empty())
        arguments.front() = windowProgram;
    const platform::OsError error = platform::ReplaceProcess(windowProgram, arguments);
    static constexpr CStringTable table(kEntries);
    return FormatString(table, IDS_NO_WINDOW_PROGRAM,
                        {windowProgram, platform::DescribeError(error)});
}
