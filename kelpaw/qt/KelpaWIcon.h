#pragma once
// The patcher's icon: a green tile with its initial (share/icons/.../kelpaw.svg).

#include "shell/qt/ProgramIcon.h"

inline IconStyle KelpaWIconStyle() {
    return {QColor(0x2e, 0x8b, 0x3e), QLatin1Char('K')};
}
