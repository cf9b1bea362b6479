// Each operation of the front desk whose final commit is refused: the error reaches the caller,
// nothing is written, and the same operation repeated afterwards writes everything exactly once.
#include "data/rooms/RoomStatus.h"
#include "data/stays/DepositSupplement.h"
#include "data/stays/FrontDesk.h"
#include "data/stays/ReservationTakeUp.h"
#include "platform/Command.h"
#include "platform/Query.h"
#include "support/DataModuleTest.h"

#include <QSqlRecord>
#include <functional>

using namespace lumvard;

namespace {

// The fixture seeds four rooms (0101 to 0104), reservation 00000001 on room 0102 with F106_13 '否',
// and check-in 00000001 in room 0103. The cases below build on these rows.
class CommitFailureTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        test::DataModuleTest::SetUp();
        // Stops here so a skipped engine or a failed base setup does not open or seed tables.
        if (IsSkipped() || HasFatalFailure()) return;
        openWith(
            {QStringLiteral("FJK"), QStringLiteral("RZK"), QStringLiteral("KRXFK"), QStringLiteral("KRYDK")});
        if (HasFatalFailure()) return;
        const struct {
            const char *room, *status;
        } rooms[] = {{"0101", "空房间"}, {"0102", "预定房"}, {"0103", "入住房"}, {"0104", "空房间"}};
        for (const auto &r : rooms)
            run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                               "values (:r, '标准间', '一楼', :s, 200)"),
                {{"r", QString::fromLatin1(r.room)}, {"s", QString::fromUtf8(r.status)}});
        run(QStringLiteral("insert into KRYDK (F106_01, F106_03, F106_04, F106_11, F106_13) "
                           "values ('00000001', '0102', '李四', :t, '否')"),
            {{"t", QDateTime(QDate(2026, 3, 1), QTime(9, 0))}});
        // Check-in 00000001 starts with F104_07 300 and F104_08 500. The deposit supplement case
        // expects 300+50=350 and 500+50=550.
        run(QStringLiteral(
                "insert into RZK (F104_01, F104_02, F104_03, F104_06, F104_07, F104_08, F104_09, "
                "F104_15, F104_16) values ('00000001', '0103', '标准间', 200, 300, 500, '王五', :t, '否')"),
            {{"t", QDateTime(QDate(2026, 3, 1), QTime(9, 0))}});
    }

    // Everything the operations write, as one text to compare.
    QString contents() {
        // The loop counts newline characters in this text to count new rows, so newRows relies on
        // each row contributing one line.
        return rowsOf({"select F103_01, F103_04 from FJK order by F103_01",
                       "select F104_01, F104_02, F104_07, F104_08, F104_16 from RZK order by F104_01",
                       "select F105_01, F105_02, F105_07 from KRXFK order by F105_01",
                       "select F106_01, F106_03, F106_13 from KRYDK order by F106_01"});
    }

    CheckIn checkIn(const QString &room) {
        CheckIn c;
        // The number is drawn on each call. Because the refused attempt writes nothing, the retry
        // again draws 00000002, after the seeded 00000001.
        c.number = NextCheckInNumber(*dm);
        c.room = room;
        c.category = QStringLiteral("标准间");
        c.standardPrice = 200;
        c.actualPrice = 200;
        c.deposit = 100;
        c.total = 300;
        c.guest = QStringLiteral("张三");
        c.operatorCode = QStringLiteral("1001");
        c.checkedInAt = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
        return c;
    }
};

TEST_P(CommitFailureTest, ARefusedCommitWritesNothingAndTheOperationCanBeRepeated) {
    // Both datasets are built outside the cases so that edits cached before a refused commit are
    // still there for the retry.
    platform::Query rooms(&dm->DBConn);
    rooms.setSql(QStringLiteral("select * from FJK order by F103_01"));
    platform::Query reservations(&dm->DBConn);
    // No reservation number is 'A', so the dataset opens empty, ready to append into.
    reservations.setSql(QStringLiteral("select * from KRYDK where F106_01='A'"));
    reservations.open();

    const struct {
        const char *name;
        std::function<bool()> operation;
        const char *written; // a line of the contents after the operation
        int newRows;
    } cases[] = {
        {"check-in",
         [&] {
             CheckIn c = checkIn(QStringLiteral("0101"));
             return RegisterCheckIn(*dm, c);
         },
         "00000002|0101|100|300|否|", 1},
        {"take-up",
         [&] {
             CheckIn c = checkIn(QStringLiteral("0102"));
             return TakeUpReservation(*dm, QStringLiteral("00000001"), c);
         },
         "00000001|0102|是|", 1},
        {"deposit supplement",
         [&] {
             // SupplementDeposit takes only the connection, so the case wraps it in its own
             // transaction. The refused commit is thrown from t.commit().
             platform::Transaction t(dm->DBConn);
             const bool done = SupplementDeposit(dm->DBConn, QStringLiteral("00000001"), 300, 50);
             t.commit();
             return done;
         },
         "00000001|0103|350|550|否|", 0},
        {"settlement",
         [&] {
             Settlement s;
             s.number = NextSettlementNumber(*dm);
             s.room = QStringLiteral("0103");
             s.category = QStringLiteral("标准间");
             s.price = 200;
             s.days = 2;
             s.charge = 400;
             s.operatorCode = QStringLiteral("1001");
             s.cashierTime = QDateTime(QDate(2026, 3, 3), QTime(11, 0));
             s.settledOn = QDate(2026, 3, 3);
             return SettleCheckIn(*dm, QStringLiteral("00000001"), s);
         },
         "00000001|0103|400|", 1},
        {"reservation through a dataset",
         [&] {
             // The reservation window's unit: the room's status and the dataset's batch together.
             if (reservations.state() == platform::DatasetState::Browse && reservations.isEmpty()) {
                 // This runs only on the first attempt. After the refusal, the posted row is still
                 // held in the dataset, so the retry applies the same batch rather than appending
                 // a second row.
                 reservations.append();
                 reservations.fieldByName(QStringLiteral("F106_01")).setAsString(QStringLiteral("00000002"));
                 reservations.fieldByName(QStringLiteral("F106_03")).setAsString(QStringLiteral("0104"));
                 reservations.fieldByName(QStringLiteral("F106_11"))
                     .setAsDateTime(QDateTime(QDate(2026, 3, 4), QTime(8, 0)));
                 reservations.post();
             }
             platform::Transaction t(dm->DBConn);
             // The status change succeeds only if room 0104 is vacant. On the retry it is vacant
             // again because the refused commit left nothing behind.
             if (!ChangeRoomStatus(dm->DBConn, QStringLiteral("0104"), RoomStatusWord::Vacant,
                                   RoomStatusWord::Reserved))
                 return false;
             // The batch is applied inside the same transaction, so the room status and the
             // reservation row are committed or refused together.
             reservations.applyUpdates();
             t.commit();
             return true;
         },
         "00000002|0104|否|", 1},
        {"room edited through a dataset",
         [&] {
             // After a refused commit the edit is still pending, so the retry applies it as it
             // stands instead of editing again.
             if (!rooms.hasPendingUpdates()) {
                 rooms.open();
                 rooms.edit();
                 rooms.fieldByName(QStringLiteral("F103_04")).setAsString(QStringLiteral("打扫中"));
                 rooms.post();
             }
             platform::Transaction t(dm->DBConn);
             rooms.applyUpdates();
             t.commit();
             return true;
         },
         "0101|打扫中|", 0},
    };
    // The cases share one database and run in order. For example, the settlement runs on check-in
    // 00000001 after the deposit supplement has changed it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = contents();
        // Exactly one commit is refused: the one the first call of the operation makes.
        dm->DBConn.failNextCommits(1);
        EXPECT_THROW(c.operation(), platform::DbError);
        EXPECT_EQ(contents(), before);
        // A refused commit must not leave a transaction open on the connection.
        EXPECT_EQ(dm->DBConn.transactionDepth(), 0);

        EXPECT_TRUE(c.operation());
        const QString after = contents();
        EXPECT_TRUE(after.contains(QString::fromUtf8(c.written))) << after.toStdString();
        // newRows is 0 for the cases that update existing rows and 1 for the cases that add a row.
        EXPECT_EQ(after.count(QLatin1Char('\n')) - before.count(QLatin1Char('\n')), c.newRows);
        // Both datasets must have written out their cached changes once their case succeeds.
        EXPECT_FALSE(rooms.hasPendingUpdates());
        EXPECT_FALSE(reservations.hasPendingUpdates());
    }
}

// Runs the suite on both database engines.
LUMVARD_ON_BOTH_ENGINES(CommitFailureTest);

} // namespace
