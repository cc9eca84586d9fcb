#include "tovinw/TovinConsole.h"

#include "shell/ConsoleFrontEnd.h"
#include "tovinw/CheckerDefaults.h"
#include "tovinw/TovinCommandLine.h"
#include "tovinw/TovinStrings.h"

#include <ostream>

int RunTovinConsole(std::span<const std::string> argv, const std::string& currentFolder,
                    const ConsoleIo& io) {
    CTovinCommandLine commandLine;
    if (const auto status =
            ParseConsoleCommandLine(commandLine, argv, TovinStrings().Load(IDS_CONSOLE_USAGE), io))
        return *status;
    const std::string folder =
        GivenPathOr(commandLine.m_strFolder, DefaultFolder(currentFolder), currentFolder);
    const std::string imageFile =
        GivenPathOr(commandLine.m_strImageFile, DefaultImageFile(currentFolder), currentFolder);
    std::atomic<bool> stop{false};
    const platform::InterruptFlag interrupt(stop);
    CConsoleImageSink sink(io, commandLine.m_bYes, &stop);
    const ImageOutcome outcome = commandLine.m_bCreate ? OnCreateImage(folder, imageFile, sink)
                                                       : OnVerifyImage(folder, imageFile, sink);
    if (outcome == ImageOutcome::stopped)
        io.err << TovinStrings().Load(IDS_CONSOLE_STOPPED) << std::endl;
    return static_cast<int>(outcome);
}
