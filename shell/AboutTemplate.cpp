/*
 * Fills the four controls of the About box from the program's identity and the shared notice, then
 * describes the dialog around them. The dialog refers to m_controls through a span and does not
 * copy them.
 */
#include "shell/AboutTemplate.h"

#include "shell/FrameStrings.h"

namespace {

std::string_view Notice(Language language) {
    return FrameStrings().Load(IDS_FRAME_ABOUT_NOTICE, language);
}

} // namespace

// Index 0 of versionLine and aboutCaption goes into the English field, index 1 into the Russian
// one.
AboutTemplate::AboutTemplate(const ProgramIdentity& program)
    : m_controls{{
          {IDC_STATIC, ControlKind::icon, "", "", {11, 17, 20, 20}, {11, 17, 20, 20}},
          {IDC_STATIC,
           ControlKind::label,
           program.versionLine[0],
           program.versionLine[1],
           {40, 10, 119, 8},
           {40, 10, 119, 8}},
          {IDC_STATIC,
           ControlKind::label,
           Notice(Language::English),
           Notice(Language::Russian),
           {40, 25, 119, 8},
           {40, 25, 119, 8}},
          {IDOK, ControlKind::defaultButton, "OK", "OK", {178, 7, 50, 14}, {178, 7, 50, 14}},
      }},
      m_dialog{program.aboutCaption[0],
               program.aboutCaption[1],
               {0, 0, 235, 55},
               {0, 0, 235, 55},
               m_controls,
               program.mainHelpTopic} {}
