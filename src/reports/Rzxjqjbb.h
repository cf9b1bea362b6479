#pragma once
// "入住现金期间报表": the check-ins of a serial and/or date range.
#include "reports/CashReportWindow.h"

namespace lumvard::reports {

class TFrzxjqjbb : public CashReportWindow {
    Q_OBJECT
public:
    explicit TFrzxjqjbb(QWidget *parent = nullptr)
        : CashReportWindow(ReportKind(CashJournal::CheckIns, ReportFilter::Period), parent) {}
};

} // namespace lumvard::reports
