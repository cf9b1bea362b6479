#pragma once
// "收款日报表": every payment of the day from the money ledger, in the cash reports' grid (print,
// export, grouping by method or kind), with the day's sums by method and by kind under it and the
// time from which the ledger counts.
#include "reports/CashReportWindow.h"

class QLabel;

namespace lumvard::ledger {

class TFSkrbb : public reports::CashReportWindow {
    Q_OBJECT
public:
    explicit TFSkrbb(QWidget *parent = nullptr);

    QLabel *LSums = nullptr;  // the sums by method and kind
    QLabel *LStart = nullptr; // from when the ledger counts

    void TeThemeButton1Click() override;
};

} // namespace lumvard::ledger
