/*
 * Tests the cached-update side of Query on each engine. Edits, deletes and appends stay in a
 * dataset's cache until applyUpdates sends them as one batch, and floors() checks the database
 * through a separate Query on the connection. Before every test the fixture creates four tables
 * and seeds LCK with the rows 001, 002 and 003. The tests cover column defaults on append, batches
 * that roll back whole and stay pending when they fail, batches that join an outer Transaction,
 * original and deleted values, cancelling, per-field validation, writing only the update table,
 * and conflict checks between two connections.
 */
#include "platform/Command.h"
#include "platform/Query.h"
#include "support/Engines.h"

#include <QSignalSpy>

using namespace lumvard;
using namespace lumvard::platform;

namespace {

class QueryBatch : public lumvard::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Stops before any script runs when the base setup skipped this engine or failed fatally.
        // EV's datetime column type comes from dateTimeType(), so the same script creates the
        // table on both engines.
        if (IsSkipped() || HasFatalFailure()) return;
        execScript(
            QStringLiteral(
                "CREATE TABLE LCK (F101_01 varchar(3) NOT NULL DEFAULT '-1', F101_02 varchar(8) NOT NULL "
                "DEFAULT '新楼层', PRIMARY KEY (F101_01));\n"
                "CREATE TABLE FJK (F103_01 varchar(4) NOT NULL DEFAULT '0000', F103_02 varchar(8) NOT NULL "
                "DEFAULT '类别', F103_03 varchar(8) NOT NULL DEFAULT '楼层', F103_04 varchar(8) NOT NULL "
                "DEFAULT '状态', F103_05 float NOT NULL DEFAULT 0, PRIMARY KEY (F103_01));\n"
                "CREATE TABLE CZYK (F107_01 int NOT NULL DEFAULT 1000, F107_02 varchar(8) NOT NULL DEFAULT "
                "'新操作员', F107_03 varchar(12) NULL, F107_04 text NULL, PRIMARY KEY (F107_01));\n"
                "CREATE TABLE EV (K int NOT NULL, T %1 NOT NULL, PRIMARY KEY (K))")
                .arg(dateTimeType()));
        // Every floors() expectation in the tests starts from these three rows.
        execScript(QStringLiteral("INSERT INTO LCK VALUES ('001', '一楼');\n"
                                  "INSERT INTO LCK VALUES ('002', '二楼');\n"
                                  "INSERT INTO LCK VALUES ('003', '三楼')"));
    }
    // Opens a fresh Query on each call, so the result is what the table holds and never the cache
    // of the dataset under test. Each row is rendered as "key=name", for example "001=一楼", in key
    // order.
    QStringList floors(Connection &c) {
        Query q(&c);
        q.setSql(QStringLiteral("Select * from LCK order by F101_01"));
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.field(0).asString() + QLatin1Char('=') + q.field(1).asString();
        return out;
    }
    QStringList floors() { return floors(db); }
    // Builds an expected list from UTF-8 literals, so that the Chinese text compares equal with
    // the QStrings read back.
    static QStringList list(std::initializer_list<const char *> items) {
        QStringList out;
        for (const char *i : items)
            out << QString::fromUtf8(i);
        return out;
    }
    // Uses the same ordering as floors(), so record number 1 is 001, 2 is 002 and 3 is 003.
    void openFloors(Query &q) {
        q.setSql(QStringLiteral("Select * from LCK order by F101_01"));
        q.open();
    }
};

TEST_P(QueryBatch, AppendStartsFromTheColumnDefaults) {
    Query q(&db);
    q.setSql(QStringLiteral("Select * from CZYK"));
    q.open();
    q.append();
    EXPECT_EQ(q.state(), DatasetState::Insert);
    // CZYK is empty, so the one row counted is the appended row, which is not yet posted.
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("F107_01")).asInteger(), 1000);
    EXPECT_EQ(q.fieldByName(QStringLiteral("F107_02")).asString(), QStringLiteral("新操作员"));
    // F107_03 is nullable and has no default, so append leaves it null instead of an empty string.
    EXPECT_TRUE(q.fieldByName(QStringLiteral("F107_03")).isNull());
    q.post();
    // post only writes the cache. The row reaches the table here, with the defaults the append
    // filled in.
    q.applyUpdates();
    EXPECT_EQ(scalar(QStringLiteral("SELECT F107_02 FROM CZYK WHERE F107_01=1000")).toString(),
              QStringLiteral("新操作员"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT F107_03 FROM CZYK")).isNull());
}

TEST_P(QueryBatch, ChangesStayInTheCacheUntilSentInOneGo) {
    Query q(&db);
    openFloors(q);
    q.edit();
    q.fieldByName(QStringLiteral("F101_02")).setAsString(QStringLiteral("大堂"));
    q.post();
    // next() moves to 002, and deleteRecord removes 002 from the cache only.
    q.next();
    q.deleteRecord();
    q.append();
    q.fieldByName(QStringLiteral("F101_01")).setAsString(QStringLiteral("004"));
    q.fieldByName(QStringLiteral("F101_02")).setAsString(QStringLiteral("四楼"));
    q.post();
    EXPECT_TRUE(q.hasPendingUpdates());
    // The edit, the delete and the 004 insert are all pending, so the table still holds the seeded
    // rows.
    EXPECT_EQ(floors(), list({"001=一楼", "002=二楼", "003=三楼"}));

    q.applyUpdates();
    EXPECT_FALSE(q.hasPendingUpdates());
    EXPECT_EQ(floors(), list({"001=大堂", "003=三楼", "004=四楼"}));
    // Sent values are the new originals: a second change is found by them.
    q.first();
    // The row's original is now 大堂, the value that was sent, and not 一楼, the value that was read.
    q.edit();
    q.fieldByName(QStringLiteral("F101_02")).setAsString(QStringLiteral("一楼"));
    q.applyUpdates(); // posts the pending edit first
    // The row reads 一楼 again, which shows that the second update matched the row by 大堂.
    EXPECT_EQ(floors(), list({"001=一楼", "003=三楼", "004=四楼"}));
}

TEST_P(QueryBatch, AFailingRowWritesNothingAndKeepsTheCachePending) {
    Query q(&db);
    openFloors(q);
    q.edit();
    q.fieldByName(QStringLiteral("F101_02")).setAsString(QStringLiteral("大堂"));
    q.post();
    q.last();
    q.deleteRecord();
    q.append();
    q.fieldByName(QStringLiteral("F101_01")).setAsString(QStringLiteral("005"));
    // F101_02 is never set, so this row keeps the column default 新楼层 that the final check expects.
    q.post();
    q.append();
    q.fieldByName(QStringLiteral("F101_01")).setAsString(QStringLiteral("002")); // taken
    q.post();
    try {
        // The batch holds the edit of 001, the delete of 003, the insert of 005 and the insert of
        // 002. The last insert collides with the seeded key.
        q.applyUpdates();
        FAIL() << "a duplicate key was accepted";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.message().toStdString();
    }
    // The table is exactly as seeded: the edit, the delete and the 005 insert were all undone
    // together with the failing insert.
    EXPECT_EQ(floors(), list({"001=一楼", "002=二楼", "003=三楼"}));
    EXPECT_TRUE(q.hasPendingUpdates());
    // No transaction is left open after the failure, so the connection can be used again at once.
    EXPECT_EQ(db.transactionDepth(), 0);

    // Fixing the row and sending again writes everything, each change exactly once.
    q.last();
    // last() lands on the second appended row, the one that holds the taken key 002.
    q.edit();
    q.fieldByName(QStringLiteral("F101_01")).setAsString(QStringLiteral("006"));
    q.post();
    q.applyUpdates();
    // Traced: 001 is updated once, 003 is deleted, and 005 and 006 are inserted. 002 was never
    // deleted in this test, so it stays. A second insert of 005 would have failed on its key.
    EXPECT_EQ(floors(), list({"001=大堂", "002=二楼", "005=新楼层", "006=新楼层"}));
}

TEST_P(QueryBatch, BatchJoinsAnOuterTransaction) {
    Query q(&db);
    openFloors(q);
    {
        // The Transaction is never committed. Leaving the block rolls it back.
        Transaction t(db);
        Command::run(db, QStringLiteral("UPDATE LCK SET F101_02='x' WHERE F101_01='003'"));
        q.edit();
        q.fieldByName(QStringLiteral("F101_02")).setAsString(QStringLiteral("大堂"));
        // The edit is still unposted, so applyUpdates posts it first and then sends it inside the
        // open outer unit.
        q.applyUpdates();
        // A depth of 1 shows that the batch joined t instead of committing on its own.
        EXPECT_EQ(db.transactionDepth(), 1);
        // The outer operation is abandoned: the batch goes with it.
    }
    // Both the direct UPDATE of 003 and the batch's edit of 001 are gone with the abandoned
    // transaction.
    EXPECT_EQ(floors(), list({"001=一楼", "002=二楼", "003=三楼"}));
}

// An operation's save whose outer unit does not commit must be repeatable: every dataset that took
// part keeps its changes pending, and the next save writes each of them exactly once.
TEST_P(QueryBatch, BatchesCountAsSentOnlyWhenTheOutermostUnitCommits) {
    // The three ways the outer unit can fail to commit. The last case adds an inner Transaction
    // around the save that does commit.
    enum class End { CommitRefused, RolledBack, InnerUnitRefused };
    const struct {
        const char *name;
        End end;
    } cases[] = {
        {"the final commit is refused", End::CommitRefused},
        {"the operation is abandoned", End::RolledBack},
        {"a unit around the batches commits, the outer commit is refused", End::InnerUnitRefused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same two LCK rows and an empty FJK, because the previous
        // case's second save wrote rows.
        execScript(QStringLiteral("DELETE FROM LCK;\nDELETE FROM FJK;\n"
                                  "INSERT INTO LCK VALUES ('001', '一楼');\n"
                                  "INSERT INTO LCK VALUES ('002', '二楼')"));
        // There are two datasets on one connection, so the test checks that every dataset in a
        // save stays pending, not only the first one.
        Query floorsQuery(&db), rooms(&db);
        openFloors(floorsQuery);
        rooms.setSql(QStringLiteral("Select * from FJK"));
        rooms.open();
        floorsQuery.edit();
        floorsQuery.fieldByName(QStringLiteral("F101_02")).setAsString(QStringLiteral("大堂"));
        // next() is called while 001 is still in Edit state. The edit is kept: the final check
        // expects 001=大堂.
        floorsQuery.next();
        floorsQuery.deleteRecord();
        floorsQuery.append();
        floorsQuery.fieldByName(QStringLiteral("F101_01")).setAsString(QStringLiteral("004"));
        floorsQuery.post();
        rooms.append();
        rooms.fieldByName(QStringLiteral("F103_01")).setAsString(QStringLiteral("0101"));
        rooms.post();

        auto save = [&] {
            floorsQuery.applyUpdates();
            rooms.applyUpdates();
        };
        {
            Transaction outer(db);
            // Work done directly in the outer unit. Its absence afterwards shows that the whole
            // unit was undone, not only the batches.
            Command::run(db, QStringLiteral("INSERT INTO LCK VALUES ('009', '九楼')"));
            if (c.end == End::InnerUnitRefused) {
                Transaction inner(db);
                save();
                // Committing the inner unit does not finish the outer one, so the batches must not
                // count as sent yet.
                inner.commit();
            } else {
                save();
            }
            // The save has run, but the outermost unit has not committed, so the changes must
            // still be pending.
            EXPECT_TRUE(floorsQuery.hasPendingUpdates()) << "marked as sent before the commit";
            if (c.end != End::RolledBack) {
                // Makes only the next commit fail, so outer.commit() throws and the outer unit
                // ends without committing.
                db.failNextCommits(1);
                EXPECT_THROW(outer.commit(), DbError);
            }
        }
        // Traced for all three cases: no transaction is open, LCK has lost 009 and kept 001 and
        // 002 as they were, and FJK is empty.
        EXPECT_EQ(db.transactionDepth(), 0);
        EXPECT_EQ(floors(), list({"001=一楼", "002=二楼"}));
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM FJK")).toInt(), 0);
        EXPECT_TRUE(floorsQuery.hasPendingUpdates());
        EXPECT_TRUE(rooms.hasPendingUpdates());

        // The operator saves again: everything goes, once.
        {
            Transaction outer(db);
            save();
            // This commit succeeds, and only now do both datasets count their batches as sent.
            outer.commit();
        }
        // Traced: 001 was updated, 002 was deleted and 004 was inserted with its default name.
        // Because the count of 0101 is 1, the room was inserted exactly once.
        EXPECT_EQ(floors(), list({"001=大堂", "004=新楼层"}));
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM FJK WHERE F103_01='0101'")).toInt(), 1);
        EXPECT_FALSE(floorsQuery.hasPendingUpdates());
        EXPECT_FALSE(rooms.hasPendingUpdates());
        // With nothing pending, this call sends no statement and leaves the table unchanged.
        floorsQuery.applyUpdates(); // nothing left to send
        EXPECT_EQ(floors(), list({"001=大堂", "004=新楼层"}));
    }
}

TEST_P(QueryBatch, ARowChangedAfterItsBatchWasSentStaysPending) {
    Query q(&db);
    openFloors(q);
    Transaction outer(db);
    q.edit();
    q.fieldByName(QStringLiteral("F101_02")).setAsString(QStringLiteral("大堂"));
    // The batch is sent inside the outer unit, so it counts as sent only when outer.commit()
    // succeeds.
    q.applyUpdates();
    q.edit();
    q.fieldByName(QStringLiteral("F101_02")).setAsString(QStringLiteral("前厅"));
    // This edit is made after the batch was sent, so it belongs to no sent batch and the commit
    // must not clear it.
    q.post();
    outer.commit();
    EXPECT_EQ(floors(), list({"001=大堂", "002=二楼", "003=三楼"}));
    // The commit cleared only what it had sent. The 前厅 edit is still cached.
    ASSERT_TRUE(q.hasPendingUpdates());
    q.applyUpdates(); // found by the value the database now holds
    EXPECT_EQ(floors(), list({"001=前厅", "002=二楼", "003=三楼"}));
}

// What a pending batch started from: each cached row as read (or last sent), and the rows it deletes.
TEST_P(QueryBatch, OriginalValuesAreTheRowsAsReadUntilSent) {
    Query q(&db);
    openFloors(q);
    q.edit();
    // The key column itself is changed. While the row is in Edit state, its original key still
    // reads 001.
    q.fieldByName(QStringLiteral("F101_01")).setAsString(QStringLiteral("011"));
    EXPECT_EQ(q.originalValue(0, 0).toString(), QStringLiteral("001")); // while editing
    q.post();
    q.next();
    q.deleteRecord();
    q.append();
    q.fieldByName(QStringLiteral("F101_01")).setAsString(QStringLiteral("009"));
    q.post();
    // The cache holds 011, 003 and the appended 009. The deleted 002 is no longer counted.
    ASSERT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.value(0, 0).toString(), QStringLiteral("011"));
    EXPECT_EQ(q.originalValue(0, 0).toString(), QStringLiteral("001"));
    EXPECT_EQ(q.originalValue(1, 0).toString(), QStringLiteral("003")); // unchanged
    // An appended row has no original, so every column of it is null.
    EXPECT_TRUE(q.originalValue(2, 0).isNull());                        // appended
    // With column 1, deletedValues gives the name of each row deleted since the last send. Here
    // that is the one deleted row, 002.
    EXPECT_EQ(q.deletedValues(1), QVariantList{QStringLiteral("二楼")});
    q.applyUpdates();
    // After the send, the originals are the sent values: 011 for the edited row and 009 for the
    // inserted row. The deleted list is empty.
    EXPECT_EQ(q.originalValue(0, 0).toString(), QStringLiteral("011"));
    EXPECT_EQ(q.originalValue(2, 0).toString(), QStringLiteral("009"));
    EXPECT_TRUE(q.deletedValues(0).isEmpty());
}

TEST_P(QueryBatch, CancelUpdatesRestoresTheRowsAsRead) {
    Query q(&db);
    openFloors(q);
    q.edit();
    q.fieldByName(QStringLiteral("F101_02")).setAsString(QStringLiteral("大堂"));
    q.post();
    // Record numbers start at 1, so this deletes 002.
    q.setRecNo(2);
    q.deleteRecord();
    q.append();
    q.fieldByName(QStringLiteral("F101_01")).setAsString(QStringLiteral("009"));
    q.post();
    // Views are told to reload the whole set once, not row by row.
    QSignalSpy reset(&q, &Query::reset);
    q.cancelUpdates();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_FALSE(q.hasPendingUpdates());
    ASSERT_EQ(q.recordCount(), 3);
    QStringList cached;
    for (q.first(); !q.eof(); q.next())
        cached << q.field(0).asString() + QLatin1Char('=') + q.field(1).asString();
    EXPECT_EQ(cached, list({"001=一楼", "002=二楼", "003=三楼"}));
    // cancelUpdates emptied the batch, so this call writes nothing.
    q.applyUpdates(); // nothing to send
    EXPECT_EQ(floors(), list({"001=一楼", "002=二楼", "003=三楼"}));
}

TEST_P(QueryBatch, CancelDropsOnlyTheUnpostedRow) {
    Query q(&db);
    openFloors(q);
    q.setRecNo(2);
    q.append();
    // The unposted appended row already counts in recordCount.
    EXPECT_EQ(q.recordCount(), 4);
    q.cancel();
    EXPECT_EQ(q.recordCount(), 3);
    // cancel removes only the unposted row and puts the cursor back on the row it was on before
    // the append.
    EXPECT_EQ(q.recNo(), 2);
    EXPECT_EQ(q.state(), DatasetState::Browse);
    q.edit();
    q.field(1).setAsString(QStringLiteral("夹层"));
    EXPECT_EQ(q.field(1).asString(), QStringLiteral("夹层"));
    q.cancel();
    // cancel on an edit restores the row as it was before edit(), and nothing is queued.
    EXPECT_EQ(q.field(1).asString(), QStringLiteral("二楼"));
    EXPECT_FALSE(q.hasPendingUpdates());
    // Deleting a row appended in the cache sends nothing for it.
    q.append();
    q.field(0).setAsString(QStringLiteral("007"));
    q.post();
    q.deleteRecord();
    // The insert and the delete of 007 cancel each other out, so no statement is left to send for
    // that row.
    EXPECT_FALSE(q.hasPendingUpdates());
}

TEST_P(QueryBatch, AssigningNeedsEditOrInsertState) {
    Query q(&db);
    openFloors(q);
    // After open the dataset is in Browse state, so the assignment throws before anything changes.
    EXPECT_THROW(q.field(1).setAsString(QStringLiteral("x")), DbError);
    // New SQL text closes the dataset, and open() reads FJK, which is empty in this test.
    q.setSql(QStringLiteral("Select * from FJK"));
    q.open();
    q.edit(); // an empty dataset appends
    EXPECT_EQ(q.state(), DatasetState::Insert);
}

TEST_P(QueryBatch, TextWidthsCountGbkBytes) {
    Query q(&db);
    openFloors(q);
    q.edit();
    Field name = q.fieldByName(QStringLiteral("F101_02"));
    // Each of these four Chinese characters takes 2 bytes in GBK, so the text is exactly the 8
    // bytes of varchar(8).
    name.setAsString(QStringLiteral("四个汉字")); // 8 bytes
    EXPECT_NO_THROW(q.post());
    q.edit();
    name.setAsString(QStringLiteral("五个汉字呢"));
    try {
        // Five characters take 10 bytes. The length is checked on post, and the message names the
        // column and the byte limit.
        q.post();
        FAIL() << "10 bytes went into varchar(8)";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("字段 F101_02 的内容过长(最多8字节)"));
    }
    // The failed post keeps the row in Edit state, so the value can be corrected and posted again.
    EXPECT_EQ(q.state(), DatasetState::Edit);
    name.setAsString(QStringLiteral("abcdefg8"));
    q.post();
    q.edit();
    try {
        // GBK cannot encode the emoji, so this value is rejected on assignment, before any post.
        name.setAsString(QStringLiteral("房😀"));
        FAIL() << "an emoji was accepted";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("字段 F101_02 含有无法保存的字符"));
    }
    q.cancel();
    // The 8-byte value and then abcdefg8 were posted for row 001, so the later one is what reaches
    // the table.
    q.applyUpdates();
    EXPECT_EQ(floors().value(0), QStringLiteral("001=abcdefg8"));
}

TEST_P(QueryBatch, RequiredColumnsAndTypesAreChecked) {
    Query q(&db);
    q.setSql(QStringLiteral("Select * from FJK"));
    q.open();
    q.append();
    Field price = q.fieldByName(QStringLiteral("F103_05"));
    try {
        // A float column rejects text that is not a number at assignment, and the message quotes
        // the text.
        price.setAsString(QStringLiteral("abc"));
        FAIL() << "text went into a float";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'abc' 不是有效的数值"));
    }
    // Spaces around the number are accepted.
    price.setAsString(QStringLiteral(" 12.5 "));
    EXPECT_DOUBLE_EQ(price.asFloat(), 12.5);
    price.setAsString(QString()); // an empty text clears a number
    EXPECT_TRUE(price.isNull());
    try {
        // F103_05 has DEFAULT 0, but the field was cleared to null, so post rejects the row
        // instead of applying the default.
        q.post();
        FAIL() << "NOT NULL column left empty";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("F103_05"))) << e.message().toStdString();
    }
    price.setAsInteger(80);
    q.post();
    q.applyUpdates();
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT F103_05 FROM FJK")).toDouble(), 80);

    Query ops(&db);
    ops.setSql(QStringLiteral("Select * from CZYK"));
    ops.open();
    ops.append();
    // An int column rejects both a fraction and text that is not a number.
    EXPECT_THROW(ops.fieldByName(QStringLiteral("F107_01")).setAsString(QStringLiteral("1.5")), DbError);
    EXPECT_THROW(ops.fieldByName(QStringLiteral("F107_01")).setAsString(QStringLiteral("x")), DbError);
    // The same failures belong to the conversion family, as the error reporter words them.
    EXPECT_THROW(ops.fieldByName(QStringLiteral("F107_01")).setAsString(QStringLiteral("x")),
                 ConversionError);
    // A whole float assigned to an int column is stored as the integer 1001.
    ops.fieldByName(QStringLiteral("F107_01")).setAsFloat(1001.0);
    EXPECT_EQ(ops.fieldByName(QStringLiteral("F107_01")).value(), QVariant(1001));

    Query ev(&db);
    ev.setSql(QStringLiteral("Select * from EV"));
    ev.open();
    ev.append();
    ev.fieldByName(QStringLiteral("K")).setAsInteger(1);
    // Month 13 and day 45 make the text an invalid datetime, so it is rejected on assignment.
    EXPECT_THROW(ev.fieldByName(QStringLiteral("T")).setAsString(QStringLiteral("2024-13-45")), DbError);
    EXPECT_THROW(ev.fieldByName(QStringLiteral("T")).setAsString(QStringLiteral("2024-13-45")),
                 ConversionError);
    // T is NOT NULL in this fixture and has no default, so the row cannot be posted while T is
    // empty.
    EXPECT_THROW(ev.post(), DbError); // T is required and has no default
    ev.fieldByName(QStringLiteral("T")).setAsString(QStringLiteral("2024-05-01 23:59:59"));
    ev.post();
    ev.append();
    ev.fieldByName(QStringLiteral("K")).setAsInteger(2);
    ev.fieldByName(QStringLiteral("T")).setAsDateTime(QDateTime(QDate(2024, 5, 2), QTime(0, 0)));
    // The second row is still unposted. applyUpdates posts it and sends both rows.
    ev.applyUpdates();
    Query back(&db);
    back.setSql(QStringLiteral("Select * from EV order by K"));
    back.open();
    EXPECT_EQ(back.fieldByName(QStringLiteral("T")).asDateTime(),
              QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59)));
    back.next();
    EXPECT_EQ(back.fieldByName(QStringLiteral("T")).asDateTime(), QDateTime(QDate(2024, 5, 2), QTime(0, 0)));
}

TEST_P(QueryBatch, OnlyColumnsOfTheUpdateTableAreWritten) {
    Command::run(db, QStringLiteral("INSERT INTO FJK (F103_01, F103_03) VALUES ('0101', '一楼')"));
    Query q(&db);
    // The join matches FJK's floor 一楼 to LCK's row 001, so there is one row. The update table is
    // FJK.
    q.setSql(QStringLiteral("Select FJK.*, LCK.F101_01 from FJK, LCK where LCK.F101_02=FJK.F103_03"));
    q.open();
    EXPECT_EQ(q.updateTable(), QStringLiteral("FJK"));
    ASSERT_EQ(q.recordCount(), 1);
    q.edit();
    // F101_01 belongs to LCK, not to the update table. The cache accepts the value, but the batch
    // never writes it.
    q.fieldByName(QStringLiteral("F101_01")).setAsString(QStringLiteral("999"));
    q.fieldByName(QStringLiteral("F103_04")).setAsString(QStringLiteral("空房间"));
    q.applyUpdates();
    EXPECT_EQ(scalar(QStringLiteral("SELECT F103_04 FROM FJK")).toString(), QStringLiteral("空房间"));
    // LCK's row keeps its key 001. Only the FJK column was written.
    EXPECT_EQ(floors().value(0), QStringLiteral("001=一楼"));
}

TEST_P(QueryBatch, TheSecondWorkstationToChangeARowFails) {
    Connection other;
    // A second connection with the same settings stands for another workstation.
    ASSERT_TRUE(other.open(scratch->settings())) << other.lastError().toStdString();
    Query mine(&db);
    Query theirs(&other);
    openFloors(mine);
    openFloors(theirs);

    theirs.edit();
    theirs.field(1).setAsString(QStringLiteral("他们的"));
    // The other connection commits 他们的 for row 001 before this connection sends anything.
    theirs.applyUpdates();

    mine.edit();
    // This connection still holds 一楼 as the original of 001, which no longer matches the table.
    mine.field(1).setAsString(QStringLiteral("我的"));
    // next() keeps the unposted edit, as in the batch tests, and the second row is changed as
    // well.
    mine.next();
    mine.edit();
    mine.field(1).setAsString(QStringLiteral("也改了"));
    mine.post();
    try {
        mine.applyUpdates();
        FAIL() << "a stale change overwrote another workstation's";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("记录已被其他工作站修改或删除,请刷新后重试!"));
    }
    // The edit of 002 was in the same failing batch, so it was not written either, and the batch
    // stays pending.
    EXPECT_EQ(floors(), list({"001=他们的", "002=二楼", "003=三楼"}));
    EXPECT_TRUE(mine.hasPendingUpdates());

    // A change to another column of the same row is no conflict: only the changed columns are compared.
    Command::run(db, QStringLiteral("INSERT INTO FJK (F103_01) VALUES ('0101')"));
    Query a(&db), b(&other);
    a.setSql(QStringLiteral("Select * from FJK"));
    b.setSql(QStringLiteral("Select * from FJK"));
    a.open();
    b.open();
    a.edit();
    a.fieldByName(QStringLiteral("F103_04")).setAsString(QStringLiteral("空房间"));
    a.applyUpdates();
    b.edit();
    // b read the row before a's change, but it changes only F103_05. Its update compares only that
    // column's original, so it still matches.
    b.fieldByName(QStringLiteral("F103_05")).setAsFloat(120);
    b.applyUpdates();
    EXPECT_EQ(scalar(QStringLiteral("SELECT F103_04 FROM FJK")).toString(), QStringLiteral("空房间"));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT F103_05 FROM FJK")).toDouble(), 120);
}

TEST_P(QueryBatch, DeletingARowRemovedOrChangedElsewhereFails) {
    Connection other;
    ASSERT_TRUE(other.open(scratch->settings())) << other.lastError().toStdString();
    Query mine(&db);
    openFloors(mine);
    Command::run(other, QStringLiteral("DELETE FROM LCK WHERE F101_01='001'"));
    Command::run(other, QStringLiteral("UPDATE LCK SET F101_02='改过' WHERE F101_01='002'"));
    // Record 3 is 003, which the other connection did not touch.
    mine.setRecNo(3);
    mine.deleteRecord(); // untouched elsewhere
    mine.first();
    mine.deleteRecord(); // gone
    // 001 no longer exists, so the delete of 001 fails. The delete of 003 in the same batch is
    // undone with it.
    EXPECT_THROW(mine.applyUpdates(), DbError);
    EXPECT_EQ(floors(), list({"002=改过", "003=三楼"}));

    // Restores the three cached rows as read, including 001 and the old name of 002.
    mine.cancelUpdates();
    mine.setRecNo(2);
    ASSERT_EQ(mine.field(0).asString(), QStringLiteral("002"));
    mine.deleteRecord(); // changed since read: the delete compares every column
    // 002's name in the table is now 改过, not the cached 二楼, so the delete matches no row and
    // fails.
    EXPECT_THROW(mine.applyUpdates(), DbError);
    EXPECT_EQ(floors(), list({"002=改过", "003=三楼"}));
}

TEST_P(QueryBatch, NullOriginalsAreMatchedAsNull) {
    // F107_03 and F107_04 start as null.
    execScript(QStringLiteral("INSERT INTO CZYK (F107_01, F107_02) VALUES (1001, '张三')"));
    Query q(&db);
    q.setSql(QStringLiteral("Select * from CZYK"));
    q.open();
    q.edit();
    q.fieldByName(QStringLiteral("F107_03")).setAsString(QStringLiteral("secret"));
    q.fieldByName(QStringLiteral("F107_04")).setAsString(QStringLiteral("房间录入;"));
    // In SQL a plain equality with NULL never matches. This send succeeds only because the update
    // matches the null originals as null.
    q.applyUpdates();
    q.edit();
    q.fieldByName(QStringLiteral("F107_03")).clear();
    // Clearing a field sends NULL. The original is now secret, which is no longer null.
    q.applyUpdates();
    EXPECT_TRUE(scalar(QStringLiteral("SELECT F107_03 FROM CZYK")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT F107_04 FROM CZYK")).toString(), QStringLiteral("房间录入;"));
    // The delete compares every column, and F107_03 is null again, so the delete also depends on
    // matching a null column as null.
    q.deleteRecord();
    q.applyUpdates();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM CZYK")).toInt(), 0);
}

TEST_P(QueryBatch, ViewsHearOfEveryChange) {
    Query q(&db);
    openFloors(q);
    QSignalSpy inserted(&q, &Query::rowInserted);
    QSignalSpy removed(&q, &Query::rowRemoved);
    QSignalSpy changed(&q, &Query::rowChanged);
    QSignalSpy states(&q, &Query::stateChanged);
    q.append();
    ASSERT_EQ(inserted.count(), 1);
    // Signal row indexes start at 0, so the row appended after three rows is index 3. recNo would
    // report it as 4.
    EXPECT_EQ(inserted.last().at(0).toInt(), 3);
    q.field(0).setAsString(QStringLiteral("004"));
    EXPECT_GE(changed.count(), 1);
    q.cancel();
    ASSERT_EQ(removed.count(), 1);
    // Cancelling the unposted append removes the row at index 3.
    EXPECT_EQ(removed.last().at(0).toInt(), 3);
    q.first();
    q.deleteRecord();
    // Deleting the first row reports index 0.
    EXPECT_EQ(removed.last().at(0).toInt(), 0);
    ASSERT_GE(states.count(), 2);
    EXPECT_EQ(states.last().at(0).value<DatasetState>(), DatasetState::Browse);
}

// Runs every TEST_P of this fixture on each engine the macro lists. An engine that is not
// available is skipped at SetUp.
LUMVARD_ON_BOTH_ENGINES(QueryBatch);

} // namespace
