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

// One night as the calendar holds it, with the holder's guest where the holder has one.
struct HeldNight {
    QString room;
    QDate night;
    QString kind;
    QString holder; // the number of the booking, reservation or check-in
    QString guest;  // empty for a closure or when the holder's row is gone
};

// "房间0201在12-21已被预订(00000012 王五),请另选房间或日期!"
QString NightTakenMessage(const HeldNight &held);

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

// Holds the nights [from, to) of the room for the holder, inside the caller's transaction. A night
// held by anyone (this holder included) raises NightTaken for the first such night; so does a night
// another workstation takes at the same moment (the key refuses it). An empty range holds nothing.
void HoldNights(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to,
                const QString &kind, const QString &holder);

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
// workstation took at the same moment) is raised again naming the holder, read now.
template <class Write> auto NamingTakenNights(platform::Connection &conn, Write write) -> decltype(write()) {
    try {
        return write();
    } catch (const NightTaken &e) {
        if (!e.held().kind.isEmpty()) throw;
        throw NightTaken(DescribeNight(conn, e.held().room, e.held().night, e.rangeEnd()));
    }
}

// The first and the day after the last night the holder holds; nullopt when it holds none.
struct NightRange {
    QDate from;
    QDate to;
};
std::optional<NightRange> HeldRange(platform::Connection &conn, const QString &kind, const QString &holder);

// A condition on a room column: the room is free for every night of [from, to), nights held by
// (exceptKind, exceptHolder) counting as free when given. Parameters are named after `param`.
SqlFilter FreeForNights(const QString &roomColumn, const QString &param, const QDate &from, const QDate &to,
                        const QString &exceptKind = {}, const QString &exceptHolder = {});

// Closes the room for repair for the nights [from, to) ("维修", held in the room's own name), in one
// transaction; a night held by anyone raises NightTaken naming it, with nothing written.
void CloseForRepair(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to);
// Opens the room's repair nights of [from, to) again; returns how many.
int ReopenAfterRepair(platform::Connection &conn, const QString &room, const QDate &from, const QDate &to);

// A new calendar's first rows, in the transaction that created it: tonight for each open reservation,
// and each open check-in's nights from its day to tonight. Nights already held are skipped.
void SeedRoomNights(platform::Connection &conn, const QDate &today);

} // namespace lumvard
