/*
 * Exercises SendJournalBatch on a table of four check-in rows. Each test edits or deletes rows
 * through one cached query, sends the batch, and then compares the change records in JLXGK and the
 * stored rows with what the batch should have written. SetUp loads the rows and takes a
 * JournalBaseline snapshot of the freshly opened query. editCell and remove change only the cache,
 * and remove also tells the baseline which row goes. A sent batch is expected to clear the pending
 * updates and to number its records on from the last one. A refused batch leaves every table as it
 * was and keeps the edits pending, ready to be corrected and sent again.
 */
#include "data/journals/ChangeLog.h"

#include "data/calendar/RoomNights.h"

#include "support/DataModuleTest.h"

#include <QSqlQuery>

using namespace lumvard;

namespace {

class ChangeLogTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // RZK holds the edited rows, and JLXGK receives the change records that records() reads
        // back.
        openWith({QStringLiteral("RZK"), QStringLiteral("JLXGK")});
        // Keys are padded to eight digits and rooms to four. Row 3 is therefore 00000003 in room
        // 0103, with a deposit of 300 and guest 客人3, which are exactly the values the deletion
        // record of the first test lists.
        for (int i = 1; i <= 4; ++i)
            run(QStringLiteral(
                    "insert into RZK (F104_01, F104_02, F104_07, F104_09, F104_14, F104_15) values "
                    "(:no, :room, :deposit, :guest, '1000', '2024-05-01 10:00:00')"),
                {{"no", QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'))},
                 {"room", QStringLiteral("%1").arg(100 + i, 4, 10, QLatin1Char('0'))},
                 {"deposit", 100.0 * i},
                 {"guest", QStringLiteral("客人%1").arg(i)}});
        q.setConnection(&dm->DBConn);
        q.setSql(QStringLiteral("select * from RZK order by F104_01"));
        q.open();
        // The snapshot is taken right after open and before any edit, because the batch is judged
        // against it: a value changed and then changed back equals its snapshot and yields no
        // record.
        baseline.take(q);
    }
    void TearDown() override {
        q.close();
        DataModuleTest::TearDown();
    }
    // Finds the row by its current key, so after a key edit the row must be located under its new
    // key. The posted value stays in the query's cache until send(), as the refused-batch tests
    // show by finding the table unchanged.
    void editCell(const char *key, const char *field, const QVariant &value) {
        // On a missing key, this ASSERT returns from the helper only; the calling test goes on
        // with the fatal failure recorded.
        ASSERT_TRUE(q.locate(QStringLiteral("F104_01"), QString::fromUtf8(key)));
        q.edit();
        q.fieldByName(QString::fromUtf8(field)).setValue(value);
        q.post();
    }
    void remove(const char *key) {
        ASSERT_TRUE(q.locate(QStringLiteral("F104_01"), QString::fromUtf8(key)));
        // The baseline is given the row index before deleteRecord, while the cursor still stands
        // on the row being removed.
        baseline.removeRow(q.currentRow());
        q.deleteRecord();
    }
    // The records as "no|oper|table|key|kind|column|old|new", in number order.
    QStringList records() {
        QStringList list;
        // F108_02, the record's time, is left out of the joined text and checked on its own in the
        // first test.
        QSqlQuery r = db.run(QStringLiteral("select F108_01, F108_03, F108_04, F108_05, F108_06, F108_07, "
                                            "F108_08, F108_09 from JLXGK order by F108_01"));
        while (r.next()) {
            QStringList cells;
            for (int c = 0; c < 8; ++c)
                cells << r.value(c).toString();
            list << cells.join(u'|');
        }
        return list;
    }
    // A fixed operator and time keep every record's text predictable. The value returned is
    // compared by the tests with the number of records the batch wrote.
    int send() {
        return SendJournalBatch(q, baseline, QStringLiteral("RZK"), QStringLiteral("F104_01"),
                                QStringLiteral("1001"), QDateTime(QDate(2024, 6, 1), QTime(9, 30, 15)));
    }
    platform::Query q;
    JournalBaseline baseline;
};

// Here the deletion is numbered first, then the edits follow in key order and, within one row, in
// column order. The key change of 00000002 at F104_01 precedes its F104_09 edit, and both are
// filed under the old key 00000002.
TEST_P(ChangeLogTest, EditsAndDeletionsAreRecordedWithTheChange) {
    editCell("00000001", "F104_07", 250.5);
    editCell("00000002", "F104_09", QStringLiteral("O'Brien"));
    editCell("00000002", "F104_01", QStringLiteral("00000009")); // the key itself
    remove("00000003");
    EXPECT_EQ(send(), 4);
    EXPECT_FALSE(q.hasPendingUpdates());

    // A deletion record leaves the column and the new value empty and carries the whole row, as
    // field=value pairs in column order, in its old value.
    EXPECT_EQ(records(),
              (QStringList{
                  "1|1001|RZK|00000003|删除||F104_01=00000003; F104_02=0103; F104_03=; F104_04=0; F104_05=1; "
                  "F104_06=0; F104_07=300; F104_08=0; F104_09=客人3; F104_10=身份证; F104_11=; F104_12=; "
                  "F104_13=0; F104_14=1000; F104_15=2024-05-01 10:00:00; F104_16=否; F104_17=0|",
                  "2|1001|RZK|00000001|修改|F104_07|100|250.5",
                  "3|1001|RZK|00000002|修改|F104_01|00000002|00000009",
                  "4|1001|RZK|00000002|修改|F104_09|客人2|O'Brien",
              }));
    // The time given to send() is stored as F108_02 and read back through the connection's storage
    // conversion.
    EXPECT_EQ(platform::Connection::dateTimeFromStorage(
                  scalarOf(QStringLiteral("select F108_02 from JLXGK where F108_01=1"))),
              QDateTime(QDate(2024, 6, 1), QTime(9, 30, 15)));
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("select F104_07 from RZK where F104_01='00000001'")).toDouble(),
                     250.5);
    EXPECT_EQ(scalarOf(QStringLiteral("select F104_09 from RZK where F104_01='00000009'")).toString(),
              QStringLiteral("O'Brien"));
    // Four rows less the deleted one leave three.
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from RZK")).toInt(), 3);

    // A later batch numbers on; a row edited back and forth records nothing.
    editCell("00000004", "F104_09", QStringLiteral("改"));
    editCell("00000004", "F104_09", QStringLiteral("客人4"));
    editCell("00000001", "F104_13", 2);
    // Only the F104_13 edit of 00000001 counts. The guest of 00000004 ends equal to its snapshot,
    // and the first batch's edits are not logged again, so the snapshot must have followed what
    // that batch wrote.
    EXPECT_EQ(send(), 1);
    EXPECT_EQ(records().last(), QStringLiteral("5|1001|RZK|00000001|修改|F104_13|0|2"));
}

// An 18-character document number keeps its first six and last four characters, and the middle
// eight become asterisks. 330106199003071236 is logged as 330106********1236, in edit and deletion
// records alike.
TEST_P(ChangeLogTest, DocumentNumbersAreRecordedMasked) {
    run(QStringLiteral(
        "update RZK set F104_11='330106199003071236' where F104_01 in ('00000001', '00000002')"));
    // The update ran outside q, so q is reopened and the baseline retaken; otherwise the snapshot
    // would still hold the earlier blank document numbers.
    q.close();
    q.open();
    baseline.take(q);
    editCell("00000001", "F104_11", QStringLiteral("330106199003071244"));
    remove("00000002");
    EXPECT_EQ(send(), 2);
    const QString log = records().join(u'\n');
    // None of the masked middle digits may appear anywhere in the log.
    EXPECT_FALSE(log.contains(QStringLiteral("1990030712"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("F104_11=330106********1236"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("|修改|F104_11|330106********1236|330106********1244")))
        << log.toStdString();
}

// The duplicate key makes the whole batch fail. The valid guest edit of 00000001 is rolled back
// with it, no record is written, and both edits stay pending.
TEST_P(ChangeLogTest, ARefusedChangeWritesNeitherTheChangeNorItsRecord) {
    editCell("00000001", "F104_09", QStringLiteral("新名"));
    editCell("00000002", "F104_01", QStringLiteral("00000004")); // a key taken by another row
    EXPECT_THROW(send(), platform::DbError);
    EXPECT_TRUE(q.hasPendingUpdates());
    EXPECT_TRUE(records().isEmpty());
    EXPECT_EQ(scalarOf(QStringLiteral("select F104_09 from RZK where F104_01='00000001'")).toString(),
              QStringLiteral("客人1"));

    // Corrected (the first row now listed as 00000004 is the one edited), the batch goes out with its
    // records.
    editCell("00000004", "F104_01", QStringLiteral("00000008"));
    // Two records, both measured against the baseline: the guest edit, and the key going from its
    // stored 00000002 straight to 00000008. The refused 00000004 never appears.
    EXPECT_EQ(send(), 2);
    EXPECT_EQ(records().last(), QStringLiteral("2|1001|RZK|00000002|修改|F104_01|00000002|00000008"));
    // 00000004 again names only the untouched fourth row, and 00000008 is the renamed one.
    EXPECT_EQ(
        scalarOf(QStringLiteral("select count(*) from RZK where F104_01 in ('00000004','00000008')")).toInt(),
        2);
}

// With the record table dropped, no record can be written, so neither the edit nor the deletion
// may reach RZK.
TEST_P(ChangeLogTest, WithoutItsRecordNoChangeIsWritten) {
    run(QStringLiteral("drop table JLXGK"));
    editCell("00000001", "F104_09", QStringLiteral("新名"));
    remove("00000002");
    EXPECT_THROW(send(), platform::DbError);
    EXPECT_TRUE(q.hasPendingUpdates());
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from RZK")).toInt(), 4);
    EXPECT_EQ(scalarOf(QStringLiteral("select F104_09 from RZK where F104_01='00000001'")).toString(),
              QStringLiteral("客人1"));
}

} // namespace

// Each of three stays holds the night of the 1st in its own room, 0101 to 0103. A room change is
// expected to carry the stay's night along, and a deletion to release it.
TEST_P(ChangeLogTest, ACorrectedStayTakesItsNightsAlongOrLetsThemGo) {
    const QString insert = QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values "
                                          "(:r, :n, '入住', :h)");
    run(insert, {{"r", QStringLiteral("0101")},
                 {"n", QStringLiteral("2024-05-01")},
                 {"h", QStringLiteral("00000001")}});
    run(insert, {{"r", QStringLiteral("0102")},
                 {"n", QStringLiteral("2024-05-01")},
                 {"h", QStringLiteral("00000002")}});
    run(insert, {{"r", QStringLiteral("0103")},
                 {"n", QStringLiteral("2024-05-01")},
                 {"h", QStringLiteral("00000003")}});
    // Returns the room where the given stay holds a night, or a null variant when it holds none.
    auto roomOf = [this](const char *holder) {
        return scalarOf(QStringLiteral("select F110_01 from FJRQK where F110_04=:h"),
                        {{"h", QString::fromLatin1(holder)}});
    };
    // Moved onto a night another stay holds: refused whole, nothing written, the batch still pending.
    editCell("00000001", "F104_02", QStringLiteral("0102"));
    EXPECT_THROW(send(), platform::DbError);
    EXPECT_EQ(roomOf("00000001").toString(), QStringLiteral("0101"));
    EXPECT_TRUE(records().isEmpty());
    // Moved to a free room and another row deleted: the nights follow.
    editCell("00000001", "F104_02", QStringLiteral("0109"));
    remove("00000003");
    // The count returned is not checked here; only the nights are.
    send();
    EXPECT_EQ(roomOf("00000001").toString(), QStringLiteral("0109"));
    EXPECT_TRUE(roomOf("00000003").isNull());
    EXPECT_EQ(roomOf("00000002").toString(), QStringLiteral("0102"));
}

TEST_P(ChangeLogTest, ACorrectedCheckInTimeMovesTheStaysFirstNight) {
    // Stay 00000001 in 0101 from 05-01 to 05-04, open; stay 00000002 held 0101 on 04-28.
    run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) values ('0101', "
                       "'标准间', '一楼', '入住房', 150)"),
        {});
    const QString insert = QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values "
                                          "(:r, :n, '入住', :h)");
    for (const char *night : {"2024-05-01", "2024-05-02", "2024-05-03"})
        run(insert, {{"r", QStringLiteral("0101")},
                     {"n", QString::fromLatin1(night)},
                     {"h", QStringLiteral("00000001")}});
    run(insert, {{"r", QStringLiteral("0101")},
                 {"n", QStringLiteral("2024-04-28")},
                 {"h", QStringLiteral("00000002")}});
    // Lists stay 00000001's nights as "room day" in day order, so a whole correction compares as
    // one string.
    auto nights = [this] {
        QStringList list;
        QSqlQuery n =
            db.run(QStringLiteral("select F110_01, F110_02 from FJRQK where F110_04='00000001' order by "
                                  "F110_02"));
        while (n.next())
            list << n.value(0).toString() + u' ' + DayFromStorage(n.value(1)).toString(Qt::ISODate);
        return list.join(u',');
    };
    // The cases run in order on the same row, each starting from what the one before left. The
    // second case keeps the first one's check-in day and only moves the hour, so its nights stay
    // the same five.
    const struct {
        const char *name;
        QDateTime checkedIn;
        const char *nights;  // after the correction
        const char *refusal; // a text of the refusal; nullptr when it is written
    } cases[] = {
        {"two days earlier", QDateTime(QDate(2024, 4, 29), QTime(22, 0)),
         "0101 2024-04-29,0101 2024-04-30,0101 2024-05-01,0101 2024-05-02,0101 2024-05-03", nullptr},
        {"the same day, another hour", QDateTime(QDate(2024, 4, 29), QTime(8, 0)),
         "0101 2024-04-29,0101 2024-04-30,0101 2024-05-01,0101 2024-05-02,0101 2024-05-03", nullptr},
        {"onto a night another stay holds", QDateTime(QDate(2024, 4, 27), QTime(20, 0)), nullptr,
         "00000002 客人2"},
        {"three days later", QDateTime(QDate(2024, 5, 2), QTime(9, 0)), "0101 2024-05-02,0101 2024-05-03",
         nullptr},
        {"after its last night", QDateTime(QDate(2024, 5, 4), QTime(9, 0)), nullptr, "不能晚于最后一晚"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // before and logged capture the nights and the record count, so a refused case can be
        // shown to change neither.
        const QString before = nights();
        const int logged = int(records().size());
        editCell("00000001", "F104_15", c.checkedIn);
        // Check-in on the evening of the 27th would need the night of the 28th, which stay
        // 00000002 holds, so the refusal names that stay. Check-in on the 4th falls after the last
        // night, the 3rd.
        if (c.refusal) {
            try {
                send();
                ADD_FAILURE() << "written";
            } catch (const Error &e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal))) << e.message().toStdString();
            }
            EXPECT_EQ(nights(), before);
            EXPECT_EQ(records().size(), logged);
            // The refused edit is discarded and the snapshot retaken, so the next case edits from
            // the stored check-in time rather than on top of the refused one.
            q.cancelUpdates();
            baseline.take(q);
            continue;
        }
        // Check-in on the 2nd releases the nights of the 29th to the 1st and keeps the 2nd and
        // 3rd: the first night follows the check-in, and the last stays where it was.
        send();
        EXPECT_EQ(nights(), QString::fromUtf8(c.nights));
    }
}

LUMVARD_ON_BOTH_ENGINES(ChangeLogTest);
