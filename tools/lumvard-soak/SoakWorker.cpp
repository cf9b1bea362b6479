/*
 * Runs one simulated front-desk workstation against the shared database: RunWorker builds a
 * Workstation, whose run() loop draws one of sixteen weighted operations per round and counts its
 * outcome. Each operation reads candidates the way a window would list them, picks one with the
 * workstation's own seeded generator, pauses via think(), then writes through the data layer,
 * logging an Event only for accepted writes. The operations from SoakBookings and SoakRooms get a
 * Desk that routes back into this workstation's generator, pause, log and check-in builder. A
 * shared SOAKTICK row drives one clock for all workstations, so dates advance together however
 * fast each one runs.
 */
#include "SoakWorker.h"
#include "SoakBookings.h"
#include "SoakDatabase.h"
#include "SoakRooms.h"

#include "SoakLog.h"

#include "data/DM.h"
#include "data/SqlCreateTable.h"
#include "data/calendar/RoomNights.h"
#include "data/ledger/Ledger.h"
#include "data/rooms/RoomStatus.h"
#include "data/stays/Checkout.h"
#include "data/stays/DepositSupplement.h"
#include "data/stays/FrontDesk.h"
#include "data/stays/ReservationCancel.h"
#include "data/stays/ReservationTakeUp.h"
#include "foundation/Clock.h"
#include "platform/Command.h"
#include "platform/Query.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>
#include <functional>

namespace lumvard::soak {

namespace {

// How many times reserve() draws a fresh reservation number after a unique violation on a number
// another workstation took first; past this the error propagates to run() and counts as an error.
constexpr int kNumberAttempts = 20;

class Workstation {
public:
    // The seed is computed in 64 bits and truncated, e.g. seed 1 and index 2 give 1000003 + 15838
    // = 1015841, so workstations sharing a seed still draw different streams while the same plan
    // repeats its own draws.
    Workstation(TFDM &dm, const WorkerPlan &plan, QTextStream &log)
        : m_dm(dm)
        , m_plan(plan)
        , m_log(log)
        , m_random(quint32(plan.seed * 1000003u + quint64(plan.index) * 7919u)) {}

    WorkerTally run();

private:
    Outcome reserve();
    Outcome cancel();
    Outcome takeUp();
    Outcome checkIn();
    Outcome supplement();
    Outcome checkOut();
    Outcome housekeeping();

    // The advance bookings (SoakBookings).
    Desk desk() {
        // Built on each call, so it carries m_operator as run() has already set it; the lambdas
        // send the bookings and rooms operations through this workstation's pause, log and
        // check-in builder.
        return Desk{m_dm,
                    m_random,
                    [this] { think(); },
                    [this](const Event &e) { log(e); },
                    [this](const QString &room, qint64 cents) { return newCheckIn(room, cents); },
                    m_operator,
                    m_plan.index};
    }
    Outcome atDesk(Outcome (*operation)(Desk &)) {
        Desk d = desk();
        return operation(d);
    }
    Outcome book() { return atDesk(BookRooms); }
    Outcome cancelBooking() { return atDesk(CancelABooking); }
    Outcome checkInBooking() { return atDesk(CheckInABooking); }
    Outcome moveBooking() { return atDesk(MoveABooking); }
    Outcome noShow() { return atDesk(MarkANoShow); }
    Outcome moveDeparture() { return atDesk(MoveAStayDeparture); }
    Outcome changeRoom() { return atDesk(ChangeAStayRoom); }
    Outcome closeForRepair() { return atDesk(CloseARoomForRepair); }
    Outcome reopenAfterRepair() { return atDesk(ReopenARoomAfterRepair); }

    // Rooms reading `status` now, as a window's room list shows them.
    QStringList roomsReading(const QString &status);
    struct OpenCheckIn {
        QString number, room, category;
        double actualPrice = 0, deposit = 0;
        QDateTime checkedInAt;
    };
    QList<OpenCheckIn> openCheckIns();
    struct Room {
        QString category;
        double price = 0;
    };
    Room roomDetails(const QString &room);

    // The list must not be empty: every caller returns Idle on an empty list before picking.
    template <class T> const T &pick(const QList<T> &list) {
        return list.at(m_random.bounded(int(list.size())));
    }
    // The operator looks at the form before pressing the button.
    void think() {
        // bounded(n+1) is inclusive of thinkMs, e.g. 2 gives a pause of 0, 1 or 2 ms; zero or less
        // skips the sleep.
        if (m_plan.thinkMs > 0) QThread::msleep(m_random.bounded(m_plan.thinkMs + 1));
    }
    qint64 randomCents(int lowYuan, int highYuan) {
        // The upper bound of bounded is exclusive, hence the +1: (100, 800) yields 10000 to 80000
        // cents inclusive.
        return qint64(m_random.bounded(lowYuan * 100, highYuan * 100 + 1));
    }
    CheckIn newCheckIn(const QString &room, qint64 depositCents);
    void log(Event e) { writeEvent(m_log, e); }
    // The shared clock's next tick (0 first), counted in the database's SOAKTICK.
    qint64 nextTick() {
        // The increment and the read share one transaction, so the value read is the one this
        // workstation's update produced; a missing row reads as 1, giving tick 0.
        platform::Transaction t(m_dm.DBConn);
        platform::Command::run(m_dm.DBConn, QStringLiteral("Update SOAKTICK set n=n+1"));
        QSqlQuery q = m_dm.DBConn.run(QStringLiteral("Select n From SOAKTICK"));
        const qint64 n = q.next() ? q.value(0).toLongLong() : 1;
        q.finish();
        t.commit();
        return n - 1;
    }

    TFDM &m_dm;
    WorkerPlan m_plan;
    QTextStream &m_log;
    QRandomGenerator m_random;
    QString m_operator;
};

// Operator codes are 1000 plus the index, e.g. index 3 logs as "1003".
WorkerTally Workstation::run() {
    m_operator = QString::number(1000 + m_plan.index);
    struct Operation {
        const char *name;
        int weight;
        Outcome (Workstation::*run)();
    };
    // Weighted so that rooms keep moving through every status.
    const Operation operations[] = {
        {"reserve", 3, &Workstation::reserve},
        {"cancel", 1, &Workstation::cancel},
        {"take up", 2, &Workstation::takeUp},
        {"check in", 3, &Workstation::checkIn},
        {"deposit", 3, &Workstation::supplement},
        {"check out", 3, &Workstation::checkOut},
        {"housekeeping", 2, &Workstation::housekeeping},
        {"book", 3, &Workstation::book},
        {"cancel booking", 1, &Workstation::cancelBooking},
        {"check in booking", 2, &Workstation::checkInBooking},
        {"move booking", 1, &Workstation::moveBooking},
        {"no-show", 1, &Workstation::noShow},
        {"move departure", 2, &Workstation::moveDeparture},
        {"change room", 2, &Workstation::changeRoom},
        {"close for repair", 1, &Workstation::closeForRepair},
        {"reopen after repair", 1, &Workstation::reopenAfterRepair},
    };
    // The weights sum to 31; a draw from [0, 31) selects an operation in proportion to its weight.
    int total = 0;
    for (const Operation &o : operations)
        total += o.weight;

    // One entry per operation in table order, so the index found by the draw also indexes this
    // list.
    WorkerTally tally;
    for (const Operation &o : operations)
        tally.byOperation.append({QString::fromLatin1(o.name), {}});
    // One clock for every workstation, as the server's clock is theirs: each round moves it on by its
    // share of a round (a workstation whose date differs is a case of its own, tested apart). Counted in
    // the database, so that a fast workstation does not run days ahead of a slow one.
    ScopedClock clock(m_plan.clockStart);
    // Clamped so a plan with zero workers cannot divide by zero below.
    const int workers = std::max(1, m_plan.workers);
    for (int round = 0; round < m_plan.rounds; ++round) {
        const qint64 tick = nextTick();
        // Each tick moves the clock by a share of a round, e.g. 53 minutes and 4 workers give 795
        // s per tick, so tick 10 sets clockStart + 7950 s and four rounds, one per workstation,
        // add 53 minutes.
        clock.set(m_plan.clockStart.addSecs(tick * m_plan.minutesPerRound * 60 / workers));
        // Subtracts weights until the draw falls inside one, e.g. draw 4: reserve (3) leaves 1,
        // cancel (1) leaves 0, then 0 < 2 stops at "take up", index 2; since draw < total the walk
        // always stops inside the table.
        int draw = m_random.bounded(total);
        int drawn = 0;
        for (const Operation &o : operations) {
            if (draw < o.weight) break;
            draw -= o.weight;
            ++drawn;
        }
        const Operation *op = &operations[drawn];
        OperationTally &ofOp = tally.byOperation[drawn].second;
        // Any std::exception ends only this round: it is counted and logged and the loop goes on
        // to the next round.
        try {
            switch ((this->*op->run)()) {
            case Outcome::Accepted:
                ++tally.accepted;
                ++ofOp.accepted;
                break;
            case Outcome::Refused:
                ++tally.refused;
                ++ofOp.refused;
                break;
            case Outcome::Idle:
                ++tally.idle;
                ++ofOp.idle;
                break;
            }
        } catch (const std::exception &e) {
            // What the operator would see in the error box: the operation did not go through.
            ++tally.errors;
            ++ofOp.errors;
            Event ev;
            ev.kind = EventKind::Error;
            // Reads like "round 5 reserve: <message>", with the round counted from one.
            ev.text = QStringLiteral("round %1 %2: %3")
                          .arg(round + 1)
                          .arg(QString::fromLatin1(op->name), QString::fromStdString(e.what()));
            log(ev);
        }
    }
    return tally;
}

// Values are trimmed, as every read in this file does, before they are compared or written back.
QStringList Workstation::roomsReading(const QString &status) {
    QStringList rooms;
    QSqlQuery q =
        m_dm.DBConn.run(QStringLiteral("Select F103_01 From FJK Where F103_04=:status Order by F103_01"),
                        {{QStringLiteral("status"), status}});
    while (q.next())
        rooms << q.value(0).toString().trimmed();
    q.finish();
    return rooms;
}

// A room with no row returns an empty category and a price of 0.
Workstation::Room Workstation::roomDetails(const QString &room) {
    QSqlQuery q = m_dm.DBConn.run(QStringLiteral("Select F103_02, F103_05 From FJK Where F103_01=:room"),
                                  {{QStringLiteral("room"), room}});
    Room r;
    if (q.next()) {
        r.category = q.value(0).toString().trimmed();
        r.price = q.value(1).toDouble();
    }
    q.finish();
    return r;
}

// Only rows whose F104_16 reads kOpen, in check-in number order, so the random pick sees a stable
// list.
QList<Workstation::OpenCheckIn> Workstation::openCheckIns() {
    QList<OpenCheckIn> list;
    QSqlQuery q =
        m_dm.DBConn.run(QStringLiteral("Select F104_01, F104_02, F104_03, F104_06, F104_07, F104_15 "
                                       "From RZK Where F104_16=:open Order by F104_01"),
                        {{QStringLiteral("open"), kOpen}});
    while (q.next()) {
        OpenCheckIn c;
        c.number = q.value(0).toString().trimmed();
        c.room = q.value(1).toString().trimmed();
        c.category = q.value(2).toString().trimmed();
        c.actualPrice = q.value(3).toDouble();
        c.deposit = q.value(4).toDouble();
        c.checkedInAt = platform::Connection::dateTimeFromStorage(q.value(5));
        list << c;
    }
    q.finish();
    return list;
}

// The rate is 0.8 one time in four, else 1.0; the deposit is cents over 100, e.g. 12345 becomes
// 123.45; the document number ends with a zero-padded random four digits, e.g. 37 becomes "0037".
CheckIn Workstation::newCheckIn(const QString &room, qint64 depositCents) {
    const Room details = roomDetails(room);
    CheckIn c;
    c.number = NextCheckInNumber(m_dm);
    c.room = room;
    c.category = details.category;
    c.standardPrice = details.price;
    c.rate = m_random.bounded(4) == 0 ? 0.8 : 1.0;
    c.actualPrice = ActualPrice(c.standardPrice, c.rate);
    c.deposit = double(depositCents) / 100.0;
    c.total = CheckInTotal(c.actualPrice, c.deposit);
    c.guest = QStringLiteral("客%1").arg(m_plan.index);
    c.documentType = QStringLiteral("身份证");
    c.documentNo = QStringLiteral("11010119800101%1").arg(m_random.bounded(10000), 4, 10, QLatin1Char('0'));
    c.address = QStringLiteral("北京");
    c.operatorCode = m_operator;
    c.checkedInAt = Now();
    return c;
}

// The reservation window keeps the new row in its dataset of KRYDK and sends it in the same unit of
// work as the room's change from "空房间" to "预定房"; a number taken meanwhile is replaced.
Outcome Workstation::reserve() {
    // The new row is posted to the dataset's cache first and sent only by applyUpdates inside the
    // transaction, after the room has moved from vacant to reserved and tonight is held; on any
    // refusal the cached row is cancelled so it never reaches the table.
    const QStringList rooms = roomsReading(RoomStatusWord::Vacant);
    if (rooms.isEmpty()) return Outcome::Idle;
    const QString room = pick(rooms);
    platform::Query q106(&m_dm.DBConn);
    q106.setSql(QStringLiteral("select * From KRYDK"));
    q106.open();
    QString number =
        NextSerialNo(m_dm, QStringLiteral("KRYDK"), QStringLiteral("F106_01"), 8, q106.isEmpty());
    q106.append();
    auto set = [&q106](const char *name, const QVariant &value) {
        q106.fieldByName(QLatin1String(name)).setValue(value);
    };
    set("F106_01", number);
    set("F106_02", QStringLiteral("散客"));
    set("F106_03", room);
    set("F106_04", QStringLiteral("预%1").arg(m_plan.index));
    set("F106_05", QStringLiteral("身份证"));
    set("F106_06", QStringLiteral("110101198001010000"));
    set("F106_07", QStringLiteral("上海"));
    // Any amount from 0.00 to 300.00, drawn in whole cents.
    const double advance = double(randomCents(0, 300)) / 100.0;
    set("F106_08", advance);
    set("F106_09", QStringLiteral("13800000000"));
    set("F106_10", m_operator);
    set("F106_11", Now());
    set("F106_13", kOpen);
    think();
    q106.post();
    // Each attempt reruns the whole unit of work with the current number; only a unique violation
    // on that number leads to another attempt.
    for (int attempt = 1;; ++attempt) {
        try {
            platform::Transaction t(m_dm.DBConn);
            CarryNightsForward(m_dm.DBConn, Today()); // first, as the reservation window does
            // A false result means the room no longer read vacant when written, so another
            // workstation took it after the list was read.
            if (!ChangeRoomStatus(m_dm.DBConn, room, RoomStatusWord::Vacant, RoomStatusWord::Reserved)) {
                t.rollback();
                q106.cancelUpdates();
                return Outcome::Refused;
            }
            // Tonight, as the reservation window holds it: booked in advance, it is refused.
            HoldNights(m_dm.DBConn, room, Today(), Today().addDays(1), NightKind::Reservation, number);
            q106.applyUpdates();
            RecordAdvanceDeposit(m_dm.DBConn, LedgerDocument::Reservation, number, advance,
                                 QStringLiteral("微信"), room, QStringLiteral("李四"), m_operator);
            t.commit();
            break;
        } catch (const NightTaken &) {
            q106.cancelUpdates();
            return Outcome::Refused;
        } catch (const platform::DbError &e) {
            // Errors other than a unique violation, or one on the last attempt, go up to run() as
            // errors.
            if (!e.isUniqueViolation() || attempt >= kNumberAttempts) throw;
            QSqlQuery taken = m_dm.DBConn.run(QStringLiteral("Select count(*) From KRYDK Where F106_01=:no"),
                                              {{QStringLiteral("no"), number}});
            const bool isTaken = taken.next() && taken.value(0).toInt() > 0;
            taken.finish();
            // The violation was on some other key, so a new number would not help.
            if (!isTaken) throw;
            number = NextSerialNo(m_dm, QStringLiteral("KRYDK"), QStringLiteral("F106_01"), 8, false);
            q106.edit();
            set("F106_01", number);
            q106.post();
        }
    }
    q106.close();
    Event e;
    e.kind = EventKind::Reserve;
    e.reservation = number;
    e.room = room;
    log(e);
    return Outcome::Accepted;
}

// The cancellation window closes the reservation while still open and frees the room while still
// reserved, together.
Outcome Workstation::cancel() {
    // Picks a reserved room, then its open reservation; none found, or CancelReservation returning
    // false because another workstation moved first, is a refusal.
    const QStringList rooms = roomsReading(RoomStatusWord::Reserved);
    if (rooms.isEmpty()) return Outcome::Idle;
    const QString room = pick(rooms);
    const auto reservation = FindOpenReservation(m_dm.DBConn, room);
    if (!reservation) return Outcome::Refused; // the window shows nothing for it
    // The deposit as shown, paid back by its methods.
    const DepositOutcome deposit{reservation->carry, m_operator, false};
    think();
    if (!CancelReservation(m_dm.DBConn, reservation->number, room, deposit)) return Outcome::Refused;
    Event e;
    e.kind = EventKind::Cancel;
    e.reservation = reservation->number;
    e.room = room;
    log(e);
    return Outcome::Accepted;
}

// Turns a reserved room's open reservation into a check-in, keeping its guest and carried amount;
// a taken night or a failed take-up is a refusal.
Outcome Workstation::takeUp() {
    const QStringList rooms = roomsReading(RoomStatusWord::Reserved);
    if (rooms.isEmpty()) return Outcome::Idle;
    const QString room = pick(rooms);
    const auto reservation = FindOpenReservation(m_dm.DBConn, room);
    if (!reservation) return Outcome::Refused;
    const qint64 deposit = randomCents(100, 800);
    CheckIn c = newCheckIn(room, deposit);
    c.guest = reservation->guest;
    c.carried = reservation->carry;
    // bounded(4) gives 0 to 3, so the stay plans 1 to 4 nights.
    c.plannedDeparture = Today().addDays(1 + m_random.bounded(4));
    think();
    if (RefusedOnTakenNight([&] { return TakeUpReservation(m_dm, reservation->number, c); }) !=
        Outcome::Accepted)
        return Outcome::Refused;
    Event e;
    e.kind = EventKind::TakeUp;
    e.reservation = reservation->number;
    e.checkIn = c.number;
    e.room = room;
    e.cents = deposit;
    log(e);
    return Outcome::Accepted;
}

Outcome Workstation::checkIn() {
    const QStringList rooms = roomsReading(RoomStatusWord::Vacant);
    if (rooms.isEmpty()) return Outcome::Idle;
    const QString room = pick(rooms);
    const qint64 deposit = randomCents(100, 800);
    CheckIn c = newCheckIn(room, deposit);
    c.plannedDeparture = Today().addDays(1 + m_random.bounded(4)); // a walk-in of 1-4 nights
    think();
    // A night already held by another row comes back as a refusal and nothing is logged.
    if (RefusedOnTakenNight([&] { return RegisterCheckIn(m_dm, c); }) != Outcome::Accepted)
        return Outcome::Refused;
    Event e;
    e.kind = EventKind::CheckIn;
    e.checkIn = c.number;
    e.room = room;
    e.cents = deposit;
    log(e);
    return Outcome::Accepted;
}

// The amount is typed: cents often, now and then a zero the window refuses.
Outcome Workstation::supplement() {
    const auto open = openCheckIns();
    if (open.isEmpty()) return Outcome::Idle;
    const OpenCheckIn c = pick(open);
    // One time in ten the typed text is "0", otherwise 1.00 to 500.00 yuan; text the reader does
    // not accept is refused before the database is touched.
    const QString typed = m_random.bounded(10) == 0 ? QStringLiteral("0") : centsText(randomCents(1, 500));
    const SupplementAmount amount = ReadSupplementAmount(typed);
    if (!amount.accepted()) return Outcome::Refused;
    think();
    // The deposit is passed as read before the pause; a false return is a refusal and nothing is
    // logged.
    if (!SupplementDeposit(m_dm.DBConn, c.number, c.deposit, amount.value, QStringLiteral("银行卡"),
                           m_operator))
        return Outcome::Refused;
    Event e;
    e.kind = EventKind::Deposit;
    e.checkIn = c.number;
    e.cents = toCents(amount.value);
    log(e);
    return Outcome::Accepted;
}

// The checkout settles the check-in, then the room-status dialog sets the room to the word chosen.
Outcome Workstation::checkOut() {
    const auto open = openCheckIns();
    if (open.isEmpty()) return Outcome::Idle;
    const OpenCheckIn c = pick(open);
    Settlement s;
    s.number = NextSettlementNumber(m_dm);
    s.room = c.room;
    s.category = c.category;
    s.price = c.actualPrice;
    // Days run from check-in to the shared clock's now, so they grow as ticks move the clock on.
    s.days = StayDays(c.checkedInAt, Now());
    s.charge = RoomCharge(s.price, s.days);
    s.operatorCode = m_operator;
    s.cashierTime = Now();
    CheckoutPayment pay;
    // The account as read before the pause, handed to SettleStay with the settlement.
    pay.seen = ReadStayAccount(m_dm.DBConn, c.number);
    pay.collectMethod = QStringLiteral("银行卡");
    think();
    s.settledOn = Today();
    if (!SettleStay(m_dm, c.number, s, pay)) return Outcome::Refused;
    Event e;
    e.kind = EventKind::Settle;
    e.settlement = s.number;
    e.checkIn = c.number;
    e.room = c.room;
    log(e);
    // After settling, the room is set to vacant or cleaning with even odds, by an update that does
    // not check the word it replaces; a failed update throws and run() counts it as an error.
    const QString word = m_random.bounded(2) == 0 ? RoomStatusWord::Vacant : RoomStatusWord::Cleaning;
    if (!m_dm.ExecSql(m_dm.QADO, QStringLiteral("Update FJK set F103_04=:status where F103_01=:room"),
                      {{QStringLiteral("status"), word}, {QStringLiteral("room"), c.room}}))
        throw Error(QStringLiteral("room %1 not set to %2: %3").arg(c.room, word, m_dm.lastError()));
    return Outcome::Accepted;
}

Outcome Workstation::housekeeping() {
    const QStringList rooms = roomsReading(RoomStatusWord::Cleaning);
    if (rooms.isEmpty()) return Outcome::Idle;
    const QString room = pick(rooms);
    think();
    // With the dialog's own statement the room becomes vacant whatever it reads now, and the round
    // counts as accepted; otherwise ChangeRoomStatus is given Cleaning as the expected word, and a
    // false return is a refusal.
    if (m_plan.statusDialogAsIs) {
        if (!m_dm.ExecSql(
                m_dm.QADO, QStringLiteral("Update FJK set F103_04=:status where F103_01=:room"),
                {{QStringLiteral("status"), RoomStatusWord::Vacant}, {QStringLiteral("room"), room}}))
            throw Error(m_dm.lastError());
        return Outcome::Accepted;
    }
    return ChangeRoomStatus(m_dm.DBConn, room, RoomStatusWord::Cleaning, RoomStatusWord::Vacant)
               ? Outcome::Accepted
               : Outcome::Refused;
}

} // namespace

// Entries follow the operations' table order, each as name then accepted/refused/idle/errors,
// joined by ", ".
QString OperationSummary(const WorkerTally &tally) {
    QStringList parts;
    for (const auto &[name, t] : tally.byOperation)
        parts << QStringLiteral("%1 %2/%3/%4/%5")
                     .arg(name)
                     .arg(t.accepted)
                     .arg(t.refused)
                     .arg(t.idle)
                     .arg(t.errors);
    return parts.join(QStringLiteral(", "));
}

// Runs every round on the calling thread and returns the tally once the last round ends.
WorkerTally RunWorker(TFDM &dm, const WorkerPlan &plan, QTextStream &log) {
    Workstation w(dm, plan, log);
    return w.run();
}

} // namespace lumvard::soak
