#pragma once
// The programs' icons, drawn rather than loaded so that the window icon
// needs no image plugin: a rounded tile in the program's colour with its
// initial. share/icons/ holds the same pictures as SVG for the desktop.

#include <QColor>
#include <QIcon>

struct IconStyle {
    QColor tile;
    QChar initial;
};

QIcon ProgramIcon(const IconStyle& style);
