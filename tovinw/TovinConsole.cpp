/*
 * Runs one console command from arguments to exit status. The parsed options choose the folder,
 * the image file and the sink; the create or verify command then reports through that sink and
 * returns an outcome. The outcome decides whether a stop notice or a JSON report follows, and its
 * number becomes the exit status.
 */
#include "tovinw/TovinConsole.h"

#include "shell/ConsoleFrontEnd.h"
#include "shell/Json.h"
#include "tovinw/CheckerDefaults.h"
#include "tovinw/TovinCommandLine.h"
#include "tovinw/TovinStrings.h"

namespace {

ConsoleAbout About() {
    return {std::string(TovinStrings().Load(IDS_CONSOLE_USAGE)),
            std::string(TovinStrings().Load(IDS_CONSOLE_VERSION))};
}

// The count is taken from the same list that fills the array, so two differences give "changes" 2
// and a folder without changes gives 0 with an empty array. The list's elements are already JSON
// text and go in through AddJson, not AddText.
void PrintVerifyJson(const std::string& folder, const std::string& imageFile,
                     const CConsoleImageSink& sink, CConsoleOut& out) {
    const std::vector<std::string>& differences = sink.JsonDifferences();
    out << JsonShape("verify")
               .AddText("folder", folder)
               .AddText("image", imageFile)
               .AddNumber("changes", static_cast<int64_t>(differences.size()))
               .AddJson("differences", JsonArray(differences))
               .Text()
        << EndLine;
}

} // namespace

int RunTovinConsole(std::span<const std::string> argv, const std::string& currentFolder,
                    const ConsoleIo& io) {
    CTovinCommandLine commandLine;
    // A status here means that the line is already dealt with, so no command runs.
    if (const auto status = ParseConsoleCommandLine(commandLine, argv, About(), io))
        return *status;
    const std::string folder =
        GivenPathOr(commandLine.m_strFolder, DefaultFolder(currentFolder), currentFolder);
    const std::string imageFile =
        GivenPathOr(commandLine.m_strImageFile, DefaultImageFile(currentFolder), currentFolder);
    // Declared before the interrupt flag and the sink, which both refer to it: locals are
    // destroyed in reverse order, so it outlives them.
    std::atomic<bool> stop{false};
    const platform::InterruptFlag interrupt(stop);
    CConsoleImageSink sink(io, {commandLine.m_bYes, commandLine.m_bQuiet, commandLine.m_bJson},
                           &stop);
    // Parse() lets a line through to here only with -c or -v, so no create flag means verify.
    const ImageOutcome outcome = commandLine.m_bCreate ? OnCreateImage(folder, imageFile, sink)
                                                       : OnVerifyImage(folder, imageFile, sink);
    // Tested before the JSON branch, so a stopped verify prints no report that could pass for a
    // complete one.
    if (outcome == ImageOutcome::stopped)
        io.err << TovinStrings().Load(IDS_CONSOLE_STOPPED) << EndLine;
    else if (commandLine.m_bJson && !commandLine.m_bCreate && outcome != ImageOutcome::failed)
        PrintVerifyJson(folder, imageFile, sink, io.out);
    // The enumerator values are the exit statuses listed in the usage text; renumbering them
    // changes what scripts see.
    return static_cast<int>(outcome);
}
