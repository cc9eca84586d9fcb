#pragma once
// The folder browser and the file dialogs behind the "..." buttons. Each
// gives the chosen path, or nothing when the user cancelled.

#include <QWidget>
#include <optional>
#include <string>
#include <string_view>

std::optional<std::string> BrowseFolder(QWidget* owner, const std::string& title,
                                        const std::string& start);

enum class FileDialogKind {
    save, // asks before overwriting; the folder must exist
    open, // the file must exist
};

// `filterList` in the string tables' form ("name\npattern\n..."); the
// second filter is preselected, the first being "All Files".
std::optional<std::string> BrowseFile(QWidget* owner, FileDialogKind kind,
                                      std::string_view filterList, std::string_view defaultSuffix,
                                      const std::string& start);
