#pragma once
// "预定现金日报表": today's reservations with their deposits.
#include "reports/CashReportWindow.h"

namespace lumvard::reports {

class TFydxjrbb : public CashReportWindow {
    Q_OBJECT
public:
    explicit TFydxjrbb(QWidget *parent = nullptr)
        : CashReportWindow(ReportKind(CashJournal::Reservations, ReportFilter::Today), parent) {}
};

} // namespace lumvard::reports
