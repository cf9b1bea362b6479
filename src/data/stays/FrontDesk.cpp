#include "data/stays/FrontDesk.h"

#include "data/audit/BusinessDay.h"
#include "data/ledger/RoomCharges.h"

#include "data/DM.h"
#include "data/RowWrites.h"
#include "data/SqlCreateTable.h"
#include "data/calendar/RoomNights.h"
#include "data/calendar/RoomRevenue.h"
#include "data/ledger/Amounts.h"
#include "data/ledger/Ledger.h"
#include "data/rooms/RoomStatus.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "platform/Command.h"
#include "platform/Connection.h"

#include <QSqlQuery>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace lumvard {

namespace {

// The stay's nights once it is settled: the nights before the settlement day stay (they were sold),
// the settlement day's and later ones are let go. The nights the guest slept are the stay's: in the room
// it leaves, those nobody holds are held for it, and those an open booking held (made for nights the guest
// then stayed on into; that guest slept elsewhere) become the stay's. A stay settled on its first day
// holds no night then: the room is free for the next guest that evening (the stay still counts as one
// night sold, from its settlement).
void settleNights(platform::Connection &conn, const QString &checkInNo, const QString &room,
                  const QDate &settledOn) {
    std::optional<NightRange> held = HeldRange(conn, NightKind::Stay, checkInNo);
    if (!held) return; // a stay from before the calendar
    ReleaseNights(conn, NightKind::Stay, checkInNo, settledOn);
    // Nights before its check-in day were carried to it by a workstation whose clock was still on the day
    // before, only to keep the occupied room from being sold there; never sold, they go with the guest.
    QSqlQuery q = conn.run(QStringLiteral("Select F104_15 From RZK Where F104_01=:no"),
                           {{QStringLiteral("no"), checkInNo}});
    const QDate firstDay = q.next() ? platform::Connection::dateTimeFromStorage(q.value(0)).date() : QDate();
    q.finish();
    if (firstDay.isValid() && held->from < firstDay) {
        platform::Command::run(
            conn, QStringLiteral("Delete From FJRQK Where F110_04=:no and F110_03=:stay and F110_02<:nfirst"),
            {{QStringLiteral("no"), checkInNo},
             {QStringLiteral("stay"), NightKind::Stay},
             {QStringLiteral("nfirst"), NightText(firstDay)}});
        held->from = firstDay;
    }
    if (held->from >= settledOn) return;
    platform::Command::run(
        conn,
        QStringLiteral("Update FJRQK set F110_03=:stay, F110_04=:no Where F110_01=:room and F110_03=:booking "
                       "and F110_02>=:nfrom and F110_02<:nto and not exists (Select 1 From FJRQK s Where "
                       "s.F110_04=:no and s.F110_03=:stay and s.F110_02=FJRQK.F110_02)"),
        {{QStringLiteral("stay"), NightKind::Stay},
         {QStringLiteral("no"), checkInNo},
         {QStringLiteral("room"), room},
         {QStringLiteral("booking"), NightKind::Booking},
         {QStringLiteral("nfrom"), NightText(held->from)},
         {QStringLiteral("nto"), NightText(settledOn)}});
    FillNights(conn, room, held->from, settledOn, NightKind::Stay, checkInNo, kNightCarried);
}

template <class Write, class Renumber>
bool writeNumbered(TFDM &dm, const QString &table, const QString &key, QString &number, Write write,
                   Renumber nextNumber) {
    return WriteNumbered(
        dm.DBConn, write, [&] { return NumberTaken(dm.DBConn, table, key, number); },
        [&] { number = nextNumber(dm); });
}

} // namespace

double StayDays(const QDateTime &checkedInAt, const QDateTime &now) {
    const qint64 days = checkedInAt.date().daysTo(now.date());
    if (days <= 0) return 1;
    const int hour = now.time().hour();
    if (hour >= 17) return double(days) + 1;
    if (hour >= 13) return double(days) + 0.5;
    return double(days);
}

double RoomCharge(double actualPrice, double days) {
    return roundMoney(actualPrice * days);
}

bool IsValidRate(double rate) {
    return rate > 0 && rate <= 1;
}

double ActualPrice(double standardPrice, double rate) {
    return roundMoney(standardPrice * rate);
}

double CheckInTotal(double actualPrice, double deposit) {
    return roundMoney(actualPrice + deposit);
}

QDate EarliestDeparture(const QDate &today) {
    return today.addDays(1);
}

QString NextCheckInNumber(TFDM &dm) {
    return NextSerialNo(dm, QStringLiteral("RZK"), QStringLiteral("F104_01"), 8, false);
}

QString NextSettlementNumber(TFDM &dm) {
    return NextSerialNo(dm, QStringLiteral("KRXFK"), QStringLiteral("F105_01"), 8, false);
}

bool RegisterCheckIn(TFDM &dm, CheckIn &c) {
    return RegisterCheckIn(dm, c, RoomStatusWord::Vacant, [] { return true; });
}

bool RegisterCheckIn(TFDM &dm, CheckIn &c, const QString &fromStatus,
                     const std::function<bool()> &alsoInSameTransaction) {
    if (!c.checkedInAt.isValid()) throw Error(QStringLiteral("入住时间无效!"));
    // What is written is checked here, whatever a window showed: the rate, the price it gives, a
    // deposit of 0 or more, and a total that is always price + deposit.
    if (!IsValidRate(c.rate)) throw Error(QStringLiteral("折价率录入不规范!"));
    const double expected = ActualPrice(c.standardPrice, c.rate);
    if (std::abs(c.actualPrice - expected) > 1e-9 * std::max(1.0, std::abs(expected)))
        throw Error(
            QStringLiteral("实际价%1不等于标准价%2乘以折价率%3!")
                .arg(formatGeneral(c.actualPrice), formatGeneral(c.standardPrice), formatGeneral(c.rate)));
    c.deposit = CheckAmount(c.deposit, kDepositRule); // 0 or more, to the cent, within the house limit
    const QDate firstNight = c.checkedInAt.date();
    if (!c.plannedDeparture.isValid()) c.plannedDeparture = EarliestDeparture(firstNight);
    if (c.plannedDeparture <= firstNight) throw Error(QStringLiteral("预离日期必须在入住日期之后!"));
    c.total = CheckInTotal(c.actualPrice, c.deposit);
    auto values = [&c] {
        return QVariantMap{
            {QStringLiteral("F104_01"), c.number},
            {QStringLiteral("F104_02"), c.room},
            {QStringLiteral("F104_03"), c.category},
            {QStringLiteral("F104_04"), c.standardPrice},
            {QStringLiteral("F104_05"), c.rate},
            {QStringLiteral("F104_06"), c.actualPrice},
            {QStringLiteral("F104_07"), c.deposit},
            {QStringLiteral("F104_08"), c.total},
            {QStringLiteral("F104_09"), c.guest},
            {QStringLiteral("F104_10"), c.documentType},
            {QStringLiteral("F104_11"), c.documentNo},
            {QStringLiteral("F104_12"), c.address},
            {QStringLiteral("F104_13"), c.companions},
            {QStringLiteral("F104_14"), c.operatorCode},
            {QStringLiteral("F104_15"), c.checkedInAt},
            {QStringLiteral("F104_16"), QStringLiteral("否")},
            {QStringLiteral("F104_17"), 0},
        };
    };
    CheckWidths(dm.DBConn, QStringLiteral("RZK"), values());
    return NamingTakenNights(dm.DBConn, [&] {
        return writeNumbered(
            dm, QStringLiteral("RZK"), QStringLiteral("F104_01"), c.number,
            [&] {
                // The open stays and reservations carried to tonight first, before any row is locked
                // (see CarryNightsForward). Then the caller's row (a reservation) before the room, in the
                // order the cancellation takes them: two workstations then never wait on each other in a
                // circle. The room's row lock makes a second check-in wait here and then find it taken.
                CarryNightsForward(dm.DBConn, Today());
                if (alsoInSameTransaction && !alsoInSameTransaction()) return false;
                if (!ChangeRoomStatus(dm.DBConn, c.room, fromStatus, RoomStatusWord::Occupied)) return false;
                const QVariantMap v = values();
                platform::Command::run(dm.DBConn, InsertSql(QStringLiteral("RZK"), v), v);
                HoldNights(dm.DBConn, c.room, firstNight, c.plannedDeparture, NightKind::Stay, c.number);
                RecordCheckInPayments(dm.DBConn, c);
                return true;
            },
            NextCheckInNumber);
    });
}

bool SettleCheckIn(TFDM &dm, const QString &checkInNumber, Settlement &s,
                   const std::function<bool()> &alsoInSameTransaction) {
    if (!s.cashierTime.isValid() || !s.settledOn.isValid()) throw Error(QStringLiteral("结帐时间无效!"));
    auto values = [&s] {
        return QVariantMap{
            {QStringLiteral("F105_01"), s.number},
            {QStringLiteral("F105_02"), s.room},
            {QStringLiteral("F105_03"), s.category},
            {QStringLiteral("F105_04"), s.item},
            {QStringLiteral("F105_05"), s.price},
            {QStringLiteral("F105_06"), s.days},
            {QStringLiteral("F105_07"), s.charge},
            {QStringLiteral("F105_08"), s.operatorCode},
            {QStringLiteral("F105_09"), s.cashierTime},
            {QStringLiteral("F105_10"), QDateTime(s.settledOn, QTime(0, 0))},
            {QStringLiteral("F105_11"), formatMonth(s.settledOn)},
        };
    };
    CheckWidths(dm.DBConn, QStringLiteral("KRXFK"), values());
    return writeNumbered(
        dm, QStringLiteral("KRXFK"), QStringLiteral("F105_01"), s.number,
        [&] {
            // The business day before the stay's row: the order the night audit takes them in, so that a
            // checkout and a close at the same moment never wait on each other.
            LockBusinessDay(dm.DBConn);
            const int closed = platform::Command::run(
                dm.DBConn,
                QStringLiteral(
                    "Update RZK set F104_16=:yes Where F104_01=:no and F104_02=:room and F104_16=:open"),
                {{QStringLiteral("yes"), QStringLiteral("是")},
                 {QStringLiteral("no"), checkInNumber},
                 {QStringLiteral("room"), s.room},
                 {QStringLiteral("open"), QStringLiteral("否")}});
            if (closed != 1) return false;
            const QVariantMap v = values();
            platform::Command::run(dm.DBConn, InsertSql(QStringLiteral("KRXFK"), v), v);
            settleNights(dm.DBConn, checkInNumber, s.room, s.settledOn);
            // The room charge: what the nights were charged, and the difference now.
            if (s.item == kRoomChargeItem)
                SettleRoomCharges(dm.DBConn, checkInNumber, s.room, s.charge, s.operatorCode, s.cashierTime);
            PostRoomRevenue(dm.DBConn, s.number);
            return !alsoInSameTransaction || alsoInSameTransaction();
        },
        NextSettlementNumber);
}

} // namespace lumvard
