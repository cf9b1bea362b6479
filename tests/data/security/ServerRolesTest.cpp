// The server's two roles as `lumvard-config server-roles` sets them up: the workstations' login adds
// rows to the ledger, the login log and the change log but never changes or deletes one, creates and
// alters nothing, and does a whole day's work; running the setup again keeps what is there.
#include "data/security/ServerRoles.h"

#include "data/DM.h"
#include "data/SchemaCompletion.h"
#include "data/SqlCreateTable.h"
#include "data/audit/BusinessDay.h"
#include "data/audit/NightAudit.h"
#include "data/backup/Backup.h"
#include "data/backup/BackupContents.h"
#include "data/backup/Restore.h"
#include "data/calendar/RoomRevenue.h"
#include "data/journals/ChangeLog.h"
#include "data/security/LoginLog.h"
#include "data/stays/Checkout.h"
#include "data/stays/DepositSupplement.h"
#include "data/stays/FrontDesk.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "platform/Query.h"
#include "support/Engines.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

using namespace lumvard;
using platform::Connection;
using platform::ConnectionSettings;

namespace {

const QString kDeskPassword = QStringLiteral("desk-pass-1");

class ServerRolesTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = test::requiredTestServer();
        if (!server) return;
        const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
        plan.database = QStringLiteral("LvRoles_") + id; // mixed case: kept as configured
        plan.owner = QStringLiteral("lv_own_") + id;
        plan.workstation = QStringLiteral("lv_desk_") + id;
        plan.workstationPassword = kDeskPassword;
    }
    void TearDown() override {
        if (!server) return;
        Connection admin;
        if (!admin.open(*server)) return;
        QSqlQuery q(admin.database());
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(plan.database));
        q.exec(QStringLiteral("DROP ROLE IF EXISTS ") + plan.workstation);
        q.exec(QStringLiteral("DROP ROLE IF EXISTS ") + plan.owner);
    }

    QStringList setUp() {
        try {
            return SetUpServerRoles(*server, plan);
        } catch (const Error &e) {
            ADD_FAILURE() << e.message().toStdString();
            return {};
        }
    }
    ConnectionSettings as(const QString &user, const QString &password) const {
        ConnectionSettings s = *server;
        s.user = user;
        s.password = password;
        s.database = plan.database;
        return s;
    }
    ConnectionSettings desk() const { return as(plan.workstation, kDeskPassword); }
    ConnectionSettings admin() const { return as(server->user, server->password); }

    static void exec(Connection &conn, const QString &sql) { conn.run(sql).finish(); }
    // Whether the server refuses the statement (run on its own, outside any transaction).
    static bool refused(Connection &conn, const QString &sql) {
        try {
            exec(conn, sql);
            return false;
        } catch (const platform::DbError &e) {
            lastRefusal = e.message();
            return true;
        }
    }
    static QVariant value(Connection &conn, const QString &sql) {
        QSqlQuery q = conn.run(sql);
        const QVariant v = q.next() ? q.value(0) : QVariant();
        q.finish();
        return v;
    }

    std::optional<ConnectionSettings> server;
    ServerRolesPlan plan;
    static inline QString lastRefusal; // the server's words for the last statement refused
};

TEST_F(ServerRolesTest, TheWorkstationAddsRowsToTheAppendOnlyTablesButNeverChangesOrDeletesThem) {
    setUp();
    Connection ws;
    ASSERT_TRUE(ws.open(desk())) << ws.lastError().toStdString();
    const struct {
        const char *table;
        const char *insert;
        const char *update;
        const char *row; // the row, to see it unchanged
    } tables[] = {
        {"SKLSK",
         "insert into SKLSK (F111_01, F111_02, F111_04, F111_05, F111_06, F111_14) values ('00000001', "
         "'2026-12-01 10:00:00', '押金', '现金', 100, '2026-12-01')",
         "update SKLSK set F111_06=1", "select F111_01||F111_06||F111_14 from SKLSK"},
        {"DLRZK",
         "insert into DLRZK (F114_01, F114_02, F114_03, F114_05) values (9001, '2026-12-01 10:00:00', "
         "'1001', "
         "'登录成功')",
         "update DLRZK set F114_05='口令错误' where F114_01=9001",
         "select F114_01||F114_05 from DLRZK where F114_01=9001"},
        {"JLXGK",
         "insert into JLXGK (F108_01, F108_02, F108_03) values (9001, '2026-12-01 10:00:00', '1001')",
         "update JLXGK set F108_03='1002'", "select F108_01||F108_03 from JLXGK"},
    };
    for (const auto &t : tables) {
        SCOPED_TRACE(t.table);
        EXPECT_FALSE(refused(ws, QString::fromUtf8(t.insert))) << lastRefusal.toStdString();
        const QString row = value(ws, QString::fromUtf8(t.row)).toString();
        ASSERT_FALSE(row.isEmpty());
        EXPECT_TRUE(refused(ws, QString::fromUtf8(t.update)));
        EXPECT_TRUE(refused(ws, QStringLiteral("delete from %1").arg(QString::fromLatin1(t.table))));
        // Refused by the rights themselves, not only by the table's guard.
        for (const char *right : {"UPDATE", "DELETE", "TRUNCATE"})
            EXPECT_FALSE(value(ws, QStringLiteral("select has_table_privilege('%1', '%2')")
                                       .arg(QString::fromLatin1(t.table), QString::fromLatin1(right)))
                             .toBool())
                << right;
        EXPECT_EQ(value(ws, QString::fromUtf8(t.row)).toString(), row);
    }

    // A row an older workstation wrote without its business day gets one, once, and nothing else with it.
    exec(ws, QStringLiteral("insert into SKLSK (F111_01, F111_02, F111_06) values ('00000002', "
                            "'2026-12-01 11:00:00', 50), ('00000003', '2026-12-01 12:00:00', 60)"));
    EXPECT_TRUE(refused(ws, QStringLiteral("update SKLSK set F111_14='2026-12-01', F111_06=0 where "
                                           "F111_01='00000002'")));
    EXPECT_FALSE(refused(ws, QStringLiteral("update SKLSK set F111_14='2026-12-01' where F111_14 is null")));
    EXPECT_EQ(value(ws, QStringLiteral("select count(*) from SKLSK where F111_14='2026-12-01'")).toInt(), 3);
    EXPECT_TRUE(
        refused(ws, QStringLiteral("update SKLSK set F111_14='2026-12-02' where F111_01='00000002'")));
    EXPECT_TRUE(refused(ws, QStringLiteral("update SKLSK set F111_14=null where F111_01='00000002'")));

    // The other tables are the workstation's to change.
    EXPECT_FALSE(refused(ws, QStringLiteral("insert into LCK (F101_01, F101_02) values ('001', '一楼')")));
    EXPECT_FALSE(refused(ws, QStringLiteral("update LCK set F101_02='二楼'")));
    EXPECT_FALSE(refused(ws, QStringLiteral("delete from LCK")));
}

TEST_F(ServerRolesTest, TheWorkstationCreatesAltersAndDropsNothing) {
    setUp();
    Connection ws;
    ASSERT_TRUE(ws.open(desk()));
    for (const char *sql : {
             "create table lv_other (a int)",
             "create temporary table lv_scratch (a int)",
             "create index lv_ix on FJK (F103_02)",
             "create or replace function lumvard_ledger_fixed() returns trigger language plpgsql as $$ "
             "begin return new; end $$",
             "create schema lv_mine",
             "alter table SKLSK add column lv_x int",
             "alter table SKLSK disable trigger all",
             "drop trigger TR_SKLSK_Fixed on SKLSK",
             "drop table JLXGK",
             "truncate DLRZK",
             "truncate FJK",
             "comment on table FJK is 'x'",
             "create database lv_mine",
             "create role lv_mine",
         })
        EXPECT_TRUE(refused(ws, QString::fromUtf8(sql))) << sql;
}

// Start-up as the workstation on a database the setup made, then the day: the login, a check-in with
// its deposit, a deposit paid later, a payment an older workstation left undated, a correction in the
// journal, the night audit's close, the checkout the next morning.
TEST_F(ServerRolesTest, TheWorkstationWorksAWholeDay) {
    setUp();
    TFDM dm;
    ASSERT_TRUE(dm.OpenConnection(dm.DBConn, desk())) << dm.lastError().toStdString();
    CompleteDatabase(dm.DBConn);
    EXPECT_EQ(SchemaUpgradeAdvice(dm.DBConn), QString());
    Connection &conn = dm.DBConn;
    const QDate day = OpenBusinessDay(conn);
    ASSERT_TRUE(day.isValid());
    ScopedClock clock(QDateTime(day, QTime(9, 0)));
    exec(conn, QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) values ('0101', "
                              "'标准间', '一楼', '空房间', 200)"));

    WriteLoginLog(conn, QStringLiteral("1001"), kLoginSucceeded, Now(), QStringLiteral("PC1"));

    CheckIn c;
    c.number = NextCheckInNumber(dm);
    c.room = QStringLiteral("0101");
    c.category = QStringLiteral("标准间");
    c.standardPrice = 200;
    c.actualPrice = 200;
    c.deposit = 500;
    c.guest = QStringLiteral("王五");
    c.operatorCode = QStringLiteral("1001");
    c.checkedInAt = Now();
    c.plannedDeparture = day.addDays(1);
    ASSERT_TRUE(RegisterCheckIn(dm, c));

    clock.set(QDateTime(day, QTime(12, 0)));
    ASSERT_TRUE(SupplementDeposit(conn, c.number, 500, 100, QStringLiteral("现金"), QStringLiteral("1001")));
    exec(conn, QStringLiteral("insert into SKLSK (F111_01, F111_02, F111_04, F111_05, F111_06) values "
                              "('00000900', '%1 12:30:00', '押金', '现金', 10)")
                   .arg(day.toString(Qt::ISODate)));

    // "修改流水": the stay's deposit corrected, which the ledger follows and the change log records.
    clock.set(QDateTime(day, QTime(15, 0)));
    {
        platform::Query q(&conn);
        q.setSql(QStringLiteral("select * from RZK order by F104_01"));
        q.open();
        JournalBaseline baseline;
        baseline.take(q);
        ASSERT_TRUE(q.locate(QStringLiteral("F104_01"), c.number));
        q.edit();
        q.fieldByName(QStringLiteral("F104_07")).setValue(550.0);
        q.post();
        EXPECT_EQ(SendJournalBatch(q, baseline, QStringLiteral("RZK"), QStringLiteral("F104_01"),
                                   QStringLiteral("1001"), Now()),
                  1);
    }
    EXPECT_EQ(value(conn, QStringLiteral("select count(*) from JLXGK")).toInt(), 1);
    EXPECT_EQ(value(conn, QStringLiteral("select count(*) from SKLSK where F111_04='更正'")).toInt(), 1);

    clock.set(QDateTime(day.addDays(1), QTime(1, 0)));
    CloseRequest r;
    r.day = day;
    r.operatorCode = QStringLiteral("1001");
    r.backup = false;
    r.steps = QList<NightlyStep>{};
    const CloseOutcome closed = CloseBusinessDay(dm, r);
    ASSERT_EQ(closed.result, CloseResult::Closed) << closed.message.toStdString();
    EXPECT_EQ(OpenBusinessDay(conn), day.addDays(1));
    EXPECT_EQ(value(conn, QStringLiteral("select F111_14 from SKLSK where F111_01='00000900'")).toDate(),
              day);

    clock.set(QDateTime(day.addDays(1), QTime(10, 0)));
    Settlement s;
    s.number = NextSettlementNumber(dm);
    s.room = c.room;
    s.category = c.category;
    s.price = 200;
    s.days = StayDays(c.checkedInAt, Now());
    s.charge = RoomCharge(200, s.days);
    s.operatorCode = QStringLiteral("1001");
    s.cashierTime = Now();
    s.settledOn = Now().date();
    CheckoutPayment pay;
    pay.seen = ReadStayAccount(conn, c.number);
    ASSERT_TRUE(SettleStay(dm, c.number, s, pay));
    EXPECT_EQ(value(conn, QStringLiteral("select F104_16 from RZK")).toString(), QStringLiteral("是"));
    EXPECT_EQ(value(conn, QStringLiteral("select count(*) from SKLSK where F111_14 is null")).toInt(), 0);
    WriteLoginLog(conn, QStringLiteral("1001"), kLoginExit, Now(), QStringLiteral("PC1"));
    EXPECT_GE(value(conn, QStringLiteral("select count(*) from DLRZK")).toInt(), 2);

    // A settlement an older workstation wrote without posting its room revenue is posted at the next
    // start-up, by a login that may make no table of its own.
    exec(conn, QStringLiteral("update FJRQK set F110_05=0, F110_06='', F110_08=0"));
    EXPECT_EQ(PostUnpostedRoomRevenue(conn), 1);
    EXPECT_EQ(value(conn, QStringLiteral("select F110_06 from FJRQK where F110_06<>''")).toString().trimmed(),
              s.number);
}

// Again on a database in use: the rows, the login and its password stay; a table the database lacks
// (as after an upgrade) is made and granted; a right given by hand in between is taken back.
TEST_F(ServerRolesTest, RunningAgainKeepsWhatIsThereAndGrantsAnew) {
    setUp();
    {
        Connection ws;
        ASSERT_TRUE(ws.open(desk()));
        exec(ws, QStringLiteral("insert into SKLSK (F111_01, F111_02, F111_06) values ('00000001', "
                                "'2026-12-01 10:00:00', 100)"));
    }
    {
        Connection superuser;
        ASSERT_TRUE(superuser.open(admin()));
        exec(superuser, QStringLiteral("drop table QJZTK"));
        exec(superuser, QStringLiteral("grant delete on SKLSK to %1").arg(plan.workstation));
    }
    plan.workstationPassword.clear(); // the login exists: none asked
    const QStringList again = setUp();
    EXPECT_TRUE(again.contains(QStringLiteral("保留已有的工作站登录 %1 (口令不变)").arg(plan.workstation)))
        << again.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(again.contains(QStringLiteral("已建立数据表: QJZTK")))
        << again.join(QLatin1Char('\n')).toStdString();

    Connection ws;
    ASSERT_TRUE(ws.open(desk())) << ws.lastError().toStdString();
    EXPECT_EQ(value(ws, QStringLiteral("select count(*) from SKLSK")).toInt(), 1);
    EXPECT_FALSE(refused(ws, QStringLiteral("insert into QJZTK (F120_01) values ('0101')")));
    EXPECT_TRUE(refused(ws, QStringLiteral("delete from SKLSK")));
    EXPECT_EQ(
        value(ws, QStringLiteral("select tableowner from pg_tables where tablename='qjztk'")).toString(),
        plan.owner);
    EXPECT_EQ(
        value(ws, QStringLiteral("select count(*) from pg_trigger where tgname='tr_sklsk_fixed'")).toInt(),
        1);
}

// A database made the old way, by one login that owns everything, is handed to the owner role with
// its rows, and the workstation works on it as on a new one.
TEST_F(ServerRolesTest, ADatabaseMadeTheOldWayIsHandedToTheOwner) {
    {
        Connection superuser;
        ASSERT_TRUE(superuser.open(*server));
        exec(superuser, QStringLiteral("create database \"%1\"").arg(plan.database));
    }
    {
        Connection old;
        ASSERT_TRUE(old.open(admin()));
        for (const TableEntry &e : TableCatalogue()) {
            QStringList statements;
            BuildCreateStatements(e.table, old.engine(), statements);
            for (const QString &sql : statements)
                exec(old, sql);
        }
        CompleteDatabase(old);
        exec(old, QStringLiteral("insert into CZYK (F107_01, F107_02) values (1001, '张三')"));
    }
    setUp();
    Connection ws;
    ASSERT_TRUE(ws.open(desk()));
    EXPECT_EQ(value(ws, QStringLiteral("select count(*) from pg_tables where schemaname='public' and "
                                       "tableowner<>'%1'")
                            .arg(plan.owner))
                  .toInt(),
              0);
    EXPECT_EQ(value(ws, QStringLiteral("select count(*) from pg_proc where proname='lumvard_room_in_use' and "
                                       "proowner=(select oid from pg_roles where rolname='%1')")
                            .arg(plan.owner))
                  .toInt(),
              1);
    EXPECT_EQ(value(ws, QStringLiteral("select F107_02 from CZYK")).toString(), QStringLiteral("张三"));
    EXPECT_FALSE(
        refused(ws, QStringLiteral("insert into JLXGK (F108_01, F108_02) values (1, '2026-12-01')")));
    EXPECT_TRUE(refused(ws, QStringLiteral("delete from JLXGK")));
}

// What the workstation cannot add at start-up is named, with the command the administrator runs; the
// owner's start adds it and says nothing.
TEST_F(ServerRolesTest, StartUpTellsWhatTheAdministratorMustRun) {
    setUp();
    Connection superuser;
    ASSERT_TRUE(superuser.open(admin()));
    exec(superuser, QStringLiteral("drop index IX_SKLSK_F111_02"));
    exec(superuser, QStringLiteral("alter table DLRZK drop column F114_06"));

    Connection ws;
    ASSERT_TRUE(ws.open(desk()));
    CompleteDatabase(ws); // skips what it may not do
    // The column went with its width check.
    EXPECT_EQ(MissingSchema(ws),
              (QStringList{QStringLiteral("DLRZK.F114_06"), QStringLiteral("CK_DLRZK_F114_06"),
                           QStringLiteral("IX_SKLSK_F111_02")}));
    const QString advice = SchemaUpgradeAdvice(ws);
    EXPECT_TRUE(advice.contains(QStringLiteral("IX_SKLSK_F111_02"))) << advice.toStdString();
    EXPECT_TRUE(advice.contains(plan.workstation)) << advice.toStdString();
    EXPECT_TRUE(advice.endsWith(QStringLiteral("    lumvard-config server-roles ") + plan.database))
        << advice.toStdString();
    WriteLoginLog(ws, QStringLiteral("1001"), kLoginSucceeded, Now(), QStringLiteral("PC1")); // still logs

    EXPECT_EQ(SchemaUpgradeAdvice(superuser), QString()); // it owns them: its own start adds them
    CompleteDatabase(superuser);
    EXPECT_EQ(MissingSchema(superuser), QStringList());
}

// The workstation backs the database up; the backup holds the guards, which are the program's own, so
// the administrator's restore takes it. The workstation's own restore is refused in plain words: it
// may make no database. A trigger made with a guard's function on another table is foreign.
TEST_F(ServerRolesTest, BackupsHoldTheGuardsAndTheAdministratorRestores) {
    setUp();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Res.dat"));
    const backup::Outcome made = backup::backupServer(desk(), file);
    ASSERT_TRUE(made.ok) << made.error.toStdString();

    TFDM ws;
    ASSERT_TRUE(ws.OpenConnection(ws.DBConn, desk()));
    const backup::StagedRestore refusedRestore = backup::StageRestore(ws, file, {});
    EXPECT_FALSE(refusedRestore.outcome.ok);
    EXPECT_TRUE(
        refusedRestore.outcome.error.contains(QStringLiteral("lumvard-config server-roles ") + plan.database))
        << refusedRestore.outcome.error.toStdString();

    TFDM administrator;
    ASSERT_TRUE(administrator.OpenConnection(administrator.DBConn, admin()));
    {
        const backup::StagedRestore staged = backup::StageRestore(administrator, file, {});
        EXPECT_TRUE(staged.outcome.ok) << staged.outcome.error.toStdString();
    }

    Connection &superuser = administrator.DBConn;
    EXPECT_EQ(backup::ForeignObjectsInServerDatabase(superuser), QStringList());
    exec(superuser, QStringLiteral("create trigger TR_FJK_Fixed before delete on FJK for each row execute "
                                   "function lumvard_log_fixed()"));
    EXPECT_EQ(backup::ForeignObjectsInServerDatabase(superuser),
              QStringList{QStringLiteral("触发器 tr_fjk_fixed (fjk)")});
}

} // namespace
