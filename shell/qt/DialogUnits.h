#pragma once
// Dialog units to pixels, from the metrics of the dialog's font: a
// horizontal unit is a quarter of the average character width, a vertical
// unit an eighth of the character height, so a template keeps its
// proportions with every font and in every language.

#include "shell/DialogTemplate.h"

#include <QFont>
#include <QRect>
#include <cmath>

struct DialogUnits {
    double dBaseX = 0; // average character width in pixels
    int nBaseY = 0;    // character height in pixels

    int ToPixelsX(int units) const { return static_cast<int>(std::lround(units * dBaseX / 4)); }
    int ToPixelsY(int units) const { return (units * nBaseY + 4) / 8; }
    QRect ToPixels(const DluRect& rect) const;
};

DialogUnits DialogUnitsOf(const QFont& font);
