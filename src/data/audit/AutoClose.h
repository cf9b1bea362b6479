#pragma once
// The automatic close (lumvard-audit, run by its systemd timer): at the configured time
// (YeShenShiJian, "04:00" by default, empty to switch it off) every business day before today that
// nobody closed is closed, one by one and in order, with the safe choices (AutomaticRequest): due
// arrivals kept for the next day, overstays extended one night, each choice written to the day's
// record so that the morning shift sees it.
#include "data/audit/NightAudit.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

namespace lumvard {

inline const QString kAuditTimeKey = QStringLiteral("YeShenShiJian");
inline const QString kDefaultAuditTime = QStringLiteral("04:00");

// The configured time: nullopt when switched off (the key empty); the default when it is missing.
// A value that is no time "hh:mm" raises lumvard::Error naming it.
std::optional<QTime> ParseAuditTime(const QString &configured, bool present);

// The days the automatic close would close at `now`: day D is due from `at` on the day after D, so
// the open day and each one after it whose time has come, in order (three when the machine was off
// for three days). Empty when none is due.
QList<QDate> DaysDueForAutomaticClose(platform::Connection &conn, const QDateTime &now, const QTime &at);

// Closes them in order, each as CloseBusinessDay with AutomaticRequest; stops at the first that does
// not close (another workstation closing it at the same moment is not a failure: its outcome is
// kept and the next day is tried). One backup, after the last day closed, unless `backup` is false.
// Returns the outcomes.
QList<CloseOutcome> CloseMissedDays(TFDM &dm, const QDateTime &now, const QTime &at, bool backup = true);

} // namespace lumvard
