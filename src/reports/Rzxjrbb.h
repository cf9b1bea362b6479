#pragma once
// "入住现金日报表": today's check-ins with their prices, deposits and totals.
#include "reports/CashReportWindow.h"

namespace lumvard::reports {

class TFrzxjrbb : public CashReportWindow {
    Q_OBJECT
public:
    explicit TFrzxjrbb(QWidget *parent = nullptr)
        : CashReportWindow(ReportKind(CashJournal::CheckIns, ReportFilter::Today), parent) {}
};

} // namespace lumvard::reports
