#include "platform/Command.h"
#include "platform/Connection.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ToolPaths.h"
#include "support/ToolRun.h"

using namespace lumvard;
using lumvard::test::runTool;
using lumvard::test::ToolRun;

namespace {

const char *const kNow = "2026-05-20T15:30:00";

// A database with 12 rooms (one under repair) and two operators, filled by the tool.
class DemodataTool : public ::testing::Test {
protected:
    void SetUp() override {
        file = dir.filePath(QStringLiteral("Demo.mdb"));
        ASSERT_EQ(runTool(QStringLiteral(LUMVARD_MKDB_PATH), {file}).exitCode, 0);
        platform::ConnectionSettings s;
        s.filePath = file;
        ASSERT_TRUE(db.open(s));
        for (int i = 1; i <= 12; ++i)
            platform::Command::run(db,
                                   QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, "
                                                  "F103_05) values (:r, :c, '一楼', :s, :p)"),
                                   {{"r", QStringLiteral("01%1").arg(i, 2, 10, QLatin1Char('0'))},
                                    {"c", i % 2 ? QStringLiteral("标准间") : QStringLiteral("套房")},
                                    {"s", i == 12 ? QStringLiteral("修理中") : QStringLiteral("空房间")},
                                    {"p", i % 2 ? 180.0 : 380.0}});
        for (int code : {1001, 1002})
            platform::Command::run(db, QStringLiteral("insert into CZYK (F107_01, F107_02) values (:c, 'x')"),
                                   {{"c", code}});
    }
    void TearDown() override { db.close(); }

    int count(const QString &sql) {
        QSqlQuery q = db.run(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Everything the journals and rooms hold, as one fingerprint.
    QByteArray fingerprint() {
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (const char *sql :
             {"select * from KRYDK order by F106_01", "select * from RZK order by F104_01",
              "select * from KRXFK order by F105_01", "select * from FJK order by F103_01",
              "select * from YDDK order by F109_01", "select * from FJRQK order by F110_01, F110_02",
              "select * from SKLSK order by F111_01", "select * from JBJLK order by F115_01",
              "select * from XFRZK order by F112_01"}) {
            QSqlQuery q = db.run(QString::fromUtf8(sql));
            while (q.next())
                for (int c = 0; c < q.record().count(); ++c)
                    h.addData(q.value(c).toString().toUtf8() + '|');
        }
        return h.result();
    }

    QTemporaryDir dir;
    QString file;
    platform::Connection db;
};

TEST_F(DemodataTool, FillsAYearThatEndsInTheRoomsPresentStatus) {
    const ToolRun r = runTool(QStringLiteral(LUMVARD_DEMODATA_PATH),
                              {file, QStringLiteral("--now"), QString::fromUtf8(kNow)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // A year of history, every month of it, and something on the last day for the daily reports.
    EXPECT_GT(count(QStringLiteral("select count(*) from KRXFK")), 500);
    EXPECT_EQ(count(QStringLiteral("select count(distinct F105_11) from KRXFK")), 13);
    for (const char *sql : {"select count(*) from RZK where F104_15>='2026-05-20'",
                            "select count(*) from KRXFK where F105_09>='2026-05-20'",
                            "select count(*) from KRYDK where F106_11>='2026-05-20'"})
        EXPECT_GT(count(QString::fromUtf8(sql)), 0) << sql;
    // Nothing lies after now; the derived settlement columns agree with the checkout time.
    for (const char *sql : {"select count(*) from RZK where F104_15>'2026-05-20 15:30:00'",
                            "select count(*) from KRXFK where F105_09>'2026-05-20 15:30:00'",
                            "select count(*) from KRYDK where F106_11>'2026-05-20 15:30:00'",
                            "select count(*) from KRXFK where substr(F105_09,1,10)||' 00:00:00'<>F105_10 "
                            "or substr(F105_09,1,7)<>F105_11",
                            "select count(*) from KRXFK where F105_07<>round(F105_05*F105_06*100)/100",
                            // a check-in's total is its actual price plus its deposit, as the desk
                            // writes it
                            "select count(*) from RZK where abs(F104_08-(F104_06+F104_07))>0.001",
                            "select count(*) from RZK where F104_06<>round(F104_04*F104_05*100)/100"})
        EXPECT_EQ(count(QString::fromUtf8(sql)), 0) << sql;
    // The room calendar: advance bookings ahead, each holding its nights; every open stay and open
    // reservation holds tonight; a settled stay holds its nights up to its checkout day.
    EXPECT_GT(
        count(QStringLiteral("select count(*) from YDDK where F109_11='预订' and F109_03>='2026-05-20'")), 0);
    for (const char *sql :
         {"select count(*) from YDDK y where (select count(*) from FJRQK where F110_03='预订' and "
          "F110_04=y.F109_01 and F110_01=y.F109_02) <> julianday(F109_10)-julianday(F109_03)",
          "select count(*) from RZK r where F104_16='否' and not exists (select 1 from FJRQK where "
          "F110_03='入住' and F110_04=r.F104_01 and F110_02='2026-05-20')",
          "select count(*) from KRYDK r where F106_13='否' and not exists (select 1 from FJRQK where "
          "F110_03='预定' and F110_04=r.F106_01 and F110_02='2026-05-20')",
          "select count(*) from RZK r join KRXFK x on x.F105_02=r.F104_02 and x.F105_09>=r.F104_15 where "
          "r.F104_16='是' and exists (select 1 from FJRQK where F110_03='入住' and F110_04=r.F104_01 and "
          "F110_02>=substr(x.F105_09,1,10) and F110_02<'2026-05-20') and x.F105_09=(select min(F105_09) "
          "from KRXFK y where y.F105_02=r.F104_02 and y.F105_09>=r.F104_15)"})
        EXPECT_EQ(count(QString::fromUtf8(sql)), 0) << sql;
    // The money ledger: numbered in time order; a settled stay's payments add up to its settlement,
    // an open stay holds its deposit, carried deposits net to nothing, every document's rows exist.
    EXPECT_GT(count(QStringLiteral("select count(*) from SKLSK")), 1000);
    for (const char *sql :
         {"select count(*) from (select F111_02, lag(F111_02) over (order by F111_01) as prev from SKLSK) "
          "where prev > F111_02",
          "select count(*) from RZK r where F104_16='是' and abs(coalesce((select sum(F111_06) from SKLSK "
          "where F111_09='入住' and F111_10=r.F104_01), 0) - (select F105_07 from KRXFK where "
          "F105_01=(select "
          "max(F111_11) from SKLSK where F111_09='入住' and F111_10=r.F104_01))) > 0.001",
          "select count(*) from RZK r where F104_16='否' and abs(coalesce((select sum(F111_06) from SKLSK "
          "where F111_09='入住' and F111_10=r.F104_01 and F111_04<>'转入'), 0) - F104_07) > 0.001",
          "select count(*) from (select sum(F111_06) as s from SKLSK where F111_04='转入') t where abs(s) > "
          "0.001",
          "select count(*) from SKLSK where F111_09='入住' and F111_10 not in (select F104_01 from RZK)",
          "select count(*) from SKLSK where F111_09='预定' and F111_10 not in (select F106_01 from KRYDK)",
          "select count(*) from SKLSK where F111_09='预订' and F111_10 not in (select F109_01 from YDDK)",
          "select count(*) from SKLSK where F111_09='收入' and F111_10 not in (select F105_01 from KRXFK "
          "where "
          "F105_04='定金没收')",
          "select count(*) from KRYDK k where F106_08>0 and not exists (select 1 from SKLSK where "
          "F111_09='预定' and F111_10=k.F106_01 and F111_04='定金' and abs(F111_06-k.F106_08)<0.001)",
          // Each row on the business day it was taken (the history has no closes), so a day's
          // payments report lists that day's money.
          "select count(*) from SKLSK where F111_14 is null or F111_14<>substr(F111_02,1,10)"})
        EXPECT_EQ(count(QString::fromUtf8(sql)), 0) << sql;
    // Every check-in but the open ones was settled, once.
    EXPECT_EQ(count(QStringLiteral("select count(*) from RZK where F104_16='是'")),
              count(QStringLiteral("select count(*) from KRXFK where F105_04='住宿费'")));
    // The present: an occupied room has exactly one open check-in, a reserved room one open
    // reservation, and no other room has either.
    QSqlQuery rooms = db.run(QStringLiteral("select F103_01, F103_04 from FJK"));
    int occupied = 0;
    while (rooms.next()) {
        const QString room = rooms.value(0).toString(), status = rooms.value(1).toString();
        const int openIn =
            count(QStringLiteral("select count(*) from RZK where F104_16='否' and F104_02='%1'").arg(room));
        const int openBooking =
            count(QStringLiteral("select count(*) from KRYDK where F106_13='否' and F106_03='%1'").arg(room));
        EXPECT_EQ(openIn, status == QStringLiteral("入住房") ? 1 : 0) << room.toStdString();
        EXPECT_EQ(openBooking, status == QStringLiteral("预定房") ? 1 : 0) << room.toStdString();
        occupied += openIn;
        if (room == QStringLiteral("0112")) {
            EXPECT_EQ(status, QStringLiteral("修理中"));
            EXPECT_EQ(count(QStringLiteral(
                          "select count(*) from RZK where F104_02='0112' and F104_15>'2026-05-01'")),
                      0);
            // Closed for repair in its own name from three weeks ago to the end of next week.
            EXPECT_EQ(
                count(QStringLiteral("select count(*) from FJRQK where F110_01='0112' and F110_03='维修' "
                                     "and F110_04='0112' and F110_02>='2026-04-29' and "
                                     "F110_02<='2026-05-27'")),
                29);
            EXPECT_EQ(
                count(QStringLiteral("select count(*) from FJRQK where F110_01='0112' and F110_03<>'维修' "
                                     "and F110_02>='2026-04-29'")),
                0);
        }
    }
    EXPECT_GT(occupied, 0);
    // A room's guest has left, and paid, before its next guest checks in.
    EXPECT_EQ(
        count(QStringLiteral(
            "select count(*) from RZK a join RZK b on b.F104_02=a.F104_02 and b.F104_15=(select min(F104_15) "
            "from RZK c where c.F104_02=a.F104_02 and c.F104_15>a.F104_15) where not exists (select 1 from "
            "KRXFK x where x.F105_02=a.F104_02 and x.F105_09>=a.F104_15 and x.F105_09<=b.F104_15)")),
        0);
}

TEST_F(DemodataTool, DepositsGoBackByTheirOwnMethodsAndTodaysDrawerIsARealOne) {
    const ToolRun r = runTool(QStringLiteral(LUMVARD_DEMODATA_PATH),
                              {file, QStringLiteral("--now"), QString::fromUtf8(kNow)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (
        const char *sql :
        {// Every settled stay adds up: its payments are its settlement, to the cent.
         "select count(*) from RZK r where F104_16='是' and abs(coalesce((select sum(F111_06) from SKLSK "
         "where F111_09='入住' and F111_10=r.F104_01), 0) - (select F105_07 from KRXFK x where "
         "F105_04='住宿费' and F105_02=r.F104_02 and F105_09=(select min(F105_09) from KRXFK y where "
         "y.F105_04='住宿费' and y.F105_02=r.F104_02 and y.F105_09>=r.F104_15))) > 0.001",
         // Nothing goes back by a method it did not come in: a stay's refund by its deposit's method or
         // by that of the reservation carried into it, a reservation's by its deposit's.
         "select count(*) from SKLSK f where F111_04='退款' and F111_09='入住' and not exists (select 1 from "
         "SKLSK p where p.F111_05=f.F111_05 and ((p.F111_09='入住' and p.F111_10=f.F111_10 and "
         "p.F111_04='押金') or (p.F111_09='预定' and p.F111_04='定金' and exists (select 1 from SKLSK c "
         "where "
         "c.F111_09='入住' and c.F111_10=f.F111_10 and c.F111_04='转入' and "
         "c.F111_13='来自预定'||p.F111_10))))",
         "select count(*) from SKLSK f where F111_04='退款' and F111_09='预定' and not exists (select 1 from "
         "SKLSK p where p.F111_09='预定' and p.F111_10=f.F111_10 and p.F111_04='定金' and "
         "p.F111_05=f.F111_05)",
         // Never more back than came in.
         "select count(*) from (select F111_10, sum(F111_06) as s from SKLSK where F111_09='入住' group by "
         "F111_10) t where s < -0.001",
         // A cancelled reservation holds nothing: paid back or kept as income.
         "select count(*) from KRYDK k where F106_13='是' and abs(coalesce((select sum(F111_06) from SKLSK "
         "where F111_09='预定' and F111_10=k.F106_01), 0)) > 0.001",
         // A deposit kept is income as large as the deposit, and moved no money.
         "select count(*) from KRXFK x where F105_04='定金没收' and abs(F105_07 - (select sum(F111_06) from "
         "SKLSK where F111_09='收入' and F111_10=x.F105_01)) > 0.001",
         "select count(*) from (select sum(F111_06) as s from SKLSK where F111_04='没收') t where abs(s) > "
         "0.001",
         // Each cashier handed over every day they took money, the cash due being theirs of that day.
         "select count(*) from (select F111_03, substr(F111_02,1,10) as d from SKLSK where "
         "F111_02<'2026-05-20' "
         "group by F111_03, substr(F111_02,1,10)) p where not exists (select 1 from JBJLK where "
         "F115_02=p.F111_03 and substr(F115_03,1,10)=p.d)",
         "select count(*) from JBJLK j where abs(F115_05 - (select coalesce(sum(F111_06), 0) from SKLSK "
         "where "
         "F111_03=j.F115_02 and F111_05='现金' and substr(F111_02,1,10)=substr(j.F115_03,1,10))) > 0.001 or "
         "abs(F115_07 - (F115_06 - F115_05)) > 0.001"})
        EXPECT_EQ(count(QString::fromUtf8(sql)), 0) << sql;
    EXPECT_GT(count(QStringLiteral("select count(*) from KRXFK where F105_04='定金没收'")), 0);
    EXPECT_GT(
        count(QStringLiteral("select count(*) from KRYDK k where F106_13='是' and exists (select 1 from "
                             "SKLSK where F111_09='预定' and F111_10=k.F106_01 and F111_04='退款')")),
        0);
    // Today's drawer: the day's cash, and each cashier's since their last handover, are money in hand.
    QSqlQuery cash =
        db.run(QStringLiteral("select coalesce(sum(F111_06), 0) from SKLSK where F111_05='现金' and "
                              "F111_02>='2026-05-20'"));
    ASSERT_TRUE(cash.next());
    EXPECT_GE(cash.value(0).toDouble(), 0);
    cash.finish();
    QSqlQuery shifts = db.run(QStringLiteral(
        "select F107_01, (select coalesce(sum(F111_06), 0) from SKLSK where F111_03=o.F107_01 and "
        "F111_05='现金' "
        "and F111_01>(select coalesce(max(F115_04), '') from JBJLK where F115_02=o.F107_01)) from CZYK o"));
    while (shifts.next())
        EXPECT_GE(shifts.value(1).toDouble(), 0) << shifts.value(0).toString().toStdString();
    EXPECT_GT(count(QStringLiteral("select count(*) from JBJLK where F115_03>='2026-05-19'")), 0);
}

// As if every day before today had been closed: each in-house guest's nights before today are charged
// once, at the stay's price, on the night's own business day, and the nights carry that revenue; none
// of tonight's or a settled stay's.
TEST_F(DemodataTool, InHouseGuestsNightsBeforeTodayAreChargedAsTheNightAuditChargesThem) {
    const ToolRun r = runTool(QStringLiteral(LUMVARD_DEMODATA_PATH),
                              {file, QStringLiteral("--now"), QString::fromUtf8(kNow)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Nights of in-house stays before today, each to be charged once.
    const QString pastNights = QStringLiteral(
        "from FJRQK n join RZK s on s.F104_01=n.F110_04 where n.F110_03='入住' and s.F104_16='否' and "
        "n.F110_02<'2026-05-20'");
    const int due = count(QStringLiteral("select count(*) ") + pastNights);
    EXPECT_GT(due, 0) << "the demo should have a guest in since before today";
    EXPECT_EQ(count(QStringLiteral("select count(*) ") + pastNights +
                    QStringLiteral(" and (select count(*) from XFRZK x where x.F112_02=s.F104_01 and "
                                   "x.F112_13=n.F110_02 and x.F112_12=n.F110_02 and abs(x.F112_07-s.F104_06)"
                                   "<0.001)=1 and abs(n.F110_05-s.F104_06)<0.001")),
              due);
    EXPECT_EQ(count(QStringLiteral("select count(*) from XFRZK")), due);
}

TEST_F(DemodataTool, TheSameSeedAndNowGiveTheSameRowsAndAFilledDatabaseIsLeftAlone) {
    ASSERT_EQ(runTool(QStringLiteral(LUMVARD_DEMODATA_PATH),
                      {file, QStringLiteral("--now"), QString::fromUtf8(kNow)})
                  .exitCode,
              0);
    const QByteArray first = fingerprint();
    const ToolRun again = runTool(QStringLiteral(LUMVARD_DEMODATA_PATH),
                                  {file, QStringLiteral("--now"), QString::fromUtf8(kNow)});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.out.contains(QStringLiteral("left unchanged")));
    EXPECT_EQ(fingerprint(), first);

    for (const char *t : {"KRYDK", "RZK", "KRXFK", "YDDK", "FJRQK", "SKLSK", "JBJLK"})
        platform::Command::run(db, QStringLiteral("delete from ") + QLatin1String(t));
    platform::Command::run(db, QStringLiteral("update FJK set F103_04='空房间' where F103_01<>'0112'"));
    ASSERT_EQ(runTool(QStringLiteral(LUMVARD_DEMODATA_PATH),
                      {file, QStringLiteral("--now"), QString::fromUtf8(kNow)})
                  .exitCode,
              0);
    EXPECT_EQ(fingerprint(), first);
    EXPECT_EQ(runTool(QStringLiteral(LUMVARD_DEMODATA_PATH), {file, QStringLiteral("--seed")}).exitCode, 2);
}

} // namespace
