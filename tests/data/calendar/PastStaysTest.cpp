// The stays settled before the room calendar was kept, given their nights by start-up, worked out by
// hand on a small house in November 2026: a three-night stay of 300, a day use, a half day, nights a
// closure holds (in the middle, and the last one), a check-in closed without a settlement, and stays
// the calendar already held.
#include "data/calendar/PastStays.h"

#include "data/SchemaCompletion.h"
#include "data/calendar/OccupancyFigures.h"
#include "data/calendar/RoomNights.h"
#include "data/calendar/RoomRevenue.h"
#include "support/DataModuleTest.h"

#include <QSqlQuery>

using namespace lumvard;

namespace {

QDateTime nov(int day, int hour) {
    return QDateTime(QDate(2026, 11, day), QTime(hour, 0));
}

class PastStaysTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        test::DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith(
            {QStringLiteral("CZYK"), QStringLiteral("FJK"), QStringLiteral("RZK"), QStringLiteral("KRXFK")});
        if (HasFatalFailure()) return;
        for (const char *room : {"0101", "0102", "0103"})
            run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                               "values (:r, '标准间', '一楼', '空房间', 100)"),
                {{"r", QString::fromLatin1(room)}});
        // Before the calendar: number, room, checked in, settled (invalid: none), amount.
        stay("00000001", "0101", nov(1, 14), nov(4, 11), 300);
        stay("00000002", "0101", nov(4, 15), nov(4, 20), 80);     // a day use
        stay("00000003", "0102", nov(2, 14), nov(4, 15), 250.03); // 2.5 days
        stay("00000004", "0103", nov(1, 14), nov(4, 10), 300);    // 11-02 closed meanwhile
        stay("00000005", "0102", nov(5, 14), nov(7, 9), 200);     // its last night closed meanwhile
        stay("00000006", "0103", nov(5, 14), {}, 0);              // closed by hand, never settled
        stay("00000007", "0103", nov(6, 14), nov(8, 9), 180);
        // What the calendar holds: two closures on past nights, a stay of 0101 settled 11-08 unposted, and
        // the stay open since 11-08.
        night("0103", 2, NightKind::Repair, "0103");
        night("0102", 6, NightKind::Repair, "0102");
        stay("00000008", "0101", nov(6, 14), nov(8, 10), 240);
        night("0101", 6, NightKind::Stay, "00000008");
        night("0101", 7, NightKind::Stay, "00000008");
        run(QStringLiteral("insert into RZK (F104_01, F104_02, F104_09, F104_15, F104_16) "
                           "values ('00000009', '0101', '开着', '2026-11-08 14:00:00', '否')"));
        night("0101", 8, NightKind::Stay, "00000009");
        // A database of the version before: no rooms' history yet.
        run(QStringLiteral("drop table FBDK"));
        dm->DBConn.forgetSchemas();
        db.forgetSchemas();
    }

    void stay(const char *number, const char *room, const QDateTime &in, const QDateTime &settled,
              double amount) {
        run(QStringLiteral("insert into RZK (F104_01, F104_02, F104_09, F104_15, F104_16) "
                           "values (:no, :r, '客人', :at, '是')"),
            {{"no", QString::fromLatin1(number)}, {"r", QString::fromLatin1(room)}, {"at", in}});
        if (!settled.isValid()) return;
        run(QStringLiteral(
                "insert into KRXFK (F105_01, F105_02, F105_03, F105_04, F105_07, F105_09, F105_10, "
                "F105_11) values (:no, :r, '标准间', '住宿费', :c, :at, :day, '2026-11')"),
            {{"no", QString::fromLatin1(number)},
             {"r", QString::fromLatin1(room)},
             {"c", amount},
             {"at", settled},
             {"day", QDateTime(settled.date(), QTime(0, 0))}});
    }
    void night(const char *room, int day, const QString &kind, const char *holder) {
        run(QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values (:r, :n, :k, :h)"),
            {{"r", QString::fromLatin1(room)},
             {"n", NightText(QDate(2026, 11, day))},
             {"k", kind},
             {"h", QString::fromLatin1(holder)}});
    }
    // "room night share settlement" of the stay's nights, in order.
    QStringList nightsOf(const char *holder) {
        QStringList out;
        QSqlQuery q = db.run(QStringLiteral("select F110_01, F110_02, F110_05, F110_06 from FJRQK where "
                                            "F110_04=:h and F110_03=:k order by F110_02"),
                             {{"h", QString::fromLatin1(holder)}, {"k", NightKind::Stay}});
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.value(0).toString().trimmed(),
                            DayFromStorage(q.value(1)).toString(QStringLiteral("MM-dd")))
                       .arg(q.value(2).toDouble(), 0, 'f', 2)
                       .arg(q.value(3).toString().trimmed());
        return out;
    }
    QString calendar() {
        return rowsOf({"select F110_01, F110_02, F110_03, F110_04, F110_05, F110_06 from FJRQK "
                       "order by F110_01, F110_02"});
    }
};

TEST_P(PastStaysTest, StartUpGivesEachSettledStayItsNightsAndItsRevenue) {
    CompleteDatabase(dm->DBConn);
    const QStringList none;
    struct Case {
        const char *holder;
        QStringList nights;
    };
    const Case cases[] = {
        {"00000001", {"0101 11-01 100.00 ", "0101 11-02 100.00 ", "0101 11-03 100.00 00000001"}},
        {"00000002", none}, // a day use
        {"00000003", {"0102 11-02 125.02 ", "0102 11-03 125.01 00000003"}},
        {"00000004", {"0103 11-01 150.00 ", "0103 11-03 150.00 00000004"}}, // 11-02 stays closed
        {"00000005", none},                                                 // its last night is closed
        {"00000006", none},                                                 // no settlement
        {"00000007", {"0103 11-06 90.00 ", "0103 11-07 90.00 00000007"}},
        {"00000008", {"0101 11-06 120.00 ", "0101 11-07 120.00 00000008"}}, // the calendar's, posted
        {"00000009", {"0101 11-08 0.00 "}},                                 // open
    };
    for (const Case &c : cases)
        EXPECT_EQ(nightsOf(c.holder), c.nights) << c.holder;

    struct Row {
        int day, closed, sold, dayUses;
        double revenue;
    };
    // 11-04: the day use's 80; 11-07: 00000005's 200 as a day use, its nights given to nobody.
    const Row expected[] = {{1, 0, 2, 0, 250.00}, {2, 1, 2, 0, 225.02}, {3, 0, 3, 0, 375.01},
                            {4, 0, 0, 1, 80.00},  {5, 0, 0, 0, 0},      {6, 1, 2, 0, 210.00},
                            {7, 0, 2, 1, 410.00}, {8, 0, 1, 0, 0}};
    const OccupancyFigures figures = ReadOccupancyFigures(dm->DBConn, QDate(2026, 11, 1), QDate(2026, 11, 8));
    ASSERT_EQ(figures.days.size(), 8);
    for (const Row &row : expected) {
        SCOPED_TRACE(row.day);
        const DayFigures &f = figures.days[row.day - 1];
        EXPECT_EQ(f.available, 3);
        EXPECT_EQ(f.closed, row.closed);
        EXPECT_EQ(f.sold, row.sold);
        EXPECT_EQ(f.dayUses, row.dayUses);
        EXPECT_DOUBLE_EQ(f.revenue(), row.revenue);
    }
    // Every amount settled counts once.
    EXPECT_DOUBLE_EQ(figures.total.revenue(), 1550.03);
    EXPECT_EQ(figures.total.sold, 12);
    EXPECT_DOUBLE_EQ(figures.total.adr(), 129.17);
}

TEST_P(PastStaysTest, TheNightsAreGivenOnceNotAtEveryStart) {
    CompleteDatabase(dm->DBConn);
    const QString after = calendar();
    // A stay settled by an older workstation afterwards is left to the figures' own reading.
    stay("00000010", "0102", nov(9, 14), nov(11, 9), 100);
    CompleteDatabase(db);
    CompleteDatabase(dm->DBConn);
    EXPECT_EQ(calendar(), after);
    EXPECT_TRUE(nightsOf("00000010").isEmpty());
    // Its own call gives them, as start-up once did.
    EXPECT_EQ(HoldPastStaysNights(dm->DBConn), 2);
    EXPECT_EQ(HoldPastStaysNights(dm->DBConn), 0);
}

} // namespace

LUMVARD_ON_BOTH_ENGINES(PastStaysTest);
