/*
 * Checks the SQL that the cash reports build for the reservation, check-in and settlement
 * journals. Each test writes rows through the fixture's addRow and builds a BoundStatement.
 * OpenReport runs that statement into a Query, and the test reads back serials or IncomePoints. A
 * further test counts rooms by status word.
 */
#include "data/ledger/CashReports.h"

#include "data/DM.h"
#include "platform/Command.h"
#include "reports/ReportsFixture.h"

using namespace lumvard;

namespace {

using test::at;

class CashReportsTest : public test::ReportsFixture {
protected:
    // Opens the statement, finds the journal's serial column through JournalTable, and collects
    // each row's displayed serial. The list is sorted so report order is not compared.
    QStringList serialsOf(CashJournal journal, const BoundStatement &statement) {
        platform::Query q(&dm->DBConn);
        OpenReport(*dm, q, statement);
        QStringList serials;
        const int c = q.fieldIndex(JournalTable(journal).serialColumn);
        for (int r = 0; r < q.recordCount(); ++r)
            serials << q.displayText(r, c);
        serials.sort();
        return serials;
    }

    // Opens the statement and lets IncomePoints turn the rows into labelled sums in cents.
    QList<IncomePoint> points(const BoundStatement &statement) {
        platform::Query q(&dm->DBConn);
        OpenReport(*dm, q, statement);
        return IncomePoints(q);
    }
};

// The journals that the daily and period tests loop over, each with its own table and serial
// column.
const CashJournal kJournals[] = {CashJournal::Reservations, CashJournal::CheckIns, CashJournal::Settlements};

// Rows sit on both sides of each midnight, so a day covers 00:00:00 to 23:59:59 and neither
// neighbour's rows. The 12th has no rows and yields an empty list.
TEST_P(CashReportsTest, DailyReportListsTheRowsOfTodayFromMidnightToTheLastSecond) {
    for (CashJournal j : kJournals) {
        addRow(j, QStringLiteral("00000001"), at(2026, 3, 9, 23, 59, 59)); // yesterday's last second
        addRow(j, QStringLiteral("00000002"), at(2026, 3, 10, 0, 0, 0));   // today's first second
        addRow(j, QStringLiteral("00000003"), at(2026, 3, 10, 23, 59, 59));
        addRow(j, QStringLiteral("00000004"), at(2026, 3, 11, 0, 0, 0)); // tomorrow
        const QString table = JournalTable(j).table;
        EXPECT_EQ(serialsOf(j, DailyReportStatement(j, QDate(2026, 3, 10))),
                  QStringList({QStringLiteral("00000002"), QStringLiteral("00000003")}))
            << table.toStdString();
        EXPECT_EQ(serialsOf(j, DailyReportStatement(j, QDate(2026, 3, 11))),
                  QStringList({QStringLiteral("00000004")}))
            << table.toStdString();
        EXPECT_TRUE(serialsOf(j, DailyReportStatement(j, QDate(2026, 3, 12))).isEmpty())
            << table.toStdString();
    }
}

TEST_P(CashReportsTest, PeriodReportCombinesSerialBoundsAndInclusiveDays) {
    // Serials 1..6, one a day from the last day of February to the 5th of March.
    for (CashJournal j : kJournals)
        for (int i = 1; i <= 6; ++i)
            addRow(j, QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')),
                   at(2026, 2, 28, 18).addDays(i - 1));
    // Criteria fields run in this order: serial box, lower and upper serial, date box, first and
    // last day.
    struct Case {
        const char *what;
        PeriodCriteria criteria;
        QStringList serials; // the last digit of each serial
    };
    const QDate feb28(2026, 2, 28), mar1(2026, 3, 1), mar3(2026, 3, 3);
    // Serial n falls on Feb 28 + (n−1) days: 1 on Feb 28, 2 on Mar 1, 4 on Mar 3, 6 on Mar 5. "3"
    // sorts after every zero-padded serial, so it excludes all rows. "0000'1" sorts before all of
    // them, since a quote precedes '0', and it is bound as plain text.
    const Case cases[] = {
        {"no box ticked: every row", {}, {"1", "2", "3", "4", "5", "6"}},
        {"serial box ticked, both bounds blank",
         {true, QStringLiteral("  "), QString(), false, {}, {}},
         {"1", "2", "3", "4", "5", "6"}},
        {"serial bounds ignored while the box is clear",
         {false, QStringLiteral("00000002"), QStringLiteral("00000003"), false, {}, {}},
         {"1", "2", "3", "4", "5", "6"}},
        {"only the upper bound, trimmed",
         {true, QString(), QStringLiteral(" 00000002 "), false, {}, {}},
         {"1", "2"}},
        {"both bounds included",
         {true, QStringLiteral("00000002"), QStringLiteral("00000004"), false, {}, {}},
         {"2", "3", "4"}},
        {"a bound without leading zeros compares as text",
         {true, QStringLiteral("3"), QString(), false, {}, {}},
         {}},
        {"a quote in a bound is just text",
         {true, QStringLiteral("0000'1"), QString(), false, {}, {}},
         {"1", "2", "3", "4", "5", "6"}},
        {"first and last day both included", {false, {}, {}, true, feb28, mar1}, {"1", "2"}},
        {"a single day", {false, {}, {}, true, mar3, mar3}, {"4"}},
        {"from after to", {false, {}, {}, true, mar3, mar1}, {}},
        {"serials and days together",
         {true, QStringLiteral("00000002"), QStringLiteral("00000006"), true, feb28, mar3},
         {"2", "3", "4"}},
    };
    // Expected serials are rebuilt by padding each last digit with seven zeros.
    for (CashJournal j : kJournals)
        for (const Case &c : cases) {
            QStringList expected;
            for (const QString &s : c.serials)
                expected << QStringLiteral("0000000") + s;
            EXPECT_EQ(serialsOf(j, PeriodReportStatement(j, c.criteria)), expected)
                << JournalTable(j).table.toStdString() << ": " << c.what;
        }
}

// A statement that fails to run must throw, and the query must be left inactive rather than half
// open.
TEST_P(CashReportsTest, AFailingReportStatementIsRaisedNotSwallowed) {
    platform::Query q(&dm->DBConn);
    EXPECT_THROW(OpenReport(*dm, q, {QStringLiteral("Select * from NOSUCHTABLE"), {}}), Error);
    EXPECT_FALSE(q.isActive());
}

// Only the month of the given date counts, so the Dec 31 and Feb 1 rows are excluded. Jan 31 holds
// three rows of 19.99, which is 5997 cents. The hundred 0.1 rows on Jan 15 must come to exactly
// 1000 cents.
TEST_P(CashReportsTest, DayIncomeIsOnePointPerSettlementDayInDateOrderExactToTheCent) {
    // Written out of order; the first and the last day of the month, and the months around it.
    addRow(CashJournal::Settlements, QStringLiteral("00000001"), at(2026, 1, 31, 23, 59, 59), 19.99);
    addRow(CashJournal::Settlements, QStringLiteral("00000002"), at(2026, 1, 1, 0, 0, 0), 19.99);
    addRow(CashJournal::Settlements, QStringLiteral("00000003"), at(2026, 1, 31, 8), 19.99);
    addRow(CashJournal::Settlements, QStringLiteral("00000004"), at(2026, 1, 31, 9), 19.99);
    addRow(CashJournal::Settlements, QStringLiteral("00000005"), at(2025, 12, 31, 23, 59, 59), 5);
    addRow(CashJournal::Settlements, QStringLiteral("00000006"), at(2026, 2, 1, 0, 0, 0), 7);
    for (int i = 0; i < 100; ++i) // 100 × 0.1 adds up to 10.000000000000002 in binary floating point
        addRow(CashJournal::Settlements, QStringLiteral("1%1").arg(i, 7, 10, QLatin1Char('0')),
               at(2026, 1, 15, 10), 0.1);

    const QList<IncomePoint> jan = points(DayIncomeStatement(QDate(2026, 1, 20)));
    ASSERT_EQ(jan.size(), 3);
    EXPECT_EQ(jan[0].label, QStringLiteral("2026-01-01"));
    EXPECT_EQ(jan[0].cents, 1999);
    EXPECT_EQ(jan[1].label, QStringLiteral("2026-01-15"));
    EXPECT_EQ(jan[1].cents, 1000);
    EXPECT_EQ(jan[2].label, QStringLiteral("2026-01-31"));
    EXPECT_EQ(jan[2].cents, 5997); // 19.99 × 3
    // amount() is derived from the cents, so it equals 59.97 exactly rather than a sum of doubles.
    EXPECT_EQ(jan[2].amount(), 59.97);

    EXPECT_TRUE(points(DayIncomeStatement(QDate(2026, 3, 1))).isEmpty()); // a month without settlements
}

// Rows in 2025 and 2027 fall outside the year. December's 0.1 and 0.2 sum to 30 cents, and March's
// 100.5 to 10050.
TEST_P(CashReportsTest, MonthIncomeIsOnePointPerMonthOfTheYearInMonthOrder) {
    addRow(CashJournal::Settlements, QStringLiteral("00000001"), at(2026, 12, 31, 23, 59, 59), 0.2);
    addRow(CashJournal::Settlements, QStringLiteral("00000002"), at(2026, 1, 1, 0, 0, 0), 0.1);
    addRow(CashJournal::Settlements, QStringLiteral("00000003"), at(2026, 12, 1), 0.1);
    addRow(CashJournal::Settlements, QStringLiteral("00000004"), at(2026, 3, 5), 100.5);
    addRow(CashJournal::Settlements, QStringLiteral("00000005"), at(2025, 12, 31), 1);
    addRow(CashJournal::Settlements, QStringLiteral("00000006"), at(2027, 1, 1), 1);

    const QList<IncomePoint> year = points(MonthIncomeStatement(QStringLiteral("2026")));
    ASSERT_EQ(year.size(), 3);
    EXPECT_EQ(year[0].label, QStringLiteral("2026-01"));
    EXPECT_EQ(year[0].cents, 10);
    EXPECT_EQ(year[1].label, QStringLiteral("2026-03"));
    EXPECT_EQ(year[1].cents, 10050);
    EXPECT_EQ(year[2].label, QStringLiteral("2026-12"));
    EXPECT_EQ(year[2].cents, 30); // 0.1 + 0.2 to the cent
    EXPECT_EQ(year[2].amount(), 0.3);

    // A year not in the data, wrong-length texts, letters and a trailing quote all yield no points
    // rather than an error.
    for (const char *odd : {"2024", "202", "20261", "abcd", "2026'"})
        EXPECT_TRUE(points(MonthIncomeStatement(QString::fromUtf8(odd))).isEmpty()) << odd;
}

// An empty room table gives no counts at all, not zeros. A room whose word is not one of the five
// status words is counted nowhere.
TEST_P(CashReportsTest, RoomStatusCountsEachWordAndNothingForAnEmptyRoomTable) {
    EXPECT_FALSE(ReadRoomStatusCounts(dm->DBConn).has_value());
    const char *rooms[][2] = {{"0101", "空房间"}, {"0102", "空房间"}, {"0103", "入住房"}, {"0104", "修理中"},
                              {"0105", "空房间"}, {"0106", "入住房"}, {"0107", "其他"}};
    for (const auto &r : rooms)
        run(QStringLiteral("insert into FJK (F103_01, F103_04) values (:r, :s)"),
            {{QStringLiteral("r"), QString::fromUtf8(r[0])}, {QStringLiteral("s"), QString::fromUtf8(r[1])}});
    const auto counts = ReadRoomStatusCounts(dm->DBConn);
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(*counts, (RoomStatusCounts{3, 0, 2, 0, 1})); // 空房间, 预定房, 入住房, 打扫中, 修理中
}

LUMVARD_ON_BOTH_ENGINES(CashReportsTest);

} // namespace
