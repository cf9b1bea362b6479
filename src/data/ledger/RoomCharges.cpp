/*
 * Writes and reads the nightly room-charge rows in XFRZK and keeps a stay's room charges equal to
 * its checkout settlement. Charge numbers are the table's highest plus one, 8 digits, read fresh
 * by every writer, so writers must hold the business day. ChargeNight inserts one row per open
 * stay in a single insert-select, then copies the amounts onto the calendar's nights.
 * SettleRoomCharges and RecordRoomChargeCorrection add settled rows without a night for whatever
 * the nights do not cover. Each reader and writer except ChargeNight and NextChargeNumber first
 * checks that the newer columns exist, and does nothing without them.
 */
#include "data/ledger/RoomCharges.h"

#include "data/audit/BusinessDay.h"
#include "data/calendar/RoomNights.h"
#include "data/ledger/ExtraCharges.h"
#include "data/ledger/Ledger.h"
#include "foundation/Errors.h"
#include "platform/Command.h"

#include <QSqlQuery>

namespace lumvard {

namespace {

qint64 highestChargeNumber(platform::Connection &conn) {
    // The key's own maximum (a condition on it would make SQLite read the whole index); the column's
    // default "-1" sorts below every number and counts as none.
    QSqlQuery q = conn.run(QStringLiteral("Select MAX(F112_01) from XFRZK"));
    qint64 highest = 0;
    // Null (an empty table) and the default "-1" both give 0. Any other non-numeric highest value
    // throws instead of being numbered over.
    if (q.next() && !q.value(0).isNull() && q.value(0).toString().trimmed() != QLatin1String("-1")) {
        bool ok = false;
        highest = q.value(0).toString().trimmed().toLongLong(&ok);
        if (!ok) throw Error(QStringLiteral("消费流水号\"%1\"不是数字!").arg(q.value(0).toString()));
    }
    q.finish();
    return highest;
}

// The largest number that fits in 8 digits.
constexpr qint64 kLargestChargeNumber = 99999999;

} // namespace

bool RoomChargeColumns(platform::Connection &conn) {
    const platform::TableSchema &charges = conn.tableSchema(QStringLiteral("XFRZK"));
    // True only when all three columns exist.
    return charges.indexOf(QStringLiteral("F112_12")) >= 0 &&
           charges.indexOf(QStringLiteral("F112_13")) >= 0 && charges.indexOf(QStringLiteral("F112_14")) >= 0;
}

QString NextChargeNumber(platform::Connection &conn) {
    const qint64 next = highestChargeNumber(conn) + 1;
    if (next > kLargestChargeNumber) throw Error(QStringLiteral("消费流水号已用完,无法生成新编号!"));
    // A highest of 42 gives "00000043". A highest of 99999999 throws.
    return QString::number(next).rightJustified(8, QLatin1Char('0'));
}

int ChargeNight(platform::Connection &conn, const QDate &night, const QDate &businessDay, const QDateTime &at,
                const QString &operatorCode) {
    const bool pg = conn.engine() == platform::Engine::PostgreSQL;
    // Read once; each inserted row gets base plus its rank among the stays by F104_01. With base
    // 42 and three stays, the rows get 00000043 to 00000045.
    const qint64 base = highestChargeNumber(conn);
    // Numbered after the highest in the statement itself; the writers of charges wait for the business
    // day this close holds, so nobody takes a number meanwhile.
    const QString number =
        pg ? QStringLiteral("lpad(cast(:base + row_number() over (order by r.F104_01) as text), 8, '0')")
           : QStringLiteral("substr('00000000' || (:base + row_number() over (order by r.F104_01)), -8)");
    // "否" written out: the open stays are read through the partial index of the open rooms.
    const int charged = platform::Command::run(
        conn,
        QStringLiteral(
            "Insert into XFRZK (F112_01, F112_02, F112_03, F112_04, F112_05, F112_06, F112_07, F112_08, "
            "F112_09, F112_10, F112_11, F112_12, F112_13, F112_14) Select %1, r.F104_01, r.F104_02, "
            ":item, 1, r.F104_06, r.F104_06, %2, :op, :open, '', %3, %4, :kind from RZK r Where "
            "r.F104_16='否' and %5<:next and not exists (Select 1 from XFRZK x Where "
            "x.F112_02=r.F104_01 and x.F112_13=:night)")
            .arg(number, TypedParam(conn, QStringLiteral("at"), QStringLiteral("timestamp")),
                 TypedParam(conn, QStringLiteral("bday"), QStringLiteral("date")),
                 TypedParam(conn, QStringLiteral("night"), QStringLiteral("date")),
                 // Not through the check-in time's index, which holds the whole history: SQLite's "+"
                 // leaves the column unindexed, so the open rooms' partial index is taken.
                 pg ? QStringLiteral("r.F104_15") : QStringLiteral("+r.F104_15")),
        {{QStringLiteral("base"), base},
         {QStringLiteral("item"), kRoomChargeItem},
         {QStringLiteral("at"), at},
         {QStringLiteral("op"), operatorCode},
         {QStringLiteral("open"), ChargeState::Open},
         {QStringLiteral("bday"), NightText(businessDay)},
         {QStringLiteral("night"), NightText(night)},
         {QStringLiteral("kind"), ChargeKind::Room},
         {QStringLiteral("next"), QDateTime(night.addDays(1), QTime(0, 0))}});
    // Checked after the insert: base 99999998 with 3 stays throws here.
    if (base + charged > kLargestChargeNumber)
        throw Error(QStringLiteral("消费流水号已用完,无法生成新编号!"));
    // The same amounts onto the stays' nights: the occupancy figures read the revenue per night.
    platform::Command::run(
        conn,
        QStringLiteral(
            "Update FJRQK set F110_05=(Select x.F112_07 from XFRZK x Where x.F112_02=FJRQK.F110_04 and "
            "x.F112_13=FJRQK.F110_02) Where F110_02=:night and F110_03=:stay and exists (Select 1 "
            "from XFRZK y Where y.F112_02=FJRQK.F110_04 and y.F112_13=FJRQK.F110_02)"),
        {{QStringLiteral("night"), NightText(night)}, {QStringLiteral("stay"), NightKind::Stay}});
    // The count is the insert's alone; the calendar update is not counted.
    return charged;
}

QHash<QDate, qint64> ChargedNights(platform::Connection &conn, const QString &checkInNo) {
    QHash<QDate, qint64> out;
    if (!RoomChargeColumns(conn)) return out;
    QSqlQuery q = conn.run(
        QStringLiteral("Select F112_13, F112_07 from XFRZK Where F112_02=:stay and F112_13 is not null"),
        {{QStringLiteral("stay"), checkInNo}});
    // Only rows with a night, that is the night audit's, are counted; settlement and correction
    // rows have none.
    while (q.next())
        out[DayFromStorage(q.value(0))] += ToCents(q.value(1).toDouble());
    q.finish();
    return out;
}

qint64 RoomChargedCents(platform::Connection &conn, const QString &checkInNo) {
    if (!RoomChargeColumns(conn)) return 0;
    QSqlQuery q = conn.run(
        QStringLiteral("Select sum(round(F112_07*100)) from XFRZK Where F112_02=:stay and F112_14=:room"),
        {{QStringLiteral("stay"), checkInNo}, {QStringLiteral("room"), ChargeKind::Room}});
    const qint64 cents = q.next() ? qint64(std::llround(q.value(0).toDouble())) : 0;
    q.finish();
    return cents;
}

namespace {

void insertSettledRoomCharge(platform::Connection &conn, const QString &checkInNo, const QString &room,
                             qint64 cents, const QString &operatorCode, const QDateTime &at,
                             const QDate &day) {
    // The cents become both price and amount, with quantity 1.
    const double amount = double(cents) / 100.0;
    platform::Command::run(
        conn,
        QStringLiteral("Insert into XFRZK (F112_01, F112_02, F112_03, F112_04, F112_05, F112_06, F112_07, "
                       "F112_08, F112_09, F112_10, F112_11, F112_12, F112_14) values (:no, :stay, :room, "
                       ":item, 1, :price, :amount, :at, :op, :settled, '', :bday, :kind)"),
        {{QStringLiteral("no"), NextChargeNumber(conn)},
         {QStringLiteral("stay"), checkInNo},
         {QStringLiteral("room"), room},
         {QStringLiteral("item"), kRoomChargeItem},
         {QStringLiteral("price"), amount},
         {QStringLiteral("amount"), amount},
         {QStringLiteral("at"), at},
         {QStringLiteral("op"), operatorCode},
         {QStringLiteral("settled"), ChargeState::Settled},
         {QStringLiteral("bday"), NightText(day)},
         {QStringLiteral("kind"), ChargeKind::Room}});
}

} // namespace

qint64 SettleRoomCharges(platform::Connection &conn, const QString &checkInNo, const QString &room,
                         double roomCharge, const QString &operatorCode, const QDateTime &at) {
    if (!RoomChargeColumns(conn)) return 0;
    // Taken before the total is read and the row is numbered, so no other writer can add a charge
    // in between.
    const QDate day = LockBusinessDay(conn);
    // Nights charged at 2 × 288.00 make 57600 cents. A settlement of 598.00 then adds a row of
    // 22.00, and one of 500.00 adds −76.00.
    const qint64 difference = ToCents(roomCharge) - RoomChargedCents(conn, checkInNo);
    if (difference != 0) insertSettledRoomCharge(conn, checkInNo, room, difference, operatorCode, at, day);
    // Marks the stay's open room rows settled; the difference row was written settled already.
    platform::Command::run(
        conn,
        QStringLiteral(
            "Update XFRZK set F112_10=:settled Where F112_02=:stay and F112_14=:room and F112_10=:open"),
        {{QStringLiteral("settled"), ChargeState::Settled},
         {QStringLiteral("stay"), checkInNo},
         {QStringLiteral("room"), ChargeKind::Room},
         {QStringLiteral("open"), ChargeState::Open}});
    return difference;
}

void RecordRoomChargeCorrection(platform::Connection &conn, const QString &checkInNo, const QString &room,
                                qint64 cents, const QString &operatorCode, const QDateTime &at) {
    // Returns before taking the business day when there is nothing to write.
    if (cents == 0 || !RoomChargeColumns(conn)) return;
    insertSettledRoomCharge(conn, checkInNo, room, cents, operatorCode, at, LockBusinessDay(conn));
}

} // namespace lumvard
