// The server's clock against the workstation's: what the operator is told at login, and the offset
// measured on the server (none on the local file).
#include "data/ServerClock.h"

#include "foundation/Clock.h"
#include "support/Engines.h"

#include <gtest/gtest.h>

using namespace lumvard;

namespace {

TEST(ServerClock, TheOperatorIsToldOfAnotherDateOrAClockMinutesOff) {
    const QString after =
        QStringLiteral("\r\n所写的日期和时间一律以服务器的时钟为准,请校正本机的日期和时钟。");
    const qint64 minute = 60 * 1000;
    const struct {
        const char *name;
        QTime machine; // on 2026-12-13
        qint64 offsetMs;
        QString told;
    } cases[] = {
        {"the same time", QTime(12, 0), 0, {}},
        {"within the tolerance, across midnight", QTime(23, 59), 2 * minute, {}},
        {"a day ahead", QTime(12, 0), -24 * 60 * minute,
         QStringLiteral("本机日期(2026-12-13)与服务器日期(2026-12-12)不同!") + after},
        {"behind, past midnight", QTime(23, 59), 10 * minute,
         QStringLiteral("本机日期(2026-12-13)与服务器日期(2026-12-14)不同!") + after},
        {"slow", QTime(12, 0), 4 * minute, QStringLiteral("本机时钟比服务器慢4分钟!") + after},
        {"fast", QTime(12, 0), -20 * minute + 1, QStringLiteral("本机时钟比服务器快19分钟!") + after},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClockDifferenceMessage(QDateTime(QDate(2026, 12, 13), c.machine), c.offsetMs), c.told);
    }
}

class ServerClockTest : public test::EngineTest {};

// A workstation whose clock is a day behind (the machine's clock stood in for by a fixed one) is told
// on the server, and the offset taken is the day; the local file's clock is the writer's own.
TEST_P(ServerClockTest, AWorkstationADayBehindIsToldOnTheServer) {
    platform::Connection conn;
    ASSERT_TRUE(conn.open(scratch->settings())) << conn.lastError().toStdString();
    ScopedClock behind(QDateTime::currentDateTime().addDays(-1));
    const QString told = UseServerClock(conn);
    if (isPostgres()) {
        EXPECT_TRUE(told.contains(QStringLiteral("与服务器日期"))) << told.toStdString();
        EXPECT_NEAR(double(serverClockOffset()), 24.0 * 3600 * 1000, 60.0 * 1000);
    } else {
        EXPECT_TRUE(told.isEmpty());
        EXPECT_EQ(serverClockOffset(), 0);
        EXPECT_FALSE(ServerClockOffset(conn, MachineNow()));
    }
}

LUMVARD_ON_BOTH_ENGINES(ServerClockTest);

} // namespace
