#pragma once
// A dialog's controls as data: ids, kinds, texts in both languages and
// positions in dialog units, in tab order. Each program keeps its templates
// beside its dialog logic; a view builds its windows from them, so the
// layout holds the same for every toolkit.

#include "shell/StringTable.h"

#include <span>
#include <string_view>

// The id of a control that nothing refers to (labels, group boxes).
inline constexpr int IDC_STATIC = -1;
// The framework's command ids that templates use.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int ID_HELP = 57670;

enum class ControlKind {
    label,
    statusArea,    // never shown; marks where the status line is drawn
    edit,          // one line
    button,        // a push button
    defaultButton, // the button that Enter presses
    checkBox,
    radioFirst, // starts a radio group
    radio,
    progress, // range 0 to 499
    textBox,  // multi-line, read-only, both scroll bars
    groupBox,
    dropList, // a combo box without an edit part
    tree,
    icon, // the program's icon
};

enum ControlFlags : unsigned {
    flagNone = 0,
    flagDisabled = 1,      // initially disabled
    flagCompletePath = 2,  // file-system completion
    flagDigitsOnly = 4,    // only digits can be typed
    flagFolderIcon = 8,    // shows the picture of a folder
    flagRegistryIcon = 16, // shows the picture of the registry
    flagReadOnly = 32,     // the user cannot change the text
    flagCentredText = 64,  // vertically centred text
};

struct DluRect {
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct ControlTemplate {
    int nId;
    ControlKind kind;
    std::string_view english;
    std::string_view russian;
    DluRect english_rect;
    DluRect russian_rect;
    unsigned flags = flagNone;

    std::string_view Text(Language language) const {
        return language == Language::Russian ? russian : english;
    }
    DluRect Rect(Language language) const {
        return language == Language::Russian ? russian_rect : english_rect;
    }
};

struct DialogTemplate {
    std::string_view englishCaption;
    std::string_view russianCaption;
    DluRect englishSize; // only cx and cy are used
    DluRect russianSize;
    std::span<const ControlTemplate> controls;
    // The help page of this dialog, relative to the help folder.
    std::string_view helpTopic;

    std::string_view Caption(Language language) const {
        return language == Language::Russian ? russianCaption : englishCaption;
    }
    DluRect Size(Language language) const {
        return language == Language::Russian ? russianSize : englishSize;
    }
};
