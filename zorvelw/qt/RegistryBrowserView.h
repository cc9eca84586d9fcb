#pragma once
// The registry browser's window: a tree that mirrors CRegistryBrowser's,
// the root choice, the selected value and OK for a selection that makes a
// path.

#include "shell/qt/TemplateDialog.h"
#include "zorvelw/RegistryBrowser.h"

#include <string>

class QTreeWidgetItem;

class RegistryBrowserView : public TemplateDialog {
public:
    RegistryBrowserView(const std::string& startPath, QWidget* parent);

    // The chosen path, after OK.
    const std::string& Path() const { return m_browser.Path(); }

private:
    void ShowTree();
    void ShowChildren(QTreeWidgetItem* widgetItem, const RegistryItem& item);
    void ShowSelection(QTreeWidgetItem* current);
    QTreeWidgetItem* Find(const RegistryItem* item) const;

    CRegistryBrowser m_browser;
};
