#pragma once
// The advance-booking operations of a soak workstation: book one room or a party of two for a future
// range, cancel a booking, check its guest in, move it, mark it not arrived, and move a stay's planned
// departure. Each picks from what the database shows now, waits as the operator would, and writes
// through the data layer the booking windows use; a night another workstation took meanwhile or a
// booking changed meanwhile is a refusal, the expected outcome of a race.
#include "SoakLog.h"

#include "data/calendar/RoomNights.h"
#include "data/stays/FrontDesk.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <functional>

namespace lumvard {
class TFDM;
}

namespace lumvard::soak {

enum class Outcome { Accepted, Refused, Idle };

// What a booking operation borrows from its workstation.
struct Desk {
    TFDM &dm;
    QRandomGenerator &random;
    std::function<void()> think;
    std::function<void(const Event &)> log;
    std::function<CheckIn(const QString &room, qint64 depositCents)> newCheckIn;
    QString operatorCode;
    int index = 0;
};

// One of `list` (not empty), drawn with the workstation's generator.
template <class T> const T &pick(Desk &d, const QList<T> &list) {
    return list.at(d.random.bounded(int(list.size())));
}

Outcome BookRooms(Desk &d);
Outcome CancelABooking(Desk &d);
Outcome CheckInABooking(Desk &d);
Outcome MoveABooking(Desk &d);
Outcome MarkANoShow(Desk &d);
Outcome MoveAStayDeparture(Desk &d);

// Runs a write that may find a night taken: NightTaken is a refusal the operator is told about.
template <class Write> Outcome RefusedOnTakenNight(Write write) {
    try {
        return write() ? Outcome::Accepted : Outcome::Refused;
    } catch (const NightTaken &) {
        return Outcome::Refused;
    }
}

} // namespace lumvard::soak
