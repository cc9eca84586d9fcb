/*
 * Loads Qt's Russian texts from Qt's own translations folder; null means there is nothing for the
 * caller to install.
 */
#include "shell/qt/QtTranslation.h"

#include <QLibraryInfo>

std::unique_ptr<QTranslator> QtTextsTranslator(Language language) {
    if (language != Language::Russian)
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}
