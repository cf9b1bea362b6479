#include "data/calendar/RoomNights.h"

#include "foundation/Clock.h"
#include "platform/Command.h"

#include <QSqlQuery>

namespace lumvard {

namespace {

bool postgres(const platform::Connection &conn) {
    return conn.engine() == platform::Engine::PostgreSQL;
}

// A calendar made before the carried mark, whose start-up could not add it yet, is written without it.
bool hasCarriedMark(platform::Connection &conn) {
    try {
        return conn.tableSchema(QStringLiteral("FJRQK")).indexOf(QStringLiteral("F110_07")) >= 0;
    } catch (const platform::DbError &) {
        return false;
    }
}

// The columns a night is written with, and the value of its mark; nothing when there is no mark.
QString markColumn(bool marked) {
    return marked ? QStringLiteral(", F110_07") : QString();
}

// The days :nfrom to :nlast, both included, as the rows of `d` (column `night`): the source every
// statement below takes its nights from, so that a range is one statement however long.
QString daysFrom(platform::Connection &conn) {
    return postgres(conn)
               ? QStringLiteral("(Select cast(g as date) as night From generate_series(cast(:nfrom as "
                                "timestamp), cast(:nlast as timestamp), interval '1 day') g) d")
               : QStringLiteral("d");
}
QString daysWith(platform::Connection &conn) {
    return postgres(conn) ? QString()
                          : QStringLiteral("With recursive d(night) as (Select :nfrom Union all Select "
                                           "date(night, '+1 day') From d Where night<:nlast) ");
}

// The guest of a holder, read from its own row; empty for a closure or a row that is gone.
QString guestOf(platform::Connection &conn, const QString &kind, const QString &holder) {
    QString sql;
    if (kind == NightKind::Booking)
        sql = QStringLiteral("Select F109_04 from YDDK Where F109_01=:no");
    else if (kind == NightKind::Reservation)
        sql = QStringLiteral("Select F106_04 from KRYDK Where F106_01=:no");
    else if (kind == NightKind::Stay)
        sql = QStringLiteral("Select F104_09 from RZK Where F104_01=:no");
    else
        return {};
    try {
        QSqlQuery q = conn.run(sql, {{QStringLiteral("no"), holder}});
        const QString guest = q.next() ? q.value(0).toString().trimmed() : QString();
        q.finish();
        return guest;
    } catch (const platform::DbError &) {
        return {}; // the message names the night and the number all the same
    }
}

bool roomExists(platform::Connection &conn, const QString &room) {
    QSqlQuery q =
        conn.run(QStringLiteral("Select 1 From FJK Where F103_01=:room"), {{QStringLiteral("room"), room}});
    const bool found = q.next();
    q.finish();
    return found;
}

} // namespace

namespace {

// "yyyy-MM-dd..." read digit by digit: the chart and the figures read one per night, and a date format's
// parse was most of their time.
template <class Char> QDate dayOf(const Char *text, qsizetype size) {
    if (size < 10 || text[4] != '-' || text[7] != '-') return {};
    int parts[3] = {0, 0, 0};
    const int at[3] = {0, 5, 8}, length[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = at[p]; i < at[p] + length[p]; ++i) {
            const auto c = text[i];
            if (c < '0' || c > '9') return {};
            parts[p] = parts[p] * 10 + int(c - '0');
        }
    return QDate(parts[0], parts[1], parts[2]);
}

} // namespace

QDate DayFromStorage(const QVariant &v) {
    if (v.metaType().id() == QMetaType::QDate) return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
    const QString text = v.toString();
    return dayOf(text.utf16(), text.size());
}

QDate DayFromText(const char *text) {
    return text ? dayOf(text, qsizetype(qstrlen(text))) : QDate();
}

QString NightText(const QDate &night) {
    if (!night.isValid()) return {};
    int y = 0, m = 0, d = 0;
    night.getDate(&y, &m, &d);
    return QString::asprintf("%04d-%02d-%02d", y, m, d); // as often as nights are written: no locale
}

QString HeldNightText(const HeldNight &held) {
    const QString day = held.night.toString(QStringLiteral("MM-dd"));
    QString what;
    if (held.kind == NightKind::Repair)
        what = QStringLiteral("已关闭维修");
    else if (held.kind == NightKind::Stay)
        what = QStringLiteral("已有客人入住");
    else if (held.kind.isEmpty())
        what = QStringLiteral("已被占用");
    else
        what = QStringLiteral("已被") + held.kind;
    QString who;
    if (!held.holder.isEmpty() && held.kind != NightKind::Repair)
        who = QStringLiteral("(%1%2)").arg(held.holder,
                                           held.guest.isEmpty() ? QString() : QLatin1Char(' ') + held.guest);
    return QStringLiteral("房间%1在%2%3%4").arg(held.room, day, what, who);
}

QString NightTakenMessage(const HeldNight &held) {
    return HeldNightText(held) + QStringLiteral(",请另选房间或日期!");
}

std::optional<HeldNight> FirstHeldNight(platform::Connection &conn, const QString &room, const QDate &from,
                                        const QDate &to, const QString &exceptKind,
                                        const QString &exceptHolder) {
    QSqlQuery q = conn.run(QStringLiteral("Select F110_02, F110_03, F110_04 from FJRQK Where F110_01=:room "
                                          "and F110_02>=:nfrom and F110_02<:nto order by F110_02"),
                           {{QStringLiteral("room"), room},
                            {QStringLiteral("nfrom"), NightText(from)},
                            {QStringLiteral("nto"), NightText(to)}});
    std::optional<HeldNight> found;
    while (q.next()) {
        const QString kind = q.value(1).toString().trimmed();
        const QString holder = q.value(2).toString().trimmed();
        if (kind == exceptKind && holder == exceptHolder) continue;
        found = HeldNight{room, DayFromStorage(q.value(0)), kind, holder, {}};
        break;
    }
    q.finish();
    if (found) found->guest = guestOf(conn, found->kind, found->holder);
    return found;
}

HeldNight DescribeNight(platform::Connection &conn, const QString &room, const QDate &night,
                        const QDate &rangeEnd) {
    const QDate end = rangeEnd.isValid() && rangeEnd > night ? rangeEnd : night.addDays(1);
    if (auto held = FirstHeldNight(conn, room, night, end)) return *held;
    return HeldNight{room, night, {}, {}, {}}; // let go meanwhile: the message still names the night
}

namespace {

// The carry: every open holder that does not hold tonight gets the nights since its last one before
// today. Looked up by the holder's index, the open rows by their partial indexes (the literal words let
// the engines use them). Its one parameter is :today.
QString carrySql(platform::Connection &conn, bool marked) {
    const QString holders = QStringLiteral(
        "Select s.F104_02 as room, '入住' as kind, s.F104_01 as holder, (Select max(n.F110_02) From FJRQK n "
        "Where n.F110_04=s.F104_01 and n.F110_03='入住' and n.F110_02<:today) as last From RZK s Where "
        "s.F104_16='否' and not exists (Select 1 From FJRQK t Where t.F110_04=s.F104_01 and t.F110_03='入住' "
        "and t.F110_02=:today) "
        "Union all "
        "Select r.F106_03, '预定', r.F106_01, (Select max(n.F110_02) From FJRQK n Where n.F110_04=r.F106_01 "
        "and n.F110_03='预定' and n.F110_02<:today) From KRYDK r Where r.F106_13='否' and not exists "
        "(Select 1 From FJRQK t Where t.F110_04=r.F106_01 and t.F110_03='预定' and t.F110_02=:today)");
    const QString mark = marked ? QStringLiteral(", %1").arg(kNightCarried) : QString();
    if (postgres(conn))
        return QStringLiteral(
                   "Insert into FJRQK (F110_01, F110_02, F110_03, F110_04%1) Select h.room, "
                   "cast(g as date), h.kind, h.holder%2 From (%3) h Cross join "
                   "generate_series(cast(coalesce(h.last + 1, cast(:today as date)) as timestamp), "
                   "cast(:today as timestamp), interval '1 day') g Order by 1, 2 On conflict do "
                   "nothing")
            .arg(markColumn(marked), mark, holders);
    return QStringLiteral("With recursive h(room, kind, holder, night) as (Select room, kind, holder, "
                          "coalesce(date(last, '+1 day'), :today) From (%3) Union all Select room, kind, "
                          "holder, date(night, '+1 day') From h Where night<:today) Insert into FJRQK "
                          "(F110_01, F110_02, F110_03, F110_04%1) Select room, night, kind, holder%2 From "
                          "h Where night<=:today Order by 1, 2 On conflict do nothing")
        .arg(markColumn(marked), mark, holders);
}

// On the server a carry reads the open holders as its statement starts: a checkout, a cancellation or a
// take-up committing meanwhile cannot see the night it is inserting, and the night then outlives its
// holder. A carry of its own (before a list or the chart reads, at the start of a checkout, a
// cancellation, the night audit) first lets go of such nights: carried, of a reservation that is closed
// or of a stay that is settled and after the last night its settlement posted (the night before its
// day); `:recent` bounds it to the last week's nights. The carry inside a booking's own statement leaves
// them (its speed is the desk's): such a night can only refuse a sale, never make one, until the next
// list read lets go of it. The local file lets one writer in at a time: it has none.
QString staleCarriedCte() {
    return QStringLiteral(
               "stale as (Delete From FJRQK x Where x.F110_02>=:recent and x.F110_07=%1 and "
               "((x.F110_03='入住' and exists (Select 1 From RZK s Where s.F104_01=x.F110_04 and "
               "s.F104_16<>'否') and not exists (Select 1 From FJRQK p Where p.F110_04=x.F110_04 and "
               "p.F110_03='入住' and p.F110_06<>'' and p.F110_02>=x.F110_02)) or (x.F110_03='预定' and "
               "exists (Select 1 From KRYDK r Where "
               "r.F106_01=x.F110_04 and r.F106_13<>'否'))) Returning 1)")
        .arg(kNightCarried);
}

QString recentNight(const QDate &today) {
    return NightText(today.addDays(-7));
}

QString holdRangeSql(platform::Connection &conn, bool marked, bool carry) {
    const QString room_ =
        postgres(conn) ? QStringLiteral("(Select F103_01 From FJK Where F103_01=:room For Key Share) r")
                       : QStringLiteral("(Select F103_01 From FJK Where F103_01=:room) r");
    return (carry ? QStringLiteral("With carried as (%1 Returning 1) ").arg(carrySql(conn, marked))
                  : daysWith(conn)) +
           QStringLiteral(
               "Insert into FJRQK (F110_01, F110_02, F110_03, F110_04%1) Select r.F103_01, d.night, "
               ":kind, :holder%2 From %3 Cross join %4%5 Where true Order by d.night On conflict do "
               "nothing")
               .arg(markColumn(marked),
                    marked ? QStringLiteral(", case when d.night>=:ncarried then %1 else %2 end")
                                 .arg(kNightCarried)
                                 .arg(kNightTaken)
                           : QString(),
                    room_, daysFrom(conn),
                    carry ? QStringLiteral(" Cross join (Select count(*) From carried) c") : QString());
}

// Holds the nights :nfrom to :nlast of :room for (:kind, :holder), those from :ncarried on marked carried,
// in one statement, in ascending order; with `carryFirst` (the server only) the carry goes in the same
// statement and is done before any night of the range is taken (the range reads its count), so that the
// key refuses tonight of an occupied room as it would after a carry of its own. Returns the nights
// taken.
int holdRange(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to,
              const QString &kind, const QString &holder, const QDate &carriedFrom, const QDate &carryFirst) {
    const bool marked = hasCarriedMark(conn);
    const bool pg = postgres(conn);
    const bool carry = pg && carryFirst.isValid();
    // The text depends on these three alone: made once each (nights are held with every booking).
    static thread_local QHash<int, QString> texts;
    const int shape = (pg ? 4 : 0) | (marked ? 2 : 0) | (carry ? 1 : 0);
    auto text = texts.constFind(shape);
    if (text == texts.cend()) text = texts.insert(shape, holdRangeSql(conn, marked, carry));
    const QString &sql = *text;
    QVariantMap params{{QStringLiteral("room"), room},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("holder"), holder},
                       {QStringLiteral("nfrom"), NightText(from)},
                       {QStringLiteral("nlast"), NightText(to.addDays(-1))},
                       {QStringLiteral("ncarried"), NightText(carriedFrom.isValid() ? carriedFrom : to)}};
    if (carry) params.insert(QStringLiteral("today"), NightText(carryFirst));
    return platform::Command::run(conn, sql, params);
}

// A range not all taken: the night held and its holder, or the room gone.
[[noreturn]] void refuseRange(platform::Connection &conn, const QString &room, const QDate &from,
                              const QDate &to, const QString &kind, const QString &holder, int taken) {
    if (auto held = FirstHeldNight(conn, room, from, to, kind, holder)) throw NightTaken(*held);
    if (taken == 0 && !roomExists(conn, room)) throw Error(kRoomGoneMessage.arg(room));
    // Let go again meanwhile: which night it was is read once this transaction is over.
    throw NightTaken(HeldNight{room, from, {}, {}, {}}, to);
}

} // namespace

void HoldNights(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to,
                const QString &kind, const QString &holder, const QDate &carriedFrom) {
    if (!from.isValid() || !to.isValid() || from >= to) return;
    // Every night in one statement, in ascending order (two workstations taking overlapping ranges
    // wait on each other in one direction only), without reading first: a night held already, or taken
    // by another workstation since (after waiting for it to commit), is left out rather than aborting
    // the transaction, and only then is it read, so that the night and its holder can be named. On the
    // server the room's row is locked for the nights' sake: a deletion waits for this to end and then
    // finds them; a room deleted meanwhile takes no night.
    const int taken = holdRange(conn, room, from, to, kind, holder, carriedFrom, {});
    if (taken != int(from.daysTo(to))) refuseRange(conn, room, from, to, kind, holder, taken);
}

void CarryAndHoldNights(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to,
                        const QString &kind, const QString &holder, const QDate &today) {
    if (!postgres(conn)) CarryNightsForward(conn, today); // no round trip to save on the local file
    if (!from.isValid() || !to.isValid() || from >= to) {
        if (postgres(conn)) CarryNightsForward(conn, today);
        return;
    }
    const int taken = holdRange(conn, room, from, to, kind, holder, {}, today);
    if (taken != int(from.daysTo(to))) refuseRange(conn, room, from, to, kind, holder, taken);
}

int CarryNightsForward(platform::Connection &conn, const QDate &today) {
    const bool marked = hasCarriedMark(conn);
    if (postgres(conn) && marked)
        return platform::Command::run(
            conn, QStringLiteral("With %1 %2").arg(staleCarriedCte(), carrySql(conn, true)),
            {{QStringLiteral("today"), NightText(today)}, {QStringLiteral("recent"), recentNight(today)}});
    return platform::Command::run(conn, carrySql(conn, marked),
                                  {{QStringLiteral("today"), NightText(today)}});
}

void KeepNightsCurrent(platform::Connection &conn) {
    try {
        CarryNightsForward(conn, Today());
    } catch (const platform::DbError &) {
    }
}

int FillNights(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to,
               const QString &kind, const QString &holder, int mark) {
    if (!from.isValid() || !to.isValid() || from >= to) return 0;
    const bool marked = hasCarriedMark(conn);
    const QString sql =
        daysWith(conn) +
        QStringLiteral("Insert into FJRQK (F110_01, F110_02, F110_03, F110_04%1) Select :room, d.night, "
                       "cast(:kind as varchar), cast(:holder as varchar)%2 From %3 Where not exists (Select "
                       "1 From FJRQK h Where "
                       "h.F110_04=:holder and h.F110_03=:kind and h.F110_02=d.night) Order by d.night On "
                       "conflict do nothing")
            .arg(markColumn(marked), marked ? QStringLiteral(", %1").arg(mark) : QString(), daysFrom(conn));
    return platform::Command::run(conn, sql,
                                  {{QStringLiteral("room"), room},
                                   {QStringLiteral("kind"), kind},
                                   {QStringLiteral("holder"), holder},
                                   {QStringLiteral("nfrom"), NightText(from)},
                                   {QStringLiteral("nlast"), NightText(to.addDays(-1))}});
}

int ReleaseNights(platform::Connection &conn, const QString &kind, const QString &holder, const QDate &from) {
    QString sql = QStringLiteral("Delete from FJRQK Where F110_04=:holder and F110_03=:kind");
    QVariantMap params{{QStringLiteral("holder"), holder}, {QStringLiteral("kind"), kind}};
    if (from.isValid()) {
        sql += QStringLiteral(" and F110_02>=:nfrom");
        params.insert(QStringLiteral("nfrom"), NightText(from));
    }
    return platform::Command::run(conn, sql, params);
}

std::optional<NightRange> HeldRange(platform::Connection &conn, const QString &kind, const QString &holder) {
    QSqlQuery q =
        conn.run(QStringLiteral("Select min(F110_02), max(F110_02) from FJRQK Where F110_04=:holder "
                                "and F110_03=:kind"),
                 {{QStringLiteral("holder"), holder}, {QStringLiteral("kind"), kind}});
    std::optional<NightRange> range;
    if (q.next() && !q.value(0).isNull())
        range = NightRange{DayFromStorage(q.value(0)), DayFromStorage(q.value(1)).addDays(1)};
    q.finish();
    return range;
}

QString PlannedNightsOnly(platform::Connection &conn) {
    return hasCarriedMark(conn) ? QStringLiteral(" and F110_07=%1").arg(kNightTaken) : QString();
}

void MarkNightsTaken(platform::Connection &conn, const QString &kind, const QString &holder,
                     const QDate &from) {
    if (!hasCarriedMark(conn)) return;
    platform::Command::run(
        conn,
        QStringLiteral("Update FJRQK set F110_07=%1 Where F110_04=:holder and F110_03=:kind and "
                       "F110_02>=:nfrom and F110_07<>%1")
            .arg(kNightTaken),
        {{QStringLiteral("holder"), holder},
         {QStringLiteral("kind"), kind},
         {QStringLiteral("nfrom"), NightText(from)}});
}

std::optional<QDate> PlannedEnd(platform::Connection &conn, const QString &kind, const QString &holder) {
    if (!hasCarriedMark(conn)) {
        const std::optional<NightRange> range = HeldRange(conn, kind, holder);
        if (!range) return std::nullopt;
        return range->to;
    }
    QSqlQuery q = conn.run(QStringLiteral("Select max(case when F110_07=%1 then F110_02 end), min(F110_02) "
                                          "from FJRQK Where F110_04=:holder and F110_03=:kind")
                               .arg(kNightTaken),
                           {{QStringLiteral("holder"), holder}, {QStringLiteral("kind"), kind}});
    std::optional<QDate> end;
    if (q.next() && !q.value(1).isNull())
        end = q.value(0).isNull() ? DayFromStorage(q.value(1)) : DayFromStorage(q.value(0)).addDays(1);
    q.finish();
    return end;
}

SqlFilter FreeForNights(const QString &roomColumn, const QString &param, const QDate &from, const QDate &to,
                        const QString &exceptKind, const QString &exceptHolder) {
    const QString p1 = param + QStringLiteral("_from");
    const QString p2 = param + QStringLiteral("_to");
    const QString pk = param + QStringLiteral("_kind");
    const QString ph = param + QStringLiteral("_holder");
    SqlFilter f;
    QString except;
    if (!exceptHolder.isEmpty()) {
        except = QStringLiteral(" and not (FJRQK.F110_03=:%1 and FJRQK.F110_04=:%2)").arg(pk, ph);
        f.params.insert(pk, exceptKind);
        f.params.insert(ph, exceptHolder);
    }
    f.sql =
        QStringLiteral("not exists (Select 1 from FJRQK Where FJRQK.F110_01=%1 and FJRQK.F110_02>=:%2 and "
                       "FJRQK.F110_02<:%3%4)")
            .arg(roomColumn, p1, p2, except);
    // Tonight: an open stay or reservation occupies its room whatever nights it holds.
    const QDate today = Today();
    if (from <= today && today < to) {
        const bool exceptStay = !exceptHolder.isEmpty() && exceptKind == NightKind::Stay;
        const bool exceptReservation = !exceptHolder.isEmpty() && exceptKind == NightKind::Reservation;
        f.sql +=
            QStringLiteral(" and not exists (Select 1 from RZK Where RZK.F104_02=%1 and RZK.F104_16='否'%2)"
                           " and not exists (Select 1 from KRYDK Where KRYDK.F106_03=%1 and "
                           "KRYDK.F106_13='否'%3)")
                .arg(roomColumn, exceptStay ? QStringLiteral(" and RZK.F104_01<>:%1").arg(ph) : QString(),
                     exceptReservation ? QStringLiteral(" and KRYDK.F106_01<>:%1").arg(ph) : QString());
    }
    f.params.insert(p1, NightText(from));
    f.params.insert(p2, NightText(to));
    return f;
}

void HoldRepairNights(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to) {
    if (from < Today()) throw Error(QStringLiteral("维修开始日期不能早于今天!"));
    HoldNights(conn, room, from, to, NightKind::Repair, room);
}

void CloseForRepair(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to) {
    if (from < Today()) throw Error(QStringLiteral("维修开始日期不能早于今天!"));
    NamingTakenNights(conn, [&] {
        platform::Transaction t(conn);
        CarryNightsForward(conn, Today()); // first: see CarryNightsForward
        HoldRepairNights(conn, room, from, to);
        t.commit();
    });
}

int ReopenAfterRepair(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to) {
    return platform::Command::run(
        conn,
        QStringLiteral("Delete from FJRQK Where F110_01=:room and F110_03=:kind and "
                       "F110_02>=:nfrom and F110_02<:nto"),
        {{QStringLiteral("room"), room},
         {QStringLiteral("kind"), NightKind::Repair},
         {QStringLiteral("nfrom"), NightText(from)},
         {QStringLiteral("nto"), NightText(to)}});
}

std::optional<NightRange> RepairNightsFrom(platform::Connection &conn, const QString &room,
                                           const QDate &from) {
    QSqlQuery q =
        conn.run(QStringLiteral("Select min(F110_02), max(F110_02) from FJRQK Where F110_01=:room and "
                                "F110_03=:kind and F110_02>=:nfrom"),
                 {{QStringLiteral("room"), room},
                  {QStringLiteral("kind"), NightKind::Repair},
                  {QStringLiteral("nfrom"), NightText(from)}});
    std::optional<NightRange> range;
    if (q.next() && !q.value(0).isNull())
        range = NightRange{DayFromStorage(q.value(0)), DayFromStorage(q.value(1)).addDays(1)};
    q.finish();
    return range;
}

void SeedRoomNights(platform::Connection &conn, const QDate &today) {
    const QString insert = QStringLiteral("Insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values "
                                          "(:room, :night, :kind, :holder) on conflict do nothing");
    struct Holder {
        QString room, number;
        QDate from;
    };
    QList<Holder> reservations, stays;
    {
        QSqlQuery q = conn.run(QStringLiteral("Select F106_03, F106_01 from KRYDK Where F106_13=:open"),
                               {{QStringLiteral("open"), QStringLiteral("否")}});
        while (q.next())
            reservations.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), today});
        q.finish();
    }
    {
        QSqlQuery q =
            conn.run(QStringLiteral("Select F104_02, F104_01, F104_15 from RZK Where F104_16=:open"),
                     {{QStringLiteral("open"), QStringLiteral("否")}});
        while (q.next())
            stays.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                          platform::Connection::dateTimeFromStorage(q.value(2)).date()});
        q.finish();
    }
    auto hold = [&](const Holder &h, const QString &kind) {
        // A stay dated in the future (another clock) still holds tonight.
        const QDate from = h.from.isValid() && h.from <= today ? h.from : today;
        for (QDate night = from; night <= today; night = night.addDays(1))
            platform::Command::run(conn, insert,
                                   {{QStringLiteral("room"), h.room},
                                    {QStringLiteral("night"), NightText(night)},
                                    {QStringLiteral("kind"), kind},
                                    {QStringLiteral("holder"), h.number}});
    };
    // Stays first: a room that reads both keeps its guest.
    for (const Holder &h : stays)
        hold(h, NightKind::Stay);
    for (const Holder &h : reservations)
        hold(h, NightKind::Reservation);
}

} // namespace lumvard
