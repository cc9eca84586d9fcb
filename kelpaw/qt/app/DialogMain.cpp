// KelpaWDialog, the patcher with its window: the dialog where a display is
// available, the terminal otherwise or when "--console" is given.

#include "kelpaw/KelpaWHandOver.h"
#include "kelpaw/KelpaWIdentity.h"
#include "kelpaw/app/ConsoleMain.h"
#include "kelpaw/qt/KelpaWIcon.h"
#include "kelpaw/qt/KelpaWMainView.h"
#include "platform/Process.h"
#include "shell/qt/DialogApp.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    return RunDialogOrConsole(
        argc, argv,
        {KelpaWIdentity(), KelpaWWindowHandOver(), KelpaWIconStyle(),
         [&arguments] {
             KelpaWMainView dialog(platform::GetCurrentFolder(), PatchThreadProc);
             return dialog.Run(DetectSelfExtracting(platform::GetExecutablePath()), arguments) == -1
                        ? -1
                        : 0;
         },
         [argc, argv] { return KelpaWConsoleMain(argc, argv); }});
}
