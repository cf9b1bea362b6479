#pragma once
// "经营指标": the house's occupancy figures by day over a date range (DTP1 to DTP2), with a total row,
// grouped by month through the grid's grouping panel, printed and exported as every list.
// How each figure is counted: docs/metrics.md.
#include "platform/Query.h"

#include <QWidget>

class QDateEdit;
class QToolButton;

namespace lumvard::platform {
class DataGrid;
class GridToolbar;
} // namespace lumvard::platform

namespace lumvard::reports {

class TFKpi : public QWidget {
    Q_OBJECT
public:
    explicit TFKpi(QWidget *parent = nullptr);
    ~TFKpi() override;

    platform::Query QKpi;
    platform::DataGrid *KpiGrid = nullptr;
    platform::GridToolbar *Toolbar = nullptr;
    QToolButton *BQuery = nullptr; // "查询"
    QToolButton *Bgroup = nullptr;
    QToolButton *Bfilter = nullptr;
    QToolButton *Bfield = nullptr;
    QToolButton *Bprint = nullptr;
    QToolButton *BExcel = nullptr;
    QToolButton *Bexit = nullptr;
    QDateEdit *DTP1 = nullptr;
    QDateEdit *DTP2 = nullptr;

    void BQueryClick();

private:
    void FirstShow();
};

} // namespace lumvard::reports
