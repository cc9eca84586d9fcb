// TovinW, the checksum-image tool: its dialog where a display is available,
// the terminal otherwise or when "--console" is given.

#include "platform/Process.h"
#include "shell/qt/DialogApp.h"
#include "tovinw/TovinHandOver.h"
#include "tovinw/TovinIdentity.h"
#include "tovinw/app/ConsoleMain.h"
#include "tovinw/qt/TovinIcon.h"
#include "tovinw/qt/TovinMainView.h"

int main(int argc, char** argv) {
    return RunDialogOrConsole(argc, argv,
                              {TovinIdentity(), TovinWindowHandOver(), TovinIconStyle(),
                               [] {
                                   TovinMainView dialog(platform::GetCurrentFolder());
                                   dialog.exec();
                                   return 0;
                               },
                               [argc, argv] { return TovinConsoleMain(argc, argv); }});
}
