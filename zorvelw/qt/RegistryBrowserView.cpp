/*
 * Draws the browser's item tree in a QTreeWidget and passes the user's actions back to it.
 * m_browser holds the state; widget items carry only text, a picture and the address of their
 * RegistryItem. Each handler changes m_browser first and then redraws the part affected, with the
 * tree's signals blocked so that redrawing does not count as a user action. A selection goes
 * through ShowSelection, which also decides whether OK is enabled.
 */
#include "zorvelw/qt/RegistryBrowserView.h"

#include "shell/qt/QtText.h"
#include "zorvelw/ZorvelTemplates.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

RegistryItem* ItemOf(QTreeWidgetItem* widgetItem) {
    return widgetItem == nullptr ? nullptr
                                 : reinterpret_cast<RegistryItem*>(
                                       widgetItem->data(0, Qt::UserRole).value<quintptr>());
}

QIcon PictureOf(const RegistryItem& item, const QStyle& style) {
    switch (item.kind) {
    case RegistryItem::Kind::root:
        return style.standardIcon(QStyle::SP_ComputerIcon);
    case RegistryItem::Kind::key:
        return style.standardIcon(QStyle::SP_DirClosedIcon);
    case RegistryItem::Kind::value:
        return style.standardIcon(QStyle::SP_FileIcon);
    case RegistryItem::Kind::placeholder:
        break;
    }
    return {};
}

void Describe(QTreeWidgetItem* widgetItem, RegistryItem& item, const QStyle& style) {
    widgetItem->setText(0, ToQt(item.text));
    widgetItem->setIcon(0, PictureOf(item, style));
    // The address is stored without ownership, so it is valid only while m_browser keeps this item
    // in place. That is why the handlers rebuild the widgets after each change to the browser.
    widgetItem->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&item)));
    if (item.kind == RegistryItem::Kind::root) {
        QFont bold = widgetItem->font(0);
        bold.setBold(true);
        widgetItem->setFont(0, bold);
    }
}

} // namespace

RegistryBrowserView::RegistryBrowserView(const std::string& startPath, QWidget* parent)
    : TemplateDialog(RegistryBrowserTemplate(), parent), m_browser(startPath) {
    auto* roots = ControlAs<QComboBox>(IDC_REG_ROOT);
    // Names are added in kRootNames order, because a position in this list is the root index that
    // ResetTree() takes and RootIndex() returns.
    for (const char* name : CRegistryBrowser::kRootNames)
        roots->addItem(QString::fromLatin1(name));
    auto* tree = ControlAs<QTreeWidget>(IDC_REG_TREE);
    tree->setRootIsDecorated(true);

    RegistryItem* start = m_browser.OpenAtStartPath();
    ShowTree();
    if (QTreeWidgetItem* item = Find(start)) {
        tree->scrollToItem(item);
        tree->setCurrentItem(item);
    }
    // The tree's signals are not connected yet, so the initial selection has to be reported by
    // hand. The current item may be null here when the start item was not found.
    ShowSelection(tree->currentItem());
    tree->setFocus();

    // QComboBox emits activated only for a user's choice, so the setCurrentIndex() call in
    // ShowTree() does not lead back here.
    connect(roots, &QComboBox::activated, this, [this](int index) {
        m_browser.ResetTree(index);
        ShowTree();
        // ShowTree() clears the tree with signals blocked, so nothing else would tell m_browser
        // that the old selection is gone.
        ShowSelection(nullptr);
    });
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* widgetItem) {
        if (RegistryItem* item = ItemOf(widgetItem)) {
            m_browser.Expand(*item);
            ShowChildren(widgetItem, *item);
        }
    });
    connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* widgetItem) {
        if (RegistryItem* item = ItemOf(widgetItem)) {
            m_browser.Collapse(*item);
            ShowChildren(widgetItem, *item);
        }
    });
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { ShowSelection(current); });
    OnClicked(IDOK, [this] { accept(); });
    OnClicked(IDCANCEL, [this] { reject(); });
}

void RegistryBrowserView::ShowTree() {
    auto* tree = ControlAs<QTreeWidget>(IDC_REG_TREE);
    // Without this, setExpanded() further down would emit itemExpanded and re-enter the handler
    // that is redrawing. Nested blockers are harmless, since each restores the state it found.
    const QSignalBlocker quiet(tree);
    tree->clear();
    ControlAs<QComboBox>(IDC_REG_ROOT)->setCurrentIndex(m_browser.RootIndex());
    auto* root = new QTreeWidgetItem(tree);
    Describe(root, m_browser.Root(), *style());
    ShowChildren(root, m_browser.Root());
}

// Rebuilds the children of `widgetItem` from `item`, down through every
// expanded level.
void RegistryBrowserView::ShowChildren(QTreeWidgetItem* widgetItem, const RegistryItem& item) {
    auto* tree = ControlAs<QTreeWidget>(IDC_REG_TREE);
    const QSignalBlocker quiet(tree);
    // takeChildren() only detaches the items and leaves their ownership to the caller, so they are
    // deleted here.
    qDeleteAll(widgetItem->takeChildren());
    for (const auto& child : item.children) {
        // Giving the parent at construction puts the item in the tree at once; setExpanded() in
        // the recursive call needs that to take effect.
        auto* childItem = new QTreeWidgetItem(widgetItem);
        Describe(childItem, *child, *style());
        ShowChildren(childItem, *child);
    }
    widgetItem->setChildIndicatorPolicy(item.children.empty() ? QTreeWidgetItem::DontShowIndicator
                                                              : QTreeWidgetItem::ShowIndicator);
    widgetItem->setExpanded(item.bExpanded);
}

void RegistryBrowserView::ShowSelection(QTreeWidgetItem* current) {
    m_browser.Select(ItemOf(current));
    SetControlText(IDC_REG_VALUE, m_browser.Value());
    EnableControl(IDOK, m_browser.CanAccept());
}

// Compares addresses, not texts, and also visits items under collapsed parents. Null means no
// widget shows the item.
QTreeWidgetItem* RegistryBrowserView::Find(const RegistryItem* item) const {
    if (item == nullptr)
        return nullptr;
    for (QTreeWidgetItemIterator it(ControlAs<QTreeWidget>(IDC_REG_TREE)); *it; ++it)
        if (ItemOf(*it) == item)
            return *it;
    return nullptr;
}
