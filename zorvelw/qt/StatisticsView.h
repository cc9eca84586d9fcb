#pragma once
// The statistics dialog: the run's entries in one of four sort orders.

#include "shell/qt/TemplateDialog.h"
#include "zorvelw/StatList.h"

#include <span>

class StatisticsView : public TemplateDialog {
public:
    StatisticsView(std::span<const CStatItem> items, QWidget* parent);

private:
    void FillList();

    std::span<const CStatItem> m_items;
};
