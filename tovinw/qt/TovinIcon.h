#pragma once
// The checksum-image tool's icon: an orange tile with its initial
// (share/icons/.../tovinw.svg).

#include "shell/qt/ProgramIcon.h"

inline IconStyle TovinIconStyle() {
    return {QColor(0xc8, 0x64, 0x1e), QLatin1Char('T')};
}
