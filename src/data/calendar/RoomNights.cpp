#include "data/calendar/RoomNights.h"

#include "platform/Command.h"

#include <QSqlQuery>

namespace lumvard {

namespace {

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

} // namespace

QDate DayFromStorage(const QVariant &v) {
    if (v.metaType().id() == QMetaType::QDate) return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
    // SQLite's "yyyy-MM-dd..." read digit by digit: the chart and the figures read one per night, and a
    // date format's parse was most of their time.
    const QString text = v.toString();
    if (text.size() < 10 || text.at(4) != u'-' || text.at(7) != u'-') return {};
    int parts[3] = {0, 0, 0};
    const int at[3] = {0, 5, 8}, length[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = at[p]; i < at[p] + length[p]; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9') return {};
            parts[p] = parts[p] * 10 + (c - u'0');
        }
    return QDate(parts[0], parts[1], parts[2]);
}

QString NightText(const QDate &night) {
    return night.toString(QStringLiteral("yyyy-MM-dd"));
}

QString NightTakenMessage(const HeldNight &held) {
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
    return QStringLiteral("房间%1在%2%3%4,请另选房间或日期!").arg(held.room, day, what, who);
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

void HoldNights(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to,
                const QString &kind, const QString &holder) {
    if (!from.isValid() || !to.isValid() || from >= to) return;
    if (auto held = FirstHeldNight(conn, room, from, to)) throw NightTaken(*held);
    // Every night in one statement (a round trip per night made a week's booking several times
    // slower on the server), in ascending order: two workstations taking overlapping ranges wait on
    // each other in one direction only. A night another workstation took since the check is left out
    // (after waiting for it to commit) rather than aborting the transaction, so that the night and its
    // holder can be read here: not one this write let go of itself and takes back by rolling back.
    QString sql = QStringLiteral("Insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ");
    QVariantMap params;
    int nights = 0;
    for (QDate night = from; night < to; night = night.addDays(1), ++nights) {
        const QString n = QString::number(nights);
        if (nights > 0) sql += QStringLiteral(", ");
        sql += QStringLiteral("(:room%1, :night%1, :kind%1, :holder%1)").arg(n);
        params.insert(QStringLiteral("room") + n, room);
        params.insert(QStringLiteral("night") + n, NightText(night));
        params.insert(QStringLiteral("kind") + n, kind);
        params.insert(QStringLiteral("holder") + n, holder);
    }
    sql += QStringLiteral(" on conflict do nothing");
    if (platform::Command::run(conn, sql, params) == nights) return;
    if (auto held = FirstHeldNight(conn, room, from, to, kind, holder)) throw NightTaken(*held);
    // Let go again meanwhile: which night it was is read once this transaction is over.
    throw NightTaken(HeldNight{room, from, {}, {}, {}}, to);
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

SqlFilter FreeForNights(const QString &roomColumn, const QString &param, const QDate &from, const QDate &to,
                        const QString &exceptKind, const QString &exceptHolder) {
    const QString p1 = param + QStringLiteral("_from");
    const QString p2 = param + QStringLiteral("_to");
    SqlFilter f;
    QString except;
    if (!exceptHolder.isEmpty()) {
        const QString pk = param + QStringLiteral("_kind");
        const QString ph = param + QStringLiteral("_holder");
        except = QStringLiteral(" and not (FJRQK.F110_03=:%1 and FJRQK.F110_04=:%2)").arg(pk, ph);
        f.params.insert(pk, exceptKind);
        f.params.insert(ph, exceptHolder);
    }
    f.sql =
        QStringLiteral("not exists (Select 1 from FJRQK Where FJRQK.F110_01=%1 and FJRQK.F110_02>=:%2 and "
                       "FJRQK.F110_02<:%3%4)")
            .arg(roomColumn, p1, p2, except);
    f.params.insert(p1, NightText(from));
    f.params.insert(p2, NightText(to));
    return f;
}

void CloseForRepair(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to) {
    NamingTakenNights(conn, [&] {
        platform::Transaction t(conn);
        HoldNights(conn, room, from, to, NightKind::Repair, room);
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
