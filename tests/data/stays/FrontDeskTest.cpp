/*
 * Tests the front desk's stay arithmetic and its two writers, RegisterCheckIn and SettleCheckIn,
 * against a scratch database. The fixture seeds two vacant rooms and builds a CheckIn or
 * Settlement whose number is drawn from the next free one before anything is written. Most tests
 * then change the database behind that value, as another workstation would, and check three
 * things: what the writer returns, what it leaves in RZK, KRXFK and FJK, and what it writes back
 * into the struct. A false return leaves nothing written, while input that breaks a rule throws
 * Error instead.
 */
#include "data/stays/FrontDesk.h"

#include "data/DM.h"
#include "data/rooms/RoomStatus.h"
#include "platform/Command.h"
#include "support/DataModuleTest.h"

using namespace lumvard;

namespace {

// Builds a local date and time on a whole minute with zero seconds, so the stay cases differ only
// in the fields of StayCase.
QDateTime at(const QDate &day, int hour, int minute) {
    return QDateTime(day, QTime(hour, minute));
}

// One row of the stay table: check-in on today minus daysBefore at inHour:inMinute, check-out on
// today at outHour:outMinute, and the days StayDays must return for them.
struct StayCase {
    int daysBefore; // check-in date relative to today
    int inHour, inMinute;
    int outHour, outMinute;
    double days;
};

TEST(StayDays, CountsHalfDaysFromTheDatesAndTheHourOfDeparture) {
    const QDate today(2026, 3, 10);
    // Read each case as dates apart plus a surcharge chosen by the departure hour. {1, 22, 0, 13,
    // 0} is one date apart and leaves at 13:00, so 1 + 0.5 = 1.5. {3, 8, 0, 18, 0} is three dates
    // apart and leaves after 17:00, so 3 + 1 = 4.
    const StayCase cases[] = {
        {0, 20, 0, 23, 0, 1},    // same day, whatever the hour
        {0, 0, 5, 12, 0, 1},     //
        {1, 22, 0, 9, 0, 1},     // up to 12:59 no surcharge
        {1, 22, 0, 12, 30, 1},   //
        {1, 22, 0, 12, 59, 1},   //
        {1, 22, 0, 13, 0, 1.5},  // the half day starts at 13:00
        {1, 10, 0, 14, 0, 1.5},  //
        {1, 22, 0, 16, 59, 1.5}, //
        {1, 22, 0, 17, 0, 2},    // a whole day from 17:00
        {1, 22, 0, 23, 59, 2},   //
        {3, 8, 0, 18, 0, 4},     //
        {31, 12, 0, 11, 0, 31},  // across a month end
        {-1, 9, 0, 10, 0, 1},    // a check-in stamped after now never gives less than a day
    };
    // Check-out is always today, so a negative daysBefore puts the check-in on a later date than
    // the check-out.
    for (const StayCase &c : cases) {
        const QDateTime in = at(today.addDays(-c.daysBefore), c.inHour, c.inMinute);
        const QDateTime out = at(today, c.outHour, c.outMinute);
        // The streamed ISO stamps name the failing row, since the loop gives no other trace of
        // which case broke.
        EXPECT_DOUBLE_EQ(StayDays(in, out), c.days)
            << in.toString(Qt::ISODate).toStdString() << " -> " << out.toString(Qt::ISODate).toStdString();
    }
    // RoomCharge is price times days: 150 × 1.5 = 225 and 142.8 × 2 = 285.6. EXPECT_DOUBLE_EQ
    // compares within a few ULPs, not bit for bit.
    EXPECT_DOUBLE_EQ(RoomCharge(150, 1.5), 225);
    EXPECT_DOUBLE_EQ(RoomCharge(142.8, 2), 285.6);
}

// Fixture for the writers; TEST_P makes every test below run once for each engine instantiated at
// the end of the file.
class FrontDeskTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        test::DataModuleTest::SetUp();
        // A skipped engine or a failed base setup leaves no database to seed, so the seeding must
        // not run.
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("FJK"), QStringLiteral("RZK"), QStringLiteral("KRXFK")});
        if (HasFatalFailure()) return;
        // Both rooms start as '空房间' at price 150, the state a check-in needs in order to succeed
        // (see RoomTakenMeanwhileWritesNothing).
        for (const char *room : {"0101", "0102"})
            platform::Command::run(
                db,
                QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                               "values (:r, '标准间', '一楼', '空房间', 150)"),
                {{QStringLiteral("r"), QString::fromLatin1(room)}});
    }
    // Returns a consistent check-in: rate 1 so actual equals standard, and total 350 = price 150 +
    // deposit 200. The number is drawn before the write, so a test can make it stale by writing
    // between this call and RegisterCheckIn.
    CheckIn checkIn(const QString &room) {
        CheckIn c;
        c.number = NextCheckInNumber(*dm);
        c.room = room;
        c.category = QStringLiteral("标准间");
        c.standardPrice = 150;
        c.rate = 1;
        c.actualPrice = 150;
        c.deposit = 200;
        c.total = 350;
        c.guest = QStringLiteral("张三");
        c.documentType = QStringLiteral("身份证");
        c.documentNo = QStringLiteral("110101199001011234");
        c.address = QStringLiteral("北京市东城区");
        c.operatorCode = QStringLiteral("1001");
        // The stamp carries seconds (10:00:07), so the read-back in
        // CheckInWritesTheRowAndOccupiesTheRoomTogether proves that storage keeps them.
        c.checkedInAt = QDateTime(QDate(2026, 3, 9), QTime(10, 0, 7));
        return c;
    }

    // A settlement of 1.5 days at 150, so its charge of 225 equals RoomCharge(150, 1.5); its
    // number, like the check-in's, is drawn before the write.
    Settlement settlement(const QString &room) {
        Settlement s;
        s.number = NextSettlementNumber(*dm);
        s.room = room;
        s.category = QStringLiteral("标准间");
        s.price = 150;
        s.days = 1.5;
        s.charge = 225;
        s.operatorCode = QStringLiteral("1001");
        s.cashierTime = QDateTime(QDate(2026, 3, 10), QTime(14, 0, 0));
        s.settledOn = QDate(2026, 3, 10);
        return s;
    }

    QString roomStatus(const QString &room) {
        return scalar(QStringLiteral("select F103_04 from FJK where F103_01='%1'").arg(room)).toString();
    }
    int count(const QString &table) {
        return scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
    // The other workstation writes a check-in row of its own under a number.
    void otherCheckIn(const QString &number, const QString &room) {
        platform::Command::run(db,
                               QStringLiteral("insert into RZK (F104_01, F104_02, F104_15, F104_16) values "
                                              "(:n, :r, '2026-03-09 09:00:00', '否')"),
                               {{QStringLiteral("n"), number}, {QStringLiteral("r"), room}});
    }
};

TEST_P(FrontDeskTest, CheckInWritesTheRowAndOccupiesTheRoomTogether) {
    CheckIn c = checkIn(QStringLiteral("0101"));
    EXPECT_EQ(c.number, QStringLiteral("00000001"));
    ASSERT_TRUE(RegisterCheckIn(*dm, c));
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("入住房"));
    QSqlQuery q =
        db.run(QStringLiteral("select F104_01, F104_02, F104_07, F104_08, F104_09, F104_13, F104_15, "
                              "F104_16, F104_17 from RZK"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("00000001"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("0101"));
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 200);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 350);
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("张三"));
    // F104_13 and F104_17 are left unset by the helper and read back as 0.
    EXPECT_EQ(q.value(5).toInt(), 0);
    EXPECT_EQ(platform::Connection::dateTimeFromStorage(q.value(6)), c.checkedInAt); // to the second
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("否"));
    EXPECT_EQ(q.value(8).toInt(), 0);
    EXPECT_FALSE(q.next());
    q.finish();
    // With one row stored, the next number is 00000002, so numbering is read from RZK and not
    // carried by the CheckIn.
    EXPECT_EQ(NextCheckInNumber(*dm), QStringLiteral("00000002"));
}

TEST_P(FrontDeskTest, RoomTakenMeanwhileWritesNothing) {
    CheckIn c = checkIn(QStringLiteral("0101"));
    // The other workstation reserves the room after ours picked it.
    exec(QStringLiteral("update FJK set F103_04='预定房' where F103_01='0101'"));
    // The room no longer reads '空房间', so the writer returns false instead of throwing, and neither
    // the RZK row nor the room change happens.
    EXPECT_FALSE(RegisterCheckIn(*dm, c));
    EXPECT_EQ(count(QStringLiteral("RZK")), 0);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("预定房"));
}

TEST_P(FrontDeskTest, TwoWorkstationsRacingForOneRoom) {
    // A second data module on its own connection to the same scratch database; it writes first.
    TFDM other; // the second workstation's data module
    ASSERT_TRUE(other.OpenConnection(other.DBConn, scratch->settings()));
    CheckIn mine = checkIn(QStringLiteral("0101"));
    CheckIn theirs = checkIn(QStringLiteral("0101"));
    theirs.guest = QStringLiteral("李四");
    ASSERT_EQ(mine.number, theirs.number); // both picked the room with the same number
    ASSERT_TRUE(RegisterCheckIn(other, theirs));
    // The numbers are equal, but a taken number alone would move on
    // (NumberTakenMeanwhileMovesToTheNextFreeOne). Ours still returns false, and the row kept is
    // theirs.
    EXPECT_FALSE(RegisterCheckIn(*dm, mine));
    EXPECT_EQ(count(QStringLiteral("RZK")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select F104_09 from RZK")).toString(), QStringLiteral("李四"));
    // The extra module's query is closed before the connection it runs on.
    other.QADOT.close();
    other.DBConn.close();
}

TEST_P(FrontDeskTest, NumberTakenMeanwhileMovesToTheNextFreeOne) {
    CheckIn c = checkIn(QStringLiteral("0101"));
    ASSERT_EQ(c.number, QStringLiteral("00000001"));
    otherCheckIn(QStringLiteral("00000001"), QStringLiteral("0102"));
    // The CheckIn is taken by reference: on a duplicate number the writer moves to the next free
    // one and writes it back, so c.number reads 00000002 afterwards.
    ASSERT_TRUE(RegisterCheckIn(*dm, c));
    EXPECT_EQ(c.number, QStringLiteral("00000002"));
    EXPECT_EQ(scalar(QStringLiteral("select F104_02 from RZK where F104_01='00000002'")).toString(),
              QStringLiteral("0101"));
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("入住房"));
}

TEST_P(FrontDeskTest, TooWideTextIsRefusedWithNothingWritten) {
    CheckIn c = checkIn(QStringLiteral("0101"));
    c.guest = QStringLiteral("欧阳诸葛司马"); // 12 GBK bytes in a column of 8
    try {
        RegisterCheckIn(*dm, c);
        ADD_FAILURE() << "accepted";
    } catch (const Error &e) {
        // The message names the column, F104_09, that the guest text overflows.
        EXPECT_TRUE(e.message().contains(QStringLiteral("F104_09"))) << e.message().toStdString();
    }
    // Neither the row nor the room change is left behind, so the refusal covers the whole write.
    EXPECT_EQ(count(QStringLiteral("RZK")), 0);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("空房间"));
}

TEST_P(FrontDeskTest, TheCheckInWriterChecksRatePriceAndDepositAndComputesTheTotal) {
    struct Case {
        const char *name;
        double rate, actual, deposit;
        const char *error; // nullptr: written
    };
    // A rate of 0 and one above 1 are refused. The actual price must match rate × standard: 0.5 ×
    // 150 = 75, so 150 is refused. A negative deposit is refused.
    const Case cases[] = {
        {"rate 0", 0, 0, 100, "折价率录入不规范!"},
        {"rate above 1", 1.2, 180, 100, "折价率录入不规范!"},
        {"price of another rate", 0.5, 150, 100, "实际价"},
        {"negative deposit", 1, 150, -1, "押金不能为负数!"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CheckIn c = checkIn(QStringLiteral("0101"));
        c.rate = k.rate;
        c.actualPrice = k.actual;
        c.deposit = k.deposit;
        try {
            RegisterCheckIn(*dm, c);
            ADD_FAILURE() << "written";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(k.error))) << e.message().toStdString();
        }
        // Each refused case must leave RZK empty and the room vacant, so the next case starts from
        // the same state.
        EXPECT_EQ(count(QStringLiteral("RZK")), 0);
        EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("空房间"));
    }
    // A stale total is not stored: the total is price + deposit.
    CheckIn c = checkIn(QStringLiteral("0101"));
    c.rate = 0.5;
    c.actualPrice = 75;
    c.deposit = 100;
    // Worked: actual 75 (0.5 × 150) plus deposit 100 gives 175. That value replaces the 268 both
    // in the stored row and in c.total.
    c.total = 268;
    ASSERT_TRUE(RegisterCheckIn(*dm, c));
    EXPECT_DOUBLE_EQ(c.total, 175);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select F104_08 from RZK")).toDouble(), 175);
}

TEST_P(FrontDeskTest, SettlementWritesTheIncomeAndClosesTheCheckIn) {
    CheckIn c = checkIn(QStringLiteral("0101"));
    ASSERT_TRUE(RegisterCheckIn(*dm, c));
    Settlement s = settlement(QStringLiteral("0101"));
    EXPECT_EQ(s.number, QStringLiteral("00000001"));
    // The check-in's number and the settlement are passed separately; on success the check-in's
    // F104_16 turns from '否' to '是'.
    ASSERT_TRUE(SettleCheckIn(*dm, c.number, s));
    EXPECT_EQ(scalar(QStringLiteral("select F104_16 from RZK")).toString(), QStringLiteral("是"));
    QSqlQuery q =
        db.run(QStringLiteral("select F105_01, F105_02, F105_04, F105_06, F105_07, F105_09, F105_10, "
                              "F105_11 from KRXFK"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("00000001"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("0101"));
    // Item '住宿费', days 1.5 and charge 225 come from the Settlement. F105_10 holds settledOn at
    // midnight, and F105_11 holds the month, '2026-03'.
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("住宿费"));
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 225);
    EXPECT_EQ(platform::Connection::dateTimeFromStorage(q.value(5)), s.cashierTime);
    EXPECT_EQ(platform::Connection::dateTimeFromStorage(q.value(6)), QDateTime(s.settledOn, QTime(0, 0)));
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("2026-03"));
    EXPECT_FALSE(q.next());
    q.finish();
    // The room's status is the status dialog's business, not the settlement's.
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("入住房"));
}

TEST_P(FrontDeskTest, TwoWorkstationsSettlingOneRoom) {
    CheckIn c = checkIn(QStringLiteral("0101"));
    ASSERT_TRUE(RegisterCheckIn(*dm, c));
    TFDM other;
    ASSERT_TRUE(other.OpenConnection(other.DBConn, scratch->settings()));
    Settlement mine = settlement(QStringLiteral("0101"));
    Settlement theirs = settlement(QStringLiteral("0101"));
    ASSERT_TRUE(SettleCheckIn(other, c.number, theirs));
    // Both settlements carry 00000001, yet ours returns false instead of moving to a new number,
    // and exactly one KRXFK row remains.
    EXPECT_FALSE(SettleCheckIn(*dm, c.number, mine));
    EXPECT_EQ(count(QStringLiteral("KRXFK")), 1);
    other.QADOT.close();
    other.DBConn.close();
}

TEST_P(FrontDeskTest, SettlementOfAnotherRoomClosesNothing) {
    CheckIn c = checkIn(QStringLiteral("0101"));
    ASSERT_TRUE(RegisterCheckIn(*dm, c));
    Settlement s = settlement(QStringLiteral("0102"));
    // The settlement names 0102 while the check-in is on 0101, so nothing is written and F104_16
    // stays '否'.
    EXPECT_FALSE(SettleCheckIn(*dm, c.number, s));
    EXPECT_EQ(count(QStringLiteral("KRXFK")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select F104_16 from RZK")).toString(), QStringLiteral("否"));
}

TEST_P(FrontDeskTest, SettlementNumberTakenMeanwhileMovesOn) {
    CheckIn c = checkIn(QStringLiteral("0101"));
    ASSERT_TRUE(RegisterCheckIn(*dm, c));
    Settlement s = settlement(QStringLiteral("0101"));
    // An income row already holds 00000001 on another room; the settlement moves to 00000002 and
    // still closes the check-in.
    exec(QStringLiteral("insert into KRXFK (F105_01, F105_02, F105_09, F105_10, F105_11) values "
                        "('00000001', '0102', '2026-03-10 09:00:00', '2026-03-10 00:00:00', '2026-03')"));
    ASSERT_TRUE(SettleCheckIn(*dm, c.number, s));
    EXPECT_EQ(s.number, QStringLiteral("00000002"));
    EXPECT_EQ(count(QStringLiteral("KRXFK")), 2);
    EXPECT_EQ(scalar(QStringLiteral("select F104_16 from RZK")).toString(), QStringLiteral("是"));
}

// Instantiates every TEST_P above for each engine the macro names; without it none of them would
// run.
LUMVARD_ON_BOTH_ENGINES(FrontDeskTest);

} // namespace
