// The room calendar's invariants after a soak: no night held twice; each holder holds exactly the nights
// its row says (an open booking its range, an open stay a run from its check-in day, an open reservation
// a run from its day through today, and carried nights before its day where a workstation's clock was
// behind) and nothing else; an open stay or reservation holds tonight in its
// room, unless a booking made before it was due to leave holds it; every night's holder exists and is
// open, or is a settled stay keeping the nights it sold. Also: the bookings the workstations were told
// about and how each was closed.
#include "SoakCheck.h"
#include "SoakDatabase.h"

#include "data/calendar/AdvanceBookings.h"
#include "data/calendar/RoomNights.h"
#include "platform/Connection.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace lumvard::soak {

namespace {

struct Night {
    QString room;
    QDate day;
    QString kind, holder;
    bool carried = false; // F110_07: held because it was still open that day
};

struct Holder {
    QString room;
    QDate from, to; // a booking's range; a stay's or reservation's day in `from`
    QString status; // a booking's status word, or kOpen / kClosed
    QString checkIn;
    QDate madeOn; // a booking's day it was made
};

struct Calendar {
    QList<Night> nights;
    QMap<QString, Holder> bookings, stays, reservations;
    QHash<QString, QDate> settledOn; // settlement → its day
};

QString cell(const QSqlQuery &q, int column) {
    return q.value(column).toString().trimmed();
}

template <class Row> void forEachRow(platform::Connection &db, const QString &sql, Row row) {
    QSqlQuery q = db.run(sql);
    while (q.next())
        row(q);
    q.finish();
}

Calendar readCalendar(platform::Connection &db) {
    Calendar c;
    forEachRow(db, QStringLiteral("Select F110_01, F110_02, F110_03, F110_04, F110_07 From FJRQK"),
               [&](QSqlQuery &q) {
                   c.nights << Night{cell(q, 0), DayFromStorage(q.value(1)), cell(q, 2), cell(q, 3),
                                     q.value(4).toInt() == kNightCarried};
               });
    forEachRow(
        db, QStringLiteral("Select F109_01, F109_02, F109_03, F109_10, F109_11, F109_15, F109_13 From YDDK"),
        [&](QSqlQuery &q) {
            c.bookings.insert(cell(q, 0),
                              Holder{cell(q, 1), DayFromStorage(q.value(2)), DayFromStorage(q.value(3)),
                                     cell(q, 4), cell(q, 5),
                                     platform::Connection::dateTimeFromStorage(q.value(6)).date()});
        });
    forEachRow(db, QStringLiteral("Select F104_01, F104_02, F104_15, F104_16 From RZK"), [&](QSqlQuery &q) {
        c.stays.insert(cell(q, 0), Holder{cell(q, 1),
                                          platform::Connection::dateTimeFromStorage(q.value(2)).date(),
                                          {},
                                          cell(q, 3),
                                          {},
                                          {}});
    });
    forEachRow(db, QStringLiteral("Select F106_01, F106_03, F106_11, F106_13 From KRYDK"), [&](QSqlQuery &q) {
        c.reservations.insert(cell(q, 0), Holder{cell(q, 1),
                                                 platform::Connection::dateTimeFromStorage(q.value(2)).date(),
                                                 {},
                                                 cell(q, 3),
                                                 {},
                                                 {}});
    });
    forEachRow(db, QStringLiteral("Select F105_01, F105_10 From KRXFK"), [&](QSqlQuery &q) {
        c.settledOn.insert(cell(q, 0), platform::Connection::dateTimeFromStorage(q.value(1)).date());
    });
    return c;
}

QString day(const QDate &d) {
    return NightText(d);
}

QString nightsText(const QList<QDate> &days) {
    QStringList out;
    for (const QDate &d : days)
        out << day(d);
    return out.isEmpty() ? QStringLiteral("none") : out.join(QStringLiteral(", "));
}

class CalendarChecker {
public:
    CalendarChecker(const Calendar &calendar, const QList<Event> &events, const QDate &today)
        : c(calendar)
        , m_events(events)
        , m_stayRooms(StayRoomsOf(events))
        , m_today(today) {}

    QStringList run() {
        noNightTwice();
        groupByHolder();
        openBookingsHoldTheirRange();
        openStaysHoldARunFromTheirDay();
        reservationsHoldTheirDay();
        openHoldersHoldTonight();
        everyHolderExistsAndIsOpen();
        bookingsAgreeWithTheLogs();
        return out;
    }

private:
    void noNightTwice() {
        QHash<QString, QStringList> holders;
        for (const Night &n : c.nights)
            holders[n.room + QLatin1Char(' ') + day(n.day)] << n.kind + QLatin1Char(' ') + n.holder;
        QStringList keys = holders.keys();
        keys.sort();
        for (const QString &k : keys)
            if (holders.value(k).size() > 1)
                out << QStringLiteral("night %1 is held %2 times (%3)")
                           .arg(k)
                           .arg(holders.value(k).size())
                           .arg(holders.value(k).join(QStringLiteral(", ")));
    }

    void groupByHolder() {
        for (const Night &n : c.nights)
            m_held[n.kind + QLatin1Char(' ') + n.holder] << n;
        for (QList<Night> &list : m_held)
            std::sort(list.begin(), list.end(), [](const Night &a, const Night &b) { return a.day < b.day; });
    }
    QList<Night> heldBy(const QString &kind, const QString &holder) const {
        return m_held.value(kind + QLatin1Char(' ') + holder);
    }
    // An open holder's nights from its day on: those before it, carried by a workstation whose clock was
    // still on an earlier day (the room kept from being sold there while occupied), are that
    // workstation's tonight, not the holder's run; each day between is left to a carry of its own.
    static QList<Night> fromItsDay(QList<Night> nights, const QDate &day) {
        nights.removeIf([&](const Night &n) { return n.carried && n.day < day; });
        return nights;
    }
    // The holder's nights as days; nights in another room than `room` (or than one of `rooms`, those a
    // stay was moved through) are named.
    QList<QDate> daysIn(const QList<Night> &nights, const QString &room, const QString &who,
                        const QStringList &rooms = {}) {
        QList<QDate> days;
        for (const Night &n : nights) {
            if (n.room != room && !rooms.contains(n.room))
                out << QStringLiteral("%1 of room %2 holds night %3 of room %4")
                           .arg(who, room, day(n.day), n.room);
            days << n.day;
        }
        return days;
    }

    void openBookingsHoldTheirRange() {
        for (auto it = c.bookings.cbegin(); it != c.bookings.cend(); ++it) {
            if (it->status != BookingStatus::Open) continue;
            const QString who = QStringLiteral("booking %1").arg(it.key());
            const QList<QDate> held = daysIn(heldBy(NightKind::Booking, it.key()), it->room, who);
            QList<QDate> expected;
            for (QDate d = it->from; d.isValid() && d < it->to; d = d.addDays(1))
                expected << d;
            if (held != expected)
                out << QStringLiteral("%1 (%2 to %3) holds %4, not its nights %5")
                           .arg(who, day(it->from), day(it->to), nightsText(held), nightsText(expected));
        }
    }

    void openStaysHoldARunFromTheirDay() {
        for (auto it = c.stays.cbegin(); it != c.stays.cend(); ++it) {
            if (it->status != kOpen) continue;
            const QString who = QStringLiteral("open check-in %1").arg(it.key());
            const QList<Night> nights = fromItsDay(heldBy(NightKind::Stay, it.key()), it->from);
            const QList<QDate> held = daysIn(nights, it->room, who, m_stayRooms.value(it.key()).all);
            // Moved, it keeps the nights before each move where it was; its last is in its room now.
            if (!nights.isEmpty() && nights.last().room != it->room)
                out << QStringLiteral("%1 of room %2 holds its last night %3 in room %4")
                           .arg(who, it->room, day(nights.last().day), nights.last().room);
            bool run = !held.isEmpty() && held.first() == it->from;
            for (int i = 1; run && i < held.size(); ++i)
                run = held[i] == held[i - 1].addDays(1);
            if (!run)
                out << QStringLiteral("%1 (in on %2) holds %3, not a run of nights from its day")
                           .arg(who, day(it->from), nightsText(held));
        }
    }

    void reservationsHoldTheirDay() {
        for (auto it = c.reservations.cbegin(); it != c.reservations.cend(); ++it) {
            const bool open = it->status == kOpen;
            const QString who = QStringLiteral("%1 reservation %2")
                                    .arg(open ? QStringLiteral("open") : QStringLiteral("closed"), it.key());
            const QList<Night> nights = heldBy(NightKind::Reservation, it.key());
            const QList<QDate> held = daysIn(open ? fromItsDay(nights, it->from) : nights, it->room, who);
            // Open, it holds its day and is carried through today (a night a booking had first aside).
            QList<QDate> expected;
            for (QDate d = it->from; open && d.isValid() && d <= std::max(it->from, m_today);
                 d = d.addDays(1))
                if (d == it->from || !bookedBeforeDue(it->room, d, it->from.addDays(1))) expected << d;
            if (held != expected)
                out << QStringLiteral("%1 (made on %2) holds %3, not %4")
                           .arg(who, day(it->from), nightsText(held), nightsText(expected));
        }
    }

    // A night of the room held by an open booking made before `due` or before the night itself (a night
    // after tonight is sold while the holder runs over its end), or closed for repair (which the
    // program refuses on a night a holder holds, so closed before the holder ran over its end to it): one
    // the holder running over its end could not take.
    bool bookedBeforeDue(const QString &room, const QDate &night, const QDate &due) const {
        for (const Night &n : c.nights)
            if (n.room == room && n.day == night && n.kind == NightKind::Repair) return true;
        for (const Night &n : c.nights)
            if (n.room == room && n.day == night && n.kind == NightKind::Booking) {
                const Holder b = c.bookings.value(n.holder);
                return b.status == BookingStatus::Open && b.madeOn < std::max(due, night);
            }
        return false;
    }

    // An open stay or reservation occupies its room tonight: it holds the night, or a booking made before
    // it was due to leave does (the one way it can lose it).
    void openHoldersHoldTonight() {
        auto check = [&](const QString &kind, const QString &who, const QString &no, const QString &room) {
            const QList<Night> nights = heldBy(kind, no);
            for (const Night &n : nights)
                if (n.day == m_today && n.room == room) return;
            QDate due = nights.isEmpty() ? m_today : nights.first().day;
            for (const Night &n : nights)
                if (!n.carried) due = std::max(due, n.day.addDays(1));
            if (!bookedBeforeDue(room, m_today, due))
                out << QStringLiteral("%1 %2 of room %3 does not hold tonight (%4)")
                           .arg(who, no, room, day(m_today));
        };
        for (auto it = c.stays.cbegin(); it != c.stays.cend(); ++it)
            if (it->status == kOpen)
                check(NightKind::Stay, QStringLiteral("open check-in"), it.key(), it->room);
        for (auto it = c.reservations.cbegin(); it != c.reservations.cend(); ++it)
            if (it->status == kOpen)
                check(NightKind::Reservation, QStringLiteral("open reservation"), it.key(), it->room);
    }

    void everyHolderExistsAndIsOpen() {
        QHash<QString, QString> settlementOf; // check-in → the settlement that closed it
        for (const Event &e : m_events)
            if (e.kind == EventKind::Settle) settlementOf.insert(e.checkIn, e.settlement);
        for (const Night &n : c.nights) {
            const QString night =
                QStringLiteral("night %1 of room %2 (%3 %4)").arg(day(n.day), n.room, n.kind, n.holder);
            if (n.kind == NightKind::Booking) {
                if (!c.bookings.contains(n.holder))
                    out << night + QStringLiteral(": no such booking");
                else if (c.bookings.value(n.holder).status != BookingStatus::Open)
                    out << night + QStringLiteral(": the booking reads %1")
                                       .arg(c.bookings.value(n.holder).status);
            } else if (n.kind == NightKind::Reservation) {
                if (!c.reservations.contains(n.holder))
                    out << night + QStringLiteral(": no such reservation");
            } else if (n.kind == NightKind::Stay) {
                if (!c.stays.contains(n.holder)) {
                    out << night + QStringLiteral(": no such check-in");
                    continue;
                }
                const Holder &stay = c.stays.value(n.holder);
                if (stay.status == kOpen) continue;
                // A settled stay keeps the nights it sold: those before its settlement day, and its
                // first night when settled on the day it began.
                const QString settlement = settlementOf.value(n.holder);
                if (!c.settledOn.contains(settlement)) continue; // named by the settlement checks
                const QDate keepTo = std::max(c.settledOn.value(settlement), stay.from.addDays(1));
                if (n.day >= keepTo || n.day < stay.from)
                    out << night + QStringLiteral(": the check-in was settled on %1")
                                       .arg(day(c.settledOn.value(settlement)));
                if (n.room != stay.room && !m_stayRooms.value(n.holder).all.contains(n.room))
                    out << night + QStringLiteral(": the settled check-in is of room %1").arg(stay.room);
            } else if (n.kind != NightKind::Repair) {
                out << night + QStringLiteral(": no such kind of holder");
            }
        }
    }

    void bookingsAgreeWithTheLogs() {
        QHash<QString, QString> bookedBy;
        QHash<QString, QStringList> closedBy; // booking → "status (source)"
        for (const Event &e : m_events) {
            if (e.kind == EventKind::Book) {
                if (bookedBy.contains(e.booking))
                    out << QStringLiteral("booking number %1 accepted twice (%2, %3)")
                               .arg(e.booking, bookedBy.value(e.booking), e.source);
                bookedBy.insert(e.booking, e.source);
                if (!c.bookings.contains(e.booking))
                    out << QStringLiteral("booking %1 (%2) was accepted but is not in the database")
                               .arg(e.booking, e.source);
            }
            if (e.kind == EventKind::BookingClosed)
                closedBy[e.booking] << QStringLiteral("%1 (%2)").arg(e.status, e.source);
        }
        for (auto it = c.bookings.cbegin(); it != c.bookings.cend(); ++it) {
            if (!bookedBy.contains(it.key()))
                out << QStringLiteral("booking %1 is in the database but no workstation wrote it")
                           .arg(it.key());
            const QStringList by = closedBy.value(it.key());
            const bool open = it->status == BookingStatus::Open;
            if (open ? !by.isEmpty()
                     : by.size() != 1 || !by.first().startsWith(it->status + QLatin1Char(' ')))
                out << QStringLiteral("booking %1 reads %2 but was closed by %3")
                           .arg(it.key(), it->status,
                                by.isEmpty() ? QStringLiteral("nobody") : by.join(QStringLiteral(", ")));
            if (it->status == BookingStatus::CheckedIn && !c.stays.contains(it->checkIn))
                out << QStringLiteral("booking %1 was checked in as %2, which is not in the database")
                           .arg(it.key(), it->checkIn);
        }
    }

    const Calendar &c;
    const QList<Event> &m_events;
    const QHash<QString, StayRooms> m_stayRooms;
    const QDate m_today;
    QHash<QString, QList<Night>> m_held; // "kind holder" → its nights, in order
    QStringList out;
};

} // namespace

QStringList CheckCalendar(platform::Connection &db, const QList<Event> &events, const QDate &today) {
    return CalendarChecker(readCalendar(db), events, today).run();
}

} // namespace lumvard::soak
