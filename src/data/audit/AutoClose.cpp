#include "data/audit/AutoClose.h"

#include "data/DM.h"
#include "data/audit/BusinessDay.h"
#include "data/security/LoginLog.h"
#include "foundation/Errors.h"

namespace lumvard {

std::optional<QTime> ParseAuditTime(const QString &configured, bool present) {
    if (!present) return QTime::fromString(kDefaultAuditTime, QStringLiteral("hh:mm"));
    const QString text = configured.trimmed();
    if (text.isEmpty()) return std::nullopt;
    QTime t = QTime::fromString(text, QStringLiteral("H:mm"));
    if (!t.isValid()) t = QTime::fromString(text, QStringLiteral("HH:mm"));
    if (!t.isValid())
        throw Error(QStringLiteral("配置项%1的值\"%2\"不是时间(时:分,如04:00)!").arg(kAuditTimeKey, text));
    return t;
}

QList<QDate> DaysDueForAutomaticClose(platform::Connection &conn, const QDateTime &now, const QTime &at) {
    QList<QDate> days;
    for (QDate d = OpenBusinessDay(conn); QDateTime(d.addDays(1), at) <= now; d = d.addDays(1))
        days << d;
    return days;
}

QList<CloseOutcome> CloseMissedDays(TFDM &dm, const QDateTime &now, const QTime &at, bool backup) {
    QList<CloseOutcome> outcomes;
    QList<QDate> due = DaysDueForAutomaticClose(dm.DBConn, now, at);
    // One by one, in order; each reads its own checks. Another workstation closing a day at the same
    // moment moves the open day on: the days still due are read again.
    for (int guard = 0; !due.isEmpty() && guard < 10000; ++guard) {
        CloseRequest request =
            AutomaticRequest(ReadAuditChecks(dm.DBConn, WorkstationName()), kAutomaticCloser);
        request.day = due.first();
        // One backup, after the last day.
        request.backup = backup && due.size() == 1;
        const CloseOutcome outcome = CloseBusinessDay(dm, request);
        outcomes << outcome;
        if (outcome.result != CloseResult::Closed && outcome.result != CloseResult::ClosedElsewhere) break;
        due = DaysDueForAutomaticClose(dm.DBConn, now, at);
    }
    return outcomes;
}

} // namespace lumvard
