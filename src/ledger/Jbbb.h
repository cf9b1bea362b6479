#pragma once
// "交班报表": a cashier's shift, from their previous handover (their first: from the start of the day)
// to now: when it started, the payments in the cash reports' grid, the sums by method and kind, and the
// cash to hand over. "交班" records the handover with the cash counted and its difference, and prints
// it; the next shift starts after it. Below, the operator's past handovers with their differences. The
// logged-in operator sees their own shift; the super operator may choose any.
#include "data/ledger/PaymentReports.h"
#include "platform/Query.h"
#include "reports/CashReportWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace lumvard::ledger {

class TFJbbb : public reports::CashReportWindow {
    Q_OBJECT
public:
    explicit TFJbbb(QWidget *parent = nullptr);
    ~TFJbbb() override;

    QComboBox *CBCzy = nullptr; // "code|name" of the operator whose shift is shown
    QLineEdit *SKJE = nullptr;  // the cash counted
    QToolButton *BJB = nullptr; // "交班"
    QLabel *LSums = nullptr;
    QLabel *LCash = nullptr;              // "应交现金: …元"
    QLabel *LStart = nullptr;             // when the shift started
    platform::Query HandoverQuery;        // the operator's past handovers (JBJLK)
    platform::DataGrid *JBGrid = nullptr; // "历次交班"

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
