// Two workstations race for the room calendar (bookings, check-ins, "换房", "维修"), a reservation's or
// booking's deposit (paid back or kept by its cancellation, or carried into the stay by its take-up) and
// the ledger's corrections (a reversal against a checkout or another correction), each its own process
// with its own connection: in every scenario exactly one wins, the other is told the night and its holder (or
// that the booking, the room, the stay's account or the payment changed), the invariants, the room words and
// the change log hold after every round, and over the rounds each side wins at least once.
#include "support/Engines.h"
#include "support/ToolRun.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

#include "ToolPaths.h"

using namespace lumvard;

namespace {

// The scenarios of two writes that must both come through.
const QStringList kBothWin{QStringLiteral("moveapart"),       QStringLiteral("movedeposit"),
                           QStringLiteral("methodcheckout"),  QStringLiteral("addapart"),
                           QStringLiteral("auditsupplement"), QStringLiteral("auditcheckout")};

class CalendarRaceTest : public test::EngineTest {
protected:
    test::ToolRun race(const QStringList &more) {
        const QString name = isPostgres() ? scratch->settings().database : scratch->settings().filePath;
        return test::runTool(QStringLiteral(LUMVARD_SOAK_PATH),
                             QStringList{QStringLiteral("race"), QStringLiteral("--engine"),
                                         isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"),
                                         QStringLiteral("--db"), name} +
                                 more,
                             60000);
    }
};

TEST_P(CalendarRaceTest, ExactlyOneWinsEachRoundInBothOrdersAndTheLoserIsToldWhy) {
    ASSERT_TRUE(QFile::exists(QStringLiteral(LUMVARD_SOAK_PATH))) << "build the lumvard-soak target";
    const test::ToolRun run = race({QStringLiteral("--rounds"), QStringLiteral("6")});
    const std::string out = (run.out + run.err).toStdString();
    ASSERT_EQ(run.exitCode, 0) << out;
    EXPECT_TRUE(run.out.contains(QStringLiteral("races sound"))) << out;
    // The round of each kind the scenario's loser must be told about, named as the operator reads it.
    for (const char *told :
         {"side 1 told: 房间0101在03-08已被预订(00000001 甲客)",
          "side 0 told: 房间0101在03-03已有客人入住(00000001 乙客)",
          "side 1 told: 房间0101在03-02已有客人入住(00000001 预客)",
          "side 0 told: 该预订单已被其他工作站修改,请刷新后重试!",
          // 取消预定 against the take-up, the deposit paid back or kept
          "qxforfeit round 1 (side 0 first): side 0 won; side 1 told: 该房间状态已改变,请刷新后重新选择!",
          "qxrefund round 2 (side 1 first): side 1 won; side 0 told: 该房间状态已改变,请刷新后重新选择!",
          // 换房 and 维修
          "move round 2 (side 1 first): side 1 won; side 0 told: 该房间状态已改变,请刷新后重新选择!",
          "side 1 told: 房间0103在03-02已有客人入住(00000001 住客一)",
          "side 1 told: 房间0102在03-02已有客人入住(00000001 住客一)",
          "side 0 told: 房间0102在03-03已被预订(00000001 乙客)",
          "side 1 told: 房间0101在03-08已关闭维修,请另选房间或日期!",
          "side 0 told: 房间0101在03-08已被预订(00000001 乙客)",
          // a booking of tonight against an overstay, and a room's deletion against a booking
          "overstay round 1 (side 0 first): side 1 won; side 0 told: 房间0101在03-02已有客人入住(00000001 "
          "住客一)",
          "overstay round 3 (at once): side 1 won; side 0 told: 房间0101在03-02已有客人入住(00000001 住客一)",
          "side 1 told: 房间0101在03-03已被预订(00000001 甲客)",
          "side 0 told: 房间0101在03-03已有客人入住(00000001 住客一)",
          "side 1 told: 房间0101已被删除,请刷新后重新选择!",
          "side 0 told: 房间0101在03-03已被预订(00000001 乙客),不能删除!",
          // the ledger's corrections
          "side 0 told: 收款00000001所属的单据已结帐或已关闭,不能冲正,只能更正付款方式!",
          "side 1 told: 该房间的押金或消费已由其他收银台改变,请刷新后重新选择!",
          "side 1 told: 收款00000001已冲正过或本身是冲正,不能再更正!",
          // two closes of one business day
          "auditaudit round 3 (at once): side 0 won; side 1 told: 该营业日已由其他工作站夜审,请刷新后查看!|"
          "auditaudit round 3 (at once): side 1 won; side 0 told: 该营业日已由其他工作站夜审,请刷新后查看!"})
        EXPECT_TRUE(std::ranges::any_of(QString::fromUtf8(told).split(QLatin1Char('|')),
                                        [&](const QString &one) { return run.out.contains(one); }))
            << told << "\n"
            << out;
    const QRegularExpression summary(
        QStringLiteral("^(\\w+) on \\w+: 6 rounds, side 0 won (\\d+), side 1 won (\\d+)$"),
        QRegularExpression::MultilineOption);
    QStringList scenarios;
    for (auto it = summary.globalMatch(run.out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (kBothWin.contains(m.captured(1))) continue; // the test below
        scenarios << m.captured(1);
        EXPECT_GT(m.captured(2).toInt(), 0) << m.captured(0).toStdString();
        EXPECT_GT(m.captured(3).toInt(), 0) << m.captured(0).toStdString();
        EXPECT_EQ(m.captured(2).toInt() + m.captured(3).toInt(), 6) << m.captured(0).toStdString();
    }
    EXPECT_EQ(
        scenarios,
        QStringList({QStringLiteral("overlap"), QStringLiteral("walkin"), QStringLiteral("takeup"),
                     QStringLiteral("cancel"), QStringLiteral("cancelrefund"), QStringLiteral("cancelkeep"),
                     QStringLiteral("qxrefund"), QStringLiteral("qxforfeit"), QStringLiteral("move"),
                     QStringLiteral("moveinto"), QStringLiteral("movebook"), QStringLiteral("movewalkin"),
                     QStringLiteral("repair"), QStringLiteral("overstay"), QStringLiteral("deleteroom"),
                     QStringLiteral("reversecheckout"), QStringLiteral("reversetwice"),
                     QStringLiteral("addsame"), QStringLiteral("auditaudit")}))
        << out;
    for (const QString &both : kBothWin)
        EXPECT_TRUE(run.out.contains(both + QStringLiteral(" on "))) << out;
}

// Writes that do not conflict, at the same moment: two stays moved to two rooms (each move in the
// change log under its own number), a stay moved at the new room's price while its deposit is
// supplemented (its total is the new price plus all of its deposit), and a supplement or a checkout while
// the day closes (wholly on the closed day or on the next: the closed day's record is its rows). With them, a
// move against a walk-in into the new room, which met only when both went at once. A third of the rounds go
// at once, so that the writes overlap in some.
TEST_P(CalendarRaceTest, IndependentWritesAtOnceBothComeThrough) {
    ASSERT_TRUE(QFile::exists(QStringLiteral(LUMVARD_SOAK_PATH))) << "build the lumvard-soak target";
    const test::ToolRun run =
        race({QStringLiteral("--scenario"),
              (kBothWin + QStringList{QStringLiteral("movewalkin")}).join(QLatin1Char(',')),
              QStringLiteral("--rounds"), QStringLiteral("30")});
    const std::string out = (run.out + run.err).toStdString();
    ASSERT_EQ(run.exitCode, 0) << out;
    EXPECT_TRUE(run.out.contains(QStringLiteral("races sound"))) << out;
    for (const QString &both : kBothWin)
        EXPECT_TRUE(run.out.contains(
            QStringLiteral("%1 on %2: 30 rounds, side 0 won 30, side 1 won 30")
                .arg(both, isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"))))
            << both.toStdString() << "\n"
            << out;
}

LUMVARD_ON_BOTH_ENGINES(CalendarRaceTest);

} // namespace
