// Day uses in the occupancy figures, written by the check-in and the checkout as the front desk writes
// them: a stay checked in and out on one day sells no night and is not in the occupancy; its amount is
// that day's room revenue, and the figures count it on its own.
#include "data/calendar/OccupancyFigures.h"

#include "data/calendar/RoomRevenue.h"
#include "data/stays/FrontDesk.h"
#include "foundation/Clock.h"
#include "support/DataModuleTest.h"

using namespace lumvard;

namespace {

const QDate kDay(2026, 12, 20);

class DayUsesTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        test::DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith(
            {QStringLiteral("CZYK"), QStringLiteral("FJK"), QStringLiteral("RZK"), QStringLiteral("KRXFK")});
        if (HasFatalFailure()) return;
        for (const char *room : {"0101", "0102", "0103"})
            run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                               "values (:r, '标准间', '一楼', '空房间', 200)"),
                {{"r", QString::fromLatin1(room)}});
    }

    // A guest in `room` from `in` to `out`, charged `charge`; the room is vacant again afterwards.
    void stay(const QString &room, const QDateTime &in, const QDateTime &out, double charge) {
        QString number;
        {
            const ScopedClock clock(in);
            CheckIn c;
            c.number = NextCheckInNumber(*dm);
            c.room = room;
            c.category = QStringLiteral("标准间");
            c.standardPrice = 200;
            c.actualPrice = 200;
            c.guest = QStringLiteral("客人");
            c.operatorCode = QStringLiteral("1001");
            c.checkedInAt = Now();
            c.plannedDeparture = in.date().addDays(1);
            ASSERT_TRUE(RegisterCheckIn(*dm, c));
            number = c.number;
        }
        const ScopedClock clock(out);
        Settlement s;
        s.number = NextSettlementNumber(*dm);
        s.room = room;
        s.category = QStringLiteral("标准间");
        s.price = 200;
        s.days = 1;
        s.charge = charge;
        s.operatorCode = QStringLiteral("1001");
        s.cashierTime = out;
        s.settledOn = out.date();
        ASSERT_TRUE(SettleCheckIn(*dm, number, s));
        run(QStringLiteral("update FJK set F103_04='空房间' where F103_01=:r"), {{"r", room}});
    }
};

TEST_P(DayUsesTest, ADayUseIsRoomRevenueButNoNightSold) {
    // Each room: a day use from 09:00 to 15:00 (80), then a guest for the night (200).
    for (const char *room : {"0101", "0102", "0103"}) {
        stay(QString::fromLatin1(room), QDateTime(kDay, QTime(9, 0)), QDateTime(kDay, QTime(15, 0)), 80);
        stay(QString::fromLatin1(room), QDateTime(kDay, QTime(18, 0)),
             QDateTime(kDay.addDays(1), QTime(11, 0)), 200);
    }
    // One room more used by day only, on the next day.
    stay(QStringLiteral("0101"), QDateTime(kDay.addDays(1), QTime(12, 0)),
         QDateTime(kDay.addDays(1), QTime(16, 0)), 60.01);
    const OccupancyFigures figures = ReadOccupancyFigures(dm->DBConn, kDay, kDay.addDays(1));
    ASSERT_EQ(figures.days.size(), 2);
    const DayFigures &full = figures.days[0];
    EXPECT_EQ(full.sold, 3);
    EXPECT_EQ(full.dayUses, 3);
    EXPECT_DOUBLE_EQ(full.occupancy(), 1.0);
    EXPECT_DOUBLE_EQ(full.revenue(), 840.00);
    EXPECT_DOUBLE_EQ(full.adr(), 280.00); // the day uses' revenue over the nights sold
    EXPECT_DOUBLE_EQ(full.revpar(), 280.00);
    const DayFigures &next = figures.days[1];
    EXPECT_EQ(next.sold, 0);
    EXPECT_EQ(next.dayUses, 1);
    EXPECT_DOUBLE_EQ(next.occupancy(), 0);
    EXPECT_DOUBLE_EQ(next.revenue(), 60.01);
    EXPECT_DOUBLE_EQ(next.adr(), 0); // nothing sold
    EXPECT_DOUBLE_EQ(next.revpar(), 20.00);
    EXPECT_EQ(figures.total.sold, 3);
    EXPECT_EQ(figures.total.dayUses, 4);
    EXPECT_DOUBLE_EQ(figures.total.revenue(), 900.01);
    EXPECT_DOUBLE_EQ(figures.total.occupancy(), 0.5);
    // The day uses' settlements are the ones posted onto no night.
    EXPECT_EQ(UnpostedSettlements(dm->DBConn).size(), 4);
}

} // namespace

LUMVARD_ON_BOTH_ENGINES(DayUsesTest);
