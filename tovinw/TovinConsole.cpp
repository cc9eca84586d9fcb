#include "tovinw/TovinConsole.h"

#include "platform/Console.h"
#include "tovinw/CheckerDefaults.h"
#include "tovinw/TovinCommandLine.h"
#include "tovinw/TovinStrings.h"

#include <ostream>

namespace {

std::string PathOrDefault(const std::string& given, const std::string& preset,
                          const std::string& currentFolder) {
    return given.empty() ? preset : platform::MakeAbsolutePath(given, currentFolder);
}

} // namespace

int RunTovinConsole(std::span<const std::string> argv, const std::string& currentFolder,
                    const ConsoleIo& io) {
    const std::string_view usage = TovinStrings().Load(IDS_CONSOLE_USAGE);
    CTovinCommandLine commandLine;
    try {
        commandLine.Parse(argv);
    } catch (const CZVException& error) {
        io.err << error.Message() << "\n\n" << usage << std::endl;
        return kExitFailure;
    }
    if (commandLine.m_bHelp) {
        io.out << usage << std::endl;
        return 0;
    }
    const std::string folder =
        PathOrDefault(commandLine.m_strFolder, DefaultFolder(currentFolder), currentFolder);
    const std::string imageFile =
        PathOrDefault(commandLine.m_strImageFile, DefaultImageFile(currentFolder), currentFolder);
    CConsoleImageSink sink(io, commandLine.m_bYes);
    const ImageOutcome outcome = commandLine.m_bCreate ? OnCreateImage(folder, imageFile, sink)
                                                       : OnVerifyImage(folder, imageFile, sink);
    return static_cast<int>(outcome);
}
