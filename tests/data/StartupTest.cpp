/*
 * Drives the program's start-up through TFDM::create against a fresh program directory and
 * settings file in each test: first with a local database file, then with a server database where
 * a test server is configured. StartupTest points the program at temporary directories through
 * environment variables and writes the configuration with TXIni. Its start() returns nullopt when
 * start-up completed, or the exit code carried by ProgramEnded. ScriptedMessages states exactly
 * which boxes a start shows. The helpers at the top remove and list the schema additions and take
 * a schema stamp, so that a second start can be shown to change nothing.
 */
#include "data/DM.h"
#include "data/SchemaCompletion.h"
#include "data/SqlCreateTable.h"
#include "data/calendar/RoomNights.h"
#include "data/ledger/Ledger.h"
#include "data/security/ServerRoles.h"
#include "data/security/SuperOperator.h"
#include "foundation/Clock.h"
#include "foundation/ProgramEnd.h"
#include "foundation/XFuncs.h"
#include "foundation/XIniDec.h"
#include "platform/Command.h"
#include "support/Engines.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <sys/stat.h>

using namespace lumvard;
using platform::ConnectionSettings;

namespace {

// ---- what a database made by an earlier version lacks

// Takes away the indexes and width checks, as a database made before them lacks them.
void dropSchemaParts(platform::Connection &db) {
    // Additions whose statement begins with ALTER are constraints and are dropped from their
    // table; the rest are indexes. IF EXISTS lets this run when a part is already absent.
    for (const SchemaPart &p : SchemaAdditions(db.engine()))
        platform::Command::run(
            db, p.statement.startsWith(QLatin1String("ALTER"))
                    ? QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT IF EXISTS %2").arg(p.table, p.name)
                    : QStringLiteral("DROP INDEX IF EXISTS %1").arg(p.name));
}

// Returns the names of additions not reported by PresentSchemaParts, compared in lower case. An
// empty list means the schema is complete.
QStringList missingSchemaParts(platform::Connection &db) {
    const QStringList present = PresentSchemaParts(db);
    QStringList missing;
    for (const SchemaPart &p : SchemaAdditions(db.engine()))
        if (!present.contains(p.name.toLower())) missing << p.name;
    return missing;
}

// Changes whenever the schema changes, a part dropped and made again included.
QString schemaStamp(platform::Connection &db) {
    QSqlQuery q = db.run(
        db.engine() == platform::Engine::SQLite
            ? QStringLiteral("PRAGMA schema_version")
            : QStringLiteral("SELECT (SELECT string_agg(oid::text || ':' || xmin::text, ',' ORDER BY oid) "
                             "FROM pg_class WHERE relnamespace = (SELECT oid FROM pg_namespace WHERE nspname "
                             "= current_schema())) || '/' || "
                             "(SELECT string_agg(oid::text || ':' || xmin::text, ',' ORDER BY oid) FROM "
                             "pg_constraint WHERE connamespace = (SELECT oid FROM pg_namespace WHERE nspname "
                             "= current_schema()))"));
    return q.next() ? q.value(0).toString() : QString();
}

// A program directory and a settings file of its own per test.
class StartupTest : public ::testing::Test {
protected:
    // The current directory and the program directory are saved so TearDown can restore them. The
    // two variables send the program directory and the settings file to this test's temporary
    // directories. resetAppContext clears the shared context left by earlier tests.
    void SetUp() override {
        ASSERT_TRUE(programDir.isValid());
        savedCwd = QDir::currentPath();
        savedProgramDir = ProgramDir();
        qputenv("LUMVARD_PROGRAM_DIR", QFile::encodeName(programDir.path()));
        qputenv("LUMVARD_SETTINGS_FILE",
                QFile::encodeName(settingsDir.filePath(QStringLiteral("settings.ini"))));
        ASSERT_TRUE(initProgramDir());
        resetAppContext();
    }
    void TearDown() override {
        // The started instance is released first, so its connection closes before the directories
        // and context are reset.
        dm.reset();
        qunsetenv("LUMVARD_PROGRAM_DIR");
        qunsetenv("LUMVARD_SETTINGS_FILE");
        // The earlier program directory is set again only when there was one.
        if (!savedProgramDir.isEmpty()) initProgramDir(savedProgramDir + QStringLiteral("lumvard"));
        QDir::setCurrent(savedCwd);
        resetAppContext();
    }

    QString path(const QString &name) const { return QDir(programDir.path()).filePath(name); }

    // Builds a new record file from the pairs and saves it as Quarn.XIX in the program directory,
    // where start-up reads its configuration.
    void writeConfig(const QList<QPair<QString, QString>> &values) {
        TXIni ini;
        ini.CreateEmpty();
        for (const auto &[key, value] : values)
            ini.WriteValue(key, value);
        ini.Save(path(QStringLiteral("Quarn.XIX")));
    }

    // The start-up; the exit code when it ended the program.
    std::optional<int> start(const StartupHooks &hooks = {}) {
        // If create throws, dm keeps its previous value, which is why the tests reset dm before
        // starting again.
        try {
            dm = TFDM::create(hooks);
            return std::nullopt;
        } catch (const ProgramEnded &e) {
            return e.exitCode;
        }
    }

    // Without tables the file is left empty. With tables, a separate TFDM makes the whole
    // catalogue and adds operator 1001, the one row the operator table is later expected to hold.
    void makeLocalDatabase(const QString &file, bool withTables) {
        QFile f(path(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        if (!withTables) return;
        TFDM maker;
        ConnectionSettings s;
        s.filePath = path(file);
        ASSERT_TRUE(maker.OpenConnection(maker.DBConn, s));
        ASSERT_TRUE(maker.CreateMissingTables());
        ASSERT_TRUE(
            maker.ExecCommand(QStringLiteral("insert into CZYK (F107_01, F107_02) values (1001, '张三')")));
    }

    QTemporaryDir programDir;
    QTemporaryDir settingsDir;
    QString savedCwd;
    QString savedProgramDir;
    std::unique_ptr<TFDM> dm;
};

// With no Quarn.XIX, start-up ends with exit code 0 after a single error box and leaves no
// instance behind.
TEST_F(StartupTest, MissingConfigurationEndsWithTheErrorBox) {
    test::ScriptedMessages messages;
    messages.expectSystemBox(QStringLiteral("错误"), QStringLiteral("缺少配置文件,请与管理员联系..."));
    EXPECT_EQ(start(), 0);
    ASSERT_EQ(messages.seen().size(), 1);
    EXPECT_EQ(messages.seen()[0].icon, MessageRequest::Icon::Error);
    // A first start after installing: the box says where it looked and how to make the file.
    EXPECT_TRUE(
        messages.seen()[0].details.contains(QStringLiteral("lumvard-config init ") + programDir.path()))
        << messages.seen()[0].details.toStdString();
    EXPECT_EQ(TFDM::instance(), nullptr);
    // The working folders exist before the configuration is looked at.
    for (const char *sub : {"Trans", "Backup", "MainImg", "Excel"})
        EXPECT_TRUE(QFileInfo(path(QString::fromLatin1(sub))).isDir()) << sub;
}

// Every case must end at the same warning with exit code 0: an empty, absent or unknown database
// type, the type in the wrong letter case ("access", where "Access" works in other tests), or a
// configuration file that is not a record file at all.
TEST_F(StartupTest, NoUsableDatabaseTypeEndsAtTheOperatorTable) {
    makeLocalDatabase(QStringLiteral("hotel.mdb"), true);
    struct Case {
        const char *name;
        QList<QPair<QString, QString>> config;
        bool corrupt;
    };
    const Case cases[] = {
        {"empty type", {{"XDBName", "hotel"}, {"DBType", ""}}, false},
        {"no type", {{"XDBName", "hotel"}}, false},
        {"other type", {{"XDBName", "hotel"}, {"DBType", "Oracle"}}, false},
        {"letter case of the type", {{"XDBName", "hotel"}, {"DBType", "access"}}, false},
        {"corrupt file", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared in each case, so nothing from the previous case's start carries over.
        resetAppContext();
        if (c.corrupt) {
            QFile f(path(QStringLiteral("Quarn.XIX")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            const char garbage[] = "\x05\x00\x00\x00garbage that is no record file";
            f.write(garbage, sizeof garbage - 1);
        } else {
            writeConfig(c.config);
        }
        test::ScriptedMessages messages;
        messages.expectWarning(QStringLiteral("数据表打开有误,退出程序!"));
        EXPECT_EQ(start(), 0);
    }
}

// The configured file is absent, so start-up warns and ends, and must not create an empty file in
// its place.
TEST_F(StartupTest, LocalDatabaseFileMissing) {
    writeConfig({{"XDBName", "hotel"}, {"DBType", "Access"}});
    test::ScriptedMessages messages;
    messages.expectWarning(QStringLiteral("Access数据库不存在!"));
    EXPECT_EQ(start(), 0);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("hotel.mdb")))) << "start-up must not create the file";
}

// A program folder or configuration every account may write is refused, with what to run.
TEST_F(StartupTest, AFolderOrConfigurationOthersMayWriteIsRefused) {
    makeLocalDatabase(QStringLiteral("hotel.mdb"), true);
    writeConfig({{"XDBName", "hotel"}, {"DBType", "Access"}});
    const QString config = path(QStringLiteral("Quarn.XIX"));
    const QString folder = QDir(programDir.path()).absolutePath();
    // First the folder and then the configuration file are made writable by others. Each must end
    // the start with a dialog whose text contains "sudo chmod o-w". After each run the original
    // mode is restored.
    for (const QString &shared : {folder, config}) {
        SCOPED_TRACE(shared.toStdString());
        const QByteArray f = QFile::encodeName(shared);
        struct stat st {};
        ASSERT_EQ(::stat(f.constData(), &st), 0);
        ASSERT_EQ(::chmod(f.constData(), st.st_mode | S_IWOTH), 0);
        {
            test::ScriptedMessages messages;
            messages.expect(
                {MessageRequest::Channel::Dialog, -1, -1, -1, QStringLiteral("sudo chmod o-w"), true});
            EXPECT_EQ(start(), 0);
        }
        ASSERT_EQ(::chmod(f.constData(), st.st_mode), 0);
        dm.reset();
        resetAppContext();
    }
    // With both modes restored the same start succeeds, which shows the refusals came from the
    // modes alone.
    ASSERT_EQ(start(), std::nullopt);
}

// A file without tables is not given tables at start-up; it ends at the table warning.
TEST_F(StartupTest, LocalDatabaseWithoutTablesIsNotRepaired) {
    makeLocalDatabase(QStringLiteral("hotel.mdb"), false);
    writeConfig({{"XDBName", "hotel"}, {"DBType", "Access"}});
    test::ScriptedMessages messages;
    messages.expectWarning(QStringLiteral("数据表打开有误,退出程序!"));
    EXPECT_EQ(start(), 0);
}

// The table is dropped through another TFDM on the same file, standing for a database made before
// the change log; the start must make it again.
TEST_F(StartupTest, ADatabaseMadeBeforeTheChangeLogGetsItsTable) {
    makeLocalDatabase(QStringLiteral("hotel.mdb"), true);
    {
        TFDM older;
        ConnectionSettings s;
        s.filePath = path(QStringLiteral("hotel.mdb"));
        ASSERT_TRUE(older.OpenConnection(older.DBConn, s));
        ASSERT_TRUE(older.ExecCommand(QStringLiteral("drop table JLXGK")));
    }
    writeConfig({{"XDBName", "hotel"}, {"DBType", "Access"}});
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(dm);
    EXPECT_TRUE(dm->DBConn.userTables().contains(QStringLiteral("JLXGK"), Qt::CaseInsensitive));
}

TEST_F(StartupTest, ADatabaseMadeBeforeTheLedgerGetsItsTables) {
    makeLocalDatabase(QStringLiteral("hotel.mdb"), true);
    {
        TFDM older;
        ConnectionSettings s;
        s.filePath = path(QStringLiteral("hotel.mdb"));
        ASSERT_TRUE(older.OpenConnection(older.DBConn, s));
        for (const char *table : {"SKLSK", "XFRZK", "XFXMK", "JBJLK"})
            ASSERT_TRUE(older.ExecCommand(QStringLiteral("drop table ") + QString::fromLatin1(table)));
    }
    // The configured payment methods are split at ';' into a list.
    writeConfig({{"XDBName", "hotel"}, {"DBType", "Access"}, {"ShouKuanFangShi", "现金;挂帐"}});
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(dm);
    EXPECT_EQ(PaymentMethods(), (QStringList{QStringLiteral("现金"), QStringLiteral("挂帐")}));
    for (const char *table : {"SKLSK", "XFRZK", "XFXMK", "JBJLK"})
        EXPECT_TRUE(dm->DBConn.userTables().contains(QString::fromLatin1(table), Qt::CaseInsensitive))
            << table;
    // With their indexes: the one that keeps a payment from being reversed twice among them.
    EXPECT_TRUE(PresentSchemaParts(dm->DBConn).contains(QStringLiteral("ux_sklsk_reversal")));
}

// The clock is fixed at 2026-12-13 08:00. The open reservation of 0101 holds its one night, 12-13.
// The open stay in 0102 since 12-11 holds 12-11, 12-12 and 12-13, up to the fixed day. The rows
// flagged 是 hold none. Each night names its room, its day, its kind and the key of the row it came
// from, ordered by room and then by day.
TEST_F(StartupTest, ADatabaseMadeBeforeTheCalendarGetsItFilledFromTheOpenReservationsAndStays) {
    makeLocalDatabase(QStringLiteral("hotel.mdb"), true);
    ConnectionSettings s;
    s.filePath = path(QStringLiteral("hotel.mdb"));
    {
        platform::Connection older;
        ASSERT_TRUE(older.open(s));
        for (const char *sql :
             {"drop table FJRQK", "drop table YDDK",
              // An open reservation of 0101, an open stay in 0102 since two days ago, a settled stay and
              // a closed reservation: only the open ones hold nights.
              "insert into KRYDK (F106_01, F106_03, F106_04, F106_11, F106_13) values ('00000001', '0101', "
              "'李四', '2026-12-13 09:00:00', '否'), ('00000002', '0103', '赵六', '2026-12-01 09:00:00', "
              "'是')",
              "insert into RZK (F104_01, F104_02, F104_09, F104_15, F104_16) values ('00000001', '0102', "
              "'王五', "
              "'2026-12-11 15:00:00', '否'), ('00000002', '0103', '孙八', '2026-12-01 15:00:00', '是')"})
            platform::Command::run(older, QString::fromUtf8(sql));
    }
    writeConfig({{"XDBName", "hotel"}, {"DBType", "Access"}});
    const ScopedClock clock(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(dm);
    QStringList nights;
    QSqlQuery q = dm->DBConn.run(QStringLiteral("select F110_01, F110_02, F110_03, F110_04 from FJRQK "
                                                "order by F110_01, F110_02"));
    while (q.next())
        nights << QStringList{q.value(0).toString(), DayFromStorage(q.value(1)).toString(Qt::ISODate),
                              q.value(2).toString(), q.value(3).toString()}
                      .join(QLatin1Char(' '));
    q.finish();
    EXPECT_EQ(nights, QStringList({QStringLiteral("0101 2026-12-13 预定 00000001"),
                                   QStringLiteral("0102 2026-12-11 入住 00000001"),
                                   QStringLiteral("0102 2026-12-12 入住 00000001"),
                                   QStringLiteral("0102 2026-12-13 入住 00000001")}));
    // The reservation table dropped with the calendar is made again as well.
    EXPECT_TRUE(dm->DBConn.userTables().contains(QStringLiteral("YDDK"), Qt::CaseInsensitive));
}

TEST_F(StartupTest, ADatabaseMadeBeforeTheIndexesGetsThemOnce) {
    makeLocalDatabase(QStringLiteral("hotel.mdb"), true);
    ConnectionSettings s;
    s.filePath = path(QStringLiteral("hotel.mdb"));
    // A second connection on the same file drops the parts and checks them, apart from the started
    // instance.
    platform::Connection other; // another workstation's view of the file
    ASSERT_TRUE(other.open(s));
    dropSchemaParts(other);
    ASSERT_FALSE(missingSchemaParts(other).isEmpty());
    writeConfig({{"XDBName", "hotel"}, {"DBType", "Access"}});
    ASSERT_EQ(start(), std::nullopt);
    EXPECT_EQ(missingSchemaParts(other), QStringList());

    // The stamp taken after the first start must survive a second start, so parts are added only
    // while they are missing.
    const QString stamp = schemaStamp(other);
    dm.reset();
    resetAppContext();
    ASSERT_EQ(start(), std::nullopt);
    EXPECT_EQ(schemaStamp(other), stamp) << "the second start changed the schema";
}

TEST_F(StartupTest, LocalDatabaseStartsAndFillsTheContext) {
    makeLocalDatabase(QStringLiteral("hotel.mdb"), true);
    // The keys are written in other letter cases and are still read, while the type value "Access"
    // is given as required.
    writeConfig({{"xdbname", "hotel"},
                 {"DBTYPE", "Access"},
                 {"DanWeiMingCheng", "清风宾馆"},
                 {"SuperOperPassword", ""},
                 {"ODBCDSN", "x"}});
    // Set beforehand so the checks below show that start-up resets them.
    AppContext().LoggedIn = true;
    AppContext().OperatorId = 7;
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(dm);
    EXPECT_EQ(TFDM::instance(), dm.get());
    EXPECT_TRUE(dm->F107.isActive());
    ASSERT_EQ(dm->F107.recordCount(), 1);
    EXPECT_EQ(dm->F107.fieldByName(QStringLiteral("F107_02")).asString(), QStringLiteral("张三"));

    const AppContextRecord &ctx = AppContext();
    const QString dir = QDir(programDir.path()).absolutePath() + QLatin1Char('/');
    EXPECT_EQ(ctx.DbName, QStringLiteral("hotel"));
    EXPECT_EQ(ctx.DbType, QStringLiteral("Access"));
    EXPECT_EQ(ctx.OrgName, QStringLiteral("清风宾馆"));
    // An empty configured super-operator password counts as none set.
    EXPECT_FALSE(SuperPasswordSet(dm->DBConn)); // an empty configured one is none
    EXPECT_EQ(QDir(ctx.ProgramDir).absolutePath() + QLatin1Char('/'), dir);
    EXPECT_TRUE(ctx.ProgramDir.endsWith(QLatin1Char('/')));
    // The program directory ends with '/'. The transfer directory has no trailing '/'; the backup
    // and Excel directories have one.
    EXPECT_EQ(ctx.TransDir, ctx.ProgramDir + QStringLiteral("Trans"));
    EXPECT_EQ(ctx.BackupDir, ctx.ProgramDir + QStringLiteral("Backup/"));
    EXPECT_EQ(ctx.ExcelDir, ctx.ProgramDir + QStringLiteral("Excel/"));
    EXPECT_EQ(ctx.SettingsKey, QStringLiteral("Software\\Tesklo\\hotel\\"));
    EXPECT_FALSE(ctx.LoggedIn);
    EXPECT_EQ(ctx.OperatorId, 0);
    // The Access type opens the file through SQLite.
    EXPECT_EQ(dm->DBConn.engine(), platform::Engine::SQLite);
}

// A database file others can read (a copy made under the usual umask, an older installation) is made
// the owner's and the group's only, and the administrator told once: the next start is silent.
TEST_F(StartupTest, ADatabaseReadableByOthersIsMadePrivateAndToldOnce) {
    makeLocalDatabase(QStringLiteral("hotel.mdb"), true);
    writeConfig({{"xdbname", "hotel"}, {"DBTYPE", "Access"}});
    const QString path = QDir(programDir.path()).filePath(QStringLiteral("hotel.mdb"));
    // 0664 lets others read; start-up must narrow it to 0660 and warn once with the file's
    // absolute path.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
    {
        test::ScriptedMessages m;
        m.expectWarning(QStringLiteral("数据库文件 %1 本机的其他用户也能读取(含客人证件号码)!\r\n"
                                       "已改为只有本人和 lumvard 组可以读写。")
                            .arg(QDir(programDir.path()).absolutePath() + QStringLiteral("/hotel.mdb")));
        ASSERT_EQ(start(), std::nullopt);
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    dm.reset();
    // No box is scripted, so the second start must show nothing.
    test::ScriptedMessages none;
    ASSERT_EQ(start(), std::nullopt);
}

// ---- server database

class ServerStartupTest : public StartupTest, public ::testing::WithParamInterface<const char *> {
protected:
    // When no test server is configured, SetUp returns before the base SetUp runs. The name mixes
    // letter cases and adds 12 characters of a new UUID, so each test gets its own database.
    void SetUp() override {
        server = test::requiredTestServer();
        if (!server) return;
        StartupTest::SetUp();
        // Mixed letter case on purpose: the database must be found under the name as configured.
        dbName = QStringLiteral("LvStart_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    }
    // The test database is dropped with FORCE, which also ends sessions still using it. A role the
    // test made is dropped as well, but only when the admin connection opens.
    void TearDown() override {
        StartupTest::TearDown();
        if (!server) return;
        platform::Connection admin;
        if (admin.open(*test::testServerSettings())) {
            QSqlQuery q(admin.database());
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(dbName));
            if (!role.isEmpty()) q.exec(QStringLiteral("DROP ROLE IF EXISTS ") + role);
        }
    }

    // The test server's settings with the database switched, for opening the test's own database
    // directly.
    ConnectionSettings withDatabase(const QString &name) const {
        ConnectionSettings s = *test::testServerSettings();
        s.database = name;
        return s;
    }

    // The "host,port" form stored under "Data Source".
    QString dataSource() const { return server->host + QLatin1Char(',') + QString::number(server->port); }

    // What the connection dialog does on "确认并进入": store the tested settings and hand them back.
    StartupHooks dialogAnswering(std::optional<ConnectionSettings> answer) {
        StartupHooks hooks;
        hooks.askServerSettings = [this, answer]() -> std::optional<ConnectionSettings> {
            ++dialogShown;
            if (answer) {
                SettingsStore store;
                const QString key = AppContext().SettingsKey;
                store.writeScrambled(key, QStringLiteral("Password"), answer->password);
                store.writeScrambled(key, QStringLiteral("User ID"), answer->user);
                store.writeScrambled(key, QStringLiteral("Data Source"), dataSource());
            }
            return answer;
        };
        return hooks;
    }

    // Writes the same three values under the key for dbName without any dialog, as if an earlier
    // start had stored them. A wrong password makes them stale.
    void storeSettings(const QString &password) {
        SettingsStore store;
        const QString key = SettingsStore::settingsKeyFor(dbName);
        store.writeScrambled(key, QStringLiteral("Password"), password);
        store.writeScrambled(key, QStringLiteral("User ID"), server->user);
        store.writeScrambled(key, QStringLiteral("Data Source"), dataSource());
    }

    // True only when exactly one database has this exact name. It is also false when the admin
    // connection cannot open.
    bool databaseExists() {
        platform::Connection admin;
        if (!admin.open(*server)) return false;
        QSqlQuery q(admin.database());
        q.prepare(QStringLiteral("select count(*) from pg_database where datname=:n"));
        q.bindValue(QStringLiteral(":n"), dbName);
        return q.exec() && q.next() && q.value(0).toInt() == 1;
    }

    std::optional<ConnectionSettings> server;
    QString dbName;
    QString role; // a login role the test made
    int dialogShown = 0;
};

TEST_P(ServerStartupTest, FirstStartAsksForSettingsAndCreatesTheDatabase) {
    // With no stored settings the dialog is shown once, and creating the missing database is
    // confirmed. The new database holds every catalogue table and an empty operator table. The
    // context keeps the user but no database name.
    writeConfig({{"XDBName", dbName}, {"DBType", GetParam()}, {"DanWeiMingCheng", "清风宾馆"}});
    {
        test::ScriptedMessages messages;
        messages.expectConfirm(QStringLiteral("主数据库不存在,是否创建?"), true);
        ASSERT_EQ(start(dialogAnswering(server)), std::nullopt);
    }
    EXPECT_EQ(dialogShown, 1);
    ASSERT_TRUE(dm);
    EXPECT_TRUE(dm->F107.isActive());
    EXPECT_TRUE(dm->F107.isEmpty());
    EXPECT_EQ(dm->DBConn.engine(), platform::Engine::PostgreSQL);
    EXPECT_EQ(dm->DBConn.settings().database, dbName);
    EXPECT_EQ(dm->DBConn.userTables().size(), TableCatalogue().size()); // every table of the catalogue
    EXPECT_EQ(AppContext().ServerConnection.user, server->user);
    EXPECT_TRUE(AppContext().ServerConnection.database.isEmpty());

    // The next start finds the stored settings and the database: no dialog, no question.
    dm.reset();
    resetAppContext();
    dialogShown = 0;
    ASSERT_EQ(start(dialogAnswering(server)), std::nullopt);
    EXPECT_EQ(dialogShown, 0);
    EXPECT_TRUE(dm->F107.isActive());
}

TEST_P(ServerStartupTest, DecliningTheDatabaseEnds) {
    writeConfig({{"XDBName", dbName}, {"DBType", GetParam()}});
    // The stored settings are valid, so no dialog is shown. Declining the question ends with exit
    // code 0 and leaves no database.
    storeSettings(server->password);
    test::ScriptedMessages messages;
    messages.expectConfirm(QStringLiteral("主数据库不存在,是否创建?"), false);
    EXPECT_EQ(start(dialogAnswering(std::nullopt)), 0);
    EXPECT_EQ(dialogShown, 0);
    EXPECT_FALSE(databaseExists());
}

TEST_P(ServerStartupTest, StaleSettingsShowTheDialogAgain) {
    writeConfig({{"XDBName", dbName}, {"DBType", GetParam()}});
    // A stored password that fails brings the dialog back, and its answer is then used to create
    // the database.
    storeSettings(QStringLiteral("wrong password"));
    test::ScriptedMessages messages;
    messages.expectConfirm(QStringLiteral("主数据库不存在,是否创建?"), true);
    ASSERT_EQ(start(dialogAnswering(server)), std::nullopt);
    EXPECT_EQ(dialogShown, 1);
    EXPECT_TRUE(databaseExists());
}

TEST_P(ServerStartupTest, CancelInTheDialogEnds) {
    writeConfig({{"XDBName", dbName}, {"DBType", GetParam()}});
    EXPECT_EQ(start(dialogAnswering(std::nullopt)), 0);
    EXPECT_EQ(dialogShown, 1);
    // Hooks without askServerSettings end the start with 0, the same as a cancel in the dialog.
    EXPECT_EQ(start(StartupHooks{}), 0) << "no dialog supplied ends like a cancel";
}

TEST_P(ServerStartupTest, AnOddDatabaseNameIsNotCreated) {
    // The name is refused by its characters, after the creation question is confirmed and before
    // anything is created, with a warning stating the naming rule.
    dbName = QStringLiteral("x; drop database postgres");
    writeConfig({{"XDBName", dbName}, {"DBType", GetParam()}});
    storeSettings(server->password);
    test::ScriptedMessages messages;
    messages.expectConfirm(QStringLiteral("主数据库不存在,是否创建?"), true);
    messages.expectWarning(
        QStringLiteral("创建数据不成功,退出系统!\r\n数据库名称“x; drop database postgres”只能由"
                       "字母、数字和下划线组成,以字母或下划线开头,最多63个字符。"));
    EXPECT_EQ(start(), 0);
    EXPECT_FALSE(databaseExists());
}

// A server database made before the indexes and width checks gets them at the next start, whatever
// rows other tools stored meanwhile; from then on the server refuses a text wider than its column.
TEST_P(ServerStartupTest, ADatabaseMadeBeforeTheWidthChecksGetsThemOnce) {
    writeConfig({{"XDBName", dbName}, {"DBType", GetParam()}});
    {
        test::ScriptedMessages messages;
        messages.expectConfirm(QStringLiteral("主数据库不存在,是否创建?"), true);
        ASSERT_EQ(start(dialogAnswering(server)), std::nullopt);
    }
    dm.reset();
    platform::Connection other;
    ASSERT_TRUE(other.open(withDatabase(dbName)));
    dropSchemaParts(other);
    ASSERT_FALSE(missingSchemaParts(other).isEmpty());
    // Stored by a tool that knew nothing of the widths: 10 GBK bytes in a column of 8.
    QSqlQuery tool(other.database());
    // A row 10 GBK bytes wide in a varchar(8) column, stored while the checks are absent. It must
    // not stop the next start from adding the checks.
    ASSERT_TRUE(tool.exec(QStringLiteral("insert into LCK (F101_01, F101_02) values ('001', '新楼层新楼')")))
        << tool.lastError().text().toStdString();
    tool.finish();

    resetAppContext();
    ASSERT_EQ(start(), std::nullopt);
    EXPECT_EQ(missingSchemaParts(other), QStringList());
    EXPECT_TRUE(dm->F107.isActive());
    QSqlQuery over(other.database());
    over.prepare(QStringLiteral("insert into LCK (F101_01, F101_02) values ('002', ?)"));
    over.addBindValue(QStringLiteral("新楼层新楼"));
    EXPECT_FALSE(over.exec()) << "a text wider than its column was stored";
    // 23514 is PostgreSQL's check-violation code, so the refusal comes from the restored width
    // check.
    EXPECT_TRUE(over.lastError().nativeErrorCode() == QLatin1String("23514"))
        << over.lastError().text().toStdString();
    over.finish();

    const QString stamp = schemaStamp(other);
    dm.reset();
    resetAppContext();
    ASSERT_EQ(start(), std::nullopt);
    EXPECT_EQ(schemaStamp(other), stamp) << "the second start changed the schema";
}

// An operator account that may write rows but not alter the tables starts as before; what it cannot
// add waits for the administrator, whom it names the command to run.
TEST_P(ServerStartupTest, AUserWhoMayNotAlterTheTablesStillStarts) {
    writeConfig({{"XDBName", dbName}, {"DBType", GetParam()}});
    {
        test::ScriptedMessages messages;
        messages.expectConfirm(QStringLiteral("主数据库不存在,是否创建?"), true);
        ASSERT_EQ(start(dialogAnswering(server)), std::nullopt);
    }
    dm.reset();
    platform::Connection owner;
    ASSERT_TRUE(owner.open(withDatabase(dbName)));
    dropSchemaParts(owner);
    const QStringList missing = missingSchemaParts(owner);
    role = QStringLiteral("lv_clerk_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    // The role may read and write rows but owns nothing, so it cannot add the dropped parts.
    for (const QString &sql :
         {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'clerk'"),
          QStringLiteral("GRANT CONNECT ON DATABASE \"%2\" TO %1"),
          QStringLiteral("GRANT USAGE ON SCHEMA public TO %1"),
          QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1")})
        platform::Command::run(owner, sql.arg(role, dbName));

    resetAppContext();
    ConnectionSettings clerk = *server;
    clerk.user = role;
    clerk.password = QStringLiteral("clerk");
    // Replacing server makes storeSettings write the clerk's login as the stored settings.
    server = clerk;
    storeSettings(clerk.password);
    {
        // It says what is missing and what the administrator runs.
        test::ScriptedMessages messages;
        // The start shows one dialog naming kServerRolesCommand followed by the database name, and
        // still completes.
        messages.expect({MessageRequest::Channel::Dialog, -1, -1, -1,
                         QStringLiteral("\r\n    %1 %2").arg(kServerRolesCommand, dbName), true});
        ASSERT_EQ(start(), std::nullopt);
    }
    EXPECT_EQ(dm->DBConn.settings().user, role);
    EXPECT_TRUE(dm->F107.isActive());
    // The parts missing before are still exactly the ones missing, since the clerk could add none
    // of them.
    EXPECT_EQ(missingSchemaParts(owner), missing);
}

// A login that may not write the login log does not start: nothing it did would be counted or
// recorded. The message names the right missing and how to grant it.
TEST_P(ServerStartupTest, ALoginThatCannotWriteTheLoginLogDoesNotStart) {
    writeConfig({{"XDBName", dbName}, {"DBType", GetParam()}});
    {
        test::ScriptedMessages messages;
        messages.expectConfirm(QStringLiteral("主数据库不存在,是否创建?"), true);
        ASSERT_EQ(start(dialogAnswering(server)), std::nullopt);
    }
    dm.reset();
    platform::Connection owner;
    ASSERT_TRUE(owner.open(withDatabase(dbName)));
    role = QStringLiteral("lv_clerk_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    // Same rights as the clerk above, minus INSERT on the login log table.
    for (const QString &sql :
         {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'clerk'"),
          QStringLiteral("GRANT CONNECT ON DATABASE \"%2\" TO %1"),
          QStringLiteral("GRANT USAGE ON SCHEMA public TO %1"),
          QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1"),
          QStringLiteral("REVOKE INSERT ON DLRZK FROM %1")})
        platform::Command::run(owner, sql.arg(role, dbName));
    resetAppContext();
    ConnectionSettings clerk = *server;
    clerk.user = role;
    clerk.password = QStringLiteral("clerk");
    server = clerk;
    storeSettings(clerk.password);
    {
        test::ScriptedMessages messages;
        // The start ends with 0 after a dialog naming the exact GRANT to run. Once the owner
        // grants it, the next start completes.
        messages.expect({MessageRequest::Channel::Dialog, -1, -1, -1,
                         QStringLiteral("GRANT INSERT ON DLRZK TO ") + role, true});
        EXPECT_EQ(start(), 0);
    }
    dm.reset();
    platform::Command::run(owner, QStringLiteral("GRANT INSERT ON DLRZK TO %1").arg(role));
    resetAppContext();
    ASSERT_EQ(start(), std::nullopt);
}

// Runs each server test once per configured type, "SQL2000" and "SQL7", with the type string as
// the test name suffix; both reach PostgreSQL, as the first test asserts.
INSTANTIATE_TEST_SUITE_P(Types, ServerStartupTest, ::testing::Values("SQL2000", "SQL7"),
                         [](const ::testing::TestParamInfo<const char *> &p) {
                             return std::string(p.param);
                         });

} // namespace
