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
    const auto &s = source();
    QDateTime t = s ? s() : QDateTime::currentDateTime().addMSecs(offset());
    // The system works in whole seconds: stored times carry no milliseconds.
    return t.addMSecs(-t.time().msec());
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
