// The room revenue posted onto the nights it paid for: by the checkout in its own transaction, again by
// a journal correction of the settlement, and by start-up for what an older workstation settled.
#include "data/calendar/RoomRevenue.h"

#include "data/SchemaCompletion.h"
#include "data/calendar/OccupancyFigures.h"
#include "data/calendar/RoomNights.h"
#include "data/journals/ChangeLog.h"
#include "data/stays/FrontDesk.h"
#include "foundation/Clock.h"
#include "platform/Command.h"
#include "support/DataModuleTest.h"

#include <QSqlQuery>

using namespace lumvard;

namespace {

const QDate kArrival(2026, 3, 7);
const QDate kSettledOn(2026, 3, 10);

class RoomRevenueTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        test::DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("CZYK"), QStringLiteral("FJK"), QStringLiteral("RZK"),
                  QStringLiteral("KRXFK"), QStringLiteral("JLXGK")});
        if (HasFatalFailure()) return;
        for (const char *room : {"0101", "0102"})
            run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                               "values (:r, '标准间', '一楼', '空房间', 150)"),
                {{"r", QString::fromLatin1(room)}});
    }

    // A stay of `room` checked in on `arrival` at 14:00 until kSettledOn.
    QString checkIn(const QString &room, const QDate &arrival) {
        const ScopedClock clock(QDateTime(arrival, QTime(14, 0)));
        CheckIn c;
        c.number = NextCheckInNumber(*dm);
        c.room = room;
        c.category = QStringLiteral("标准间");
        c.standardPrice = 150;
        c.actualPrice = 150;
        c.guest = QStringLiteral("张三");
        c.operatorCode = QStringLiteral("1001");
        c.checkedInAt = Now();
        c.plannedDeparture = std::max(kSettledOn, arrival.addDays(1));
        EXPECT_TRUE(RegisterCheckIn(*dm, c));
        return c.number;
    }
    Settlement settlement(const QString &room, double charge) {
        Settlement s;
        s.number = NextSettlementNumber(*dm);
        s.room = room;
        s.category = QStringLiteral("标准间");
        s.item = kRoomRevenueItem;
        s.price = 150;
        s.days = 3;
        s.charge = charge;
        s.operatorCode = QStringLiteral("1001");
        s.cashierTime = QDateTime(kSettledOn, QTime(11, 0));
        s.settledOn = kSettledOn;
        return s;
    }
    // "night share settlement" of the stay's nights, in order: the settlement stands on the last.
    QStringList posted(const QString &holder) {
        QStringList out;
        QSqlQuery q =
            db.run(QStringLiteral("select F110_02, F110_05, F110_06 from FJRQK where F110_04=:h and "
                                  "F110_03=:k order by F110_02"),
                   {{"h", holder}, {"k", NightKind::Stay}});
        while (q.next())
            out << QStringLiteral("%1 %2 %3")
                       .arg(DayFromStorage(q.value(0)).toString(QStringLiteral("MM-dd")))
                       .arg(q.value(1).toDouble(), 0, 'f', 2)
                       .arg(q.value(2).toString().trimmed());
        return out;
    }
    QString contents() {
        return rowsOf(
            {"select F104_01, F104_16 from RZK order by F104_01",
             "select F105_01, F105_07 from KRXFK order by F105_01",
             "select F110_01, F110_02, F110_04, F110_05, F110_06 from FJRQK order by F110_01, F110_02"});
    }
};

TEST_P(RoomRevenueTest, ACheckoutPostsEachNightsShareInItsTransaction) {
    const QString stay = checkIn(QStringLiteral("0101"), kArrival);
    QString number;
    // A fault at each statement of the checkout in turn, the posting's included: nothing of it stays.
    const int faults = faultAtEachStatement(
        [&] {
            Settlement s = settlement(QStringLiteral("0101"), 450.01);
            const bool done = SettleCheckIn(*dm, stay, s);
            number = s.number;
            return done;
        },
        [&] { return contents(); });
    EXPECT_GE(faults, 5); // the closing, the settlement row, the nights and the three shares
    // 450.01 over three nights: 150.00, 150.01, 150.00, adding up to the amount.
    EXPECT_EQ(posted(stay), QStringList({QStringLiteral("03-07 150.00 "), QStringLiteral("03-08 150.01 "),
                                         QStringLiteral("03-09 150.00 ") + number}));
    EXPECT_DOUBLE_EQ(
        scalarOf(QStringLiteral("select sum(F110_05) from FJRQK where F110_04=:h"), {{"h", stay}}).toDouble(),
        450.01);
    EXPECT_TRUE(UnpostedSettlements(dm->DBConn).isEmpty());
}

TEST_P(RoomRevenueTest, AStaySettledOnItsArrivalDayPostsNothing) {
    const QString stay = checkIn(QStringLiteral("0102"), kSettledOn);
    Settlement s = settlement(QStringLiteral("0102"), 150);
    ASSERT_TRUE(SettleCheckIn(*dm, stay, s));
    EXPECT_TRUE(posted(stay).isEmpty()); // it holds no night
    const QList<UnpostedSettlement> left = UnpostedSettlements(dm->DBConn);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].number, s.number);
    EXPECT_TRUE(left[0].stayHolder.isEmpty());
}

TEST_P(RoomRevenueTest, AJournalCorrectionPostsAgainAndADeletionLetsGo) {
    const QString stay = checkIn(QStringLiteral("0101"), kArrival);
    Settlement s = settlement(QStringLiteral("0101"), 450.01);
    ASSERT_TRUE(SettleCheckIn(*dm, stay, s));
    platform::Query q;
    q.setConnection(&dm->DBConn);
    q.setSql(QStringLiteral("select * from KRXFK order by F105_01"));
    q.open();
    JournalBaseline baseline;
    baseline.take(q);
    auto send = [&] {
        return SendJournalBatch(q, baseline, QStringLiteral("KRXFK"), QStringLiteral("F105_01"),
                                QStringLiteral("1001"), QDateTime(kSettledOn, QTime(12, 0)));
    };
    ASSERT_TRUE(q.locate(QStringLiteral("F105_01"), s.number));
    q.edit();
    q.fieldByName(QStringLiteral("F105_07")).setValue(300.02);
    q.post();
    ASSERT_EQ(send(), 1);
    EXPECT_EQ(posted(stay), QStringList({QStringLiteral("03-07 100.01 "), QStringLiteral("03-08 100.00 "),
                                         QStringLiteral("03-09 100.01 ") + s.number}));
    ASSERT_TRUE(q.locate(QStringLiteral("F105_01"), s.number));
    baseline.removeRow(q.currentRow());
    q.deleteRecord();
    ASSERT_EQ(send(), 1);
    EXPECT_EQ(posted(stay), QStringList({QStringLiteral("03-07 0.00 "), QStringLiteral("03-08 0.00 "),
                                         QStringLiteral("03-09 0.00 ")}));
    q.close();
}

TEST_P(RoomRevenueTest, StartUpGivesAnOlderCalendarItsColumnsAndPostsWhatWasSettled) {
    // The calendar as an older version made it, a stay of two nights settled by an older workstation,
    // and a stay of one day in the other room.
    run(QStringLiteral("drop table FJRQK"));
    run(QStringLiteral("create table FJRQK (F110_01 varchar(4) NOT NULL, F110_02 date NOT NULL, F110_03 "
                       "varchar(4) NOT NULL, F110_04 varchar(8) NOT NULL DEFAULT '', CONSTRAINT PK_FJRQK "
                       "PRIMARY KEY (F110_01, F110_02))"));
    for (const char *night : {"2026-03-08", "2026-03-09"})
        run(QStringLiteral("insert into FJRQK values ('0101', :n, '入住', '00000001')"),
            {{"n", QString::fromLatin1(night)}});
    for (const auto &[number, room, amount] :
         {std::tuple{"00000001", "0101", 300.01}, std::tuple{"00000002", "0102", 80.0}})
        run(QStringLiteral(
                "insert into KRXFK (F105_01, F105_02, F105_04, F105_07, F105_09, F105_10, F105_11) "
                "values (:no, :r, :item, :c, :at, :day, '2026-03')"),
            {{"no", QString::fromLatin1(number)},
             {"r", QString::fromLatin1(room)},
             {"item", kRoomRevenueItem},
             {"c", amount},
             {"at", QDateTime(kSettledOn, QTime(10, 0))},
             {"day", QDateTime(kSettledOn, QTime(0, 0))}});
    dm->DBConn.forgetSchemas();
    // Two workstations starting one after the other: the second finds everything done.
    CompleteDatabase(dm->DBConn);
    CompleteDatabase(db);
    EXPECT_EQ(posted(QStringLiteral("00000001")),
              QStringList({QStringLiteral("03-08 150.01 "), QStringLiteral("03-09 150.00 00000001")}));
    const QList<UnpostedSettlement> left = UnpostedSettlements(dm->DBConn);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].number, QStringLiteral("00000002"));
    EXPECT_TRUE(PresentSchemaParts(dm->DBConn).contains(QStringLiteral("ix_fjrqk_f110_06")));
    // A night held from now on takes no share until it is settled.
    HoldNights(dm->DBConn, QStringLiteral("0102"), kSettledOn, kSettledOn.addDays(1), NightKind::Booking,
               QStringLiteral("00000009"));
    EXPECT_DOUBLE_EQ(
        scalarOf(QStringLiteral("select F110_05 from FJRQK where F110_04='00000009'")).toDouble(), 0);
}

// A calendar start-up could not complete (its table held by an older workstation): a checkout still
// goes through, posting nothing, and the figures say what to do instead of failing on a column.
TEST_P(RoomRevenueTest, ACalendarWithoutThePostingsColumnsStillSettles) {
    run(QStringLiteral("drop table FJRQK"));
    run(QStringLiteral("create table FJRQK (F110_01 varchar(4) NOT NULL, F110_02 date NOT NULL, F110_03 "
                       "varchar(4) NOT NULL, F110_04 varchar(8) NOT NULL DEFAULT '', CONSTRAINT PK_FJRQK "
                       "PRIMARY KEY (F110_01, F110_02))"));
    dm->DBConn.forgetSchemas();
    const QString stay = checkIn(QStringLiteral("0101"), kArrival);
    Settlement s = settlement(QStringLiteral("0101"), 450);
    ASSERT_TRUE(SettleCheckIn(*dm, stay, s));
    EXPECT_EQ(scalarOf(QStringLiteral("select F104_16 from RZK where F104_01=:n"), {{"n", stay}}).toString(),
              QStringLiteral("是"));
    try {
        ReadOccupancyFigures(dm->DBConn, kArrival, kSettledOn);
        ADD_FAILURE() << "figures read without the posting's columns";
    } catch (const platform::DbError &e) {
        ADD_FAILURE() << "a database error instead of what to do: " << e.message().toStdString();
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("重新启动"))) << e.message().toStdString();
    }
    // The next start-up completes it, and the settlement is posted.
    CompleteDatabase(dm->DBConn);
    EXPECT_EQ(posted(stay).size(), 3);
    EXPECT_EQ(ReadOccupancyFigures(dm->DBConn, kArrival, kSettledOn).total.revenueCents, 45000);
}

} // namespace

LUMVARD_ON_BOTH_ENGINES(RoomRevenueTest);
