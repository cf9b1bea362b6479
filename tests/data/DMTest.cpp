/*
 * Tests the data module TFDM against a scratch database on each engine. Each test covers one
 * concern: the designed starting state, which module is current while several exist, silent
 * failures that keep their error text, bound parameters, progress notices, scripts that stop at
 * the first failure, GBK width checks on every write path, and statements that give up on locks.
 * The fixture opens the module's own connection and creates any missing tables before each test,
 * and closes that connection afterwards. Other tests reach the same database through the fixture's
 * helpers and its connection `db`.
 */
#include "data/DM.h"
#include "data/SqlCreateTable.h"
#include "support/Engines.h"
#include "support/ScriptedMessages.h"

#include <QElapsedTimer>
#include <functional>
#include <memory>

using namespace lumvard;

namespace {

// Each test gets a fresh TFDM whose DBConn points at the engine's scratch database.
class DMOperationsTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        // Stops here so a skipped engine or a failed base setup does not try to connect.
        if (IsSkipped() || HasFatalFailure()) return;
        // The module's last error is printed if the connection fails, since OpenConnection itself
        // only returns false.
        ASSERT_TRUE(dm.OpenConnection(dm.DBConn, scratch->settings())) << dm.lastError().toStdString();
        ASSERT_TRUE(dm.CreateMissingTables());
    }
    void TearDown() override {
        dm.DBConn.close();
        test::EngineTest::TearDown();
    }
    TFDM dm;
};

// QADOQ's designed SQL filters on F105_02='A', so opening it as designed gives an empty set.
TEST_P(DMOperationsTest, ComponentsStartAsDesigned) {
    EXPECT_EQ(dm.QADOQ.sql(), QStringLiteral("Select * from KRXFK Where F105_02='A'"));
    ASSERT_TRUE(dm.OpenSql(dm.QADOQ, dm.QADOQ.sql()));
    EXPECT_TRUE(dm.QADOQ.isEmpty());
    EXPECT_TRUE(dm.OpenOperatorTable());
    EXPECT_TRUE(dm.F107.isActive());
    EXPECT_EQ(TFDM::instance(), &dm);
    EXPECT_EQ(&FDM(), &dm);
}

// A second workstation's data module (a test's other workstation, a tool's) stands in while it lives;
// once it goes, the program's own is the one windows reach again.
TEST_P(DMOperationsTest, ASecondModuleGoingAwayGivesTheFirstBack) {
    {
        // Modules form a stack: the newest one constructed is current, and destroying it makes the
        // one before it current again. Here dm, other and third are pushed in turn, third is
        // popped back to other, and leaving the block pops back to dm.
        TFDM other;
        EXPECT_EQ(&FDM(), &other);
        auto third = std::make_unique<TFDM>();
        EXPECT_EQ(&FDM(), third.get());
        third.reset();
        EXPECT_EQ(&FDM(), &other);
    }
    EXPECT_EQ(TFDM::instance(), &dm);
    EXPECT_EQ(&FDM(), &dm);
}

TEST_P(DMOperationsTest, FailuresAreSwallowedAndKept) {
    // No message: the strict presenter fails the test on any.
    EXPECT_FALSE(dm.OpenSql(dm.QADO, QStringLiteral("  \r\n")));
    EXPECT_FALSE(dm.ExecSql(dm.QADO, QString()));
    EXPECT_FALSE(dm.ExecCommand(QStringLiteral(" ")));
    EXPECT_FALSE(dm.OpenSql(dm.QADO, QStringLiteral("select * from NOSUCH")));
    EXPECT_FALSE(dm.lastError().isEmpty());
    EXPECT_FALSE(dm.ExecCommand(QStringLiteral("insert into NOSUCH values (1)")));
    EXPECT_FALSE(dm.lastError().isEmpty());
    // A successful call clears the error a previous failure left in lastError.
    EXPECT_TRUE(dm.OpenSql(dm.QADO, QStringLiteral("select * from LCK")));
    EXPECT_TRUE(dm.lastError().isEmpty());

    // Opening a connection to a file that does not exist fails and leaves the passed connection
    // unconnected.
    platform::Connection closed;
    platform::ConnectionSettings nowhere;
    nowhere.filePath = scratch->directory() + QStringLiteral("/missing.mdb");
    EXPECT_FALSE(dm.OpenConnection(closed, nowhere));
    EXPECT_FALSE(closed.isConnected());
}

TEST_P(DMOperationsTest, UserValuesAreBoundNotSpliced) {
    // The value carries a quote, a statement separator and a comment marker. Only its first seven
    // characters are stored, which still include the quote and semicolon.
    const QString name = QStringLiteral("楼'); delete from LCK; --");
    ASSERT_TRUE(dm.ExecCommand(QStringLiteral("insert into LCK (F101_01, F101_02) values (:code, :name)"),
                               {{"code", "001"}, {"name", name.left(7)}}))
        << dm.lastError().toStdString();
    ASSERT_TRUE(dm.ExecSql(dm.QADO,
                           QStringLiteral("insert into LCK (F101_01, F101_02) values (:code, :name)"),
                           {{"code", "002"}, {"name", QStringLiteral("二楼")}}));
    ASSERT_TRUE(dm.OpenSql(dm.QADO, QStringLiteral("select F101_02 from LCK where F101_01=:code"),
                           {{"code", "001"}}));
    ASSERT_EQ(dm.QADO.recordCount(), 1);
    EXPECT_EQ(dm.QADO.fieldByName(QStringLiteral("F101_02")).asString(), name.left(7));
    // Two rows: the delete inside the value never ran, because the value was bound as text.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LCK")).toInt(), 2);
}

TEST_P(DMOperationsTest, NoticeStandsWhileWorkingAndClosesAlsoOnFailure) {
    // Notices are expected in the order they are registered. noticeOnScreen() after each call
    // shows that the notice was closed, whether the call succeeded or failed.
    test::ScriptedMessages messages;
    messages.expectNotice(QStringLiteral("正在查询..."));
    messages.expectNotice(QStringLiteral("正在执行..."));
    messages.expectNotice(QStringLiteral("正在处理..."));
    EXPECT_TRUE(dm.OpenSql(dm.QADO, QStringLiteral("select * from FJK"), QStringLiteral("正在查询...")));
    EXPECT_FALSE(messages.noticeOnScreen());
    // The bad table makes the call fail, yet the notice must still be gone.
    EXPECT_FALSE(dm.ExecSql(dm.QADO, QStringLiteral("update NOSUCH set a=1"), QStringLiteral("正在执行...")));
    EXPECT_FALSE(messages.noticeOnScreen());
    EXPECT_FALSE(dm.ExecCommand(QStringLiteral("bad statement"), QStringLiteral("正在处理...")));
    EXPECT_FALSE(messages.noticeOnScreen());
    // A blank notice shows nothing.
    EXPECT_TRUE(dm.ExecCommand(QStringLiteral("delete from FJK"), QStringLiteral("   ")));
}

// The second insert repeats the key 001 and fails, so the third never runs. The first insert is
// not undone, so one row remains.
TEST_P(DMOperationsTest, ScriptStopsAtTheFirstFailure) {
    const QStringList script = {
        QStringLiteral("insert into LCK (F101_01) values ('001')"),
        QStringLiteral("insert into LCK (F101_01) values ('001')"), // duplicate key
        QStringLiteral("insert into LCK (F101_01) values ('003')"),
    };
    {
        test::ScriptedMessages messages;
        // With warning text, the failure is shown once as a warning with exactly that text.
        messages.expectWarning(QStringLiteral("初始化失败!"));
        EXPECT_FALSE(dm.ExecScript(script, QStringLiteral("初始化失败!")));
        EXPECT_FALSE(dm.lastError().isEmpty());
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LCK")).toInt(), 1);
    exec(QStringLiteral("delete from LCK"));
    // Without warning text, no message is expected, and any message would fail the test.
    EXPECT_FALSE(dm.ExecScript(script)); // no warning text: silent
    exec(QStringLiteral("delete from LCK"));
    EXPECT_TRUE(dm.ExecScript({script[0], script[2]}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LCK")).toInt(), 2);
}

TEST_P(DMOperationsTest, EveryOperationHoldsTextToItsGbkWidth) {
    exec(QStringLiteral("insert into FJK (F103_01, F103_04) values ('0101', '空房间')"));
    // The same measure lets 打扫中 (three characters, six bytes) fit at the end of the test.
    const QString tooWide = QStringLiteral("打扫中打扫中"); // 12 bytes into F103_04's 8
    const QString update = QStringLiteral("Update FJK set F103_04=:s Where F103_01=:r");
    const QString insert = QStringLiteral("insert into FJK (F103_01, F103_04) values (:r, :s)");
    const struct {
        const char *name;
        std::function<bool()> write;
    } cases[] = {
        {"ExecCommand update",
         [&] {
             return dm.ExecCommand(update, {{"s", tooWide}, {"r", "0101"}});
         }},
        {"ExecCommand insert",
         [&] {
             return dm.ExecCommand(insert, {{"s", tooWide}, {"r", "0102"}});
         }},
        {"ExecSql update",
         [&] {
             return dm.ExecSql(dm.QADO, update, {{"s", tooWide}, {"r", "0101"}});
         }},
        {"ExecScript",
         [&] { return dm.ExecScript({QStringLiteral("Update FJK set F103_02='豪华标准套房'")}); }},
    };
    // The error names the column. The prefix F103_0 matches both F103_04 and F103_02, the column
    // the script case writes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.write());
        EXPECT_TRUE(dm.lastError().contains(QLatin1String("F103_0"))) << dm.lastError().toStdString();
    }
    // Nothing was written: the seeded value is unchanged, and the refused insert of 0102 left no
    // row.
    EXPECT_EQ(scalar(QStringLiteral("select F103_04 from FJK")).toString(), QStringLiteral("空房间"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from FJK")).toInt(), 1);
    EXPECT_TRUE(dm.ExecCommand(update, {{"s", QStringLiteral("打扫中")}, {"r", "0101"}}));
}

// The shared connection gives a statement 300 s and the command component 180 s; a statement held up
// by another workstation's lock for longer fails with nothing written instead of waiting for ever.
TEST_P(DMOperationsTest, StatementsGiveUpWaitingForLocksAfterTheirTimeOut) {
    // These are the timeouts the connection and the command component start with.
    EXPECT_EQ(dm.DBConn.commandTimeout(), 300);
    EXPECT_EQ(dm.CADO.commandTimeout(), 180);
    // On Postgres, each statement stores the server's statement_timeout as it runs. ExecCommand
    // runs under 3min (180 s) and ExecSql under 5min (300 s). The third row shows that ExecSql's
    // longer setting does not stay in force for the next command.
    if (isPostgres()) {
        // What the server holds while each one's statement runs.
        const QString record = QStringLiteral(
            "insert into LCK (F101_01, F101_02) values (:code, current_setting('statement_timeout'))");
        ASSERT_TRUE(dm.ExecCommand(record, {{"code", "901"}})) << dm.lastError().toStdString();
        ASSERT_TRUE(dm.ExecSql(dm.QADO, record, {{"code", "902"}})) << dm.lastError().toStdString();
        ASSERT_TRUE(dm.ExecCommand(record, {{"code", "903"}})) << dm.lastError().toStdString();
        EXPECT_EQ(scalar(QStringLiteral("select F101_02 from LCK where F101_01='901'")).toString(), "3min");
        EXPECT_EQ(scalar(QStringLiteral("select F101_02 from LCK where F101_01='902'")).toString(), "5min");
        EXPECT_EQ(scalar(QStringLiteral("select F101_02 from LCK where F101_01='903'")).toString(), "3min");
    }
    exec(QStringLiteral("delete from LCK"));
    exec(QStringLiteral("insert into LCK (F101_01, F101_02) values ('001', '一楼')"));
    // Both timeouts are lowered to one second so that waiting on the lock fails quickly.
    dm.DBConn.setCommandTimeout(1);
    dm.CADO.setCommandTimeout(1);
    // QADO is opened before the lock is taken, so the later edit has a row to change.
    ASSERT_TRUE(dm.OpenSql(dm.QADO, QStringLiteral("select * from LCK")));

    // Another workstation holds the floor's row (and on the local file, the file) in its transaction.
    auto other = std::make_unique<platform::Transaction>(db);
    platform::Command::run(db, QStringLiteral("update LCK set F101_02='大堂' where F101_01='001'"));

    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(
        dm.ExecCommand(QStringLiteral("update LCK set F101_02=:n where F101_01='001'"), {{"n", "二楼"}}));
    EXPECT_TRUE(dm.lastError().contains(QStringLiteral("超时"))) << dm.lastError().toStdString();
    dm.QADO.edit();
    dm.QADO.fieldByName(QStringLiteral("F101_02")).setAsString(QStringLiteral("三楼"));
    // A batch save reports the timeout by throwing DbError rather than by returning false.
    try {
        dm.QADO.applyUpdates();
        ADD_FAILURE() << "the batch did not wait for the lock";
    } catch (const platform::DbError &e) {
        EXPECT_TRUE(e.isTimeout()) << e.message().toStdString();
    }
    // The upper bound shows that neither write fell back to the 180 s or 300 s timeout.
    EXPECT_LT(waited.elapsed(), 20000);
    EXPECT_GE(waited.elapsed(), 1500); // each waited its second
    // The refused batch keeps its edit pending and leaves no transaction open on dm's connection.
    EXPECT_TRUE(dm.QADO.hasPendingUpdates());
    EXPECT_EQ(dm.DBConn.transactionDepth(), 0);

    // Once the other transaction is rolled back, the value is back to 一楼. That confirms neither of
    // dm's writes landed while the lock was held.
    other->rollback();
    other.reset();
    EXPECT_EQ(scalar(QStringLiteral("select F101_02 from LCK")).toString(), QStringLiteral("一楼"));
    // Once the lock is gone, the same save goes through.
    dm.QADO.applyUpdates();
    EXPECT_EQ(scalar(QStringLiteral("select F101_02 from LCK")).toString(), QStringLiteral("三楼"));
}

} // namespace

// Runs every test in this suite on both database engines.
LUMVARD_ON_BOTH_ENGINES(DMOperationsTest);
