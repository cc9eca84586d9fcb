/*
 * Shows the run's entries as one block of text, rebuilt by FillList() on each click of a sort
 * button. The entries are held as a span, not copied, so the caller's array must outlive the
 * dialog.
 */
#include "zorvelw/qt/StatisticsView.h"

#include "zorvelw/ZorvelTemplates.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

constexpr int kSortButtons[] = {IDC_SORT_ELIMINATED, IDC_SORT_RATIO, IDC_SORT_SOURCE,
                                IDC_SORT_DIFF};

} // namespace

StatisticsView::StatisticsView(std::span<const CStatItem> items, QWidget* parent)
    : TemplateDialog(StatisticsTemplate(), parent), m_items(items) {
    // A fixed-pitch face of 12 pixels, so the columns of the list line up.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    Control(IDC_STAT_TEXT)->setFont(font);
    SetChecked(IDC_SORT_ELIMINATED, true);
    for (const int id : kSortButtons)
        OnClicked(id, [this] { FillList(); });
    OnClicked(IDOK, [this] { accept(); });
    FillList();
    FocusControl(IDC_SORT_ELIMINATED);
}

void StatisticsView::FillList() {
    // The button's position in kSortButtons is the StatSortKey value, so both orders must agree:
    // with IDC_SORT_RATIO checked, key stops at 1. The search ends at 3, which makes IDC_SORT_DIFF
    // the fallback.
    int key = 0;
    while (key < 3 && !IsChecked(kSortButtons[key]))
        ++key;
    SetControlText(IDC_STAT_TEXT, StatListText(m_items, static_cast<StatSortKey>(key)));
    auto* box = ControlAs<QPlainTextEdit>(IDC_STAT_TEXT);
    box->moveCursor(QTextCursor::Start);
    box->ensureCursorVisible();
}
