#pragma once
// Texts between the engines (UTF-8 bytes) and Qt.

#include <QString>
#include <string>
#include <string_view>

inline QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQt(const QString& text) {
    return text.toStdString();
}
