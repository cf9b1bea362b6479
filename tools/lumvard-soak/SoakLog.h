#pragma once
// What a workstation of the soak reports: one line per write the data layer accepted (and per
// unexpected error), appended and flushed as soon as the write is committed, so that the checker can
// hold the database against everything the workstations were told.
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace lumvard::soak {

enum class EventKind {
    Reserve,
    Cancel,
    CheckIn,
    TakeUp,
    Deposit,
    Settle,
    Book,
    BookingClosed,
    Move,
    RoomDeleted,
    Error
};

struct Event {
    EventKind kind = EventKind::Error;
    QString reservation; // Reserve, Cancel, TakeUp
    QString checkIn;     // CheckIn, TakeUp, Deposit, Settle, Move
    QString settlement;  // Settle
    QString booking;     // Book, BookingClosed
    QString status;      // BookingClosed: the booking's new status word
    QString room;        // all but Deposit, BookingClosed and Error; Move: the room moved to; RoomDeleted
    QString fromRoom;    // Move: the room the stay left
    qint64 cents = 0;    // CheckIn, TakeUp: the deposit taken; Deposit: the amount added
    QString text;        // Error: the operation and its message
    QString source;      // "worker 2 line 14", filled when read
};

// Money as whole cents: deposits are compared to the cent, never as sums of doubles.
qint64 toCents(double amount);
QString centsText(qint64 cents);

// Writes one event as a line of tab-separated words and flushes it.
void writeEvent(QTextStream &out, const Event &event);

// Reads the events of one workstation's log. Lines that cannot be read are returned in `bad`.
QList<Event> readEvents(const QString &path, const QString &worker, QStringList &bad);

} // namespace lumvard::soak
