#pragma once
// The one-line status area: a path too long for it keeps its beginning and
// its end with an ellipsis between them; "&" is shown as it is.

#include <QWidget>

class StatusLine : public QWidget {
public:
    explicit StatusLine(QWidget* parent);

    void SetText(const QString& text);
    const QString& Text() const { return m_text; }
    // The text as it is drawn in the current width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
