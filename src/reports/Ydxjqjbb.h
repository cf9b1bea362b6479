#pragma once
// "预定现金期间报表": the reservations of a serial and/or date range.
#include "reports/CashReportWindow.h"

namespace lumvard::reports {

class TFydxjqjbb : public CashReportWindow {
    Q_OBJECT
public:
    explicit TFydxjqjbb(QWidget *parent = nullptr)
        : CashReportWindow(ReportKind(CashJournal::Reservations, ReportFilter::Period), parent) {}
};

} // namespace lumvard::reports
