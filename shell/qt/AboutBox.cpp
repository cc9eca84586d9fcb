/*
 * Runs the About template as a modal dialog; its OK button acts only through the handler connected
 * here.
 */
#include "shell/qt/AboutBox.h"

#include "shell/AboutTemplate.h"
#include "shell/qt/TemplateDialog.h"

void ShowAboutBox(QWidget* owner, const ProgramIdentity& program) {
    const AboutTemplate about(program);
    TemplateDialog box(about.Dialog(), owner);
    box.OnClicked(IDOK, [&box] { box.accept(); });
    box.exec();
}
