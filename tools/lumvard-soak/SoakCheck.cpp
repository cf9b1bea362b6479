/*
 * Snapshots the room, check-in, reservation, settlement, ledger and charge tables, then compares
 * them with the events the workstations reported as accepted, producing one readable line per
 * disagreement. CheckInvariants is the entry point. readTables fills a Tables snapshot, and
 * Checker runs its passes in a fixed order over that snapshot and the events, appending to one
 * list. The calendar, posted-revenue, forfeit and closed-day checks then query the database
 * directly, and their lists are appended in turn. StayRoomsOf rebuilds each check-in's room path
 * from the events for Checker. An empty result means no check found anything.
 */
#include "SoakCheck.h"
#include "SoakDatabase.h"

#include "data/rooms/RoomStatus.h"
#include "platform/Connection.h"

#include <QHash>
#include <QMap>
#include <QSqlQuery>
#include <cmath>

namespace lumvard::soak {

namespace {

// One RZK row. Money is held in cents. open is true only when the trimmed word equals kOpen, and
// openWord is kept so a word that is neither open nor closed can be reported as read.
struct CheckInRow {
    QString room;
    qint64 actualPrice = 0, deposit = 0, total = 0; // cents
    bool open = false;
    QString openWord;
};

// Snapshot keyed by trimmed document number. QMap iterates in key order, so the reports come out
// in a stable order. A second row with the same number overwrites the first, which is why
// duplicates records the collision.
struct Tables {
    QMap<QString, QString> roomStatus;      // room → status word
    QMap<QString, CheckInRow> checkIns;     // number → row
    QMap<QString, QString> reservationRoom; // number → room
    QMap<QString, QString> reservationOpen; // number → F106_13
    QMap<QString, QString> settlementRoom;  // number → room
    QMap<QString, qint64> settlementCents;  // number → income F105_07
    QMap<QString, qint64> stayLedger;       // check-in → its payments in the ledger
    QMap<QString, qint64> settledCharges;   // check-in → its settled extra charges
    QStringList duplicates;                 // numbers a table holds twice (no key to stop it)
};

// Calls row once per result row, then finish() releases the result set before the caller starts
// the next query on the same connection.
template <class Row> void readRows(platform::Connection &db, const QString &sql, Row row) {
    QSqlQuery q = db.run(sql);
    while (q.next())
        row(q);
    q.finish();
}

// Trims the value, so a padded column value compares equal to the unpadded number an event
// carries.
QString text(const QSqlQuery &q, int column) {
    return q.value(column).toString().trimmed();
}

// Runs one query per table. Keyed tables keep the last row per number. The ledger and extra-charge
// maps instead add every row into the check-in's sum, starting from 0 through operator[].
Tables readTables(platform::Connection &db) {
    Tables t;
    readRows(db, QStringLiteral("Select F103_01, F103_04 From FJK"),
             [&](QSqlQuery &q) { t.roomStatus.insert(text(q, 0), text(q, 1)); });
    // seen must be tested before the insert, because after the insert contains() is always true.
    auto note = [&t](const QString &table, const QString &number, bool seen) {
        if (seen)
            t.duplicates << QStringLiteral("%1 number %2 is used by more than one row").arg(table, number);
    };
    readRows(db, QStringLiteral("Select F104_01, F104_02, F104_06, F104_07, F104_08, F104_16 From RZK"),
             [&](QSqlQuery &q) {
                 const QString no = text(q, 0);
                 note(QStringLiteral("check-in"), no, t.checkIns.contains(no));
                 CheckInRow r;
                 r.room = text(q, 1);
                 // The amounts are read as doubles and held in cents, so later comparisons are
                 // integer-exact.
                 r.actualPrice = toCents(q.value(2).toDouble());
                 r.deposit = toCents(q.value(3).toDouble());
                 r.total = toCents(q.value(4).toDouble());
                 r.openWord = text(q, 5);
                 r.open = r.openWord == kOpen;
                 t.checkIns.insert(no, r);
             });
    readRows(db, QStringLiteral("Select F106_01, F106_03, F106_13 From KRYDK"), [&](QSqlQuery &q) {
        const QString no = text(q, 0);
        note(QStringLiteral("reservation"), no, t.reservationRoom.contains(no));
        t.reservationRoom.insert(no, text(q, 1));
        t.reservationOpen.insert(no, text(q, 2));
    });
    // A deposit kept ("定金没收") is income of its own, no stay's settlement (checkForfeits below).
    readRows(db, QStringLiteral("Select F105_01, F105_02, F105_07 From KRXFK Where F105_04<>'定金没收'"),
             [&](QSqlQuery &q) {
                 const QString no = text(q, 0);
                 note(QStringLiteral("settlement"), no, t.settlementRoom.contains(no));
                 t.settlementRoom.insert(no, text(q, 1));
                 t.settlementCents.insert(no, toCents(q.value(2).toDouble()));
             });
    // Several ledger rows for one check-in (the F111_10 value) add up, so a stay paid in parts
    // yields one total.
    readRows(db, QStringLiteral("Select F111_10, F111_06 From SKLSK Where F111_09='入住'"),
             [&](QSqlQuery &q) { t.stayLedger[text(q, 0)] += toCents(q.value(1).toDouble()); });
    // The extras: a stay's room-charge rows (the nights charged, the checkout's difference) are its
    // "住宿费" settlement already.
    readRows(db, QStringLiteral("Select F112_02, F112_07 From XFRZK Where F112_10='是' and F112_14<>'房费'"),
             [&](QSqlQuery &q) { t.settledCharges[text(q, 0)] += toCents(q.value(1).toDouble()); });
    return t;
}

// Accepts exactly eight characters, each a digit, and not all zeros. For example, "00000123"
// passes, while "00000000", "1234567" and "0000012A" fail.
bool isNumber(const QString &n) {
    if (n.size() != 8 || n == QLatin1String("00000000")) return false;
    for (QChar c : n)
        if (!c.isDigit()) return false;
    return true;
}

// Holds references to the tables and events, so both must outlive it. Every pass appends to out,
// which is never cleared, so run() is meant to be called once.
class Checker {
public:
    Checker(const Tables &tables, const QList<Event> &events)
        : t(tables)
        , m_events(events) {}

    // Table duplicates come first, then each pass in order. The order only shapes the report,
    // because no pass reads another's findings.
    QStringList run() {
        out << t.duplicates;
        numbersWellFormedAndOnce();
        roomsAgreeWithOpenRows();
        reservations();
        checkInsAndDeposits();
        settlements();
        return out;
    }

private:
    // Each accepted Reserve, CheckIn/TakeUp or Settle claims its number. CheckIn and TakeUp share
    // one namespace, since both create check-ins. A malformed number is still claimed, so it is
    // also checked for reuse. For example, two Reserve events reporting 00000012 produce "accepted
    // twice" with both sources. The reverse pass then reports every database number that no event
    // claimed.
    void numbersWellFormedAndOnce() {
        // A number a workstation was told it wrote belongs to that write alone.
        QHash<QString, QString> reservationBy, checkInBy, settlementBy;
        auto claim = [this](QHash<QString, QString> &by, const QString &what, const Event &e,
                            const QString &no) {
            if (!isNumber(no))
                out << QStringLiteral("%1 number \"%2\" (%3) is not a number").arg(what, no, e.source);
            if (by.contains(no))
                out << QStringLiteral("%1 number %2 accepted twice (%3, %4)")
                           .arg(what, no, by.value(no), e.source);
            else
                by.insert(no, e.source);
        };
        for (const Event &e : m_events) {
            if (e.kind == EventKind::Reserve)
                claim(reservationBy, QStringLiteral("reservation"), e, e.reservation);
            if (e.kind == EventKind::CheckIn || e.kind == EventKind::TakeUp)
                claim(checkInBy, QStringLiteral("check-in"), e, e.checkIn);
            if (e.kind == EventKind::Settle)
                claim(settlementBy, QStringLiteral("settlement"), e, e.settlement);
        }
        auto unclaimed = [this](const QHash<QString, QString> &by, const QString &what,
                                const QStringList &numbers) {
            for (const QString &no : numbers)
                if (!by.contains(no))
                    out << QStringLiteral("%1 %2 is in the database but no workstation wrote it")
                               .arg(what, no);
        };
        unclaimed(reservationBy, QStringLiteral("reservation"), t.reservationRoom.keys());
        unclaimed(checkInBy, QStringLiteral("check-in"), t.checkIns.keys());
        unclaimed(settlementBy, QStringLiteral("settlement"), t.settlementRoom.keys());
    }

    // Groups the open check-ins and open reservations by room, then reports rooms holding more
    // than one of a kind. Next it reports open rows pointing at rooms absent from FJK. Finally it
    // derives each room's expected status: one open check-in means Occupied, and one open
    // reservation means Reserved. For example, a room with an open check-in whose status reads
    // Reserved is reported.
    void roomsAgreeWithOpenRows() {
        QMap<QString, QStringList> openCheckIns, openReservations;
        for (auto it = t.checkIns.cbegin(); it != t.checkIns.cend(); ++it)
            if (it->open) openCheckIns[it->room] << it.key();
        for (auto it = t.reservationOpen.cbegin(); it != t.reservationOpen.cend(); ++it)
            if (*it == kOpen) openReservations[t.reservationRoom.value(it.key())] << it.key();

        for (auto it = openCheckIns.cbegin(); it != openCheckIns.cend(); ++it)
            if (it->size() > 1)
                out << QStringLiteral("room %1 has %2 open check-ins (%3)")
                           .arg(it.key())
                           .arg(it->size())
                           .arg(it->join(QStringLiteral(", ")));
        for (auto it = openReservations.cbegin(); it != openReservations.cend(); ++it)
            if (it->size() > 1)
                out << QStringLiteral("room %1 has %2 open reservations (%3)")
                           .arg(it.key())
                           .arg(it->size())
                           .arg(it->join(QStringLiteral(", ")));

        QStringList rooms = t.roomStatus.keys();
        for (const QString &room : openCheckIns.keys() + openReservations.keys())
            if (!t.roomStatus.contains(room))
                out << QStringLiteral("room %1 has open rows but is no room").arg(room);
        for (const QString &room : rooms) {
            const QString status = t.roomStatus.value(room);
            const int checkIns = int(openCheckIns.value(room).size());
            const int reservations = int(openReservations.value(room).size());
            QString expected;
            // When both kinds are open, expected stays empty, so the conflict is reported once
            // here and not again as a status mismatch.
            if (checkIns > 0 && reservations > 0)
                out << QStringLiteral("room %1 has an open check-in (%2) and an open reservation (%3)")
                           .arg(room, openCheckIns.value(room).join(QStringLiteral(", ")),
                                openReservations.value(room).join(QStringLiteral(", ")));
            else if (checkIns > 0)
                expected = RoomStatusWord::Occupied;
            else if (reservations > 0)
                expected = RoomStatusWord::Reserved;
            if (!expected.isEmpty() && status != expected)
                out << QStringLiteral("room %1 reads %2 but has an open %3 (%4)")
                           .arg(room, status,
                                checkIns > 0 ? QStringLiteral("check-in") : QStringLiteral("reservation"),
                                (checkIns > 0 ? openCheckIns : openReservations)
                                    .value(room)
                                    .join(QStringLiteral(", ")));
            // A room with no open rows may read any status except Occupied or Reserved.
            if (checkIns == 0 && reservations == 0 &&
                (status == RoomStatusWord::Occupied || status == RoomStatusWord::Reserved))
                out << QStringLiteral("room %1 reads %2 but has no open check-in or reservation")
                           .arg(room, status);
        }
    }

    // Each Reserve event must match a database row and its room. Each Cancel or TakeUp counts as
    // one closing of its reservation. An open row with no closing events passes. A closed row
    // needs exactly one closing, so a Cancel plus a TakeUp on the same reservation reports "closed
    // by 2 operations".
    void reservations() {
        // Each reservation closes once: by its cancellation or by its take-up.
        QHash<QString, QStringList> closedBy;
        for (const Event &e : m_events) {
            if (e.kind == EventKind::Reserve && t.reservationRoom.contains(e.reservation) &&
                t.reservationRoom.value(e.reservation) != e.room)
                out << QStringLiteral("reservation %1 (%2) was written for room %3 but names room %4")
                           .arg(e.reservation, e.source, e.room, t.reservationRoom.value(e.reservation));
            if (e.kind == EventKind::Reserve && !t.reservationRoom.contains(e.reservation))
                out << QStringLiteral("reservation %1 (%2) was accepted but is not in the database")
                           .arg(e.reservation, e.source);
            if (e.kind == EventKind::Cancel || e.kind == EventKind::TakeUp)
                closedBy[e.reservation] << e.source;
        }
        for (auto it = t.reservationOpen.cbegin(); it != t.reservationOpen.cend(); ++it) {
            const QStringList by = closedBy.value(it.key());
            if (*it == kOpen && !by.isEmpty())
                out << QStringLiteral("reservation %1 is still open after it was closed (%2)")
                           .arg(it.key(), by.join(QStringLiteral(", ")));
            else if (*it == kClosed && by.size() != 1)
                out << QStringLiteral("reservation %1 is closed by %2 operations (%3)")
                           .arg(it.key())
                           .arg(by.size())
                           .arg(by.join(QStringLiteral(", ")));
            else if (*it != kOpen && *it != kClosed)
                out << QStringLiteral("reservation %1 reads \"%2\", neither open nor closed")
                           .arg(it.key(), *it);
        }
    }

    // First reports check-ins whose moves do not chain. Then it sums the accepted cents per
    // check-in: the CheckIn/TakeUp amount plus each Deposit supplement. For example, 200.00 at
    // check-in plus a 100.00 supplement must equal a stored deposit of 30000 cents. A check-in no
    // event produced is compared with 0.
    void checkInsAndDeposits() {
        const QHash<QString, StayRooms> stayRooms = StayRoomsOf(m_events);
        for (auto it = stayRooms.cbegin(); it != stayRooms.cend(); ++it)
            if (!it->chained)
                out << QStringLiteral("check-in %1: its moves (%2) do not chain from room %3")
                           .arg(it.key(), it->all.join(QStringLiteral(", ")), it->first);
        QHash<QString, qint64> accepted; // check-in → deposit at check-in + supplements, in cents
        QHash<QString, int> supplements;
        for (const Event &e : m_events) {
            if (e.kind == EventKind::CheckIn || e.kind == EventKind::TakeUp) {
                accepted[e.checkIn] += e.cents;
                if (!t.checkIns.contains(e.checkIn))
                    out << QStringLiteral("check-in %1 (%2) was accepted but is not in the database")
                               .arg(e.checkIn, e.source);
                else if (const StayRooms r = stayRooms.value(e.checkIn);
                         t.checkIns.value(e.checkIn).room != r.now)
                    out << QStringLiteral("check-in %1 (%2) was written for room %3%4 but names room %5")
                               .arg(e.checkIn, e.source, e.room,
                                    r.all.size() > 1 ? QStringLiteral(" and moved to %1")
                                                           .arg(r.all.mid(1).join(QStringLiteral(", ")))
                                                     : QString(),
                                    t.checkIns.value(e.checkIn).room);
            }
            if (e.kind == EventKind::Deposit) {
                accepted[e.checkIn] += e.cents;
                ++supplements[e.checkIn];
                if (!t.checkIns.contains(e.checkIn))
                    out << QStringLiteral("deposit on check-in %1 (%2) was accepted but the check-in is not "
                                          "in the database")
                               .arg(e.checkIn, e.source);
            }
        }
        for (auto it = t.checkIns.cbegin(); it != t.checkIns.cend(); ++it) {
            const QString &no = it.key();
            if (it->deposit != accepted.value(no))
                out << QStringLiteral("check-in %1: deposit %2 in the database, %3 accepted (%4 supplements)")
                           .arg(no, centsText(it->deposit), centsText(accepted.value(no)))
                           .arg(supplements.value(no));
            // total must equal actualPrice plus deposit exactly in cents. For example, 15000 +
            // 20000 requires a total of 35000.
            if (it->total != it->actualPrice + it->deposit)
                out << QStringLiteral("check-in %1: total %2 is not the actual price %3 plus the deposit %4")
                           .arg(no, centsText(it->total), centsText(it->actualPrice), centsText(it->deposit));
            // open is false for every word other than kOpen, so this separates a real closed word
            // from an unknown one.
            if (!it->open && it->openWord != kClosed)
                out << QStringLiteral("check-in %1 reads \"%2\", neither open nor closed")
                           .arg(no, it->openWord);
        }
    }

    // Groups the Settle events by check-in and checks each settlement's presence and room, and
    // that its check-in is no longer open. The ledger is balanced only for check-ins with exactly
    // one settlement, because several are reported separately below. For example, a room income of
    // 300.00 plus settled extras of 50.00 requires 35000 cents of ledger payments for that stay.
    void settlements() {
        QHash<QString, QStringList> settledBy; // check-in → the settlements that closed it
        for (const Event &e : m_events) {
            if (e.kind != EventKind::Settle) continue;
            settledBy[e.checkIn] << QStringLiteral("%1 (%2)").arg(e.settlement, e.source);
            if (!t.settlementRoom.contains(e.settlement))
                out << QStringLiteral("settlement %1 (%2) was accepted but is not in the database")
                           .arg(e.settlement, e.source);
            else if (t.settlementRoom.value(e.settlement) != e.room)
                out << QStringLiteral("settlement %1 (%2) names room %3, its check-in %4 room %5")
                           .arg(e.settlement, e.source, t.settlementRoom.value(e.settlement), e.checkIn,
                                e.room);
            if (t.checkIns.contains(e.checkIn) && t.checkIns.value(e.checkIn).open)
                out << QStringLiteral("settlement %1 (%2) closes check-in %3, which is still open")
                           .arg(e.settlement, e.source, e.checkIn);
        }
        // A closed stay's payments add up to its charges: the room income and its settled extras.
        for (const Event &e : m_events) {
            if (e.kind != EventKind::Settle || settledBy.value(e.checkIn).size() != 1) continue;
            const qint64 charges = t.settlementCents.value(e.settlement) + t.settledCharges.value(e.checkIn);
            if (t.stayLedger.value(e.checkIn) != charges)
                out << QStringLiteral("check-in %1: payments %2 in the ledger, charges %3")
                           .arg(e.checkIn, centsText(t.stayLedger.value(e.checkIn)), centsText(charges));
        }
        for (auto it = settledBy.cbegin(); it != settledBy.cend(); ++it)
            if (it->size() > 1)
                out << QStringLiteral("check-in %1 is closed by %2 settlements: %3")
                           .arg(it.key())
                           .arg(it->size())
                           .arg(it->join(QStringLiteral(", ")));
        // Every closed check-in must appear in some Settle event.
        for (auto it = t.checkIns.cbegin(); it != t.checkIns.cend(); ++it)
            if (!it->open && !settledBy.contains(it.key()))
                out << QStringLiteral("check-in %1 is closed but no settlement closed it").arg(it.key());
        // Per room, closed check-ins and settlement rows go in pairs.
        QHash<QString, int> closedPerRoom, settledPerRoom;
        // Forfeit settlements were excluded when settlementRoom was read, so here each counted
        // settlement should pair with one closed check-in in its room.
        for (const CheckInRow &r : t.checkIns)
            if (!r.open) ++closedPerRoom[r.room];
        for (const QString &room : t.settlementRoom)
            ++settledPerRoom[room];
        QStringList rooms = closedPerRoom.keys() + settledPerRoom.keys();
        rooms.removeDuplicates();
        rooms.sort();
        for (const QString &room : rooms)
            if (closedPerRoom.value(room) != settledPerRoom.value(room))
                out << QStringLiteral("room %1: %2 closed check-ins but %3 settlements")
                           .arg(room)
                           .arg(closedPerRoom.value(room))
                           .arg(settledPerRoom.value(room));
    }

    // References only: Checker copies neither the tables nor the events.
    const Tables &t;
    const QList<Event> &m_events;
    QStringList out;
};

} // namespace

// Two passes: all CheckIn/TakeUp events first, then the Moves in event order, so a Move listed
// before its check-in still counts. net adds 1 per room entered and subtracts 1 per room left. For
// example, check in to 101, then move 101→102 and 102→103: the nets are 101:0, 102:0 and 103:1, so
// now is 103 and all is [101, 102, 103]. A move out of a room never entered leaves -1 there, which
// clears chained.
QHash<QString, StayRooms> StayRoomsOf(const QList<Event> &events) {
    QHash<QString, StayRooms> rooms;
    QHash<QString, QMap<QString, int>> net; // check-in → room → times entered minus times left
    for (const Event &e : events)
        if (e.kind == EventKind::CheckIn || e.kind == EventKind::TakeUp) {
            // first is taken from the last CheckIn/TakeUp seen. Prepending keeps the starting
            // rooms ahead of the moves in all.
            rooms[e.checkIn].first = e.room;
            rooms[e.checkIn].all.prepend(e.room);
            ++net[e.checkIn][e.room];
        }
    for (const Event &e : events)
        if (e.kind == EventKind::Move) {
            // A Move whose check-in has no CheckIn/TakeUp still creates an entry, with an empty
            // first.
            rooms[e.checkIn].all << e.room;
            --net[e.checkIn][e.fromRoom];
            ++net[e.checkIn][e.room];
        }
    for (auto it = rooms.begin(); it != rooms.end(); ++it) {
        int ends = 0;
        const QMap<QString, int> balance = net.value(it.key());
        for (auto b = balance.cbegin(); b != balance.cend(); ++b) {
            // chained survives only if each room nets 0 or 1 and exactly one room nets 1. If
            // several rooms net 1, now ends as the last in key order.
            if (b.value() == 1) {
                it->now = b.key();
                ++ends;
            } else if (b.value() != 0) {
                it->chained = false;
            }
        }
        it->chained = it->chained && ends == 1;
        // removeDuplicates keeps the first occurrence, so the path order holds and a room returned
        // to is listed once.
        it->all.removeDuplicates();
    }
    return rooms;
}

namespace {

// A settlement posts its room revenue onto the nights of the stay it closed: those shares (the nights
// the night audit charged keep their charges, the rest beside the last) add up to its amount, to the cent,
// and the settlement the stay's last night names exists.
QStringList checkPostedRevenue(platform::Connection &db) {
    // Reads one row per FJRQK row that names a settlement. The left join leaves the settlement
    // number null when KRXFK has no such row. The subquery sums F110_05 + F110_08 over that stay's
    // rows filtered by F110_03. A stay with several rows naming a settlement is reported once per
    // row.
    QStringList out;
    readRows(db,
             QStringLiteral(
                 "Select m.F110_06, m.F110_04, k.F105_01, k.F105_07, (Select sum(n.F110_05 + n.F110_08) from "
                 "FJRQK n Where n.F110_03='入住' and n.F110_04=m.F110_04) from FJRQK m left join KRXFK k on "
                 "k.F105_01=m.F110_06 Where m.F110_06<>''"),
             [&](QSqlQuery &q) {
                 const QString settlement = q.value(0).toString().trimmed();
                 const QString stay = q.value(1).toString().trimmed();
                 // A missing settlement ends this row here, since there is no amount to compare.
                 if (q.value(2).isNull()) {
                     out << QStringLiteral("check-in %1 names settlement %2, which does not exist")
                                .arg(stay, settlement);
                     return;
                 }
                 // Rounding value×100 to the nearest integer compares cents, so a double read as
                 // 299.99999 still equals 30000. A null sum reads as 0.
                 const qint64 amount = std::llround(q.value(3).toDouble() * 100.0);
                 const qint64 posted = std::llround(q.value(4).toDouble() * 100.0);
                 if (posted != amount)
                     out << QStringLiteral(
                                "settlement %1 posted %2 onto the nights of check-in %3, not its %4")
                                .arg(settlement, QString::number(double(posted) / 100.0, 'f', 2), stay,
                                     QString::number(double(amount) / 100.0, 'f', 2));
             });
    return out;
}

// A deposit kept is income as large as what its reservation or booking held, and moved no money: the
// ledger's income side of it is its amount, and the document it came from, closed, holds nothing.
QStringList checkForfeits(platform::Connection &db) {
    // There are three queries. Each forfeit settlement's amount must equal the sum of ledger rows
    // with the given F111_09 word keyed to its number, and at least two '没收' rows must reference
    // it through F111_11. Each document listed under the two F111_09 words that has a '没收' row
    // must net 0. All '没收' rows together must also net 0. A sum over no rows is null, which reads
    // as 0.
    QStringList out;
    readRows(db,
             QStringLiteral(
                 "Select k.F105_01, k.F105_07, (Select sum(F111_06) from SKLSK Where F111_09='收入' and "
                 "F111_10=k.F105_01), (Select count(*) from SKLSK Where F111_04='没收' and "
                 "F111_11=k.F105_01) From KRXFK k Where k.F105_04='定金没收'"),
             [&](QSqlQuery &q) {
                 if (std::llround(q.value(1).toDouble() * 100.0) !=
                         std::llround(q.value(2).toDouble() * 100.0) ||
                     q.value(3).toInt() < 2)
                     out << QStringLiteral("deposit kept %1 (%2) is not what the ledger moved to income")
                                .arg(q.value(0).toString(), q.value(1).toString());
             });
    readRows(
        db,
        QStringLiteral("Select s.F111_09, s.F111_10, sum(s.F111_06) from SKLSK s Where s.F111_09 in ('预定', "
                       "'预订') and "
                       "exists (Select 1 from SKLSK f Where f.F111_04='没收' and f.F111_09=s.F111_09 and "
                       "f.F111_10=s.F111_10) group by s.F111_09, s.F111_10"),
        [&](QSqlQuery &q) {
            if (std::llround(q.value(2).toDouble() * 100.0) != 0)
                out << QStringLiteral("%1 %2 kept its deposit but still holds %3")
                           .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        });
    readRows(db, QStringLiteral("Select sum(F111_06) from SKLSK Where F111_04='没收'"), [&](QSqlQuery &q) {
        if (std::llround(q.value(0).toDouble() * 100.0) != 0)
            out << QStringLiteral("the deposits kept moved %1 in the ledger").arg(q.value(0).toString());
    });
    return out;
}

// A closed business day's record is what its rows hold: a payment or a charge racing the close lands
// wholly on one day or the other, so the payments recorded are the ledger's rows dated on the day and the
// room revenue its room charges.
QStringList checkClosedDays(platform::Connection &db) {
    QStringList out;
    // The check is skipped, with no report, when YYRK is absent. Table names are matched without
    // regard to case.
    if (!db.userTables().contains(QStringLiteral("YYRK"), Qt::CaseInsensitive)) return out;
    // For each day whose F116_02 holds the given word, the recorded payments F116_14 must equal
    // that day's ledger rows excluding the two F111_04 words. The recorded room revenue F116_10
    // must equal that day's XFRZK F112_07 rows filtered by F112_14. Both are compared in cents,
    // and a null sum counts as 0.
    readRows(
        db,
        QStringLiteral(
            "Select d.F116_01, d.F116_14, (Select sum(F111_06) from SKLSK Where F111_14=d.F116_01 "
            "and F111_04 not in ('转入', '没收')), d.F116_10, (Select sum(F112_07) from XFRZK Where "
            "F112_12=d.F116_01 and F112_14='房费') From YYRK d Where d.F116_02='已夜审'"),
        [&](QSqlQuery &q) {
            if (std::llround(q.value(1).toDouble() * 100.0) != std::llround(q.value(2).toDouble() * 100.0))
                out << QStringLiteral("closed day %1 recorded payments %2, its rows hold %3")
                           .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
            if (std::llround(q.value(3).toDouble() * 100.0) != std::llround(q.value(4).toDouble() * 100.0))
                out << QStringLiteral("closed day %1 recorded room revenue %2, its charges hold %3")
                           .arg(q.value(0).toString(), q.value(3).toString(), q.value(4).toString());
        });
    return out;
}

} // namespace

// The tables are read once, for Checker only. The remaining checks run their own queries, and the
// + chain fixes the report order: Checker, calendar, posted revenue, forfeits, closed days.
QStringList CheckInvariants(platform::Connection &db, const QList<Event> &events, const QDate &today) {
    const Tables tables = readTables(db);
    return Checker(tables, events).run() + CheckCalendar(db, events, today) + checkPostedRevenue(db) +
           checkForfeits(db) + checkClosedDays(db);
}

} // namespace lumvard::soak
