#pragma once
// The About box of every program: its icon, name and version, one notice
// line and OK.

#include "shell/DialogTemplate.h"
#include "shell/ProgramIdentity.h"

#include <array>

class AboutTemplate {
public:
    // The texts are the program's static texts; the template points into
    // this object, which therefore stays where it was made.
    explicit AboutTemplate(const ProgramIdentity& program);
    AboutTemplate(const AboutTemplate&) = delete;
    AboutTemplate& operator=(const AboutTemplate&) = delete;

    const DialogTemplate& Dialog() const { return m_dialog; }

private:
    std::array<ControlTemplate, 4> m_controls;
    DialogTemplate m_dialog;
};
