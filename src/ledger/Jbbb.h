#pragma once
// "交班报表": a cashier's shift, from the last payment their previous handover covered to now: the
// payments in the cash reports' grid, the sums by method and kind, and the cash to hand over. "交班"
// records the handover with the cash counted and its difference, and prints it; the next shift
// starts after it. The logged-in operator sees their own shift; the super operator may choose any.
#include "data/ledger/PaymentReports.h"
#include "reports/CashReportWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace lumvard::ledger {

class TFJbbb : public reports::CashReportWindow {
    Q_OBJECT
public:
    explicit TFJbbb(QWidget *parent = nullptr);

    QComboBox *CBCzy = nullptr; // "code|name" of the operator whose shift is shown
    QLineEdit *SKJE = nullptr;  // the cash counted
    QToolButton *BJB = nullptr; // "交班"
    QLabel *LSums = nullptr;
    QLabel *LCash = nullptr;  // "应交现金: …元"
    QLabel *LStart = nullptr; // where the shift starts

    const Shift &shift() const { return m_shift; }
    qint64 cashDueCents() const { return m_cash; }

    void TeThemeButton1Click() override;
    void BJBClick();

private:
    void fillOperators();
    Shift m_shift;
    qint64 m_cash = 0;
    bool m_queried = false;
};

} // namespace lumvard::ledger
