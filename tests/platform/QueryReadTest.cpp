/*
 * Tests reading through Query on each engine. open() loads a select's rows into the dataset, and
 * Field reads the current row by case-insensitive name with type conversions. The tests also cover
 * bound parameters, cursor moves with bof and eof, locate, exact datetime round trips and their
 * display text, and expression columns. They then check the reset and currentChanged signals under
 * nested disableControls, and that a failed statement leaves the query closed and the connection
 * usable. The fixture creates FJK and EV before each test, and addRoom inserts a room through
 * bound parameters.
 */
#include "platform/Command.h"
#include "platform/Query.h"
#include "support/Engines.h"

#include <QSignalSpy>
#include <QSqlQuery>

using namespace lumvard;
using namespace lumvard::platform;

namespace {

class QueryRead : public lumvard::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // This guard works the same as the batch fixture's: nothing is created for a skipped
        // engine or after a fatal failure.
        if (IsSkipped() || HasFatalFailure()) return;
        execScript(
            QStringLiteral(
                "CREATE TABLE FJK (F103_01 varchar(4) NOT NULL DEFAULT '0000', F103_02 varchar(8) NOT NULL "
                "DEFAULT "
                "'类别', F103_03 varchar(8) NOT NULL DEFAULT '楼层', F103_04 varchar(8) NOT NULL DEFAULT "
                "'状态', "
                "F103_05 float NOT NULL DEFAULT 0, PRIMARY KEY (F103_01));\n"
                "CREATE TABLE EV (K int NOT NULL, T %1 NULL, N int NULL, M text NULL, PRIMARY KEY (K))")
                .arg(dateTimeType()));
    }
    // Only the number, status and price vary. The type and floor are always 标准间 and 一楼.
    void addRoom(const QString &no, const QString &status, double price) {
        Command::run(
            db,
            QStringLiteral("INSERT INTO FJK (F103_01, F103_02, F103_03, F103_04, F103_05) VALUES "
                           "(:no, '标准间', '一楼', :st, :p)"),
            {{QStringLiteral("no"), no}, {QStringLiteral("st"), status}, {QStringLiteral("p"), price}});
    }
};

TEST_P(QueryRead, ReadsAllRowsAndFieldsIgnoringCase) {
    addRoom(QStringLiteral("0101"), QStringLiteral("空房间"), 168);
    addRoom(QStringLiteral("0102"), QStringLiteral("入住房"), 99.5);
    Query q(&db);
    q.setSql(QStringLiteral("Select * from FJK order by F103_01"));
    q.open();
    EXPECT_TRUE(q.isActive());
    EXPECT_EQ(q.state(), DatasetState::Browse);
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldCount(), 5);
    EXPECT_EQ(q.updateTable(), QStringLiteral("FJK"));
    // A lowercase name finds F103_01, because name lookup ignores case.
    EXPECT_EQ(q.fieldByName(QStringLiteral("f103_01")).asString(), QStringLiteral("0101"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("F103_04")).asString(), QStringLiteral("空房间"));
    // The Field follows the cursor. After next() the same object reads row 2's price.
    Field price = q.fieldByName(QStringLiteral("F103_05"));
    EXPECT_EQ(price.type(), ColumnType::Float);
    EXPECT_DOUBLE_EQ(price.asFloat(), 168);
    EXPECT_EQ(price.asInteger(), 168);
    // A whole float is shown without decimals.
    EXPECT_EQ(price.asString(), QStringLiteral("168"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("F103_02")).width(), 8);
    q.next();
    EXPECT_EQ(price.asString(), QStringLiteral("99.5"));
    // 99.5 becomes 100, so asInteger rounds instead of truncating.
    EXPECT_EQ(price.asInteger(), 100);
    // value(row, column) counts from 0 and does not depend on the cursor.
    EXPECT_EQ(q.value(0, 0), QVariant(QStringLiteral("0101")));
    EXPECT_EQ(q.fieldIndex(QStringLiteral("nope")), -1);
    EXPECT_THROW(q.fieldByName(QStringLiteral("nope")), DbError);
    // There are five columns, numbered 0 to 4, so index 5 is out of range.
    EXPECT_THROW(q.field(5), DbError);
}

TEST_P(QueryRead, BoundParametersSelectRows) {
    addRoom(QStringLiteral("0101"), QStringLiteral("空房间"), 168);
    addRoom(QStringLiteral("0102"), QStringLiteral("入住房"), 99.5);
    Query q(&db);
    q.setSql(QStringLiteral("Select F103_01 from FJK where F103_04=:st"));
    q.bindValue(QStringLiteral("st"), QStringLiteral("入住房"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("0102"));
    // New text closes the query and forgets the bindings.
    q.setSql(QStringLiteral("Select * from FJK"));
    EXPECT_FALSE(q.isActive());
    // The new text has no parameter, so the old binding does not apply, and both rooms come back.
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
}

TEST_P(QueryRead, NavigationFollowsBofAndEof) {
    for (int i = 1; i <= 3; ++i)
        addRoom(QStringLiteral("010%1").arg(i), QStringLiteral("空房间"), i);
    Query q(&db);
    q.setSql(QStringLiteral("Select * from FJK order by F103_01"));
    q.open();
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    // recNo counts from 1.
    EXPECT_EQ(q.recNo(), 1);
    QStringList seen;
    while (!q.eof()) {
        seen << q.field(0).asString();
        q.next();
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("0101"), QStringLiteral("0102"), QStringLiteral("0103")}));
    EXPECT_EQ(q.recNo(), 3); // eof stays on the last row
    EXPECT_FALSE(q.bof());
    // Moving back from eof clears it and goes to row 2.
    q.prior();
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.recNo(), 2);
    q.prior();
    // The first prior reaches row 1. The second one cannot move, so it sets bof.
    q.prior();
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.recNo(), 1);
    q.last();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("0103"));
    q.first();
    EXPECT_TRUE(q.bof());
    q.setRecNo(2);
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("0102"));
    EXPECT_FALSE(q.bof() || q.eof());
    q.setRecNo(99);
    // A record number past the end is clamped to the last row.
    EXPECT_EQ(q.recNo(), 3);
}

TEST_P(QueryRead, EmptyResultIsBofAndEof) {
    Query q(&db);
    q.setSql(QStringLiteral("Select * from FJK Where F103_01='A'"));
    q.open();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.bof());
    EXPECT_TRUE(q.eof());
    // An empty set reports record 0, and next and prior leave it there.
    EXPECT_EQ(q.recNo(), 0);
    q.next();
    q.prior();
    EXPECT_EQ(q.recNo(), 0);
    EXPECT_TRUE(q.field(0).isNull());
    EXPECT_EQ(q.field(0).asString(), QString());
    // Reads on an empty set give null, an empty string or 0 instead of throwing.
    EXPECT_EQ(q.field(4).asFloat(), 0);
    EXPECT_FALSE(q.locate(QStringLiteral("F103_01"), QStringLiteral("0101")));
}

TEST_P(QueryRead, LocateMovesToTheFirstMatchOnly) {
    addRoom(QStringLiteral("0101"), QStringLiteral("空房间"), 168);
    addRoom(QStringLiteral("A102"), QStringLiteral("入住房"), 99.5);
    addRoom(QStringLiteral("a103"), QStringLiteral("入住房"), 80);
    Query q(&db);
    // Ordered by price, the rows are 0101 (168), A102 (99.5) and a103 (80).
    q.setSql(QStringLiteral("Select * from FJK order by F103_05 desc"));
    q.open();
    EXPECT_TRUE(q.locate(QStringLiteral("F103_04"), QStringLiteral("入住房")));
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("A102"));
    EXPECT_TRUE(q.locate(QStringLiteral("f103_05"), 80));
    EXPECT_EQ(q.recNo(), 3);
    // Text is compared with the float column as a number, so "168" finds record 1.
    EXPECT_TRUE(q.locate(QStringLiteral("F103_05"), QStringLiteral("168")));
    EXPECT_EQ(q.recNo(), 1);
    // Unmatched values leave the cursor where it was.
    q.setRecNo(2);
    // Without the third argument the match is case-sensitive, so a102 does not match A102.
    EXPECT_FALSE(q.locate(QStringLiteral("F103_01"), QStringLiteral("a102")));
    // Text that is not a number is simply not found in a float column. It does not throw.
    EXPECT_FALSE(q.locate(QStringLiteral("F103_05"), QStringLiteral("abc")));
    EXPECT_EQ(q.recNo(), 2);
    // With true as the third argument, case is ignored, so A103 matches a103 at record 3.
    EXPECT_TRUE(q.locate(QStringLiteral("F103_01"), QStringLiteral("A103"), true));
    EXPECT_EQ(q.recNo(), 3);
    EXPECT_THROW(q.locate(QStringLiteral("nope"), 1), DbError);
}

TEST_P(QueryRead, DateTimesRoundTripExactly) {
    // The times include a leap day and an exact midnight, which the display check below relies on.
    const QList<QDateTime> times = {
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)),
        QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0)),
        QDateTime(QDate(1999, 12, 31), QTime(12, 30, 5)),
    };
    for (int i = 0; i < times.size(); ++i)
        Command::run(db, QStringLiteral("INSERT INTO EV (K, T) VALUES (:k, :t)"),
                     {{QStringLiteral("k"), i}, {QStringLiteral("t"), times[i]}});
    // Row 99 has a null T. The loop below leaves the cursor on this row.
    Command::run(db, QStringLiteral("INSERT INTO EV (K) VALUES (99)"));
    Query q(&db);
    q.setSql(QStringLiteral("Select * from EV order by K"));
    q.open();
    for (int i = 0; i < times.size(); ++i, q.next()) {
        EXPECT_EQ(q.fieldByName(QStringLiteral("T")).asDateTime(), times[i]) << i;
        EXPECT_EQ(q.fieldByName(QStringLiteral("T")).type(), ColumnType::DateTime);
    }
    EXPECT_EQ(q.value(1, 1).toDateTime(), times[1]);
    // A time of exactly midnight is displayed as the date alone, while any other time shows date
    // and seconds.
    EXPECT_EQ(q.displayText(1, 1), QStringLiteral("2024-03-01"));
    EXPECT_EQ(q.displayText(0, 1), QStringLiteral("2024-02-29 23:59:59"));
    EXPECT_TRUE(q.fieldByName(QStringLiteral("T")).isNull());
    EXPECT_FALSE(q.fieldByName(QStringLiteral("T")).asDateTime().isValid());
    // N is null, and asInteger reads it as 0.
    EXPECT_EQ(q.fieldByName(QStringLiteral("N")).asInteger(), 0);

    // A date filter on the text form of the column finds the day.
    Query f(&db);
    // dateTimeText gives each engine's text form of T, and its first ten characters are the date.
    // Only K=0 falls on 2024-02-29.
    f.setSql(QStringLiteral("Select K from EV where substr(%1,1,10)=:day")
                 .arg(db.dateTimeText(QStringLiteral("T"))));
    f.bindValue(QStringLiteral("day"), QStringLiteral("2024-02-29"));
    f.open();
    ASSERT_EQ(f.recordCount(), 1);
    EXPECT_EQ(f.field(0).asInteger(), 0);
}

TEST_P(QueryRead, ExpressionColumnsKeepTheirValues) {
    addRoom(QStringLiteral("0101"), QStringLiteral("空房间"), 168);
    addRoom(QStringLiteral("0109"), QStringLiteral("空房间"), 0.25);
    Query q(&db);
    q.setSql(QStringLiteral("Select MAX(F103_01) as ID, sum(F103_05) as S, count(*) as C from FJK"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("id")).asString(), QStringLiteral("0109"));
    // The text 0109 read as an integer gives 109.
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), 109);
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("S")).asFloat(), 168.25);
    EXPECT_EQ(q.fieldByName(QStringLiteral("C")).asInteger(), 2);
    EXPECT_EQ(q.fieldByName(QStringLiteral("C")).asString(), QStringLiteral("2"));
}

TEST_P(QueryRead, SignalsTellViewsAboutOpenAndCursor) {
    addRoom(QStringLiteral("0101"), QStringLiteral("空房间"), 168);
    addRoom(QStringLiteral("0102"), QStringLiteral("空房间"), 168);
    Query q(&db);
    QSignalSpy reset(&q, &Query::reset);
    QSignalSpy current(&q, &Query::currentChanged);
    q.setSql(QStringLiteral("Select * from FJK order by F103_01"));
    q.open();
    EXPECT_GE(reset.count(), 1);
    ASSERT_GE(current.count(), 1);
    // Rows in currentChanged count from 0, so the first row is 0.
    EXPECT_EQ(current.last().at(0).toInt(), 0);
    current.clear();
    q.next();
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.last().at(0).toInt(), 1);
    // The comment already covers it; the count stays at 1.
    q.next(); // eof: the cursor does not move
    EXPECT_EQ(current.count(), 1);

    // The calls nest: controls come back only after as many enableControls calls as there were
    // disableControls calls.
    q.disableControls();
    q.disableControls();
    reset.clear();
    current.clear();
    q.first();
    q.enableControls();
    // One enableControls call is not enough, so nothing has been emitted yet.
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(current.count(), 0);
    q.enableControls();
    // The final enableControls sends one reset and one currentChanged for the row that first()
    // moved to. The individual moves are not replayed.
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.last().at(0).toInt(), 0);
}

TEST_P(QueryRead, StatementErrorsRaiseAndLeaveTheQueryClosed) {
    Query q(&db);
    q.setSql(QStringLiteral("Select * from NOSUCH"));
    EXPECT_THROW(q.open(), DbError);
    EXPECT_FALSE(q.isActive());
    EXPECT_EQ(q.state(), DatasetState::Inactive);
    // Moving an inactive dataset throws instead of doing nothing.
    EXPECT_THROW(q.next(), DbError);
    q.setSql(QStringLiteral("INSERT INTO EV (K) VALUES (:k)"));
    q.bindValue(QStringLiteral("k"), 5);
    // execute runs a statement with no result set, with its bound parameter.
    q.execute();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM EV")).toInt(), 1);
}

// The rows stream in: a statement that fails on its third row leaves nothing half read, and the
// connection is free for the next statement (the rest of the failed result was taken).
TEST_P(QueryRead, FailureAfterSomeRowsLeavesNothingReadAndTheConnectionUsable) {
    // Row 3's text is neither a number nor valid JSON, so each engine's conversion fails on that
    // row.
    const QStringList texts = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("x{"),
                               QStringLiteral("4")};
    for (int k = 0; k < texts.size(); ++k)
        Command::run(db, QStringLiteral("INSERT INTO EV (K, M) VALUES (:k, :m)"),
                     {{QStringLiteral("k"), k + 1}, {QStringLiteral("m"), texts[k]}});
    Query q(&db);
    q.setSql(isPostgres() ? QStringLiteral("select K, cast(M as int) as V from EV order by K")
                          : QStringLiteral("select K, json(M) as V from EV order by K"));
    EXPECT_THROW(q.open(), DbError);
    EXPECT_FALSE(q.isActive());
    // No rows were kept from before the failure, and the table still holds all four rows.
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM EV")).toInt(), 4);
    q.setSql(QStringLiteral("select K, M from EV where M <> 'x{' order by K"));
    q.open();
    ASSERT_EQ(q.recordCount(), 3);
    // The same connection runs the next select at once. Row index 2 is K=4, the third row that
    // passes the filter.
    EXPECT_EQ(q.value(2, 1).toString(), QStringLiteral("4"));
}

// A caller may keep a forward-only query after reading its first row; a dataset opened meanwhile on
// the same connection still reads its own rows.
TEST_P(QueryRead, OpensWhileAnotherQueryIsReadOnlyInPart) {
    // With 300 rows, most of the result is still unread after first.next().
    for (int k = 1; k <= 300; ++k)
        Command::run(db, QStringLiteral("INSERT INTO EV (K) VALUES (:k)"), {{QStringLiteral("k"), k}});
    QSqlQuery first = db.run(QStringLiteral("select K from EV order by K"));
    // first stays alive here, positioned on its first row, while q opens.
    ASSERT_TRUE(first.next());
    EXPECT_EQ(first.value(0).toInt(), 1);
    Query q(&db);
    q.setSql(QStringLiteral("select count(*) as N from EV"));
    q.open();
    // q reads its own result in full, and the count covers all 300 rows.
    EXPECT_EQ(q.fieldByName(QStringLiteral("N")).asInteger(), 300);
}

// Instantiates every TEST_P of this fixture for each engine the macro lists.
LUMVARD_ON_BOTH_ENGINES(QueryRead);

} // namespace
