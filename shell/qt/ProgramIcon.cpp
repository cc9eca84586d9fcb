/*
 * Paints the program icon in code: a bordered tile, a translucent line near its foot and the
 * initial on top. Measures are fractions of the size, so the sizes share one design.
 */
#include "shell/qt/ProgramIcon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

QPixmap DrawIcon(const IconStyle& style, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A margin of one sixteenth on each side: at size 64 the tile starts at 4 and is 56 wide.
    const QRectF tile(size * 0.0625, size * 0.0625, size * 0.875, size * 0.875);
    painter.setPen(QPen(style.tile.darker(140), size / 32.0 + 0.5));
    painter.setBrush(style.tile);
    painter.drawRoundedRect(tile, size * 0.18, size * 0.18);
    // Two arrows of a difference: an old and a new version.
    painter.setPen(QPen(QColor(255, 255, 255, 150), size / 16.0));
    painter.drawLine(QPointF(size * 0.22, size * 0.78), QPointF(size * 0.78, size * 0.78));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(size * 5 / 8);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(tile.adjusted(0, 0, 0, -size * 0.08), Qt::AlignCenter, QString(style.initial));
    return pixmap;
}

} // namespace

QIcon ProgramIcon(const IconStyle& style) {
    QIcon icon;
    // Each size is painted afresh, which keeps small icons sharper than scaling one picture down.
    for (const int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(DrawIcon(style, size));
    return icon;
}
