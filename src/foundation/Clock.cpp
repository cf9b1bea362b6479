#include "foundation/Clock.h"

namespace lumvard {
namespace {
std::function<QDateTime()> &source() {
    static std::function<QDateTime()> s;
    return s;
}

qint64 &offset() {
    static qint64 o = 0;
    return o;
}
} // namespace

QDateTime MachineNow() {
    const auto &s = source();
    return s ? s() : QDateTime::currentDateTime();
}

QDateTime Now() {
    // The system works in whole seconds: stored times carry no milliseconds.
    if (const auto &s = source()) {
        const QDateTime t = s();
        return t.addMSecs(-t.time().msec());
    }
    // One conversion to local time (each reads the zone anew), as every write takes the time.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() + offset();
    return QDateTime::fromMSecsSinceEpoch(ms - ms % 1000);
}

QDate Today() {
    return Now().date();
}

void setClockSource(std::function<QDateTime()> s) {
    source() = std::move(s);
}

void setServerClockOffset(qint64 msecs) {
    offset() = msecs;
}

qint64 serverClockOffset() {
    return offset();
}

ScopedClock::ScopedClock(const QDateTime &fixed)
    : m_now(fixed) {
    setClockSource([this] { return m_now; });
}

ScopedClock::~ScopedClock() {
    setClockSource({});
    setServerClockOffset(0);
}

void ScopedClock::set(const QDateTime &fixed) {
    m_now = fixed;
}

} // namespace lumvard
