/*
 * Connection tests run against both engines through the EngineTest fixture, which supplies db,
 * scratch, scalar, execScript, dateTimeType and isPostgres. They cover schema reading and
 * parameter binding, and error codes together with their report text. They also cover the
 * RETURNING and raw-row paths, and nested transactions built from savepoints along with work that
 * waits for the outermost commit. Further cases cover a second connection and two threaded
 * workstations contending for one row. Plain tests check that a missing SQLite file is refused,
 * how a data source splits into host and port, and that a connection with no database name reaches
 * the postgres database.
 */
#include "platform/Connection.h"
#include "foundation/XDias.h"
#include "platform/Command.h"
#include "platform/Query.h"
#include "support/Engines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

using namespace lumvard;
using namespace lumvard::platform;

namespace {

class ConnectionEngine : public lumvard::test::EngineTest {
protected:
    // The defaults are chosen to test the schema reader: a numeric-looking text default, non-ASCII
    // text, a doubled quote and a fractional float. T3 has no primary key.
    void createSchemaTables() {
        execScript(
            QStringLiteral(
                "CREATE TABLE LCK (F101_01 varchar(3) NOT NULL DEFAULT '-1', F101_02 varchar(8) NOT NULL "
                "DEFAULT "
                "'新楼层', PRIMARY KEY (F101_01));\n"
                "CREATE TABLE CZYK (F107_01 int NOT NULL DEFAULT 1000, F107_02 varchar(8) NOT NULL DEFAULT "
                "'新操作员', F107_03 varchar(12) NULL, F107_04 text NULL, PRIMARY KEY (F107_01));\n"
                "CREATE TABLE T3 (A float NOT NULL DEFAULT 0, B float NOT NULL DEFAULT 1.5, C %1 NULL, "
                "D int NOT NULL DEFAULT -1, E varchar(4) NOT NULL DEFAULT 'it''s', F double precision NULL)")
                .arg(dateTimeType()));
    }
};

// Engines may report names in a different case and order, so they are upper-cased and sorted
// before comparing. Only the three created tables may appear, with no engine-internal ones.
TEST_P(ConnectionEngine, ListsUserTablesOnly) {
    createSchemaTables();
    QStringList tables = db.userTables();
    for (QString &t : tables)
        t = t.toUpper();
    tables.sort();
    EXPECT_EQ(tables, (QStringList{QStringLiteral("CZYK"), QStringLiteral("LCK"), QStringLiteral("T3")}));
}

TEST_P(ConnectionEngine, ReadsColumnsTypesWidthsDefaultsAndKey) {
    createSchemaTables();
    // The lookup uses a lower-case name, so finding the table must not depend on case. The same
    // holds for indexOf below.
    const TableSchema &lck = db.tableSchema(QStringLiteral("lck"));
    ASSERT_EQ(lck.columns.size(), 2);
    EXPECT_EQ(lck.name.toUpper(), QStringLiteral("LCK"));
    EXPECT_EQ(lck.primaryKey().size(), 1);
    EXPECT_EQ(lck.primaryKey().value(0).toUpper(), QStringLiteral("F101_01"));
    EXPECT_EQ(lck.indexOf(QStringLiteral("f101_02")), 1);
    const ColumnInfo &name = lck.columns[1];
    EXPECT_EQ(name.type, ColumnType::Text);
    EXPECT_EQ(name.width, 8);
    EXPECT_FALSE(name.nullable);
    EXPECT_EQ(name.defaultValue, QVariant(QStringLiteral("新楼层")));
    // The text column's default '-1' must stay the string "-1", while the int column's DEFAULT -1
    // in T3 must come back as the integer -1.
    EXPECT_EQ(lck.columns[0].defaultValue, QVariant(QStringLiteral("-1")));

    const TableSchema &czyk = db.tableSchema(QStringLiteral("CZYK"));
    ASSERT_EQ(czyk.columns.size(), 4);
    EXPECT_EQ(czyk.columns[0].type, ColumnType::Integer);
    EXPECT_EQ(czyk.columns[0].defaultValue, QVariant(1000));
    EXPECT_TRUE(czyk.columns[0].primaryKey);
    EXPECT_TRUE(czyk.columns[2].nullable);
    EXPECT_FALSE(czyk.columns[2].defaultValue.isValid());
    EXPECT_EQ(czyk.columns[2].width, 12);
    // A text column maps to Memo, while varchar maps to Text with its declared width: 12 here, 8
    // for F101_02.
    EXPECT_EQ(czyk.columns[3].type, ColumnType::Memo);

    const TableSchema &t3 = db.tableSchema(QStringLiteral("T3"));
    ASSERT_EQ(t3.columns.size(), 6);
    EXPECT_EQ(t3.columns[0].type, ColumnType::Float);
    EXPECT_EQ(t3.columns[0].defaultValue, QVariant(0.0));
    EXPECT_EQ(t3.columns[1].defaultValue, QVariant(1.5));
    EXPECT_EQ(t3.columns[2].type, ColumnType::DateTime);
    EXPECT_EQ(t3.columns[3].type, ColumnType::Integer);
    EXPECT_EQ(t3.columns[3].defaultValue, QVariant(-1));
    // The SQL literal 'it''s' must be unescaped to it's.
    EXPECT_EQ(t3.columns[4].defaultValue, QVariant(QStringLiteral("it's")));
    EXPECT_EQ(t3.columns[5].type, ColumnType::Float);
    EXPECT_TRUE(t3.primaryKey().isEmpty());
}

TEST_P(ConnectionEngine, UnknownTableIsAnError) {
    EXPECT_THROW(db.tableSchema(QStringLiteral("NOPE")), DbError);
    // A name carrying a quote and a statement must end in DbError just like an unknown name.
    EXPECT_THROW(db.tableSchema(QStringLiteral("x'; drop table y")), DbError);
}

TEST_P(ConnectionEngine, CommandBindsValuesAndCountsRows) {
    createSchemaTables();
    // A value with quotes and SQL in it is data, never statement text.
    const QString nasty = QStringLiteral("');--");
    // Named placeholders bind from the map, and run returns the affected row count, 1 here.
    EXPECT_EQ(Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01, F101_02) VALUES (:k, :n)"),
                           {{QStringLiteral("k"), QStringLiteral("001")}, {QStringLiteral("n"), nasty}}),
              1);
    // F101_02 is left out, so it takes its column default.
    Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01) VALUES ('002')"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT F101_02 FROM LCK WHERE F101_01='001'")).toString(), nasty);
    Command c(&db);
    c.setSql(QStringLiteral("UPDATE LCK SET F101_02=:n"));
    c.bindValue(QStringLiteral("n"), QStringLiteral("一楼"));
    // The UPDATE has no WHERE, so it touches both inserted rows and execute returns 2.
    EXPECT_EQ(c.execute(), 2);
}

// An unset text (the super operator has no operator code) goes into a NOT NULL text column as the
// empty text; only an invalid QVariant writes NULL.
TEST_P(ConnectionEngine, UnsetTextIsEmptyTextAndInvalidVariantIsNull) {
    createSchemaTables();
    EXPECT_EQ(Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01, F101_02) VALUES ('001', :n)"),
                           {{QStringLiteral("n"), QString()}}),
              1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT F101_02 FROM LCK WHERE F101_01='001'")).toString(), QString());
    EXPECT_FALSE(scalar(QStringLiteral("SELECT F101_02 FROM LCK WHERE F101_01='001'")).isNull());
    // F107_02 falls back to its default, and F107_03 is bound to an invalid QVariant, so exactly
    // one row has it NULL.
    Command::run(db, QStringLiteral("INSERT INTO CZYK (F107_01, F107_03) VALUES (1001, :p)"),
                 {{QStringLiteral("p"), QVariant()}});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CZYK WHERE F107_03 IS NULL")).toInt(), 1);
}

TEST_P(ConnectionEngine, ErrorsCarryTheEngineCodeAndKnowDuplicateKeys) {
    createSchemaTables();
    Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01) VALUES ('001')"));
    try {
        Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01) VALUES ('001')"));
        // Reached only if the duplicate insert did not throw.
        FAIL() << "duplicate key accepted";
    } catch (const DbError &e) {
        // A primary-key clash must be classified as a unique violation and still carry a non-empty
        // SQLSTATE and message.
        EXPECT_TRUE(e.isUniqueViolation())
            << e.message().toStdString() << " / " << e.sqlState().toStdString();
        EXPECT_FALSE(e.sqlState().isEmpty());
        EXPECT_FALSE(e.message().isEmpty());
    }
    try {
        Command::run(db, QStringLiteral("SELEC nonsense"));
        FAIL() << "bad statement accepted";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.isUniqueViolation());
        if (isPostgres()) {
            // 42601 is PostgreSQL's SQLSTATE for a syntax error.
            EXPECT_EQ(e.sqlState(), QStringLiteral("42601"));
        }
    }
    try {
        Command::run(db, QStringLiteral("SELECT * FROM NOPE"));
        FAIL() << "a missing table was read";
    } catch (const DbError &e) {
        // The code as the engine has it, and the error report shows it: a SQLSTATE is no number.
        if (isPostgres()) {
            // 42P01 is PostgreSQL's SQLSTATE for an undefined table.
            EXPECT_EQ(e.engineCode(), QStringLiteral("42P01"));
        } else {
            bool numeric = false;
            // On SQLite the engine code is the numeric code as text, and it must parse to exactly
            // code().
            EXPECT_EQ(e.code(), e.engineCode().toInt(&numeric));
            EXPECT_TRUE(numeric) << e.engineCode().toStdString();
        }
        // The report's last line must end with the engine code verbatim, after a CR LF and the
        // label.
        EXPECT_TRUE(
            TXExceptionP::reportText(&e, false)->endsWith(QStringLiteral("\r\n错误代码:") + e.engineCode()));
    }
}

// The engine's own paths: a write's RETURNING value, rows read as text with nulls as null pointers, and
// a write run again (on the server prepared once) after its table was made anew, still refusing a
// duplicate key as a duplicate.
TEST_P(ConnectionEngine, ReturnsWrittenValuesReadsRowsAndRunsAWriteAgainAfterItsTableChanged) {
    createSchemaTables();
    const QString insert =
        QStringLiteral("INSERT INTO LCK (F101_01, F101_02) VALUES (:k, :n) RETURNING F101_01");
    // executeScalar returns the first column of the RETURNING row, here the key just written.
    EXPECT_EQ(db.executeScalar(insert, {{QStringLiteral("k"), QStringLiteral("001")},
                                        {QStringLiteral("n"), QStringLiteral("一楼")}})
                  .toString(),
              QStringLiteral("001"));
    // No row has key 009, so nothing is returned and the result is a null variant.
    EXPECT_TRUE(
        db.executeScalar(QStringLiteral("UPDATE LCK SET F101_02=:n WHERE F101_01=:k RETURNING F101_01"),
                         {{QStringLiteral("k"), QStringLiteral("009")}, {QStringLiteral("n"), QString()}})
            .isNull());
    Command::run(db, QStringLiteral("INSERT INTO CZYK (F107_01, F107_03) VALUES (:no, :p)"),
                 {{QStringLiteral("no"), 1001}, {QStringLiteral("p"), QVariant()}});
    QStringList rows;
    // The callback receives each row as UTF-8 C strings plus a column count, with a SQL NULL as a
    // null pointer. LCK and CZYK each hold one row, so the join yields exactly one row.
    db.readRows(QStringLiteral("SELECT F101_02, F107_03, F107_01 FROM LCK, CZYK WHERE F101_01=:k"),
                {{QStringLiteral("k"), QStringLiteral("001")}}, [&](const char *const *v, int count) {
                    ASSERT_EQ(count, 3);
                    rows << QStringLiteral("%1|%2|%3")
                                .arg(QString::fromUtf8(v[0]),
                                     v[1] ? QStringLiteral("text") : QStringLiteral("null"),
                                     QString::fromUtf8(v[2]));
                });
    EXPECT_EQ(rows, QStringList{QStringLiteral("一楼|null|1001")});
    // A failing read must throw rather than simply call the callback zero times.
    EXPECT_THROW(db.readRows(QStringLiteral("SELECT * FROM NOPE"), {}, [](const char *const *, int) {}),
                 DbError);

    Command::run(db, QStringLiteral("DROP TABLE LCK"));
    // The table is made anew with an extra column, so anything kept from the first run of the same
    // insert text now faces a changed table.
    Command::run(db, QStringLiteral("CREATE TABLE LCK (F101_01 varchar(3) NOT NULL, F101_02 varchar(8) NULL, "
                                    "F101_03 int NULL, PRIMARY KEY (F101_01))"));
    const QVariantMap again{{QStringLiteral("k"), QStringLiteral("002")},
                            {QStringLiteral("n"), QStringLiteral("二楼")}};
    EXPECT_EQ(db.executeScalar(insert, again).toString(), QStringLiteral("002"));
    try {
        // The repeated key must fail as a unique violation, not with some other error from the
        // changed table, and only one row may remain.
        db.executeScalar(insert, again);
        FAIL() << "duplicate key accepted";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.message().toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM LCK")).toInt(), 1);
}

TEST_P(ConnectionEngine, TransactionRollsBackUnlessCommitted) {
    createSchemaTables();
    {
        // t leaves scope without commit, so its destructor rolls the insert back and the depth
        // returns to 0.
        Transaction t(db);
        Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01) VALUES ('001')"));
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM LCK")).toInt(), 0);
    EXPECT_EQ(db.transactionDepth(), 0);
    {
        Transaction t(db);
        Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01) VALUES ('001')"));
        t.commit();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM LCK")).toInt(), 1);
}

// However a transaction's first statement runs, it runs inside the transaction (the server's BEGIN
// goes with it): a rollback takes it back and a commit keeps it.
TEST_P(ConnectionEngine, ATransactionsFirstStatementRunsInsideItWhicheverWayItRuns) {
    createSchemaTables();
    const QVariantMap no{{QStringLiteral("no"), QStringLiteral("001")}};
    // Each entry is a different way to start the transaction's work. Each runs once under a
    // rollback, expecting 0 rows, and once under a commit, expecting 1, with the table emptied
    // between entries.
    const std::vector<std::pair<const char *, std::function<void()>>> firsts{
        {"with values",
         [&] { Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01) VALUES (:no)"), no); }},
        {"without values",
         [&] { Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01) VALUES ('001')")); }},
        {"returning its row",
         [&] {
             // The trailing flag is set on this readRows call, which writes through a RETURNING
             // statement.
             db.readRows(
                 QStringLiteral("INSERT INTO LCK (F101_01) VALUES (:no) RETURNING F101_01"), no,
                 [](const char *const *, int) {}, true);
         }},
        {"prepared first",
         [&] {
             // Here a positional placeholder goes through prepare and execPrepared instead of
             // Command.
             QSqlQuery q = db.prepare(QStringLiteral("INSERT INTO LCK (F101_01) VALUES (?)"));
             q.addBindValue(QStringLiteral("001"));
             db.execPrepared(q);
         }},
        {"in an inner unit",
         [&] {
             // The inner commit only ends the inner unit, so the outer rollback must still take
             // the row back.
             Transaction inner(db);
             Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01) VALUES (:no)"), no);
             inner.commit();
         }},
    };
    for (const auto &[name, first] : firsts) {
        {
            Transaction t(db);
            first();
        }
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM LCK")).toInt(), 0) << name;
        {
            Transaction t(db);
            first();
            t.commit();
        }
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM LCK")).toInt(), 1) << name;
        Command::run(db, QStringLiteral("DELETE FROM LCK"));
    }
    // Units that ran nothing end cleanly, and the connection goes on.
    {
        // A unit that runs no statement must both commit and roll back without error, and leave
        // the depth at 0.
        Transaction t(db);
        t.commit();
    }
    { Transaction t(db); }
    EXPECT_EQ(db.transactionDepth(), 0);
    // txid_current exists only on PostgreSQL.
    if (!isPostgres()) return;
    // A dataset read first belongs to the transaction as well: the server's transaction number it reads
    // is the one the following statement reads.
    Transaction t(db);
    Query q(&db);
    q.setSql(QStringLiteral("Select txid_current() as t"));
    q.open();
    const QString first = q.fieldByName(QStringLiteral("t")).value().toString();
    q.close();
    // The bound value makes this a parameterised statement, a different path from the Query above.
    // An equal transaction number shows both ran in one server transaction.
    EXPECT_EQ(
        db.executeScalar(QStringLiteral("Select txid_current() Where :x=:x"), {{QStringLiteral("x"), 1}})
            .toString(),
        first);
}

TEST_P(ConnectionEngine, NestedTransactionsAreSavepointsOfTheOuterOne) {
    createSchemaTables();
    {
        Transaction outer(db);
        Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01) VALUES ('001')"));
        {
            Transaction inner(db);
            // Each open unit adds one to the depth, and committing the inner one brings it back to
            // 1.
            EXPECT_EQ(db.transactionDepth(), 2);
            Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01) VALUES ('002')"));
            inner.commit();
        }
        EXPECT_EQ(db.transactionDepth(), 1);
        outer.commit();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM LCK")).toInt(), 2);

    // An inner unit that fails takes its own rows back at once, and the outer unit can no longer
    // commit: the operation as a whole is all or nothing.
    {
        Transaction outer(db);
        Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01) VALUES ('003')"));
        {
            Transaction inner(db);
            // inner goes out of scope uncommitted, so 004 is undone at once while 003 stays
            // visible to the outer unit.
            Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01) VALUES ('004')"));
        }
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM LCK WHERE F101_01='004'")).toInt(), 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM LCK WHERE F101_01='003'")).toInt(), 1);
        // Once an inner unit has failed, the outer commit throws. Leaving scope then rolls back
        // 003, so the count stays at 2.
        EXPECT_THROW(outer.commit(), DbError);
    }
    EXPECT_EQ(db.transactionDepth(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM LCK")).toInt(), 2);

    // A failed statement dooms the unit it runs in, on both engines alike.
    {
        Transaction outer(db);
        Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01) VALUES ('005')"));
        // The duplicate of 001 fails inside outer, so the commit throws and 005 is rolled back as
        // well.
        EXPECT_THROW(Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01) VALUES ('001')")), DbError);
        EXPECT_THROW(outer.commit(), DbError);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM LCK")).toInt(), 2);
    // ...and the connection is usable afterwards.
    Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01) VALUES ('006')"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM LCK")).toInt(), 3);
}

TEST_P(ConnectionEngine, WorkAfterCommitWaitsForTheOutermostUnit) {
    createSchemaTables();
    QStringList done;
    // With no unit open, the work runs at once.
    db.afterCommit([&] { done << QStringLiteral("outside"); });
    EXPECT_EQ(done, QStringList{QStringLiteral("outside")}) << "runs at once outside a transaction";
    done.clear();
    {
        Transaction outer(db);
        db.afterCommit([&] { done << QStringLiteral("outer"); });
        {
            Transaction kept(db);
            db.afterCommit([&] { done << QStringLiteral("kept"); });
            kept.commit();
        }
        {
            Transaction undone(db);
            db.afterCommit([&] { done << QStringLiteral("undone"); });
            // This rollback drops the "undone" work and dooms the outer unit, so none of the
            // queued work ever runs.
            undone.rollback();
        }
        EXPECT_TRUE(done.isEmpty());
        // The inner rollback dooms the outer unit; start again without it.
    }
    EXPECT_TRUE(done.isEmpty()) << "dropped with the rolled-back operation";
    {
        Transaction outer(db);
        db.afterCommit([&] { done << QStringLiteral("outer"); });
        {
            Transaction kept(db);
            db.afterCommit([&] { done << QStringLiteral("kept"); });
            // An inner commit only passes its work up to the outer unit, so nothing has run yet.
            kept.commit();
        }
        EXPECT_TRUE(done.isEmpty());
        outer.commit();
    }
    // Queued work runs in the order it was registered, once the outermost commit succeeds.
    EXPECT_EQ(done, (QStringList{QStringLiteral("outer"), QStringLiteral("kept")}));

    // A refused commit writes nothing and runs nothing.
    done.clear();
    {
        Transaction outer(db);
        Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01) VALUES ('001')"));
        db.afterCommit([&] { done << QStringLiteral("refused"); });
        // The next commit is made to fail, so the queued work is dropped and the insert is rolled
        // back.
        db.failNextCommits(1);
        EXPECT_THROW(outer.commit(), DbError);
    }
    EXPECT_TRUE(done.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM LCK")).toInt(), 0);
    EXPECT_EQ(db.transactionDepth(), 0);
}

TEST_P(ConnectionEngine, SecondConnectionIsASeparateWorkstation) {
    createSchemaTables();
    Connection other;
    // Opening with the same settings gives a separate connection under a different connection
    // name, and its committed insert is visible through db.
    ASSERT_TRUE(other.open(scratch->settings())) << other.lastError().toStdString();
    EXPECT_NE(other.database().connectionName(), db.database().connectionName());
    Command::run(other, QStringLiteral("INSERT INTO LCK (F101_01) VALUES ('009')"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM LCK")).toInt(), 1);
    other.close();
    EXPECT_FALSE(other.isConnected());
    EXPECT_TRUE(db.isConnected());
}

// Two workstations each read, then write the same row. On the local file the one that read first must
// not be refused ("database is locked") because the other took the write lock meanwhile: they take
// turns, and both changes are kept.
TEST_P(ConnectionEngine, WorkstationsThatReadThenWriteTakeTurns) {
    createSchemaTables();
    Command::run(db, QStringLiteral("INSERT INTO LCK (F101_01, F101_02) VALUES ('001', 'a')"));
    std::atomic<bool> firstHasRead{false};
    // Each thread opens its own Connection, since a Qt database connection may only be used by the
    // thread that made it. Failures come back through the error strings, not through test
    // assertions.
    auto workstation = [this, &firstHasRead](bool first, QString *error) {
        try {
            Connection c;
            if (!c.open(scratch->settings())) {
                *error = c.lastError();
                return;
            }
            {
                Transaction tx(c);
                // finish releases the read's result, while the transaction still holds what the
                // read took.
                c.run(QStringLiteral("SELECT count(*) FROM LCK")).finish();
                if (first) {
                    firstHasRead = true;
                    QThread::msleep(400); // the other workstation writes and commits meanwhile
                }
                // Each workstation appends one x, so the row ends as "axx" only if neither update
                // was lost or refused.
                c.run(QStringLiteral("UPDATE LCK SET F101_02 = F101_02 || 'x' WHERE F101_01 = '001'"));
                tx.commit();
            }
            c.close();
        } catch (const std::exception &e) {
            *error = QString::fromUtf8(e.what());
        }
    };
    QString firstError, secondError;
    std::thread first(workstation, true, &firstError);
    // The second workstation starts only after the first has read, so its write falls inside the
    // first's open transaction.
    while (!firstHasRead)
        QThread::msleep(5);
    std::thread second(workstation, false, &secondError);
    first.join();
    second.join();
    EXPECT_TRUE(firstError.isEmpty()) << firstError.toStdString();
    EXPECT_TRUE(secondError.isEmpty()) << secondError.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT F101_02 FROM LCK WHERE F101_01 = '001'")).toString(),
              QStringLiteral("axx"));
}

// TEST_P cases run only once instantiated, and this macro does so for the fixture.
LUMVARD_ON_BOTH_ENGINES(ConnectionEngine);

TEST(Connection, SqliteFileMustExistAndIsNeverCreated) {
    QTemporaryDir dir;
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.filePath = dir.filePath(QStringLiteral("missing.mdb"));
    Connection c;
    // Opening must fail with the file's name in the error and must not leave a new file behind.
    EXPECT_FALSE(c.open(s));
    EXPECT_TRUE(c.lastError().contains(QStringLiteral("missing.mdb"))) << c.lastError().toStdString();
    EXPECT_FALSE(QFile::exists(s.filePath));
    EXPECT_FALSE(c.isConnected());

    // A file that is not a database is refused too.
    QFile junk(dir.filePath(QStringLiteral("junk.mdb")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' do not form a SQLite database, so opening must fail with a message.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    s.filePath = junk.fileName();
    EXPECT_FALSE(c.open(s));
    EXPECT_FALSE(c.lastError().isEmpty());
}

TEST(Connection, DataSourceNamesHostAndPort) {
    struct Case {
        const char *source;
        const char *host;
        int port;
    } cases[] = {
        {"", "127.0.0.1", 5432},         {"(local)", "127.0.0.1", 5432},         {"db.lan", "db.lan", 5432},
        {"db.lan,6543", "db.lan", 6543}, {" 10.0.0.2 , 7000", "10.0.0.2", 7000},
    };
    for (const Case &c : cases) {
        ConnectionSettings s;
        s.setDataSource(QString::fromUtf8(c.source));
        EXPECT_EQ(s.host, QString::fromUtf8(c.host)) << c.source;
        EXPECT_EQ(s.port, c.port) << c.source;
    }
}

TEST(Connection, ServerWithoutDatabaseReachesPostgres) {
    auto server = lumvard::test::testServerSettings();
    // The test is skipped when no PostgreSQL server is configured for testing.
    if (!server) GTEST_SKIP() << "no test PostgreSQL";
    Connection c;
    ASSERT_TRUE(c.open(*server)) << c.lastError().toStdString();
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT current_database()")) && q.next());
    // These settings name no database, so the session lands in the postgres database.
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("postgres"));
    q.finish();

    ConnectionSettings wrong = *server;
    wrong.password = QStringLiteral("not-the-password");
    Connection w;
    // A wrong password must fail to open and leave a non-empty error.
    EXPECT_FALSE(w.open(wrong));
    EXPECT_FALSE(w.lastError().isEmpty());
}

} // namespace
