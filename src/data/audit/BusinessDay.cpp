#include "data/audit/BusinessDay.h"

#include "data/calendar/RoomNights.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "platform/WriterTurns.h"

#include <QSqlQuery>

namespace lumvard {

namespace {

// A database whose start-up could not add YYRK yet (or a scratch database of a test without it) has no
// business days: its rows are dated by the clock.
bool hasBusinessDays(platform::Connection &conn) {
    try {
        return conn.tableSchema(kBusinessDayTable).indexOf(QStringLiteral("F116_01")) >= 0;
    } catch (const platform::DbError &) {
        return false;
    }
}

BusinessDay dayFrom(const QSqlQuery &q) {
    BusinessDay d;
    d.day = DayFromStorage(q.value(0));
    d.state = q.value(1).toString().trimmed();
    d.openedAt = platform::Connection::dateTimeFromStorage(q.value(2));
    d.closedAt = platform::Connection::dateTimeFromStorage(q.value(3));
    d.closedBy = q.value(4).toString().trimmed();
    return d;
}

const QString kDayColumns = QStringLiteral("F116_01, F116_02, F116_03, F116_04, F116_05");

bool anyDay(platform::Connection &conn) {
    QSqlQuery q = conn.run(QStringLiteral("Select count(*) from YYRK"));
    const bool any = q.next() && q.value(0).toInt() > 0;
    q.finish();
    return any;
}

} // namespace

QDate OpenBusinessDay(platform::Connection &conn) {
    if (!hasBusinessDays(conn)) return Today();
    QSqlQuery q = conn.run(QStringLiteral("Select F116_01 from YYRK Where F116_02=:open"),
                           {{QStringLiteral("open"), BusinessDayState::Open}});
    const QDate day = q.next() ? DayFromStorage(q.value(0)) : QDate();
    q.finish();
    return day.isValid() ? day : Today();
}

QDate LockBusinessDay(platform::Connection &conn, const QString &numbering) {
    if (conn.transactionDepth() == 0) throw Error(QStringLiteral("营业日只能在写入的事务中读取!"));
    const bool pg = conn.engine() == platform::Engine::PostgreSQL;
    const bool serialize = pg && !numbering.isEmpty();
    const QVariantMap lockKeys = serialize ? platform::WriterTurnKeys(numbering) : QVariantMap();
    const auto lockNumbersAlone = [&] {
        if (serialize) platform::TakeWriterTurn(conn, numbering);
    };
    if (!hasBusinessDays(conn)) {
        lockNumbersAlone();
        return Today();
    }
    // The row is locked in the inner query, before the outer one takes the numbers' turn (WriterTurns.h).
    const QString sql =
        serialize ? QStringLiteral(
                        "Select d.F116_01, pg_advisory_xact_lock(:lspace, :lkey) from (Select F116_01 from "
                        "YYRK Where F116_02=:open for share) d")
                  : QStringLiteral("Select F116_01 from YYRK Where F116_02=:open%1")
                        .arg(pg ? QStringLiteral(" for share") : QString());
    QVariantMap params = serialize ? lockKeys : QVariantMap();
    params.insert(QStringLiteral("open"), BusinessDayState::Open);
    // On the server a writer waiting for the close's lock finds the row it waited for closed once the
    // close commits: the next reading sees the day the close opened.
    // Read straight from the engine: one round trip on the server, as often as a payment is taken.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QDate day;
        conn.readRows(
            sql, params, [&day](const char *const *values, int) { day = DayFromText(values[0]); }, true);
        if (day.isValid()) return day;
        if (!anyDay(conn)) { // no day was ever opened: start-up opens today
            lockNumbersAlone();
            return Today();
        }
    }
    throw Error(QStringLiteral("没有营业中的营业日,请稍后重试!"));
}

std::optional<BusinessDay> ReadBusinessDay(platform::Connection &conn, const QDate &day) {
    if (!hasBusinessDays(conn)) return std::nullopt;
    QSqlQuery q = conn.run(QStringLiteral("Select %1 from YYRK Where F116_01=:day").arg(kDayColumns),
                           {{QStringLiteral("day"), NightText(day)}});
    std::optional<BusinessDay> out;
    if (q.next()) out = dayFrom(q);
    q.finish();
    return out;
}

bool IsDayClosed(platform::Connection &conn, const QDate &day) {
    const std::optional<BusinessDay> d = ReadBusinessDay(conn, day);
    return d && d->state == BusinessDayState::Closed;
}

bool IsTimeOfClosedDay(platform::Connection &conn, const QDateTime &at) {
    if (!at.isValid() || !hasBusinessDays(conn)) return false;
    // The days follow each other without a gap: a close opens the next day at its own time. A time
    // before the open day's opening and not before the first day's is of a closed day.
    QSqlQuery q = conn.run(
        QStringLiteral("Select min(F116_03), max(case when F116_02=:open then F116_03 end) from YYRK"),
        {{QStringLiteral("open"), BusinessDayState::Open}});
    bool closed = false;
    if (q.next()) {
        const QDateTime first = platform::Connection::dateTimeFromStorage(q.value(0));
        const QDateTime open = platform::Connection::dateTimeFromStorage(q.value(1));
        closed = first.isValid() && open.isValid() && at >= first && at < open;
    }
    q.finish();
    return closed;
}

QList<BusinessDay> BusinessDays(platform::Connection &conn, const QDate &from, const QDate &to) {
    QList<BusinessDay> out;
    if (!hasBusinessDays(conn)) return out;
    QSqlQuery q =
        conn.run(QStringLiteral("Select %1 from YYRK Where F116_01>=:from and F116_01<=:to order by F116_01")
                     .arg(kDayColumns),
                 {{QStringLiteral("from"), NightText(from)}, {QStringLiteral("to"), NightText(to)}});
    while (q.next())
        out.append(dayFrom(q));
    q.finish();
    return out;
}

SqlFilter BusinessDayFilter(const QString &column, const QDate &from, const QDate &to, const QString &param) {
    const QString p1 = param + QStringLiteral("_from");
    const QString p2 = param + QStringLiteral("_to");
    return {QStringLiteral("%1>=:%2 and %1<=:%3").arg(column, p1, p2),
            {{p1, NightText(from)}, {p2, NightText(to)}}};
}

QString TypedParam(platform::Connection &conn, const QString &name, const QString &type) {
    if (conn.engine() == platform::Engine::PostgreSQL)
        return QStringLiteral("cast(:%1 as %2)").arg(name, type);
    return QLatin1Char(':') + name;
}

void OpenFirstBusinessDay(platform::Connection &conn, const QDate &today) {
    if (!hasBusinessDays(conn)) return;
    // Two workstations starting at once: the key, or the one open day, refuses the second.
    try {
        conn.run(QStringLiteral("Insert into YYRK (F116_01, F116_02, F116_03) Select %1, :open, %2 "
                                "Where not exists (Select 1 from YYRK)")
                     .arg(TypedParam(conn, QStringLiteral("day"), QStringLiteral("date")),
                          TypedParam(conn, QStringLiteral("at"), QStringLiteral("timestamp"))),
                 {{QStringLiteral("day"), NightText(today)},
                  {QStringLiteral("open"), BusinessDayState::Open},
                  {QStringLiteral("at"), QDateTime(today, QTime(0, 0))}});
    } catch (const platform::DbError &e) {
        if (!e.isUniqueViolation()) throw;
    }
}

} // namespace lumvard
