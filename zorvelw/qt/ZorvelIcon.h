#pragma once
// The diff maker's icon: a blue tile with its initial (share/icons/zorvelw.svg).

#include "shell/qt/ProgramIcon.h"

inline IconStyle ZorvelIconStyle() {
    return {QColor(0x1f, 0x5f, 0xa8), QLatin1Char('Z')};
}
