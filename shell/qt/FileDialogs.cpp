/*
 * Wraps Qt's folder and file choosers for callers that work with UTF-8 strings. BrowseFile turns
 * the filter list into Qt's notation, sets the dialog up for saving or opening and runs it.
 * Cancelling comes back as nullopt, so callers need not test for an empty path.
 */
#include "shell/qt/FileDialogs.h"

#include "shell/FileFilter.h"
#include "shell/qt/QtText.h"

#include <QFileDialog>

namespace {

// "*.*" means every file on the platform the lists come from; here a name
// needs no dot.
QString QtFilter(const FileFilter& filter) {
    // Qt separates patterns by spaces inside parentheses: a name "Archives" with "*.zip;*.exe"
    // becomes "Archives (*.zip *.exe)".
    QString patterns = ToQt(filter.pattern);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Only a pattern that is "*.*" as a whole is widened; inside a longer list it stays as it is.
    if (patterns == QLatin1String("*.*"))
        patterns = QStringLiteral("*");
    return ToQt(filter.name) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

} // namespace

std::optional<std::string> BrowseFolder(QWidget* owner, const std::string& title,
                                        const std::string& start) {
    const QString chosen = QFileDialog::getExistingDirectory(owner, ToQt(title), ToQt(start));
    if (chosen.isEmpty())
        return std::nullopt;
    return FromQt(chosen);
}

std::optional<std::string> BrowseFile(QWidget* owner, FileDialogKind kind,
                                      std::string_view filterList, std::string_view defaultSuffix,
                                      const std::string& start) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(kind == FileDialogKind::save ? QFileDialog::AcceptSave
                                                      : QFileDialog::AcceptOpen);
    dialog.setFileMode(kind == FileDialogKind::save ? QFileDialog::AnyFile
                                                    : QFileDialog::ExistingFile);
    QStringList filters;
    for (const FileFilter& filter : ParseFilterList(filterList))
        filters << QtFilter(filter);
    dialog.setNameFilters(filters);
    // Index 1 exists only with two filters or more; a single one is left to Qt's own selection.
    if (filters.size() > 1)
        dialog.selectNameFilter(filters[1]);
    dialog.setDefaultSuffix(ToQt(defaultSuffix));
    if (!start.empty())
        dialog.selectFile(ToQt(start));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return FromQt(dialog.selectedFiles().front());
}
