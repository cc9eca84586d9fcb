#include "shell/qt/StatusLine.h"

#include <QPainter>

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {}

void StatusLine::SetText(const QString& text) {
    m_text = text;
    // At once: a command that runs on the dialog's thread reports its path
    // while no event is handled.
    repaint();
}

QString StatusLine::ShownText() const {
    return fontMetrics().elidedText(m_text, Qt::ElideMiddle, width());
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (m_text.isEmpty())
        return;
    painter.setPen(palette().color(QPalette::WindowText));
    // No mnemonic flag: an ampersand in a path is drawn, not turned into an underline.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ShownText());
}
