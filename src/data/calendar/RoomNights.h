#pragma once
// The room calendar FJRQK: one row per room and night held, and what holds it. A night is the stay
// from that day to the next, so a stay from the 20th to the 23rd holds the 20th, 21st and 22nd and a
// departure and an arrival on one day never meet. The table's key (room, night) is what keeps two
// holders off one night, whichever window or workstation writes: every write that takes nights does
// so in the transaction of the row it belongs to, and a night already held refuses the whole write.
#include "data/SqlCreateTable.h"
#include "foundation/Errors.h"
#include "platform/Connection.h"

#include <QDate>
#include <QString>
#include <optional>

namespace lumvard {

// What holds a night (F110_03).
namespace NightKind {
inline const QString Booking = QStringLiteral("预订");     // an advance booking (YDDK)
inline const QString Reservation = QStringLiteral("预定"); // a reservation of tonight (KRYDK)
inline const QString Stay = QStringLiteral("入住");        // a check-in (RZK)
inline const QString Repair = QStringLiteral("维修");      // closed for repair
} // namespace NightKind

// The mark of a night an open stay or reservation holds only because it was still open that day
// (F110_07): carried forward past the night it was taken up to, so that its planned end stays known.
inline constexpr int kNightTaken = 0;
inline constexpr int kNightCarried = 1;

// One night as the calendar holds it, with the holder's guest where the holder has one.
struct HeldNight {
    QString room;
    QDate night;
    QString kind;
    QString holder; // the number of the booking, reservation or check-in
    QString guest;  // empty for a closure or when the holder's row is gone
};

// "房间0201在12-21已被预订(00000012 王五)": the night and what holds it.
QString HeldNightText(const HeldNight &held);
// "房间0201在12-21已被预订(00000012 王五),请另选房间或日期!"
QString NightTakenMessage(const HeldNight &held);

// Shown when the room to hold nights of is no longer in the house (deleted at another workstation).
inline const QString kRoomGoneMessage = QStringLiteral("房间%1已被删除,请刷新后重新选择!");

// Raised when a night to hold is held already: the write it belongs to is refused as a whole. Carries
// the night; its message names the holder when `describe` read it (after the transaction ended). A
// range another workstation took at the same moment is known only as a range: the night is its first
// and `rangeEnd` its end, until DescribeNight finds which night of it is held.
class NightTaken : public Error {
public:
    explicit NightTaken(HeldNight held, QDate rangeEnd = {})
        : Error(NightTakenMessage(held))
        , m_held(std::move(held))
        , m_rangeEnd(rangeEnd) {}
    const HeldNight &held() const { return m_held; }
    const QDate &rangeEnd() const { return m_rangeEnd; }

private:
    HeldNight m_held;
    QDate m_rangeEnd;
};

// The night a holder's row stands in: "yyyy-MM-dd", the one spelling both engines keep.
QString NightText(const QDate &night);
// A stored day (a date, a date-time or its text) as a date; invalid when it is none.
QDate DayFromStorage(const QVariant &value);
// The same from the engine's text of it ("yyyy-MM-dd..."); invalid for none.
QDate DayFromText(const char *text);

// Holds the nights [from, to) of the room for the holder, inside the caller's transaction; those from
// `carriedFrom` on (when valid) are marked carried. A transaction that takes nights carries the open
// stays and reservations forward first (CarryNightsForward), so that the key refuses tonight of an
// occupied room and the calendar keeps up with the days. A night held by anyone (this holder included) raises
// NightTaken for the first such night; so does a night another workstation takes at the same moment (the key
// refuses it). A room that is no longer there raises lumvard::Error (kRoomGoneMessage); on the server the
// room's row is kept from being deleted until the transaction ends. An empty range holds nothing.
void HoldNights(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to,
                const QString &kind, const QString &holder, const QDate &carriedFrom = {});

// The same after carrying the open stays and reservations forward to `today` (CarryNightsForward), on
// the server in the same statement (one round trip). Only for a write that has locked no row another
// writer may want before its nights (a new booking's own rows): see CarryNightsForward.
void CarryAndHoldNights(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to,
                        const QString &kind, const QString &holder, const QDate &today);

// Every open stay (RZK F104_16 "否") and every open reservation of tonight (KRYDK F106_13 "否") holds
// each night up to `today`: the nights it missed since its last one before today (an overstay, a
// reservation made before midnight, a check-in dated by a clock a day behind) are held for it, marked
// carried, where nobody holds them. One statement, inside the caller's transaction or on its own; when
// every open holder holds tonight it only reads the index. Returns the nights it held. A transaction that
// takes nights carries first, before it locks any row: the nights it carries may be another
// workstation's to carry at the same moment, and one waiting on the other then holds nothing the other
// needs.
int CarryNightsForward(platform::Connection &conn, const QDate &today);

// The same before a list or the chart reads free rooms, on its own: a failure (a login that may only
// read, a database busy elsewhere) is left to the next write, which carries them in its transaction.
void KeepNightsCurrent(platform::Connection &conn);

// Holds for the holder, in the room, every night of [from, to) it holds nowhere yet and nobody else
// holds, marked as `mark`; returns how many. Inside the caller's transaction.
int FillNights(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to,
               const QString &kind, const QString &holder, int mark);

// Lets go of the holder's nights (those from `from` on, when it is valid). Returns how many.
int ReleaseNights(platform::Connection &conn, const QString &kind, const QString &holder,
                  const QDate &from = {});

// The first night of [from, to) of the room that is held, other than by (exceptKind, exceptHolder).
std::optional<HeldNight> FirstHeldNight(platform::Connection &conn, const QString &room, const QDate &from,
                                        const QDate &to, const QString &exceptKind = {},
                                        const QString &exceptHolder = {});

// Fills in the guest of the holder (from its booking, reservation or check-in row); read after the
// transaction that met the night ended, so that the message names who holds it now. With `rangeEnd`,
// the first night of [night, rangeEnd) that is held.
HeldNight DescribeNight(platform::Connection &conn, const QString &room, const QDate &night,
                        const QDate &rangeEnd = {});

// Runs `write` (a whole transaction); a NightTaken it raises without its holder (a night another
// workstation took at the same moment) is raised again naming the holder, read now. When the server
// breaks a deadlock by aborting this transaction (two workstations carrying the same open stays forward
// at the turn of the day while taking nights of their own), nothing of it was written: it runs again,
// from the state as it is then, a few times before the error is told.
template <class Write> auto NamingTakenNights(platform::Connection &conn, Write write) -> decltype(write()) {
    for (int attempt = 1;; ++attempt) {
        try {
            return write();
        } catch (const NightTaken &e) {
            if (!e.held().kind.isEmpty()) throw;
            throw NightTaken(DescribeNight(conn, e.held().room, e.held().night, e.rangeEnd()));
        } catch (const platform::DbError &e) {
            const bool deadlock = e.sqlState() == QLatin1String("40P01");
            if (!deadlock || attempt >= 3 || conn.transactionDepth() > 0) throw;
        }
    }
}

// The first and the day after the last night the holder holds, carried ones included; nullopt when it
// holds none.
struct NightRange {
    QDate from;
    QDate to;
};
std::optional<NightRange> HeldRange(platform::Connection &conn, const QString &kind, const QString &holder);

// Marks the holder's nights from `from` on as taken for it, no longer carried (a stay extended).
void MarkNightsTaken(platform::Connection &conn, const QString &kind, const QString &holder,
                     const QDate &from);

// " and F110_07=0": the condition on FJRQK's rows that leaves out the carried nights (nothing on a
// calendar without the mark yet).
QString PlannedNightsOnly(platform::Connection &conn);

// The day after the last night the stay or reservation was taken for (not carried); its first night
// when it holds carried nights only; nullopt when it holds none.
std::optional<QDate> PlannedEnd(platform::Connection &conn, const QString &kind, const QString &holder);

// A condition on a room column: the room is free for every night of [from, to), nights held by
// (exceptKind, exceptHolder) counting as free when given. A range with tonight in it also needs the
// room without an open stay or reservation, whether or not it holds tonight (one that could not carry
// tonight because a booking made earlier had it still occupies the room). Parameters are named after
// `param`.
SqlFilter FreeForNights(const QString &roomColumn, const QString &param, const QDate &from, const QDate &to,
                        const QString &exceptKind = {}, const QString &exceptHolder = {});

// Closes the room for repair for the nights [from, to) ("维修", held in the room's own name), in one
// transaction; a night held by anyone raises NightTaken naming it, with nothing written. A night before
// today cannot be closed (lumvard::Error).
void CloseForRepair(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to);
// The same inside the caller's transaction (the room's status word changes with it), which carries
// first (see CarryNightsForward).
void HoldRepairNights(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to);
// Opens the room's repair nights of [from, to) again; returns how many.
int ReopenAfterRepair(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to);
// The first and the day after the last of the room's repair nights from `from` on; nullopt when none.
std::optional<NightRange> RepairNightsFrom(platform::Connection &conn, const QString &room,
                                           const QDate &from);

// A new calendar's first rows, in the transaction that created it: tonight for each open reservation,
// and each open check-in's nights from its day to tonight. Nights already held are skipped.
void SeedRoomNights(platform::Connection &conn, const QDate &today);

} // namespace lumvard
