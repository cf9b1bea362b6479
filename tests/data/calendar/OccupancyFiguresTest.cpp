// The occupancy figures and the room chart against a small house worked out by hand: three rooms,
// ten days (2026-12-01 to 12-10), a closure, a half day, a stay of one day settled next to the stay
// before it in the same room, stays running over both ends of the range and one still open. The figures
// are the same whether the settlements' room revenue is posted onto the nights, partly or not at all.
#include "data/calendar/OccupancyFigures.h"

#include "data/calendar/RoomChart.h"
#include "data/calendar/RoomRevenue.h"
#include "support/DataModuleTest.h"

#include <QSqlQuery>

using namespace lumvard;

namespace {

const QDate kFirst(2026, 12, 1);
const QDate kLast(2026, 12, 10);

class OccupancyFiguresTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        test::DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("LCK"), QStringLiteral("FJK"), QStringLiteral("RZK"),
                  QStringLiteral("KRXFK"), QStringLiteral("KRYDK"), QStringLiteral("YDDK")});
        if (HasFatalFailure()) return;
        // Floor codes put 二楼 first: the chart orders by them, not by the name.
        run(QStringLiteral("insert into LCK (F101_01, F101_02) values ('001', '二楼'), ('002', '一楼')"));
        for (const auto &[room, floor] : {std::pair{"0101", "一楼"}, {"0102", "一楼"}, {"0201", "二楼"}})
            run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                               "values (:r, '标准间', :f, '空房间', 200)"),
                {{"r", QString::fromLatin1(room)}, {"f", QString::fromUtf8(floor)}});
        // number, room, guest, first night, nights, settled at (invalid: open), charge
        stay("00000001", "0101", "张一", kFirst, 3, QDateTime(QDate(2026, 12, 4), QTime(11, 0)), 600);
        stay("00000002", "0101", "张二", QDate(2026, 12, 4), 0, QDateTime(QDate(2026, 12, 4), QTime(20, 0)),
             180);
        stay("00000003", "0102", "张三", QDate(2026, 12, 2), 2, QDateTime(QDate(2026, 12, 4), QTime(15, 0)),
             250.03); // 2.5 days at 100.01
        stay("00000004", "0201", "张四", QDate(2026, 12, 9), 3, QDateTime(QDate(2026, 12, 12), QTime(9, 0)),
             299.97);
        stay("00000005", "0102", "张五", QDate(2026, 11, 29), 3, QDateTime(QDate(2026, 12, 2), QTime(9, 0)),
             450);
        stay("00000006", "0201", "张六", QDate(2026, 11, 28), 3, QDateTime(kFirst, QTime(10, 0)), 240);
        stay("00000007", "0101", "张七", QDate(2026, 12, 8), 5, {}, 0);
        for (int d = 5; d <= 7; ++d)
            night("0201", QDate(2026, 12, d), NightKind::Repair, "0201");
        run(QStringLiteral(
            "insert into YDDK (F109_01, F109_02, F109_03, F109_04, F109_10, F109_13) values "
            "('00000001', '0102', '2026-12-07', '李预订', '2026-12-09', '2026-12-01 09:00:00')"));
        for (int d = 7; d <= 8; ++d)
            night("0102", QDate(2026, 12, d), NightKind::Booking, "00000001");
    }

    // Runs `check` with no settlement posted (the fixture inserts them as an older workstation did),
    // then with every other one posted, then with all posted as start-up posts them.
    template <class Check> void inEachPostingState(Check check) {
        {
            SCOPED_TRACE("unposted");
            check();
        }
        QStringList numbers;
        {
            QSqlQuery q = db.run(QStringLiteral("select F105_01 from KRXFK order by F105_01"));
            while (q.next())
                numbers << q.value(0).toString();
        }
        {
            platform::Transaction t(dm->DBConn);
            for (int i = 0; i < numbers.size(); i += 2)
                PostRoomRevenue(dm->DBConn, numbers[i]);
            t.commit();
        }
        {
            SCOPED_TRACE("partly posted");
            check();
        }
        EXPECT_GT(PostUnpostedRoomRevenue(dm->DBConn), 0);
        {
            SCOPED_TRACE("posted");
            check();
        }
    }
    QStringList unposted() {
        QStringList numbers;
        for (const UnpostedSettlement &s : UnpostedSettlements(dm->DBConn))
            numbers << s.number;
        return numbers;
    }
    // "night share settlement" of the holder's nights, in order: the settlement stands on the last.
    QStringList posted(const char *holder) {
        QStringList out;
        QSqlQuery q =
            db.run(QStringLiteral("select F110_02, F110_05, F110_06 from FJRQK where F110_04=:h and "
                                  "F110_03=:k order by F110_02"),
                   {{"h", QString::fromLatin1(holder)}, {"k", NightKind::Stay}});
        while (q.next())
            out << QStringLiteral("%1 %2 %3")
                       .arg(DayFromStorage(q.value(0)).toString(QStringLiteral("MM-dd")))
                       .arg(q.value(1).toDouble(), 0, 'f', 2)
                       .arg(q.value(2).toString().trimmed());
        return out;
    }

    void night(const char *room, const QDate &day, const QString &kind, const char *holder) {
        run(QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values (:r, :n, :k, :h)"),
            {{"r", QString::fromLatin1(room)},
             {"n", NightText(day)},
             {"k", kind},
             {"h", QString::fromLatin1(holder)}});
    }
    void stay(const char *number, const char *room, const char *guest, const QDate &first, int nights,
              const QDateTime &settledAt, double charge) {
        run(QStringLiteral("insert into RZK (F104_01, F104_02, F104_09, F104_15, F104_16) "
                           "values (:no, :r, :g, :at, :closed)"),
            {{"no", QString::fromLatin1(number)},
             {"r", QString::fromLatin1(room)},
             {"g", QString::fromUtf8(guest)},
             {"at", QDateTime(first, QTime(14, 0))},
             {"closed", settledAt.isValid() ? QStringLiteral("是") : QStringLiteral("否")}});
        for (int i = 0; i < nights; ++i)
            night(room, first.addDays(i), NightKind::Stay, number);
        if (!settledAt.isValid()) return;
        run(QStringLiteral(
                "insert into KRXFK (F105_01, F105_02, F105_03, F105_04, F105_07, F105_09, F105_10, "
                "F105_11) values (:no, :r, '标准间', '住宿费', :c, :at, :day, :month)"),
            {{"no", QString::fromLatin1(number)},
             {"r", QString::fromLatin1(room)},
             {"c", charge},
             {"at", settledAt},
             {"day", QDateTime(settledAt.date(), QTime(0, 0))},
             {"month", settledAt.date().toString(QStringLiteral("yyyy-MM"))}});
    }
};

TEST_P(OccupancyFiguresTest, MatchTheHandWorkedTable) {
    struct Row {
        int day, closed, sold;
        double revenue, adr, revpar;
    };
    // Worked by hand: 12-01 stays 1 and 5 (200 + 450 / 3); 12-02/03 stay 1 and the two nights of stay 3,
    // whose 2.5 days (250.03) count in full over its two nights (125.02, 125.01); 12-04 the one-day stay
    // 2 only, stay 1 having been settled first that day in the same room: a day use, its revenue and no
    // night sold; the closure 12-05..07; the booking sells nothing; stay 7 is open (nights, no income
    // yet); stay 4's third night and its settlement lie after the range, stay 6's nights before it.
    const Row expected[] = {
        {1, 0, 2, 350.00, 175.00, 116.67},
        {2, 0, 2, 325.02, 162.51, 108.34},
        {3, 0, 2, 325.01, 162.51, 108.34},
        {4, 0, 0, 180.00, 0, 60.00},
        {5, 1, 0, 0, 0, 0},
        {6, 1, 0, 0, 0, 0},
        {7, 1, 0, 0, 0, 0},
        {8, 0, 1, 0, 0, 0},
        {9, 0, 2, 99.99, 50.00, 33.33},
        {10, 0, 2, 99.99, 50.00, 33.33},
    };
    inEachPostingState([&] {
        const OccupancyFigures figures = ReadOccupancyFigures(dm->DBConn, kFirst, kLast);
        ASSERT_EQ(figures.days.size(), 10);
        for (const Row &row : expected) {
            SCOPED_TRACE(row.day);
            const DayFigures &f = figures.days[row.day - 1];
            EXPECT_EQ(f.day, QDate(2026, 12, row.day));
            EXPECT_EQ(f.available, 3);
            EXPECT_EQ(f.closed, row.closed);
            EXPECT_EQ(f.sold, row.sold);
            EXPECT_EQ(f.dayUses, row.day == 4 ? 1 : 0);
            EXPECT_DOUBLE_EQ(f.revenue(), row.revenue);
            EXPECT_DOUBLE_EQ(f.adr(), row.adr);
            EXPECT_DOUBLE_EQ(f.revpar(), row.revpar);
        }
        // The total is the ratios of the sums, never an average of the days.
        EXPECT_EQ(figures.total.available, 30);
        EXPECT_EQ(figures.total.closed, 3);
        EXPECT_EQ(figures.total.sold, 11);
        EXPECT_EQ(figures.total.dayUses, 1);
        EXPECT_DOUBLE_EQ(figures.total.revenue(), 1380.01);
        EXPECT_DOUBLE_EQ(figures.total.occupancy(), 11.0 / 30.0);
        EXPECT_DOUBLE_EQ(figures.total.adr(), 125.46);
        EXPECT_DOUBLE_EQ(figures.total.revpar(), 46.00);
    });
}

TEST_P(OccupancyFiguresTest, ARangeStartingInsideAStayKeepsEachNightsShare) {
    // 12-03 alone: stay 1's third night (200) and stay 3's second (125.01), two nights sold.
    inEachPostingState([&] {
        const OccupancyFigures figures =
            ReadOccupancyFigures(dm->DBConn, QDate(2026, 12, 3), QDate(2026, 12, 3));
        ASSERT_EQ(figures.days.size(), 1);
        EXPECT_EQ(figures.total.sold, 2);
        EXPECT_DOUBLE_EQ(figures.total.revenue(), 325.01);
    });
}

TEST_P(OccupancyFiguresTest, PostingPutsEachSharesOnItsNightAndLeavesOnlyTheStayOfOneDay) {
    EXPECT_EQ(PostUnpostedRoomRevenue(dm->DBConn), 5); // stays 1, 3, 4, 5 and 6; 7 is open
    EXPECT_EQ(unposted(), QStringList{QStringLiteral("00000002")});
    EXPECT_EQ(posted("00000003"), QStringList({"12-02 125.02 ", "12-03 125.01 00000003"}));
    EXPECT_EQ(posted("00000001"), QStringList({"12-01 200.00 ", "12-02 200.00 ", "12-03 200.00 00000001"}));
    EXPECT_EQ(posted("00000007").first(), QStringLiteral("12-08 0.00 "));
    // Posting again finds nothing left to post.
    EXPECT_EQ(PostUnpostedRoomRevenue(dm->DBConn), 0);
}

// January 2027, after the small house's December: the stays whose nights or settlements are not the
// plain case.
class OccupancyFiguresJanuaryTest : public OccupancyFiguresTest {
protected:
    void SetUp() override {
        OccupancyFiguresTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // 0101: four nights with a gap on 01-05 (a corrected journal), settled 01-07 for 0.10: its
        // nights by their order 1..4 take 3, 2, 3, 2 cents (2.5 rounds up).
        stay("00000011", "0101", "王一", QDate(2027, 1, 2), 0, QDateTime(QDate(2027, 1, 7), QTime(11, 0)),
             0.10);
        for (int d : {2, 3, 4, 6})
            night("0101", QDate(2027, 1, d), NightKind::Stay, "00000011");
        // 0102: a stay settled 01-04 at 10:00, then a stay of that day settled at 18:00 whose number
        // comes first: the earlier settlement pays the nights.
        stay("00000013", "0102", "王三", QDate(2027, 1, 2), 2, QDateTime(QDate(2027, 1, 4), QTime(10, 0)),
             300);
        stay("00000012", "0102", "王二", QDate(2027, 1, 4), 0, QDateTime(QDate(2027, 1, 4), QTime(18, 0)),
             120);
        // 0102: a negative correction settled 01-07: -5 cents over two nights, -3 and -2.
        stay("00000014", "0102", "王四", QDate(2027, 1, 5), 2, QDateTime(QDate(2027, 1, 7), QTime(9, 0)),
             -0.05);
        // 0201: six nights 01-01..01-06 settled 01-07 for 600.05: 100.01 a night, but 100.00 the fourth
        // (round(60005·k/6) is 10001, 20002, 30003, 40003, 50004, 60005).
        stay("00000015", "0201", "王五", QDate(2027, 1, 1), 6, QDateTime(QDate(2027, 1, 7), QTime(12, 0)),
             600.05);
    }
};

TEST_P(OccupancyFiguresJanuaryTest, GapsSameDaySettlementsAndNegativeAmountsMatchTheHandWorkedTable) {
    struct Row {
        int day, sold;
        double revenue;
    };
    // 01-02: 0.03 + 150 + 100.01; 01-03: 0.02 + 150 + 100.01; 01-04: 0.03, the day's stay 120 (a day
    // use: no night sold), 100.00; 01-05: the gap, -0.03 + 100.01; 01-06: 0.02 - 0.02 + 100.01; the
    // settlements of 01-07 sell nothing that day.
    const Row expected[] = {{1, 1, 100.01}, {2, 3, 250.04}, {3, 3, 250.03}, {4, 2, 220.03},
                            {5, 2, 99.98},  {6, 3, 100.01}, {7, 0, 0},      {8, 0, 0}};
    inEachPostingState([&] {
        const OccupancyFigures figures =
            ReadOccupancyFigures(dm->DBConn, QDate(2027, 1, 1), QDate(2027, 1, 8));
        ASSERT_EQ(figures.days.size(), 8);
        for (const Row &row : expected) {
            SCOPED_TRACE(row.day);
            const DayFigures &f = figures.days[row.day - 1];
            EXPECT_EQ(f.day, QDate(2027, 1, row.day));
            EXPECT_EQ(f.closed, 0);
            EXPECT_EQ(f.sold, row.sold);
            EXPECT_DOUBLE_EQ(f.revenue(), row.revenue);
        }
        // Every amount settled counts once: 0.10 + 300 + 120 - 0.05 + 600.05.
        EXPECT_EQ(figures.total.sold, 14);
        EXPECT_DOUBLE_EQ(figures.total.revenue(), 1020.10);
    });
    // The gap keeps each night's share by its order; the later settlement of 01-04 pays no stay.
    EXPECT_EQ(posted("00000011"),
              QStringList({"01-02 0.03 ", "01-03 0.02 ", "01-04 0.03 ", "01-06 0.02 00000011"}));
    EXPECT_EQ(posted("00000014"), QStringList({"01-05 -0.03 ", "01-06 -0.02 00000014"}));
    EXPECT_EQ(unposted(), QStringList({QStringLiteral("00000002"), QStringLiteral("00000012")}));
}

TEST_P(OccupancyFiguresJanuaryTest, AStayOverBothEndsOfTheRangeKeepsEachNightsShare) {
    // 01-03..01-04 cuts 0201's stay on both sides (and its settlement lies after the range), 0102's
    // first stay before the range, 0101's before the range and before its gap.
    inEachPostingState([&] {
        const OccupancyFigures figures =
            ReadOccupancyFigures(dm->DBConn, QDate(2027, 1, 3), QDate(2027, 1, 4));
        ASSERT_EQ(figures.days.size(), 2);
        EXPECT_EQ(figures.days[0].sold, 3);
        EXPECT_DOUBLE_EQ(figures.days[0].revenue(), 250.03);
        EXPECT_EQ(figures.days[1].sold, 2);
        EXPECT_DOUBLE_EQ(figures.days[1].revenue(), 220.03);
    });
}

TEST(ShareOfCents, PartsAddUpToTheWholeAndRoundHalfAwayFromZero) {
    struct Case {
        qint64 cents;
        int parts;
        QList<qint64> shares;
    };
    const Case cases[] = {{12503, 2, {6252, 6251}},
                          {100, 3, {33, 34, 33}},
                          {-12503, 2, {-6252, -6251}},
                          {1, 4, {0, 1, 0, 0}},
                          {0, 2, {0, 0}}};
    for (const Case &c : cases) {
        QList<qint64> got;
        for (int i = 0; i < c.parts; ++i)
            got.append(ShareOfCents(c.cents, c.parts, i));
        EXPECT_EQ(got, c.shares) << c.cents << "/" << c.parts;
    }
}

TEST_P(OccupancyFiguresTest, TheChartReadsRoomsInFloorOrderWithEachNightsHolderAndGuest) {
    const RoomChart chart = ReadRoomChart(dm->DBConn, QDate(2026, 12, 3), 6);
    QStringList rooms;
    for (const ChartRoom &r : chart.rooms)
        rooms << r.number;
    EXPECT_EQ(rooms, QStringList({"0201", "0101", "0102"}));
    auto cell = [&](int row, int day) {
        const HeldNight &n = chart.at(row, day);
        return QStringLiteral("%1 %2 %3").arg(n.kind, n.holder, n.guest).trimmed();
    };
    EXPECT_EQ(cell(1, 0), QStringLiteral("入住 00000001 张一"));
    EXPECT_EQ(cell(1, 1), QString()); // the one-day stay holds no night
    EXPECT_EQ(cell(2, 4), QStringLiteral("预订 00000001 李预订"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("维修 0201"));
    EXPECT_EQ(cell(1, 5), QStringLiteral("入住 00000007 张七"));
    // 12-07: 0201 closed, 0102 booked, 0101 free.
    EXPECT_EQ(chart.freeRooms(4), 1);
    EXPECT_DOUBLE_EQ(chart.occupancyPercent(4), 100.0 / 3);

    const RoomChart groundFloor = ReadRoomChart(dm->DBConn, QDate(2026, 12, 3), 6, QStringLiteral("一楼"));
    ASSERT_EQ(groundFloor.rooms.size(), 2);
    EXPECT_EQ(groundFloor.at(1, 4).holder, QStringLiteral("00000001"));
    EXPECT_EQ(groundFloor.freeRooms(4), 1);
    EXPECT_DOUBLE_EQ(groundFloor.occupancyPercent(4), 50.0);
}

} // namespace

LUMVARD_ON_BOTH_ENGINES(OccupancyFiguresTest);
LUMVARD_ON_BOTH_ENGINES(OccupancyFiguresJanuaryTest);
