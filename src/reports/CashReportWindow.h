#pragma once
// The cash report windows: one journal's rows in a read-only grid with a count and money totals in
// the footer and on group rows, printed with the organisation's name and the caption, or exported to
// Excel\<caption>.xls. A daily report lists today's rows; a period report adds a filter bar with a
// serial-number range and a date range. Each of the six windows is this class with its row of the
// report table (journal × filter kind).
#include "data/ledger/CashReports.h"
#include "platform/Query.h"

#include <QSize>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace lumvard::platform {
class DataGrid;
class GridToolbar;
} // namespace lumvard::platform

namespace lumvard::reports {

// Today's rows, a period's, or a cashier's shift (the shift report runs its own statement).
enum class ReportFilter { Today, Period, Shift };

// What distinguishes the six windows.
struct CashReportKind {
    CashJournal journal;
    ReportFilter filter;
    QString className;       // "TFydxjrbb"
    QString caption;         // window caption, print title and Excel file title
    QSize clientSize;        // as designed
    QString serialLabel;     // the period filter's serial check box
    QString initialSort;     // a field the grid opens sorted by (ascending); empty: the rows' order
    bool todayFirst = false; // the period starts as today alone, its dates ticked (the day's payments)
};

class CashReportWindow : public QWidget {
    Q_OBJECT
public:
    CashReportWindow(const CashReportKind &kind, QWidget *parent);
    ~CashReportWindow() override;

    const CashReportKind &kind() const { return m_kind; }

    platform::Query ReportQuery; // named QF106 / QF104 / QF105; replaced on each "查询"
    platform::DataGrid *YDGrid = nullptr;
    platform::GridToolbar *Toolbar = nullptr;
    QToolButton *TeThemeButton1 = nullptr; // "查询"
    QToolButton *Bgroup = nullptr;
    QToolButton *Bfilter = nullptr;
    QToolButton *Bfield = nullptr;
    QToolButton *Bprint = nullptr;
    QToolButton *BExcel = nullptr;
    QToolButton *Bexit = nullptr;

    // The period filter bar (null in the daily reports).
    QCheckBox *LHCheck = nullptr;
    QLineEdit *LHH = nullptr;
    QLineEdit *LHH1 = nullptr;
    QCheckBox *SJCheck = nullptr;
    QDateEdit *DTP1 = nullptr;
    QDateEdit *DTP2 = nullptr;

    virtual void TeThemeButton1Click();
    void LHCheckClick();
    void SJCheckClick();

    // The conditions of the filter bar as they stand.
    PeriodCriteria Criteria() const;

private:
    void buildFilterBar(QVBoxLayout *layout);
    void FirstShow();
    CashReportKind m_kind;
};

// The windows, by the report table (the ledger's: today's payments and the shift).
const CashReportKind &ReportKind(CashJournal journal, ReportFilter filter);

} // namespace lumvard::reports
