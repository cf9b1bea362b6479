#pragma once
// "夜审": closes the business day. The window lists what the desk must settle first, each list acted on
// by its highlighted row: the guests due who have not come (应到未到: "未到", the deposit kept or paid
// back as the operator answers, or "保留到明天"), the stays due out still in (应离未离: "续住一晚", or
// "退房", which opens the checkout on that room), the open stays whose payments no longer cover what
// they were charged ("补交押金" opens the supplement on that stay), the other workstations still
// logged in (a warning) and the registrations not yet sent to the police ("旅客信息上传"). A decision
// is only noted here; "夜审" asks, naming the day, then writes every decision and closes the day in
// one transaction (data/audit/NightAudit), says what was done and prints the day's report. The
// report of any day the business days hold prints from "营业日报". The right "夜审" is read afresh
// when the window opens and when the day is closed.
#include "data/audit/AuditChecks.h"
#include "data/audit/NightAudit.h"

#include <QMap>
#include <QWidget>
#include <optional>

class QDateEdit;
class QLabel;
class QTableWidget;
class QToolButton;

namespace lumvard::platform {
class ReadAgain;
}

namespace lumvard::audit {

// The right of the window and of the close (its menu caption).
inline const QString kNightAuditRight = QStringLiteral("夜审");

class TFNightAudit : public QWidget {
    Q_OBJECT
public:
    explicit TFNightAudit(QWidget *parent = nullptr);

    QLabel *LDay = nullptr; // the business day being closed
    QTableWidget *ArriveGrid = nullptr;
    QTableWidget *LeaveGrid = nullptr;
    QTableWidget *DepositGrid = nullptr;
    QLabel *LOthers = nullptr; // the other workstations logged in
    QLabel *LPolice = nullptr; // the registrations not yet sent
    QToolButton *BNoShow = nullptr;
    QToolButton *BKeep = nullptr;
    QToolButton *BExtend = nullptr;
    QToolButton *BCheckOut = nullptr;
    QToolButton *BDeposit = nullptr;
    QToolButton *BPolice = nullptr;
    QToolButton *BSX = nullptr;
    QToolButton *BYS = nullptr; // "夜审"
    QDateEdit *DTDay = nullptr; // the day whose report "营业日报" prints
    QToolButton *BReport = nullptr;
    QToolButton *TeThemeSpeedButton4 = nullptr;

    // The checks as last read.
    const AuditChecks &checks() const { return m_checks; }

    void BNoShowClick();
    void BKeepClick();
    void BExtendClick();
    void BCheckOutClick();
    void BDepositClick();
    void BPoliceClick();
    void BSXClick();
    void BYSClick();
    void BReportClick();

private:
    void FormShow();
    bool holdsRight();
    void showChecks();
    void showDecisions();
    // The highlighted row of a list; -1 (and the operator told `none`) when there is none.
    int highlighted(QTableWidget *grid, const QString &none) const;
    static QString arrivalKey(const DueArrival &a);
    // The decisions noted so far, kept while their row is listed as it was when decided.
    struct ArrivalNote {
        ArrivalDecision decision;
        qint64 depositCents; // the deposit the operator was told
    };
    struct DepartureNote {
        DepartureDecision decision;
        QDate plannedDeparture;
    };
    QMap<QString, ArrivalNote> m_arrivalNotes;
    QMap<QString, DepartureNote> m_departureNotes;
    AuditChecks m_checks;
    platform::ReadAgain *m_readAgain = nullptr;
};

} // namespace lumvard::audit
