#pragma once
// The night audit (夜审): closes the open business day in one transaction. It applies the operator's
// decision on each guest due who has not come (not arrived, the deposit kept or paid back; or kept
// for tomorrow) and on each stay due out still in (extended one night; checking out is the
// checkout window's), posts tonight's room charge of every stay in the house (one XFRZK row per stay
// and night at its actual price, on the calendar's night too), records the day's totals, marks the
// day "已夜审" and opens the next, running the nightly steps (NightlySteps.h) inside the same
// transaction. After the commit it makes a backup as "备份" does. Two workstations closing at once: one
// closes, the other is told, nothing written by it.
#include "data/audit/AuditChecks.h"
#include "data/audit/NightlySteps.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace lumvard {

class TFDM;

// The decision on a guest due who has not come.
enum class ArrivalDecision {
    NoShowKeepDeposit, // 未到, the deposit kept as forfeited income ("定金没收")
    NoShowPayBack,     // 未到, the deposit paid back by the methods it came in
    KeepForTomorrow,   // kept: a booking's arrival moves to the next day, a reservation holds on
};

// The decision on a stay due out that is still in.
enum class DepartureDecision {
    ExtendOneNight, // its planned departure moves to the day after the business day
};

struct ArrivalChoice {
    DueArrival seen; // as the operator was shown it (its deposit is checked again)
    ArrivalDecision decision = ArrivalDecision::KeepForTomorrow;
};

struct DepartureChoice {
    DueDeparture seen;
    DepartureDecision decision = DepartureDecision::ExtendOneNight;
};

struct CloseRequest {
    QDate day;            // the business day the operator closes (the open one, as shown)
    QString operatorCode; // who closes; kAutomaticCloser for the automatic close
    QList<ArrivalChoice> arrivals;
    QList<DepartureChoice> departures;
    bool backup = true;             // make a backup after the commit, as "备份" does
    bool eraseRegistrations = true; // run the step kEraseRegistrationsStep (the others always run)
    // The steps run inside the close's transaction; nullopt: NightlySteps().
    std::optional<QList<NightlyStep>> steps;
};

// The safe choices of the automatic close: every due arrival kept for tomorrow, every overstay
// extended one night.
CloseRequest AutomaticRequest(const AuditChecks &checks, const QString &operatorCode);

enum class CloseResult {
    Closed,          // the day is closed and the next one open
    ClosedElsewhere, // the day was no longer open (another workstation closed it): nothing written
    Undecided, // a guest due or a stay due out has no decision (one appeared meanwhile): nothing written
    Changed,   // a row decided on is no longer as shown (its deposit changed): nothing written
    TooEarly,  // the day is after today's date: nothing written
};

// Messages of the outcomes (ShowWarning / ShowInfo).
inline const QString kDayClosedElsewhereMessage = QStringLiteral("该营业日已由其他工作站夜审,请刷新后查看!");
inline const QString kAuditUndecidedMessage =
    QStringLiteral("还有应到未到或应离未离的客人未处理,请刷新后重新处理!");
inline const QString kAuditChangedMessage =
    QStringLiteral("夜审期间有预订或入住已被其他工作站修改,请刷新后重新处理!");
inline const QString kAuditTooEarlyMessage = QStringLiteral("营业日%1还未结束,不能夜审!");
inline const QString kAuditClosedMessage = QStringLiteral("营业日%1夜审完成,当前营业日为%2。");

struct CloseOutcome {
    CloseResult result = CloseResult::ClosedElsewhere;
    QString message;         // what the operator is told (one of the messages above, filled in)
    QDate closedDay;         // the day closed (when Closed)
    QDate nextDay;           // the day opened
    int nightsPosted = 0;    // room charges posted for the closed night
    int noShows = 0;         // arrivals marked not arrived
    int keptForTomorrow = 0; // arrivals kept
    int extensions = 0;      // stays extended one night
    QStringList
        choices; // each decision as written to the day's record ("预订00000012 王五 0201: 保留到明天")
    QList<NightlyStepCount> steps; // what each nightly step did, in the order they ran
    int registrationsErased = 0;   // the count of kEraseRegistrationsStep
    // After the commit (the day stays closed whatever befalls it):
    QString backupFile;  // the backup made; empty when none was asked or it failed
    QString backupError; // why the backup failed; empty when it was made or not asked
};

// Closes `request.day` as described at the top. Raises DbError on a database failure (nothing
// written), lumvard::Error for a request that cannot be written (a refusal of a deposit's method).
// `progress` is called now and then while the backup runs.
CloseOutcome CloseBusinessDay(TFDM &dm, const CloseRequest &request,
                              const std::function<void()> &progress = {});

} // namespace lumvard
