/*
 * Builds the cash report windows from two static tables: ReportKind picks a window's
 * CashReportKind by journal and filter, and design gives that journal's grid columns with their
 * roles. The constructor turns each column role into display hooks, decimals and footer or group
 * summaries, then attaches the grid to ReportQuery. It adds the period filter bar only for Period
 * kinds. FirstShow seeds the bar's dates once, and "查询" builds a daily or period statement and
 * reopens ReportQuery with it.
 */
#include "reports/CashReportWindow.h"

#include "data/DM.h"
#include "data/audit/BusinessDay.h"
#include "data/journals/OperatorColumn.h"
#include "data/ledger/Ledger.h"
#include "foundation/Clock.h"
#include "foundation/XDias.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/FormParts.h"
#include "platform/gui/GridServices.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::reports {

using platform::GridButton;
using platform::GridColumn;
using platform::GridSummary;
using platform::SummaryKind;

namespace {

// Money is summed in the footer, a price is not; both show to the cent. A ledger text shows the
// booking's old word as the new one.
enum class Role { Plain, Count, Money, Price, Operator, LedgerText };

// One grid column: its query field, its header title, its width, and the role that decides its
// display hook, its decimals and its summaries.
struct ColumnDesign {
    const char *field;
    const char *title;
    int width;
    Role role;
    const char *groupFormat; // the group row's summary of this column; nullptr for none
};

// What a journal's report shows: its columns, and the column the group rows count.
struct JournalDesign {
    // Listed in the order the grid shows them.
    QList<ColumnDesign> columns;
    // The field every group row counts with kCount. It goes in ahead of the per-column group sums;
    // each design names its journal's serial column here.
    const char *countedOnGroups;
};

// Summary formats handed to the grid: kCount for each Count column's footer and for the group
// count, kSubtotal for each Money column's footer sum.
const char *const kCount = "共0条记录";
const char *const kSubtotal = "小计,0.00元";

// Indexed by int(journal), so the rows must stay in CashJournal's enumerator order. The kinds
// table in ReportKind indexes its first three journals the same way. The fourth row, the payments,
// is the only one with LedgerText columns.
const JournalDesign &design(CashJournal journal) {
    static const JournalDesign designs[] = {
        {{{"F106_01", "预定流水号", 100, Role::Plain, nullptr},
          {"F106_02", "客人类别", 100, Role::Count, nullptr},
          {"F106_03", "房间号", 100, Role::Plain, nullptr},
          {"F106_08", "定金", 160, Role::Money, "定金小计,0.00元"},
          {"F106_10", "操作员", 100, Role::Operator, nullptr},
          {"F106_11", "预定时间", 220, Role::Plain, nullptr}},
         "F106_01"},
        {{{"F104_01", "入住流水号", 100, Role::Plain, nullptr},
          {"F104_02", "房间号", 100, Role::Plain, nullptr},
          {"F104_03", "房间类别", 100, Role::Count, nullptr},
          {"F104_06", "实际价", 100, Role::Money, "实际价小计,0.00元"},
          {"F104_07", "押金", 100, Role::Money, "押金小计,0.00元"},
          {"F104_08", "总额", 100, Role::Money, "总额小计,0.00元"},
          {"F104_14", "操作员", 100, Role::Operator, nullptr},
          {"F104_15", "入住日期", 220, Role::Plain, nullptr}},
         "F104_01"},
        {{{"F105_01", "退房流水号", 100, Role::Plain, nullptr},
          {"F105_02", "房间号", 100, Role::Plain, nullptr},
          {"F105_03", "房间类别", 100, Role::Count, nullptr},
          {"F105_04", "项目名称", 100, Role::Plain, nullptr}, // "住宿费", or a charge's item
          {"F105_05", "实际单价", 100, Role::Price, nullptr},
          {"F105_06", "住宿天数", 100, Role::Plain, nullptr},
          {"F105_07", "住宿金额", 100, Role::Money, "住宿金额小计,0.00元"},
          {"F105_08", "操作员", 100, Role::Operator, nullptr},
          {"F105_09", "退房时间", 220, Role::Plain, nullptr}},
         "F105_01"},
        {{{"F111_01", "收款流水号", 90, Role::Plain, nullptr},
          {"F111_02", "收款时间", 150, Role::Plain, nullptr},
          {"F111_04", "类别", 60, Role::Count, nullptr},
          {"F111_05", "方式", 70, Role::Plain, nullptr},
          {"F111_06", "金额", 110, Role::Money, "金额小计,0.00元"},
          {"F111_07", "房间号", 60, Role::Plain, nullptr},
          {"F111_08", "客人姓名", 80, Role::Plain, nullptr},
          {"F111_09", "单据", 50, Role::LedgerText, nullptr},
          {"F111_10", "单据号", 80, Role::Plain, nullptr},
          {"F111_03", "操作员", 80, Role::Operator, nullptr},
          {"F111_13", "备注", 150, Role::LedgerText, nullptr}},
         "F111_01"},
    };
    return designs[int(journal)];
}

// The tables hold UTF-8 literals as const char*, so every text from them passes through here to
// become a QString.
QString u(const char *text) {
    return QString::fromUtf8(text);
}

} // namespace

const CashReportKind &ReportKind(CashJournal journal, ReportFilter filter) {
    // Any Shift request, whatever its journal, and any Payments request go to the two payment
    // kinds. A Payments request with filter Today gets the Period kind, so the day's payments
    // always have the filter bar.
    if (journal == CashJournal::Payments || filter == ReportFilter::Shift) {
        // The day's payments list any day or period: the period bar, set to today.
        static const CashReportKind payments[] = {
            {CashJournal::Payments,
             ReportFilter::Period,
             u("TFSkrbb"),
             u("收款日报表"),
             {900, 560},
             u("收款流水号:"),
             {},
             true},
            {CashJournal::Payments, ReportFilter::Shift, u("TFJbbb"), u("交班报表"), {900, 640}, {}, {}},
        };
        return payments[filter == ReportFilter::Shift ? 1 : 0];
    }
    // Rows by int(journal) for the first three journals, columns Today then Period. Only the
    // reservations period report sets an initial sort, on F106_08.
    static const CashReportKind kinds[3][2] = {
        {{CashJournal::Reservations,
          ReportFilter::Today,
          u("TFydxjrbb"),
          u("预定现金日报表"),
          {496, 425},
          {},
          {}},
         {CashJournal::Reservations,
          ReportFilter::Period,
          u("TFydxjqjbb"),
          u("预定现金期间报表"),
          {593, 429},
          u("预定流水号:"),
          u("F106_08")}},
        {{CashJournal::CheckIns,
          ReportFilter::Today,
          u("TFrzxjrbb"),
          u("入住现金日报表"),
          {646, 472},
          {},
          {}},
         {CashJournal::CheckIns,
          ReportFilter::Period,
          u("TFrzxjqjbb"),
          u("入住现金期间报表"),
          {605, 429},
          u("入住流水号:"),
          {}}},
        {{CashJournal::Settlements,
          ReportFilter::Today,
          u("TFtfxjrbb"),
          u("客房收入日报表"),
          {590, 450},
          {},
          {}},
         {CashJournal::Settlements,
          ReportFilter::Period,
          u("TFtfxjqjbb"),
          u("客房收入期间报表"),
          {593, 429},
          u("退房流水号:"),
          {}}},
    };
    // Reached only with Today or Period, since Shift returned above; any filter other than Today
    // picks column 1.
    return kinds[int(journal)][filter == ReportFilter::Today ? 0 : 1];
}

CashReportWindow::CashReportWindow(const CashReportKind &kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind) {
    setObjectName(kind.className);
    setWindowTitle(kind.caption);
    resize(kind.clientSize);

    // For a serial column such as "F106_01", mid(1, 3) takes "106", naming the query "QF106".
    ReportQuery.setObjectName(QStringLiteral("QF") + JournalTable(kind.journal).serialColumn.mid(1, 3));
    ReportQuery.setConnection(&FDM().DBConn);
    YDGrid = platform::Named(new platform::DataGrid, QStringLiteral("YDGrid"));
    const JournalDesign &d = design(kind.journal);
    QList<GridColumn> columns;
    QList<GridSummary> footer;
    // Group rows start with the serial column's count; the loop then appends each column's group
    // sum, so the count stays first.
    QList<GridSummary> groups{{u(d.countedOnGroups), SummaryKind::Count, u(kCount)}};
    for (const ColumnDesign &c : d.columns) {
        GridColumn column{u(c.field), u(c.title), c.width};
        // The lambda looks up FDM().F107 each time a cell is shown, not once here, so it uses that
        // table's rows as they stand at display time.
        if (c.role == Role::Operator)
            column.display = [](const QVariant &, const QString &text) {
                return OperatorDisplayText(FDM().F107, text);
            };
        if (c.role == Role::LedgerText)
            column.display = [](const QVariant &, const QString &text) { return LedgerShownText(text); };
        // A Price column gets two decimals like Money, but no footer or group sum.
        if (c.role == Role::Money || c.role == Role::Price) column.decimals = 2;
        columns << column;
        // For the check-in design this gives a footer count on F104_03 and sums on F104_06,
        // F104_07 and F104_08. Its group rows count F104_01 and sum those three money columns with
        // their own formats.
        if (c.role == Role::Count) footer << GridSummary{u(c.field), SummaryKind::Count, u(kCount)};
        if (c.role == Role::Money) footer << GridSummary{u(c.field), SummaryKind::Sum, u(kSubtotal)};
        if (c.groupFormat) groups << GridSummary{u(c.field), SummaryKind::Sum, u(c.groupFormat)};
    }
    YDGrid->setColumns(columns);
    YDGrid->setKeyField(JournalTable(kind.journal).serialColumn);
    YDGrid->setFooterSummaries(footer);
    YDGrid->setGroupSummaries(groups);
    // Only the reservations period kind has an initial sort; the others keep the query's row
    // order.
    if (!kind.initialSort.isEmpty()) YDGrid->setInitialSort(kind.initialSort);
    YDGrid->setQuery(&ReportQuery);

    // The "查询" button is added to the row before the standard grid buttons, so it sits leftmost.
    Toolbar = new platform::GridToolbar(this, YDGrid, {kind.caption, kind.caption, {}, {}, nullptr});
    TeThemeButton1 = platform::Named(new QToolButton, QStringLiteral("TeThemeButton1"));
    TeThemeButton1->setText(QStringLiteral("查询"));
    Toolbar->row()->addWidget(TeThemeButton1);
    Bgroup = Toolbar->add(GridButton::Group);
    Bfilter = Toolbar->add(GridButton::Filter);
    Bfield = Toolbar->add(GridButton::Field);
    Bprint = Toolbar->add(GridButton::Print);
    BExcel = Toolbar->add(GridButton::Excel);
    Bexit = Toolbar->add(GridButton::Exit);
    Toolbar->row()->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(Toolbar->row());
    // Toolbar, then the filter bar for Period kinds only, then the grid taking all the stretch.
    // Today and Shift kinds never create the bar, so its six pointers stay null.
    if (kind.filter == ReportFilter::Period) buildFilterBar(layout);
    layout->addWidget(YDGrid, 1);

    connect(TeThemeButton1, &QToolButton::clicked, this,
            platform::Guarded(this, &CashReportWindow::TeThemeButton1Click));
    // Seeding the dates waits for the first show. runGuarded wraps it the way Guarded wraps the
    // click handlers.
    platform::OnFirstShow(this, [this] { runGuarded([this] { FirstShow(); }); });
}

// ReportQuery is a member and is destroyed right after this body, while YDGrid is a child widget
// that QWidget's destructor deletes later. Detaching first keeps the grid from pointing at a
// destroyed query in between.
CashReportWindow::~CashReportWindow() {
    YDGrid->setQuery(nullptr); // the grid lets go of the query before the query goes
}

// Builds the serial range row and the date range row. Every edit starts disabled, and only its
// check box's handler enables it, so an unticked condition cannot be edited.
void CashReportWindow::buildFilterBar(QVBoxLayout *layout) {
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(6, 2, 6, 2);
    LHCheck = platform::Named(new QCheckBox(m_kind.serialLabel), QStringLiteral("LHCheck"));
    LHH = platform::Named(new QLineEdit, QStringLiteral("LHH"));
    LHH1 = platform::Named(new QLineEdit, QStringLiteral("LHH1"));
    SJCheck = platform::Named(new QCheckBox(QStringLiteral("时间:")), QStringLiteral("SJCheck"));
    DTP1 = platform::Named(new QDateEdit, QStringLiteral("DTP1"));
    DTP2 = platform::Named(new QDateEdit, QStringLiteral("DTP2"));
    for (QLineEdit *e : {LHH, LHH1}) {
        e->setFixedWidth(80);
        e->setEnabled(false);
    }
    for (QDateEdit *e : {DTP1, DTP2}) {
        e->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
        e->setCalendarPopup(true);
        e->setEnabled(false);
    }
    bar->addWidget(LHCheck);
    bar->addWidget(new QLabel(QStringLiteral("从")));
    bar->addWidget(LHH);
    bar->addWidget(new QLabel(QStringLiteral("至")));
    bar->addWidget(LHH1);
    bar->addSpacing(12);
    bar->addWidget(SJCheck);
    bar->addWidget(new QLabel(QStringLiteral("从")));
    bar->addWidget(DTP1);
    bar->addWidget(new QLabel(QStringLiteral("至")));
    bar->addWidget(DTP2);
    bar->addStretch(1);
    layout->addLayout(bar);
    // Connected to toggled rather than clicked, so the setChecked call in FirstShow also runs
    // SJCheckClick.
    connect(LHCheck, &QCheckBox::toggled, this, platform::Guarded(this, &CashReportWindow::LHCheckClick));
    connect(SJCheck, &QCheckBox::toggled, this, platform::Guarded(this, &CashReportWindow::SJCheckClick));
}

void CashReportWindow::FirstShow() {
    // Daily and shift windows have no filter bar, so there is nothing to seed.
    if (!DTP1) return;
    // The first day of this month to today, once: dates the operator set survive minimise and restore.
    // The day's payments open on the business day still open (at 00:30 before the night audit, the
    // evening's).
    const QDate today = m_kind.todayFirst ? OpenBusinessDay(FDM().DBConn) : Today();
    // With todayFirst both ends are the open business day. Otherwise the range runs from the 1st
    // of the current month: shown on the 17th, it covers the 1st to the 17th.
    DTP1->setDate(m_kind.todayFirst ? today : QDate(today.year(), today.month(), 1));
    DTP2->setDate(today);
    // Ticking fires toggled, which enables the date edits through SJCheckClick. The other kinds
    // leave the dates set but disabled until the operator ticks the box.
    if (m_kind.todayFirst) SJCheck->setChecked(true);
}

void CashReportWindow::LHCheckClick() {
    LHH->setEnabled(LHCheck->isChecked());
    LHH1->setEnabled(LHCheck->isChecked());
}

void CashReportWindow::SJCheckClick() {
    DTP1->setEnabled(SJCheck->isChecked());
    DTP2->setEnabled(SJCheck->isChecked());
}

PeriodCriteria CashReportWindow::Criteria() const {
    // Daily and shift windows have no bar and return default-constructed criteria.
    if (!LHCheck) return {};
    // Texts and dates are passed even when their box is unticked, alongside the two check flags.
    return {LHCheck->isChecked(), LHH->text(),  LHH1->text(),
            SJCheck->isChecked(), DTP1->date(), DTP2->date()};
}

void CashReportWindow::TeThemeButton1Click() {
    // Today kinds query by Today(), not the open business day that FirstShow uses for the
    // payments. Every other kind takes the filter bar's criteria.
    const BoundStatement statement = m_kind.filter == ReportFilter::Today
                                         ? DailyReportStatement(m_kind.journal, Today())
                                         : PeriodReportStatement(m_kind.journal, Criteria());
    // The grid has been attached to ReportQuery since the constructor, and OpenReport reopens that
    // same query.
    OpenReport(FDM(), ReportQuery, statement);
}

} // namespace lumvard::reports
