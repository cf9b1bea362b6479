/*
 * Shows the operating figures window. The constructor sets up KpiGrid on QKpi with count and money
 * columns, month group sums and a date range bar, and FirstShow seeds that range once. "查询" checks
 * the range, reads the occupancy figures for it, and opens a row statement built from them into
 * QKpi, which the grid shows.
 */
#include "reports/Kpi.h"

#include "data/DM.h"
#include "data/calendar/OccupancyFigures.h"
#include "foundation/Clock.h"
#include "foundation/XDias.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/FormParts.h"
#include "platform/gui/GridServices.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::reports {

using platform::GridButton;
using platform::GridColumn;
using platform::GridSummary;
using platform::SummaryKind;

TFKpi::TFKpi(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFKpi"));
    setWindowTitle(QStringLiteral("经营指标"));
    resize(860, 520);

    QKpi.setObjectName(QStringLiteral("QKpi"));
    QKpi.setConnection(&FDM().DBConn);
    KpiGrid = platform::Named(new platform::DataGrid, QStringLiteral("KpiGrid"));
    // Money-style columns, with two decimals and width 100; used for the rate and the three income
    // figures.
    auto money = [](const char *field, const char *title) {
        GridColumn c{QString::fromUtf8(field), QString::fromUtf8(title), 100};
        c.decimals = 2;
        return c;
    };
    KpiGrid->setColumns({
        {QStringLiteral("RQ"), QStringLiteral("日期"), 100},
        {QStringLiteral("YF"), QStringLiteral("月份"), 80},
        {QStringLiteral("KSF"), QStringLiteral("可售房"), 70},
        {QStringLiteral("WX"), QStringLiteral("维修"), 60},
        {QStringLiteral("YS"), QStringLiteral("已售"), 60},
        {QStringLiteral("RYF"), QStringLiteral("日用房"), 60},
        money("CZL", "出租率%"),
        money("SR", "客房收入"),
        money("PJFJ", "平均房价"),
        money("MFSY", "每房收益"),
    });
    // XH keys the rows, though it is not among the shown columns.
    KpiGrid->setKeyField(QStringLiteral("XH"));
    // A month's group row adds what adds up; its ratios are those of the sums (docs/metrics.md).
    KpiGrid->setGroupSummaries({{QStringLiteral("KSF"), SummaryKind::Sum, QStringLiteral("可售房0")},
                                {QStringLiteral("WX"), SummaryKind::Sum, QStringLiteral("维修0")},
                                {QStringLiteral("YS"), SummaryKind::Sum, QStringLiteral("已售0")},
                                {QStringLiteral("RYF"), SummaryKind::Sum, QStringLiteral("日用房0")},
                                {QStringLiteral("SR"), SummaryKind::Sum, QStringLiteral("收入,0.00元")}});
    // Attached once; each query reopens QKpi in place.
    KpiGrid->setQuery(&QKpi);

    const QString caption = windowTitle();
    Toolbar = new platform::GridToolbar(this, KpiGrid, {caption, caption, {}, {}, nullptr});
    BQuery = platform::Named(new QToolButton, QStringLiteral("BQuery"));
    BQuery->setText(QStringLiteral("查询"));
    Toolbar->row()->addWidget(BQuery);
    Bgroup = Toolbar->add(GridButton::Group);
    Bfilter = Toolbar->add(GridButton::Filter);
    Bfield = Toolbar->add(GridButton::Field);
    Bprint = Toolbar->add(GridButton::Print);
    BExcel = Toolbar->add(GridButton::Excel);
    Bexit = Toolbar->add(GridButton::Exit);
    Toolbar->row()->addStretch(1);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(6, 2, 6, 2);
    DTP1 = platform::Named(new QDateEdit, QStringLiteral("DTP1"));
    DTP2 = platform::Named(new QDateEdit, QStringLiteral("DTP2"));
    // Unlike the cash reports' period bar, these edits have no check box and start enabled, so
    // every query uses both dates.
    for (QDateEdit *e : {DTP1, DTP2}) {
        e->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
        e->setCalendarPopup(true);
    }
    bar->addWidget(new QLabel(QStringLiteral("日期从")));
    bar->addWidget(DTP1);
    bar->addWidget(new QLabel(QStringLiteral("至")));
    bar->addWidget(DTP2);
    bar->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(Toolbar->row());
    layout->addLayout(bar);
    layout->addWidget(KpiGrid, 1);

    connect(BQuery, &QToolButton::clicked, this, platform::Guarded(this, &TFKpi::BQueryClick));
    platform::OnFirstShow(this, [this] { FirstShow(); });
}

TFKpi::~TFKpi() {
    // QKpi is a member destroyed before the child grid, so the grid is detached from it first.
    KpiGrid->setQuery(nullptr); // the grid lets go of the query before the query goes
}

void TFKpi::FirstShow() {
    // This month to today, once: dates the operator set survive minimise and restore.
    const QDate today = Today();
    // Shown on the 17th, the range runs from the 1st of that month to the 17th.
    DTP1->setDate(QDate(today.year(), today.month(), 1));
    DTP2->setDate(today);
}

void TFKpi::BQueryClick() {
    // Equal dates pass, giving a one-day range. Only an end before the start is refused, and then
    // no query runs.
    if (DTP2->date() < DTP1->date()) {
        ShowInfo(QStringLiteral("结束日期不能早于开始日期!"));
        return;
    }
    // Two steps: the figures are read for the range first, then turned into a row statement on the
    // same connection, which OpenReport loads into QKpi.
    const OccupancyFigures figures = ReadOccupancyFigures(FDM().DBConn, DTP1->date(), DTP2->date());
    const BoundStatement st = OccupancyRowsStatement(FDM().DBConn, figures);
    OpenReport(FDM(), QKpi, st);
}

} // namespace lumvard::reports
