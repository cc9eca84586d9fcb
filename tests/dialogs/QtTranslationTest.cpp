// Qt's own texts follow the language of the program's texts.

#include "shell/qt/QtTranslation.h"

#include "tests/dialogs/QtTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// A text of the file dialog that every program opens.
QString LookIn() {
    return QCoreApplication::translate("QFileDialog", "Look in:");
}

TEST(QtTranslationTest, QtTextsAreRussianWithRussianTextsAndEnglishOtherwise) {
    qttest::Application();
    EXPECT_EQ(QtTextsTranslator(Language::English), nullptr);

    const std::unique_ptr<QTranslator> russian = QtTextsTranslator(Language::Russian);
    ASSERT_NE(russian, nullptr) << "Qt's translations are missing (scripts/install-deps.sh)";
    QCoreApplication::installTranslator(russian.get());
    const QString translated = LookIn();
    QCoreApplication::removeTranslator(russian.get());
    EXPECT_NE(translated, QStringLiteral("Look in:"));
    EXPECT_FALSE(translated.isEmpty());
    EXPECT_EQ(LookIn(), QStringLiteral("Look in:"));
}

} // namespace
