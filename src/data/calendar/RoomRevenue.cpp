#include "data/calendar/RoomRevenue.h"

#include "data/calendar/OccupancyFigures.h"
#include "data/calendar/RoomNights.h"
#include "data/ledger/Ledger.h"
#include "data/ledger/RoomCharges.h"
#include "platform/Command.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace lumvard {

namespace {

QDateTime midnight(const QDate &day) {
    return QDateTime(day, QTime(0, 0));
}

// The stay a settlement on `day` pays for ends the night before it: one that goes on after that night
// (it moved to another room) is not the one settled there.
bool endsTheNightBefore(const QList<QDate> &nights, const QDate &day) {
    return !nights.isEmpty() && nights.last() == day.addDays(-1);
}

// Writes the stay's nights' shares of `cents` (night i of n by ShareOfCents), and the settlement's number
// onto the last one: the night before the settlement day, in the settlement's room. One marked night per
// settlement lets the figures count a day's posted settlements in their aggregate over the nights.
// A night a statement, except a database's history (`bulk`) on the server: one round trip a night made
// years of it take minutes, so its shares go into a table of the transaction (gone at its end) many rows
// a statement, and onto the nights in one update at finish().
class ShareWriter {
    // A workstation's login may be kept from making tables of its own, temporary ones too (the server's
    // roles): it writes a night a statement.
    static bool mayMakeTemporaryTables(platform::Connection &conn) {
        return conn
            .executeScalar(QStringLiteral("Select has_database_privilege(current_database(), "
                                          "'TEMPORARY')"))
            .toBool();
    }

public:
    ShareWriter(platform::Connection &conn, bool bulk)
        : m_conn(conn)
        , m_bulk(bulk && conn.engine() == platform::Engine::PostgreSQL && mayMakeTemporaryTables(conn)) {
        if (m_bulk) {
            conn.run(QStringLiteral("Create temporary table if not exists RVSHARES (h varchar(8), n date, s "
                                    "double precision, m varchar(8), r double precision) on commit drop"));
        } else {
            // A night the night audit charged keeps its charge (a null share).
            m_update =
                conn.prepare(QStringLiteral("Update FJRQK set F110_05=coalesce(?, F110_05), F110_06=?, "
                                            "F110_08=? Where F110_04=? and F110_03=? and F110_02=?"));
        }
    }
    ~ShareWriter() {
        m_update.finish();
        m_insert.finish();
    }
    void write(const QString &settlementNo, qint64 cents, const QString &holder, const QList<QDate> &nights,
               const QHash<QDate, qint64> &charged) {
        const StayShares shares = SharesOfSettlement(nights, charged, cents);
        QHash<QDate, qint64> shareOf;
        for (const auto &[night, share] : shares.shares)
            shareOf.insert(night, share);
        for (const QDate &night : nights) {
            const bool last = night == nights.last();
            const auto share = shareOf.constFind(night);
            if (share == shareOf.cend() && !last) continue; // charged by the night audit, as it stays
            const QVariant value = share == shareOf.cend() ? QVariant(QMetaType::fromType<double>())
                                                           : QVariant(double(*share) / 100.0);
            const QString mark = last ? settlementNo : QString::fromLatin1("");
            const double rest = last ? double(shares.rest) / 100.0 : 0.0;
            if (m_bulk) {
                m_rows.append({holder, NightText(night), value, mark, rest});
                if (m_rows.size() == kRowsAStatement) insertRows();
                continue;
            }
            m_update.addBindValue(value);
            m_update.addBindValue(mark);
            m_update.addBindValue(rest);
            m_update.addBindValue(holder);
            m_update.addBindValue(NightKind::Stay);
            m_update.addBindValue(NightText(night));
            m_conn.execPrepared(m_update);
        }
    }
    // Puts what a bulk writer holds onto the nights; call before the transaction commits.
    void finish() {
        if (!m_bulk) return;
        insertRows();
        // Counted first: the planner knows nothing of a table made in this transaction, and a guess
        // for years of shares may join them night by night.
        m_conn.run(QStringLiteral("Analyze RVSHARES"));
        platform::Command::run(
            m_conn,
            QStringLiteral(
                "Update FJRQK set F110_05=coalesce(v.s, FJRQK.F110_05), F110_06=v.m, F110_08=v.r from "
                "RVSHARES v Where "
                "FJRQK.F110_04=v.h and FJRQK.F110_02=v.n and FJRQK.F110_03=:stay"),
            {{QStringLiteral("stay"), NightKind::Stay}});
    }

private:
    static constexpr int kRowsAStatement = 250;
    struct Row {
        QString holder, night;
        QVariant share;
        QString mark;
        double rest;
    };
    void insertRows() {
        if (m_rows.isEmpty()) return;
        const QString row = QStringLiteral("(?, cast(? as date), cast(? as double precision), ?, ?)");
        QSqlQuery rest;
        if (m_rows.size() != kRowsAStatement || m_insert.lastQuery().isEmpty()) {
            QStringList values;
            for (int i = 0; i < m_rows.size(); ++i)
                values << row;
            (m_rows.size() == kRowsAStatement ? m_insert : rest) =
                m_conn.prepare(QStringLiteral("Insert into RVSHARES (h, n, s, m, r) values ") +
                               values.join(QStringLiteral(", ")));
        }
        QSqlQuery &insert = m_rows.size() == kRowsAStatement ? m_insert : rest;
        for (const Row &r : std::as_const(m_rows)) {
            insert.addBindValue(r.holder);
            insert.addBindValue(r.night);
            insert.addBindValue(r.share);
            insert.addBindValue(r.mark);
            insert.addBindValue(r.rest);
        }
        m_conn.execPrepared(insert);
        insert.finish();
        m_rows.clear();
    }

    platform::Connection &m_conn;
    const bool m_bulk;
    QList<Row> m_rows;
    QSqlQuery m_update, m_insert;
};

} // namespace

StayShares SharesOfSettlement(const QList<QDate> &nights, const QHash<QDate, qint64> &charged, qint64 cents) {
    StayShares out;
    QList<QDate> unposted;
    for (const QDate &night : nights)
        if (!charged.contains(night)) unposted << night;
    qint64 chargedCents = 0;
    for (const qint64 c : charged)
        chargedCents += c;
    const qint64 rest = cents - chargedCents;
    if (unposted.isEmpty()) {
        out.rest = rest;
        return out;
    }
    const int n = int(unposted.size());
    for (int i = 0; i < n; ++i)
        out.shares.append({unposted[i], ShareOfCents(rest, n, i)});
    return out;
}

std::optional<PaidStay> StayEndingBefore(platform::Connection &conn, const QString &room, const QDate &day) {
    PaidStay stay;
    {
        QSqlQuery q = conn.run(QStringLiteral("Select F110_04 from FJRQK Where F110_01=:room and "
                                              "F110_02=:night and F110_03=:stay"),
                               {{QStringLiteral("room"), room},
                                {QStringLiteral("night"), NightText(day.addDays(-1))},
                                {QStringLiteral("stay"), NightKind::Stay}});
        if (!q.next()) return std::nullopt;
        stay.holder = q.value(0).toString().trimmed();
        q.finish();
    }
    QSqlQuery q =
        conn.run(QStringLiteral("Select F110_02, F110_06 from FJRQK Where F110_04=:holder and "
                                "F110_03=:stay order by F110_02"),
                 {{QStringLiteral("holder"), stay.holder}, {QStringLiteral("stay"), NightKind::Stay}});
    while (q.next()) {
        stay.nights.append(DayFromStorage(q.value(0)));
        const QString by = q.value(1).toString().trimmed();
        if (stay.postedBy.isEmpty()) stay.postedBy = by;
    }
    q.finish();
    if (!endsTheNightBefore(stay.nights, day)) return std::nullopt;
    return stay;
}

bool RoomRevenueColumns(platform::Connection &conn) {
    const platform::TableSchema &calendar = conn.tableSchema(QStringLiteral("FJRQK"));
    return calendar.indexOf(QStringLiteral("F110_05")) >= 0 &&
           calendar.indexOf(QStringLiteral("F110_06")) >= 0 &&
           calendar.indexOf(QStringLiteral("F110_08")) >= 0;
}

int ClearRoomRevenue(platform::Connection &conn, const QString &settlementNo) {
    if (!RoomRevenueColumns(conn)) return 0;
    // A night the night audit charged goes back to its charge; the others to nothing.
    const QString charge = RoomChargeColumns(conn)
                               ? QStringLiteral("coalesce((Select sum(x.F112_07) from XFRZK x Where "
                                                "x.F112_02=FJRQK.F110_04 and x.F112_13=FJRQK.F110_02), 0)")
                               : QStringLiteral("0");
    platform::Command::run(
        conn,
        QStringLiteral("Update FJRQK set F110_05=%1, F110_08=0 Where F110_03=:stay and F110_04 in (Select "
                       "F110_04 from FJRQK Where F110_06=:no and F110_03=:stay_marked)")
            .arg(charge),
        {{QStringLiteral("no"), settlementNo},
         {QStringLiteral("stay"), NightKind::Stay},
         {QStringLiteral("stay_marked"), NightKind::Stay}});
    return platform::Command::run(conn, QStringLiteral("Update FJRQK set F110_06='' Where F110_06=:no"),
                                  {{QStringLiteral("no"), settlementNo}});
}

int PostRoomRevenue(platform::Connection &conn, const QString &settlementNo) {
    if (!RoomRevenueColumns(conn)) return 0;
    ClearRoomRevenue(conn, settlementNo);
    QString room;
    qint64 cents = 0;
    QDate day;
    {
        QSqlQuery q =
            conn.run(QStringLiteral("Select F105_02, F105_07, F105_10 from KRXFK Where F105_01=:no "
                                    "and F105_04=:item"),
                     {{QStringLiteral("no"), settlementNo}, {QStringLiteral("item"), kRoomRevenueItem}});
        if (!q.next()) return 0;
        room = q.value(0).toString().trimmed();
        cents = ToCents(q.value(1).toDouble());
        day = DayFromStorage(q.value(2));
        q.finish();
    }
    if (!day.isValid()) return 0;
    {
        // Only the room's first settlement of the day pays for the stay ending the night before.
        QSqlQuery q =
            conn.run(QStringLiteral("Select F105_01 from KRXFK Where F105_02=:room and F105_04=:item "
                                    "and F105_10>=:d0 and F105_10<:d1 order by F105_09, F105_01"),
                     {{QStringLiteral("room"), room},
                      {QStringLiteral("item"), kRoomRevenueItem},
                      {QStringLiteral("d0"), midnight(day)},
                      {QStringLiteral("d1"), midnight(day.addDays(1))}});
        const bool first = q.next() && q.value(0).toString().trimmed() == settlementNo.trimmed();
        q.finish();
        if (!first) return 0;
    }
    const std::optional<PaidStay> stay = StayEndingBefore(conn, room, day);
    if (!stay || !stay->postedBy.isEmpty()) return 0;
    ShareWriter writer(conn, false);
    writer.write(settlementNo, cents, stay->holder, stay->nights, ChargedNights(conn, stay->holder));
    return int(stay->nights.size());
}

QList<UnpostedSettlement> UnpostedSettlements(platform::Connection &conn, const QList<QDate> &days) {
    const bool pg = conn.engine() == platform::Engine::PostgreSQL;
    const QString nightBefore =
        pg ? QStringLiteral("cast(k.F105_10 as date) - 1") : QStringLiteral("date(k.F105_10, '-1 day')");
    QVariantMap params{{QStringLiteral("item"), kRoomRevenueItem}, {QStringLiteral("stay"), NightKind::Stay}};
    // Many days are read as the one range that holds them: the days between add only what is unposted
    // there, which is none of them or belongs to the caller all the same.
    QList<std::pair<QDate, QDate>> ranges;
    if (days.size() > 32) {
        const auto [first, last] = std::minmax_element(days.cbegin(), days.cend());
        ranges.append({*first, last->addDays(1)});
    } else {
        for (const QDate &day : days)
            ranges.append({day, day.addDays(1)});
    }
    QStringList onDays;
    for (int i = 0; i < ranges.size(); ++i) {
        onDays << QStringLiteral("(k.F105_10>=:d%1 and k.F105_10<:e%1)").arg(i);
        params.insert(QStringLiteral("d%1").arg(i), midnight(ranges[i].first));
        params.insert(QStringLiteral("e%1").arg(i), midnight(ranges[i].second));
    }
    const QString range = onDays.isEmpty() ? QString() : QStringLiteral(" and (%1)").arg(onDays.join(" or "));
    // A posted settlement's number stands on the night before its day in its room.
    QList<UnpostedSettlement> out;
    QSqlQuery q = conn.run(
        QStringLiteral("Select k.F105_01, k.F105_02, k.F105_07, k.F105_10, n.F110_04, n.F110_06 from KRXFK k "
                       "left join FJRQK n on n.F110_01=k.F105_02 and n.F110_02=%1 and n.F110_03=:stay "
                       "Where k.F105_04=:item%2 and (n.F110_06 is null or n.F110_06<>k.F105_01) "
                       "order by k.F105_02, k.F105_09, k.F105_01")
            .arg(nightBefore, range),
        params);
    while (q.next())
        out.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                    ToCents(q.value(2).toDouble()), DayFromStorage(q.value(3)),
                    q.value(4).toString().trimmed(), q.value(5).toString().trimmed()});
    q.finish();
    return out;
}

int PostUnpostedRoomRevenue(platform::Connection &conn) {
    if (!RoomRevenueColumns(conn)) return 0;
    const QList<UnpostedSettlement> all = UnpostedSettlements(conn);
    // The stays those settlements may pay for, with their nights in order, read at once: a database
    // of years posts its history in one pass.
    QHash<QString, QList<QDate>> nightsOf;
    {
        QSet<QString> holders;
        for (const UnpostedSettlement &s : all)
            if (!s.stayHolder.isEmpty() && s.stayPostedBy.isEmpty()) holders.insert(s.stayHolder);
        if (holders.isEmpty()) return 0;
        QSet<QString> postedStays; // a night of theirs names a settlement: paid already
        QSqlQuery q =
            conn.run(QStringLiteral("Select F110_04, F110_02, F110_06 from FJRQK Where F110_03=:stay "
                                    "order by F110_04, F110_02"),
                     {{QStringLiteral("stay"), NightKind::Stay}});
        while (q.next()) {
            const QString holder = q.value(0).toString().trimmed();
            if (!holders.contains(holder)) continue;
            nightsOf[holder].append(DayFromStorage(q.value(1)));
            if (!q.value(2).toString().trimmed().isEmpty()) postedStays.insert(holder);
        }
        q.finish();
        for (const QString &holder : postedStays)
            nightsOf.remove(holder);
    }
    // The nights the night audit charged them (an older workstation settling a stay the audit charged).
    QHash<QString, QHash<QDate, qint64>> chargedOf;
    if (RoomChargeColumns(conn)) {
        QSqlQuery q =
            conn.run(QStringLiteral("Select F112_02, F112_13, F112_07 from XFRZK Where F112_13 is not null"));
        while (q.next()) {
            const QString holder = q.value(0).toString().trimmed();
            if (nightsOf.contains(holder))
                chargedOf[holder][DayFromStorage(q.value(1))] += ToCents(q.value(2).toDouble());
        }
        q.finish();
    }
    int posted = 0;
    platform::Transaction tx(conn);
    ShareWriter writer(conn, true);
    QSet<std::pair<QString, QDate>> roomDaysSeen;
    for (const UnpostedSettlement &s : all) {
        // In the order they pay: only a room's first settlement of a day pays for a stay. A posted one
        // before it would have posted this stay (stayPostedBy), so the first unposted one is the first.
        const bool first = !roomDaysSeen.contains({s.room, s.day});
        roomDaysSeen.insert({s.room, s.day});
        if (!first || s.stayHolder.isEmpty() || !s.stayPostedBy.isEmpty()) continue;
        auto nights = nightsOf.find(s.stayHolder);
        if (nights == nightsOf.end() || !endsTheNightBefore(*nights, s.day)) continue;
        writer.write(s.number, s.cents, s.stayHolder, *nights, chargedOf.value(s.stayHolder));
        nightsOf.erase(nights); // paid
        ++posted;
    }
    writer.finish();
    tx.commit();
    return posted;
}

} // namespace lumvard
