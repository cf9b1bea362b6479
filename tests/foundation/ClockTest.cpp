#include "foundation/Clock.h"

#include <gtest/gtest.h>

using namespace lumvard;

TEST(Clock, ScopedClockFixesNowAndDropsMilliseconds) {
    const QDateTime fixed(QDate(2026, 12, 11), QTime(14, 0, 0, 250));
    {
        ScopedClock clock(fixed);
        EXPECT_EQ(Now(), QDateTime(QDate(2026, 12, 11), QTime(14, 0, 0)));
        clock.set(fixed.addDays(1));
        EXPECT_EQ(Today(), QDate(2026, 12, 12));
    }
    EXPECT_NE(Today(), QDate(2026, 12, 12));
}

// On the server, what is written is dated by the server's clock: the machine's clock plus the offset
// measured at login. A fixed clock (tests) is taken as it is and leaves the offset at 0 behind it.
TEST(Clock, TheServersOffsetMovesNowAndAFixedClockWins) {
    setServerClockOffset(24 * 3600 * 1000);
    EXPECT_EQ(Today(), QDateTime::currentDateTime().addDays(1).date()); // not at the stroke of midnight
    EXPECT_EQ(MachineNow().date(), QDate::currentDate());
    {
        ScopedClock clock(QDateTime(QDate(2026, 12, 11), QTime(14, 0)));
        EXPECT_EQ(Now(), QDateTime(QDate(2026, 12, 11), QTime(14, 0)));
    }
    EXPECT_EQ(serverClockOffset(), 0);
    EXPECT_EQ(Today(), QDate::currentDate());
}
