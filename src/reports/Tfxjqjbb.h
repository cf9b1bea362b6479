#pragma once
// "客房收入期间报表": the settlements of a serial and/or date range.
#include "reports/CashReportWindow.h"

namespace lumvard::reports {

class TFtfxjqjbb : public CashReportWindow {
    Q_OBJECT
public:
    explicit TFtfxjqjbb(QWidget *parent = nullptr)
        : CashReportWindow(ReportKind(CashJournal::Settlements, ReportFilter::Period), parent) {}
};

} // namespace lumvard::reports
