/*
 * Measures how far the server's clock is from the workstation's and turns the result into what the
 * operator is told. UseServerClock reads the machine time and asks ServerClockOffset for the
 * offset. It puts that offset in force with setServerClockOffset, using 0 when it is unknown, and
 * passes it to ClockDifferenceMessage.
 */
#include "data/ServerClock.h"

#include "foundation/Clock.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <cmath>

namespace lumvard {

std::optional<qint64> ServerClockOffset(platform::Connection &conn, const QDateTime &machine) {
    // On SQLite the machine's own clock is the writer's, so there is nothing to measure.
    if (conn.engine() != platform::Engine::PostgreSQL) return std::nullopt;
    try {
        QElapsedTimer trip;
        trip.start();
        // clock_timestamp() is the server's actual current time, not the start of the transaction
        // as now() would be.
        QSqlQuery q = conn.run(QStringLiteral("Select extract(epoch from clock_timestamp())"));
        if (!q.next()) return std::nullopt;
        const double seconds = q.value(0).toDouble();
        q.finish();
        // The server read its clock about halfway through the round trip.
        const qint64 server = std::llround(seconds * 1000.0);
        // Example: the machine reads 12:00:00.000, the trip takes 200 ms and the server answers
        // 12:00:05.100; the offset is 5100 − 100 = 5000 ms, with the server ahead.
        return server - (machine.toMSecsSinceEpoch() + trip.elapsed() / 2);
    } catch (const platform::DbError &) {
        return std::nullopt;
    }
}

QString ClockDifferenceMessage(const QDateTime &machine, qint64 offsetMs) {
    // Within the tolerance the clocks agree, even across midnight.
    if (std::llabs(offsetMs) <= kClockToleranceMs) return {};
    // The server's date is the machine's time moved by the offset, so clocks that differ beyond
    // the tolerance across midnight report dates, not minutes.
    const QDate ours = machine.date(), servers = machine.addMSecs(offsetMs).date();
    const QString after =
        QStringLiteral("\r\n所写的日期和时间一律以服务器的时钟为准,请校正本机的日期和时钟。");
    if (ours != servers)
        return QStringLiteral("本机日期(%1)与服务器日期(%2)不同!")
                   .arg(ours.toString(QStringLiteral("yyyy-MM-dd")),
                        servers.toString(QStringLiteral("yyyy-MM-dd"))) +
               after;
    // A positive offset means the machine is behind. Minutes are truncated, so 250000 ms reports
    // 4.
    return QStringLiteral("本机时钟比服务器%1%2分钟!")
               .arg(offsetMs > 0 ? QStringLiteral("慢") : QStringLiteral("快"))
               .arg(std::llabs(offsetMs) / 60000) +
           after;
}

QString UseServerClock(platform::Connection &conn) {
    const QDateTime machine = MachineNow();
    const std::optional<qint64> offset = ServerClockOffset(conn, machine);
    setServerClockOffset(offset.value_or(0));
    return offset ? ClockDifferenceMessage(machine, *offset) : QString();
}

} // namespace lumvard
