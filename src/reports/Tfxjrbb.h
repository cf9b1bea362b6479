#pragma once
// "客房收入日报表": today's settlements with their room income.
#include "reports/CashReportWindow.h"

namespace lumvard::reports {

class TFtfxjrbb : public CashReportWindow {
    Q_OBJECT
public:
    explicit TFtfxjrbb(QWidget *parent = nullptr)
        : CashReportWindow(ReportKind(CashJournal::Settlements, ReportFilter::Today), parent) {}
};

} // namespace lumvard::reports
