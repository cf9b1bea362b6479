#pragma once
// The nightly steps: work of other parts of the house that every close of a business day runs inside
// its own transaction, after tonight's room charges are posted and before the day's totals are
// recorded (the occupied rooms made "脏" for the morning's cleaning, the registrations past their kept
// period erased). Each returns how many rows it touched; the count is written to the day's record under
// the step's name. A step that raises leaves the day open with nothing written, as any fault of the
// close does.
#include "platform/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace lumvard {

// What a step knows of the close it runs in.
struct NightlyStepContext {
    QDate day;            // the business day being closed
    QDate next;           // the day the close opens
    QDateTime at;         // the time of the close
    QString operatorCode; // who closes; kAutomaticCloser for the automatic close
};

struct NightlyStep {
    QString name; // as the day's report shows it
    std::function<int(platform::Connection &, const NightlyStepContext &)> run;
};

// A step's count as the close recorded it.
struct NightlyStepCount {
    QString name;
    int count = 0;
};

// The name of the registrations' kept-period erasure (its count is DayReport::registrationsErased too).
inline const QString kEraseRegistrationsStep = QStringLiteral("删除过期登记");

// The steps every close runs, in order.
const QList<NightlyStep> &NightlySteps();

// Counts as YYRK keeps them, a line "name<TAB>count" each, and back.
QString StepCountsText(const QList<NightlyStepCount> &counts);
QList<NightlyStepCount> ParseStepCounts(const QString &text);

} // namespace lumvard
