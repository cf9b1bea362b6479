// "经营指标": the figures of a range as the grid, its month groups and its spreadsheet show them.
#include "reports/Kpi.h"

#include "data/AppContext.h"
#include "data/calendar/RoomNights.h"
#include "foundation/Clock.h"
#include "platform/gui/DataGrid.h"
#include "reports/ReportsFixture.h"
#include "support/ScriptedMessages.h"
#include "support/ShowWindow.h"
#include "support/XlsReadBack.h"

#include <QDateEdit>
#include <QTemporaryDir>
#include <QToolButton>

using namespace lumvard;
using test::at;

namespace {

// Two rooms, a two-night stay in 0101 and one closed night in 0102, queried over the four days
// from 11-29 to 12-02; every grid ends with a total row.
class KpiTest : public test::ReportsFixture {
protected:
    void SetUp() override {
        test::ReportsFixture::SetUp();
        // Stops when the base setup skipped or failed, so no rows go into a database that was
        // never opened.
        if (IsSkipped() || HasFatalFailure()) return;
        // Pins the current time to 2026-12-02 09:30 while the window exists; the clock is released
        // in TearDown only after the window is gone.
        clock = std::make_unique<ScopedClock>(at(2026, 12, 2, 9, 30));
        addRoom(QStringLiteral("0101"), QStringLiteral("空房间"));
        addRoom(QStringLiteral("0102"), QStringLiteral("空房间"));
        // One stay of 11-30 and 12-01 in 0101, settled 12-02 with 2.5 days (250.03); 0102 closed 12-01.
        run(QStringLiteral("insert into RZK (F104_01, F104_02, F104_15, F104_16) "
                           "values ('00000001', '0101', '2026-11-30 14:00:00', '是')"));
        // One row for each occupied night of 0101, both tied to stay 00000001.
        for (const char *night : {"2026-11-30", "2026-12-01"})
            run(QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) "
                               "values ('0101', :n, '入住', '00000001')"),
                {{QStringLiteral("n"), QString::fromLatin1(night)}});
        run(QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) "
                           "values ('0102', '2026-12-01', '维修', '0102')"));
        run(QStringLiteral(
            "insert into KRXFK (F105_01, F105_02, F105_04, F105_07, F105_09, F105_10, F105_11) values "
            "('00000001', '0101', '住宿费', 250.03, '2026-12-02 14:00:00', '2026-12-02 00:00:00', "
            "'2026-12')"));
        w = std::make_unique<reports::TFKpi>();
        ASSERT_TRUE(test::showAndActivate(w.get()));
        w->DTP1->setDate(QDate(2026, 11, 29));
        // Four days with two rooms: each day offers 2 and the total offers 8.
        w->DTP2->setDate(QDate(2026, 12, 2));
    }
    void TearDown() override {
        // The window goes first, then the clock, then the fixture: the reverse of SetUp.
        w.reset();
        clock.reset();
        test::ReportsFixture::TearDown();
    }
    // Text of one field in every grid row, top to bottom, with the total row included.
    QStringList column(const char *field) {
        QStringList out;
        for (int r = 0; r < w->KpiGrid->gridRowCount(); ++r)
            out << w->KpiGrid->cellText(r, QString::fromLatin1(field));
        return out;
    }

    std::unique_ptr<ScopedClock> clock;
    std::unique_ptr<reports::TFKpi> w;
};

TEST_P(KpiTest, ListsEachDayAndATotalOfTheSums) {
    EXPECT_EQ(w->DTP1->objectName(), QStringLiteral("DTP1"));
    w->BQuery->click();
    // The settlement lies on 12-02 but pays for the nights of 11-30 and 12-01 (125.02 and 125.01).
    EXPECT_EQ(column("RQ"), QStringList({"2026-11-29", "2026-11-30", "2026-12-01", "2026-12-02", "合计"}));
    EXPECT_EQ(column("KSF"), QStringList({"2", "2", "2", "2", "8"}));
    EXPECT_EQ(column("WX"), QStringList({"0", "0", "1", "0", "1"}));
    EXPECT_EQ(column("YS"), QStringList({"0", "1", "1", "0", "2"}));
    // The expected rates are YS over KSF: 1 of 2 is 50.00 on each day, and 2 of 8 is 25.00 in the
    // total.
    EXPECT_EQ(column("CZL"), QStringList({"0.00", "50.00", "50.00", "0.00", "25.00"}));
    EXPECT_EQ(column("SR"), QStringList({"0.00", "125.02", "125.01", "0.00", "250.03"}));
    // The expected averages are SR over YS: the total gives 250.03 / 2 = 125.015, shown as 125.02.
    EXPECT_EQ(column("PJFJ"), QStringList({"0.00", "125.02", "125.01", "0.00", "125.02"}));
    // The expected values are SR over KSF: 125.01 / 2 = 62.505 shows as 62.51, and 250.03 / 8 =
    // 31.25375 shows as 31.25.
    EXPECT_EQ(column("MFSY"), QStringList({"0.00", "62.51", "62.51", "0.00", "31.25"}));
}

TEST_P(KpiTest, MonthGroupsAddUpTheirDays) {
    w->BQuery->click();
    // Groups the rows by YF; the total row falls into a group of its own.
    w->KpiGrid->groupBy({QStringLiteral("YF")});
    QStringList groups;
    for (int r = 0; r < w->KpiGrid->gridRowCount(); ++r)
        if (w->KpiGrid->isGroupRow(r)) groups << w->KpiGrid->groupRowText(r);
    // November holds 11-29 and 11-30 (2 rooms × 2 days = 4, one sold night, 125.02); December
    // holds 12-01 and 12-02, with the closed night of 0102.
    EXPECT_EQ(groups, QStringList({"月份: 2026-11 (可售房4, 维修0, 已售1, 日用房0, 收入125.02元)",
                                   "月份: 2026-12 (可售房4, 维修1, 已售1, 日用房0, 收入125.01元)",
                                   "月份: 合计 (可售房8, 维修1, 已售2, 日用房0, 收入250.03元)"}));
}

TEST_P(KpiTest, DayUsesHaveAColumnOfTheirOwn) {
    // 0102 used by day on 11-29 (88.00): its revenue counts, no night is sold.
    run(QStringLiteral(
        "insert into KRXFK (F105_01, F105_02, F105_04, F105_07, F105_09, F105_10, F105_11) values "
        "('00000002', '0102', '住宿费', 88, '2026-11-29 16:00:00', '2026-11-29 00:00:00', '2026-11')"));
    w->BQuery->click();
    const int ryf = w->KpiGrid->columnOfField(QStringLiteral("RYF"));
    // The column must exist before its title and visibility are checked; otherwise the ASSERT ends
    // the test.
    ASSERT_GE(ryf, 0);
    EXPECT_EQ(w->KpiGrid->columns()[ryf].title, QStringLiteral("日用房"));
    EXPECT_TRUE(w->KpiGrid->visibleColumns().contains(ryf));
    EXPECT_EQ(column("RYF"), QStringList({"1", "0", "0", "0", "1"}));
    EXPECT_EQ(column("YS"), QStringList({"0", "1", "1", "0", "2"}));
    EXPECT_EQ(column("CZL"), QStringList({"0.00", "50.00", "50.00", "0.00", "25.00"}));
    // The 88.00 lands on 11-29 although no night is sold, so the total grows to 250.03 + 88 =
    // 338.03.
    EXPECT_EQ(column("SR"), QStringList({"88.00", "125.02", "125.01", "0.00", "338.03"}));
    // The day's average stays 0.00 with no sold night, while the total divides all revenue by the
    // sold nights: 338.03 / 2 = 169.015, shown as 169.02.
    EXPECT_EQ(column("PJFJ"), QStringList({"0.00", "125.02", "125.01", "0.00", "169.02"}));
}

TEST_P(KpiTest, AnEndBeforeTheStartIsRefused) {
    w->DTP2->setDate(QDate(2026, 11, 1));
    test::ScriptedMessages m;
    m.expectInfo(QStringLiteral("结束日期不能早于开始日期!"));
    w->BQuery->click();
    // The query is refused before it runs, so the grid holds no rows at all.
    EXPECT_EQ(w->KpiGrid->gridRowCount(), 0);
}

TEST_P(KpiTest, TheSpreadsheetHoldsTheRevenueToTheCent) {
    QTemporaryDir dir;
    // Exports go into a temporary directory; the expected path below is this directory plus the
    // file name, which is why ExcelDir ends with a slash.
    AppContext().ExcelDir = dir.path() + QLatin1Char('/');
    w->BQuery->click();
    const QString path = dir.path() + QStringLiteral("/经营指标.xls");
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("导出成功!\r\n") + path);
        w->BExcel->click();
    }
    QString error;
    const auto sheet = test::ReadXlsFirstSheet(path, &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    QVariantList revenue;
    // Stops one row short of the sheet's size because one row is not data; r counts the data rows
    // under the 客房收入 heading, five with the total.
    for (int r = 0; r + 1 < sheet->size(); ++r) {
        const test::XlsCell cell = test::XlsCellUnder(*sheet, QStringLiteral("客房收入"), r);
        // Each revenue cell must be stored as a number, not as text.
        EXPECT_EQ(cell.kind, test::XlsCell::Number);
        revenue << cell.value;
    }
    // Compared as exact doubles: the cells must hold the cent values themselves.
    EXPECT_EQ(revenue, (QVariantList{0.0, 125.02, 125.01, 0.0, 250.03}));
}

} // namespace

// Instantiates every TEST_P of this fixture once for each database engine.
LUMVARD_ON_BOTH_ENGINES(KpiTest);
