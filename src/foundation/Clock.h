#pragma once
// The system's clock. Stays, numbers, reports and filters depend on the day, so every reading of the
// current date or time goes through here; tests replace the source.
#include <QDateTime>
#include <functional>

namespace lumvard {

QDateTime Now();
QDate Today();

// The workstation's own clock (or the source that replaces it), without the server's offset, to the
// millisecond.
QDateTime MachineNow();

// Replaces the clock; an empty function restores the system clock.
void setClockSource(std::function<QDateTime()> source);

// On the shared server what is written is dated by the server's clock: Now() is then the machine's
// clock plus this offset in milliseconds (measured at login, see data/ServerClock); 0 on the local
// file. A replaced clock (tests) is taken as it is.
void setServerClockOffset(qint64 msecs);
qint64 serverClockOffset();

// Fixes the clock for the lifetime of the object (tests); the server's offset is 0 after it.
class ScopedClock {
public:
    explicit ScopedClock(const QDateTime &fixed);
    ~ScopedClock();
    void set(const QDateTime &fixed);
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;

private:
    QDateTime m_now;
};

} // namespace lumvard
