#pragma once
// Qt's own texts (the file dialogs, the context menus of the text boxes) in
// the language of the program's own texts.

#include "shell/StringTable.h"

#include <QTranslator>
#include <memory>

// The translator of Qt's texts into `language`; none for English, and none
// where the system lacks Qt's translations (Qt's texts stay English then).
std::unique_ptr<QTranslator> QtTextsTranslator(Language language);
