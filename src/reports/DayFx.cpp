/*
 * Draws one month's daily room income as a chart window. The constructor adds a month check box
 * and a disabled date picker to the inherited filter bar, and FirstShow seeds the picker once.
 * Draw builds DayIncomeStatement for the chosen month and hands it to drawIncome.
 */
#include "reports/DayFx.h"

#include "foundation/Clock.h"
#include "platform/gui/FormParts.h"

#include <QChart>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>

namespace lumvard::reports {

TFDayFx::TFDayFx(QWidget *parent)
    : FxWindow(QStringLiteral("TFDayFx"), QStringLiteral("客房收入日趋势分析"), QSize(626, 456), parent) {
    styleTitle(Chart, QStringLiteral("客户收入日趋势图"));
    YFCheck = platform::Named(new QCheckBox(QStringLiteral("选择月份:")), QStringLiteral("YFCheck"));
    DTP = platform::Named(new QDateEdit, QStringLiteral("DTP"));
    DTP->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
    DTP->setCalendarPopup(true);
    DTP->setEnabled(false);
    filterBar()->addWidget(YFCheck);
    filterBar()->addWidget(DTP);
    filterBar()->addStretch(1);
    connect(YFCheck, &QCheckBox::toggled, this, platform::Guarded(this, &TFDayFx::YFCheckClick));
}

void TFDayFx::FirstShow() {
    // Today when the window first shows; a month the operator picked stays through minimise and restore.
    DTP->setDate(Today());
}

void TFDayFx::YFCheckClick() {
    DTP->setEnabled(YFCheck->isChecked());
}

void TFDayFx::Draw() {
    // Unticked, the picker is ignored even if it holds another month.
    const QDate month = YFCheck->isChecked() ? DTP->date() : Today();
    drawIncome(DayIncomeStatement(month), QStringLiteral("收款日期"));
}

} // namespace lumvard::reports
