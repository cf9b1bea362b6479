#pragma once
// "收款日报表": every payment of a day (today at first), of a range of days or of payment numbers from
// the money ledger, in the cash reports' grid with the period bar (print, export, grouping by method or
// kind), with the sums by method and by kind and the deposits kept under it, and the time from which the
// ledger counts. The print names the period and carries the sums. A payment taken wrongly is put right
// here, on the highlighted row: reversed with its reason ("冲正", while its document is open) or paid by
// another method; one of a business day before the open one only with the right "更正往日收款".
#include "reports/CashReportWindow.h"

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace lumvard::ledger {

class TFSkrbb : public reports::CashReportWindow {
    Q_OBJECT
public:
    explicit TFSkrbb(QWidget *parent = nullptr);

    QLabel *LSums = nullptr;      // the sums by method and kind
    QLabel *LStart = nullptr;     // from when the ledger counts
    QLineEdit *DB11113 = nullptr; // the reason of a correction
    QComboBox *CBPay = nullptr;   // the method it was really paid by
    QToolButton *BCZ = nullptr;   // "冲正"
    QToolButton *BGZ = nullptr;   // "更正付款方式"

    void TeThemeButton1Click() override;
    void BprintClick();
    void BCZClick();
    void BGZClick();

    // What the list shows (its criteria when "查询" was pressed), for the print's title.
    const PeriodCriteria &listed() const { return m_listed; }

private:
    // The highlighted payment's number, kind and amount; empty (and the operator told) when none, or
    // when the reason is missing.
    struct Picked {
        QString number, kind, method;
        double amount = 0;
        QDate day;
    };
    std::optional<Picked> picked();
    // Asks `question` about the highlighted payment, then writes it; a rule of the ledger refusing it is
    // told, and the list read again.
    void correct(const std::function<QString(const Picked &)> &question,
                 const std::function<bool(const QString &)> &write, const QString &done);
    PeriodCriteria m_listed;
};

} // namespace lumvard::ledger
