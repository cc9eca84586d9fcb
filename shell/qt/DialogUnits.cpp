#include "shell/qt/DialogUnits.h"

#include <QFontMetrics>

QRect DialogUnits::ToPixels(const DluRect& rect) const {
    const int left = ToPixelsX(rect.x);
    const int top = ToPixelsY(rect.y);
    return {left, top, ToPixelsX(rect.x + rect.cx) - left, ToPixelsY(rect.y + rect.cy) - top};
}

DialogUnits DialogUnitsOf(const QFont& font) {
    // The average over the Latin letters, rounded, as the classic dialog
    // managers take it; a font's own average width counts rare wide glyphs.
    static const QString kLetters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(kLetters);
    return {static_cast<double>((width / 26 + 1) / 2), metrics.height()};
}
