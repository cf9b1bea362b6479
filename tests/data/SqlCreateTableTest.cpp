/*
 * Checks the table-creation code against seven reference CREATE TABLE statements, and the
 * data-module helpers built on it, on each engine. referenceTables parses the reference statements
 * with regular expressions into RefTable and RefColumn records. SchemaTest builds every catalogue
 * table through BuildCreateStatements and compares, column by column, what the engine reports
 * back. The fixtures derived from CreateMissingTablesTest open a TFDM connection in SetUp and then
 * test three things: that CreateMissingTables makes only absent tables and stops at the first
 * failure, that NextSerialNo hands out zero-padded numbers up to a column width, and that the date
 * filter fragments select the expected rows.
 */
#include "data/SqlCreateTable.h"
#include "data/DM.h"
#include "foundation/Errors.h"
#include "support/Engines.h"
#include "support/ScriptedMessages.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

using namespace lumvard;
using platform::ColumnType;
using platform::Engine;

namespace {

// The authoritative definitions of the seven tables, as the server database of the original
// installation defines them. The tests parse them and compare what each engine reads back.
const char *const kReferenceStatements[] = {
    "CREATE TABLE [dbo].[CZYK] ([F107_01] [int] NOT NULL DEFAULT (1000) ,  [F107_02] [varchar] (8) NOT NULL "
    "DEFAULT "
    "('新操作员') ,  [F107_03] [varchar] (12) NULL,  [F107_04] [Text] NULL ,  CONSTRAINT PK_CZYK PRIMARY KEY "
    "([F107_01])) ",
    "CREATE TABLE [dbo].[LCK] ([F101_01] [varchar] (3) NOT NULL DEFAULT ('-1') ,  [F101_02] [varchar] (8) "
    "NOT NULL "
    "DEFAULT ('新楼层') , CONSTRAINT PK_LCK PRIMARY KEY ([F101_01])) ",
    "CREATE TABLE [dbo].[LBK] ([F102_01] [varchar] (3) NOT NULL DEFAULT ('-1') ,  [F102_02] [varchar] (8) "
    "NOT NULL "
    "DEFAULT ('新类别'), CONSTRAINT PK_LBK PRIMARY KEY ([F102_01])) ",
    "CREATE TABLE [dbo].[FJK] ( [F103_01] [varchar] (4) NOT NULL DEFAULT ('0000') ,  [F103_02] [varchar] (8) "
    "NOT "
    "NULL DEFAULT ('类别') ,  [F103_03] [varchar] (8) NOT NULL DEFAULT ('楼层') ,  [F103_04] [varchar] (8) "
    "NOT NULL "
    "DEFAULT ('状态') ,  [F103_05] [float] NOT NULL DEFAULT (0) ,  CONSTRAINT PK_FJK PRIMARY KEY "
    "([F103_01])) ",
    "CREATE TABLE [dbo].[RZK] ( [F104_01] [varchar] (8) NOT NULL DEFAULT ('00000000') ,  [F104_02] [varchar] "
    "(4) "
    "NOT NULL DEFAULT ('') ,  [F104_03] [varchar] (8) NOT NULL DEFAULT (''),  [F104_04] [float] NOT NULL "
    "DEFAULT "
    "(0),  [F104_05] [float] NOT NULL DEFAULT (1),  [F104_06] [float] NOT NULL DEFAULT (0),  [F104_07] "
    "[float] NOT "
    "NULL DEFAULT (0),  [F104_08] [float] NOT NULL DEFAULT (0),  [F104_09] [varchar] (8) NOT NULL DEFAULT "
    "(''),  "
    "[F104_10] [varchar] (8) NOT NULL DEFAULT ('身份证'),  [F104_11] [varchar] (20) NOT NULL DEFAULT (''),  "
    "[F104_12] [varchar] (50) NOT NULL DEFAULT (''),  [F104_13] [int] NOT NULL DEFAULT (0),  [F104_14] "
    "[varchar] "
    "(8) NOT NULL DEFAULT (''),  [F104_15] [datetime] NOT NULL,  [F104_16] [varchar] (2) NOT NULL DEFAULT "
    "('否'),  "
    "[F104_17] [int] NOT NULL DEFAULT (0),  CONSTRAINT PK_RZK PRIMARY KEY ([F104_01])) ",
    "CREATE TABLE [dbo].[KRXFK] ( [F105_01] [varchar] (8) NOT NULL DEFAULT ('00000000') ,  [F105_02] "
    "[varchar] (4) "
    "NOT NULL DEFAULT ('') ,  [F105_03] [varchar] (10) NOT NULL DEFAULT ('') ,  [F105_04] [varchar] (10) NOT "
    "NULL "
    "DEFAULT ('') ,  [F105_05] [float] NOT NULL DEFAULT (0) ,  [F105_06] [float] NOT NULL DEFAULT (0) ,  "
    "[F105_07] "
    "[float] NOT NULL DEFAULT (0) ,  [F105_08] [varchar] (8) NOT NULL DEFAULT ('') ,  [F105_09] [datetime] "
    "NOT NULL "
    ", [F105_10] [datetime] NOT NULL , [F105_11] [varchar] (7) NOT NULL , CONSTRAINT PK_KRXFK PRIMARY KEY "
    "([F105_01])) ",
    "CREATE TABLE [dbo].[KRYDK] ( [F106_01] [varchar] (8) NOT NULL DEFAULT ('00000000') ,  [F106_02] "
    "[varchar] (4) "
    "NOT NULL DEFAULT ('散客') ,  [F106_03] [varchar] (4) NOT NULL DEFAULT ('') ,  [F106_04] [varchar] (8) "
    "NOT NULL "
    "DEFAULT ('') ,  [F106_05] [varchar] (8) NOT NULL DEFAULT ('') ,  [F106_06] [varchar] (20) NOT NULL "
    "DEFAULT ('') "
    ",  [F106_07] [varchar] (50) NOT NULL DEFAULT ('') ,  [F106_08] [float] NOT NULL DEFAULT (0) ,  "
    "[F106_09] "
    "[varchar] (15) NOT NULL DEFAULT ('') ,  [F106_10] [varchar] (8) NOT NULL DEFAULT ('') ,  [F106_11] "
    "[datetime] "
    "NOT NULL,  [F106_12] [text] NULL,  [F106_13] [varchar] (2) NOT NULL DEFAULT ('否') ,  CONSTRAINT "
    "PK_KRYDK "
    "PRIMARY KEY ([F106_01])) ",
};

// One column as read from a reference statement. The tests pair these by index with the engine's
// columns, so their order must stay the statement's order.
struct RefColumn {
    QString name;
    ColumnType type;
    // Zero for a type written without a parenthesised length (int, float, datetime, text), because
    // the empty capture converts to 0.
    int width;
    bool nullable;
    bool hasDefault;
    // For DEFAULT ('-1') this holds -1, and for DEFAULT ('') it holds an empty string.
    QString defaultText; // unquoted
    // True only for an unquoted default such as (1000) or (0); the check then compares the value
    // as a number, not as text.
    bool numericDefault;
};

// The table name and key are the bare names taken from "[dbo].[X]" and "PRIMARY KEY ([X])".
struct RefTable {
    QString name;
    QString key;
    QList<RefColumn> columns;
};

// Each statement is matched by three expressions: one for the table name, one for the
// single-column key, and one run with globalMatch over the column definitions in the order they
// are written.
QList<RefTable> referenceTables() {
    static const QRegularExpression tableRe(QStringLiteral("\\[dbo\\]\\.\\[(\\w+)\\]"));
    static const QRegularExpression keyRe(QStringLiteral("PRIMARY KEY \\(\\[(\\w+)\\]\\)"));
    // Captures a column name of the F###_## form, its bracketed type, an optional (n) width, NOT
    // NULL or NULL, and an optional DEFAULT (...) read up to the first closing parenthesis. For
    // example, "[F101_01] [varchar] (3) NOT NULL DEFAULT ('-1')" gives F101_01, varchar, 3, NOT
    // NULL and '-1'. The key clause "([F101_01]))" is not taken as a column, because no bracketed
    // type follows the name.
    static const QRegularExpression colRe(
        QStringLiteral("\\[(F\\d{3}_\\d{2})\\]\\s*\\[(\\w+)\\]\\s*(?:\\((\\d+)\\))?\\s*(NOT "
                       "NULL|NULL)(?:\\s*DEFAULT\\s*\\(([^)]*)\\))?"));
    QList<RefTable> tables;
    for (const char *stmt : kReferenceStatements) {
        const QString s = QString::fromUtf8(stmt);
        RefTable t;
        t.name = tableRe.match(s).captured(1);
        t.key = keyRe.match(s).captured(1);
        for (auto it = colRe.globalMatch(s); it.hasNext();) {
            const auto m = it.next();
            RefColumn c;
            c.name = m.captured(1);
            // The type is lower-cased, so "[Text]" and "[text]" both fall through to Memo, which
            // is the only type left after int, varchar, float and datetime.
            const QString type = m.captured(2).toLower();
            c.type = type == QLatin1String("int")        ? ColumnType::Integer
                     : type == QLatin1String("varchar")  ? ColumnType::Text
                     : type == QLatin1String("float")    ? ColumnType::Float
                     : type == QLatin1String("datetime") ? ColumnType::DateTime
                                                         : ColumnType::Memo;
            c.width = m.captured(3).toInt();
            // The alternation tries "NOT NULL" first, so this capture is exactly "NULL" only for a
            // nullable column.
            c.nullable = m.captured(4) == QLatin1String("NULL");
            // Without a DEFAULT clause, group 5 does not take part in the match. DEFAULT ('')
            // still counts as a default, because its capture is the two quote characters.
            c.hasDefault = m.hasCaptured(5) && !m.captured(5).isNull();
            QString d = m.captured(5).trimmed();
            // A leading quote marks a text default: ('新操作员') is text and (1000) is numeric.
            c.numericDefault = c.hasDefault && !d.startsWith(QLatin1Char('\''));
            // Strips the enclosing quotes, so "'-1'" becomes "-1" and "''" becomes an empty
            // string.
            if (d.startsWith(QLatin1Char('\''))) d = d.mid(1, d.size() - 2);
            c.defaultText = d;
            t.columns << c;
        }
        tables << t;
    }
    return tables;
}

class SchemaTest : public test::EngineTest {
protected:
    // Makes every catalogue table, in catalogue order, by running each statement that
    // BuildCreateStatements returns for the current engine.
    void createAll() {
        for (const TableEntry &e : TableCatalogue()) {
            QStringList statements;
            ASSERT_TRUE(BuildCreateStatements(e.table, engine(), statements));
            for (const QString &s : statements)
                exec(s);
        }
    }
};

TEST_P(SchemaTest, TablesMatchTheReferenceDefinitions) {
    createAll();
    const QList<RefTable> reference = referenceTables();
    // The seven tables first; the tables that came later follow them.
    ASSERT_EQ(reference.size() + LaterTables().size(), TableCatalogue().size());
    for (int i = 0; i < LaterTables().size(); ++i)
        EXPECT_EQ(TableCatalogue()[reference.size() + i].table, LaterTables()[i]);
    // IsLaterTable must be false for the first seven indexes and true for every index from there
    // on.
    for (int i = 0; i < TableCatalogue().size(); ++i)
        EXPECT_EQ(IsLaterTable(TableCatalogue()[i].table), i >= reference.size()) << i;
    for (int i = 0; i < reference.size(); ++i) {
        const RefTable &ref = reference[i];
        SCOPED_TRACE(ref.name.toStdString());
        // The catalogue must list the reference tables in the order of kReferenceStatements.
        EXPECT_EQ(TableCatalogue()[i].table, ref.name) << "catalogue order";
        // The schema is read back from the engine, not from the statements, so this compares what
        // each engine actually made.
        const platform::TableSchema &schema = db.tableSchema(ref.name);
        // The operators' password hash came after the reference's columns, at the end.
        const bool hashColumn = ref.name == QLatin1String("CZYK");
        // The four reference columns of CZYK plus the hash column give 5. Every other table must
        // match its reference count exactly.
        ASSERT_EQ(schema.columns.size(), ref.columns.size() + (hashColumn ? 1 : 0));
        if (hashColumn) {
            EXPECT_EQ(schema.columns.last().name.toUpper(), QStringLiteral("F107_05"));
            EXPECT_TRUE(schema.columns.last().nullable);
        }
        // The engine's names are upper-cased before comparing, so any letter case the engine folds
        // to still matches the reference.
        ASSERT_EQ(schema.primaryKey().size(), 1);
        EXPECT_EQ(schema.primaryKey()[0].toUpper(), ref.key);
        for (int c = 0; c < ref.columns.size(); ++c) {
            const RefColumn &rc = ref.columns[c];
            const platform::ColumnInfo &col = schema.columns[c];
            SCOPED_TRACE(rc.name.toStdString());
            EXPECT_EQ(col.name.toUpper(), rc.name);
            EXPECT_EQ(int(col.type), int(rc.type));
            // Types written without a length have a reference width of 0, so the engine must
            // report 0 for them as well.
            EXPECT_EQ(col.width, rc.width);
            EXPECT_EQ(col.nullable, rc.nullable);
            // Only the key column may be flagged as a primary key column.
            EXPECT_EQ(col.primaryKey, rc.name == ref.key);
            // There are three kinds of default. With none, the value must be a null variant. A
            // numeric default is compared as a double, so 1000 read back as text or as a number
            // both pass. A text default must be non-null and equal to its text, so DEFAULT ('')
            // must come back as an empty but non-null value.
            if (!rc.hasDefault)
                EXPECT_TRUE(col.defaultValue.isNull()) << col.defaultValue.toString().toStdString();
            else if (rc.numericDefault)
                EXPECT_DOUBLE_EQ(col.defaultValue.toDouble(), rc.defaultText.toDouble());
            else {
                EXPECT_FALSE(col.defaultValue.isNull());
                EXPECT_EQ(col.defaultValue.toString(), rc.defaultText);
            }
        }
    }
}

TEST_P(SchemaTest, CatalogueDescriptionsAndUnknownNames) {
    // Eighteen descriptions, one per catalogue entry in catalogue order; the size check that
    // follows ties this list to the catalogue.
    const QStringList descriptions = {
        "操作员定义表",   "楼层定义表",     "类别定义表", "房间定义表", "入住定义表", "客人消费定义表",
        "客人预定定义表", "修改流水记录表", "预订单表",   "房间日历表", "登录日志表", "收款流水表",
        "消费入帐表",     "消费项目表",     "交班记录表", "旅客登记表", "客房变动表", "营业日表"};
    ASSERT_EQ(TableCatalogue().size(), descriptions.size());
    for (int i = 0; i < descriptions.size(); ++i)
        EXPECT_EQ(TableCatalogue()[i].description, descriptions[i]);

    // Seeded so the test can show that a refused name leaves the output list exactly as it was.
    QStringList out{"kept"};
    EXPECT_FALSE(BuildCreateStatements(QStringLiteral("XYZ"), engine(), out));
    EXPECT_FALSE(BuildCreateStatements(QString(), engine(), out));
    EXPECT_EQ(out, QStringList{"kept"});
    // The lookup ignores letter case, so "rzk" finds RZK.
    EXPECT_TRUE(BuildCreateStatements(QStringLiteral("rzk"), engine(), out)); // letter case ignored
    EXPECT_GT(out.size(), 1);
}

// The server keeps text within its GBK width too (it counts characters itself), so that no tool
// writing past the program stores what the workstations cannot read back.
TEST_P(SchemaTest, TheServerHoldsTextsToTheirGbkWidths) {
    // The local file gets no such checks in its schema, so only the server engine is tested here.
    if (!isPostgres()) GTEST_SKIP() << "the local file is written through the program only";
    createAll();
    // Widths are counted in GBK bytes, two per Chinese character. "新楼层新" is 8 bytes in varchar(8)
    // and is accepted; one character more makes 10 bytes and is refused. "否否" is 4 bytes in the
    // varchar(2) F104_16 and is refused. "2024-05" is 7 ASCII bytes in the varchar(7) F105_11 and
    // is accepted. A character with no GBK form is refused whatever the length.
    const struct {
        const char *sql; // one value, bound raw, without the program's own check
        const char *value;
        bool accepted;
    } cases[] = {
        {"insert into LCK (F101_01, F101_02) values ('001', ?)", "新楼层新", true},    // 8 bytes
        {"insert into LCK (F101_01, F101_02) values ('002', ?)", "新楼层新楼", false}, // 10 bytes
        {"insert into LCK (F101_01, F101_02) values ('003', ?)", "楼😀", false},        // no GBK form
        {"insert into FJK (F103_01, F103_04) values ('0101', ?)", "打扫中打扫", false},
        {"insert into FJK (F103_01, F103_04) values ('0102', ?)", "打扫中", true},
        {"insert into RZK (F104_01, F104_15, F104_16) values ('00000001', '2024-05-10', ?)", "否否", false},
        {"insert into KRXFK (F105_01, F105_09, F105_10, F105_11) values ('00000001', '2024-05-10', "
         "'2024-05-10', ?)",
         "2024-05", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // A plain QSqlQuery on the underlying database, so the value reaches the server without
        // the program's own width check.
        QSqlQuery raw(db.database());
        raw.prepare(QString::fromUtf8(c.sql));
        raw.addBindValue(QString::fromUtf8(c.value));
        EXPECT_EQ(raw.exec(), c.accepted) << raw.lastError().text().toStdString();
        // Releases the statement before the next case prepares another one on the same connection.
        raw.finish();
    }
}

// At most one open check-in and one open reservation per room, whichever workstation writes.
struct OpenRowCase {
    const char *table;
    const char *insert; // :key, :room, :flag
};

// The check is per room and covers open rows only (flag 否): a closed row (是) and an open row for
// 0101 coexist, as does an open row for another room. A second open row for 0101 must fail with a
// unique violation, and closing the first open row frees the room again.
TEST_P(SchemaTest, OneOpenRowPerRoom) {
    createAll();
    const OpenRowCase cases[] = {
        {"RZK",
         "insert into RZK (F104_01, F104_02, F104_15, F104_16) values (:key, :room, '2024-05-10 12:00:00', "
         ":flag)"},
        {"KRYDK", "insert into KRYDK (F106_01, F106_03, F106_11, F106_13) values (:key, :room, '2024-05-10 "
                  "12:00:00', :flag)"},
    };
    for (const OpenRowCase &c : cases) {
        SCOPED_TRACE(c.table);
        const QString sql = QString::fromUtf8(c.insert);
        // Returns the affected row count from Command::run, 1 for each accepted insert. A refused
        // insert throws DbError instead.
        auto insert = [&](const char *key, const char *room, const char *flag) {
            return platform::Command::run(db, sql,
                                          {{"key", QString::fromUtf8(key)},
                                           {"room", QString::fromUtf8(room)},
                                           {"flag", QString::fromUtf8(flag)}});
        };
        EXPECT_EQ(insert("00000001", "0101", "否"), 1);
        EXPECT_EQ(insert("00000002", "0101", "是"), 1); // a closed row for the same room
        EXPECT_EQ(insert("00000003", "0102", "否"), 1); // another room
        // The insert must throw; reaching the next line means the engine stored a second open row
        // for the room.
        try {
            insert("00000004", "0101", "否");
            ADD_FAILURE() << "a second open row for room 0101 was accepted";
        } catch (const platform::DbError &e) {
            EXPECT_TRUE(e.isUniqueViolation()) << e.message().toStdString();
        }
        // Closing the open row lets the room be taken again.
        const QString closeSql =
            QString::fromUtf8(c.table) == QLatin1String("RZK")
                ? QStringLiteral("update RZK set F104_16='是' where F104_01='00000001'")
                : QStringLiteral("update KRYDK set F106_13='是' where F106_01='00000001'");
        platform::Command::run(db, closeSql);
        EXPECT_EQ(insert("00000005", "0101", "否"), 1);
    }
}

// ---- CreateMissingTables

class CreateMissingTablesTest : public test::EngineTest {
protected:
    // The base SetUp may skip the engine or fail; returning before OpenConnection keeps the data
    // module unopened in those cases.
    void SetUp() override {
        test::EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(dm.OpenConnection(dm.DBConn, scratch->settings())) << dm.lastError().toStdString();
    }
    // The data module's connection is closed before the base fixture tears down the scratch
    // database.
    void TearDown() override {
        dm.DBConn.close();
        test::EngineTest::TearDown();
    }
    void create(const QString &table) {
        QStringList statements;
        ASSERT_TRUE(BuildCreateStatements(table, engine(), statements));
        for (const QString &s : statements)
            exec(s);
    }
    // Names are upper-cased and sorted so that the comparisons do not depend on the engine's
    // letter case or listing order.
    QStringList tables() {
        QStringList list;
        for (const QString &t : db.userTables())
            list << t.toUpper();
        list.sort();
        return list;
    }
    TFDM dm;
};

// From an empty database every one of the 18 tables is made, and the new tables hold no rows.
TEST_P(CreateMissingTablesTest, CreatesAllTablesInAnEmptyDatabase) {
    EXPECT_TRUE(dm.CreateMissingTables());
    EXPECT_EQ(tables(),
              (QStringList{"CZYK", "DLRZK", "FBDK", "FJK", "FJRQK", "JBJLK", "JLXGK", "KRXFK", "KRYDK", "LBK",
                           "LCK", "LKDJK", "RZK", "SKLSK", "XFRZK", "XFXMK", "YDDK", "YYRK"}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from RZK")).toInt(), 0);
}

TEST_P(CreateMissingTablesTest, TablesPresentInAnyLetterCaseAreLeftAlone) {
    // Stand-ins with other columns: had any CREATE run, the database would hold a second table.
    int i = 0;
    for (const TableEntry &e : TableCatalogue()) {
        // Every other one in lower case, the rest with only its first letter in upper case.
        const QString name = i++ % 2 ? e.table.toLower() : e.table.left(1) + e.table.mid(1).toLower();
        exec(QStringLiteral("CREATE TABLE \"%1\" (a int)").arg(name));
    }
    EXPECT_TRUE(dm.CreateMissingTables());
    EXPECT_EQ(db.userTables().size(), TableCatalogue().size());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from \"lck\"")).toInt(), 0);
}

TEST_P(CreateMissingTablesTest, CreatesOnlyTheMissingTable) {
    // Every table, then the rooms gone (the calendar's guard of the rooms is made with the rooms there).
    for (const TableEntry &e : TableCatalogue())
        create(e.table);
    // The catalogue tables are all made first, so only FJK is absent. The LCK row lets the test
    // check that existing tables keep their data.
    exec(QStringLiteral("drop table FJK"));
    exec(QStringLiteral("insert into LCK (F101_01, F101_02) values ('001', 'A')"));
    EXPECT_TRUE(dm.CreateMissingTables());
    EXPECT_EQ(tables().size(), TableCatalogue().size());
    // FJK comes back with its five reference columns.
    EXPECT_EQ(db.tableSchema(QStringLiteral("FJK")).columns.size(), 5);
    EXPECT_EQ(scalar(QStringLiteral("select F101_02 from LCK")).toString(), QStringLiteral("A"));
}

TEST_P(CreateMissingTablesTest, AFailedTableStopsTheRestAndKeepsTheEarlierOnes) {
    // A view named lbk blocks the third catalogue table. CZYK and LCK, which come before it, are
    // made; LBK fails, and nothing after it is attempted.
    exec(QStringLiteral("CREATE VIEW lbk AS SELECT 1 AS x"));
    test::ScriptedMessages messages;
    // The failure box carries the application name as its title and the failed table's description
    // in its text, with an Information icon.
    messages.expectSystemBox(QCoreApplication::applicationName(),
                             QStringLiteral("创建类别定义表失败!\r\n请检查数据库..."));
    EXPECT_FALSE(dm.CreateMissingTables());
    ASSERT_EQ(messages.seen().size(), 1);
    EXPECT_EQ(messages.seen()[0].icon, MessageRequest::Icon::Information);
    EXPECT_EQ(tables(), (QStringList{"CZYK", "LCK"}));
}

TEST_P(CreateMissingTablesTest, AnUnreadableTableListShowsTheErrorBox) {
    // With the connection closed the existing tables cannot be listed, so the call shows the
    // general error box with an Error icon and returns false.
    dm.DBConn.close();
    test::ScriptedMessages messages;
    messages.expectSystemBox(QStringLiteral("错误"), QStringLiteral("创建数据表失败!请与管理员联系..."));
    EXPECT_FALSE(dm.CreateMissingTables());
    ASSERT_EQ(messages.seen().size(), 1);
    EXPECT_EQ(messages.seen()[0].icon, MessageRequest::Icon::Error);
}

// ---- NextSerialNo

struct SerialCase {
    const char *name;
    const char *table;
    const char *key;
    int width;
    QStringList stored;
    // When true, the first number is returned without running any query, whatever rows the table
    // holds.
    bool datasetEmpty;
    const char *expected; // nullptr: refused
};

// Reuses the open connection of CreateMissingTablesTest.
class NextSerialNoTest : public CreateMissingTablesTest {};

TEST_P(NextSerialNoTest, NumbersAndPadding) {
    ASSERT_TRUE(dm.CreateMissingTables());
    // Traced cases: the maximum 00000009 plus 1 is 10, padded to width 8 as "00000010"; the
    // maximum of 099 and 005 gives 100; the column default "-1" is not counted, so {"-1","004"}
    // gives 005 and {"-1"} alone gives 001. At width 3, 999 would need 1000, which does not fit,
    // so the call throws.
    const SerialCase cases[] = {
        {"empty journal", "RZK", "F104_01", 8, {}, true, "00000001"},
        {"empty dataset runs no query", "LCK", "F101_01", 3, {"007"}, true, "001"},
        {"nine to ten", "RZK", "F104_01", 8, {"00000003", "00000009"}, false, "00000010"},
        {"carry to three digits", "LCK", "F101_01", 3, {"099", "005"}, false, "100"},
        {"column default ignored", "LBK", "F102_01", 3, {"-1", "004"}, false, "005"},
        {"only the column default", "LBK", "F102_01", 3, {"-1"}, false, "001"},
        {"eight digits full", "KRYDK", "F106_01", 8, {"99999998"}, false, "99999999"},
        {"three digits used up", "LCK", "F101_01", 3, {"999"}, false, nullptr},
        {"eight digits used up", "KRXFK", "F105_01", 8, {"99999999"}, false, nullptr},
    };
    for (const SerialCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QString::fromUtf8(c.table);
        const QString key = QString::fromUtf8(c.key);
        // Each case starts from an empty table, so no case sees the rows of another.
        exec(QStringLiteral("delete from ") + table);
        for (const QString &k : c.stored) {
            // LCK and LBK need only their key, since every other column has a default. RZK also
            // needs its date, which has no default, and a room. k.right(4) gives each row its own
            // room, because F104_16 defaults to open and only one open row is allowed per room.
            if (table == QLatin1String("LCK") || table == QLatin1String("LBK"))
                exec(QStringLiteral("insert into %1 (%2) values ('%3')").arg(table, key, k));
            else if (table == QLatin1String("RZK"))
                exec(QStringLiteral(
                         "insert into RZK (F104_01, F104_02, F104_15) values ('%1', '%2', '2024-01-01')")
                         .arg(k, k.right(4)));
            else if (table == QLatin1String("KRYDK"))
                exec(QStringLiteral("insert into KRYDK (F106_01, F106_11) values ('%1', '2024-01-01')")
                         .arg(k));
            else
                exec(QStringLiteral("insert into KRXFK (F105_01, F105_09, F105_10, F105_11) values ('%1', "
                                    "'2024-01-01', '2024-01-01', '2024-01')")
                         .arg(k));
        }
        // Closed first, so the isActive check below reflects only this call.
        dm.QADOT.close();
        if (c.expected) {
            EXPECT_EQ(NextSerialNo(dm, table, key, c.width, c.datasetEmpty), QString::fromUtf8(c.expected));
            if (c.datasetEmpty) {
                EXPECT_FALSE(dm.QADOT.isActive()) << "no query for an empty dataset";
            }
        } else {
            try {
                NextSerialNo(dm, table, key, c.width, c.datasetEmpty);
                ADD_FAILURE() << "a number past the width was handed out";
            } catch (const Error &e) {
                // The refusal is an Error whose message contains "编号已用完".
                EXPECT_TRUE(e.message().contains(QStringLiteral("编号已用完"))) << e.message().toStdString();
            }
        }
    }
}

TEST_P(NextSerialNoTest, AnUnreadableMaximumIsAnError) {
    ASSERT_TRUE(dm.CreateMissingTables());
    // "A12" makes the stored maximum non-numeric, which must throw rather than produce a number.
    // An unknown table must throw as well.
    exec(QStringLiteral("insert into FJK (F103_01) values ('A12')"));
    EXPECT_THROW(NextSerialNo(dm, QStringLiteral("FJK"), QStringLiteral("F103_01"), 4, false), Error);
    EXPECT_THROW(NextSerialNo(dm, QStringLiteral("NOSUCH"), QStringLiteral("F1"), 3, false), Error);
}

// ---- date filters

class DateFilterTest : public CreateMissingTablesTest {
protected:
    // Runs "select key from table where <fragment> order by key" with the fragment's own
    // parameters and collects the key values in that order.
    QStringList keys(const QString &table, const QString &key, const SqlFilter &f) {
        EXPECT_TRUE(dm.OpenSql(
            dm.QADO, QStringLiteral("select %1 from %2 where %3 order by %1").arg(key, table, f.sql),
            f.params))
            << dm.lastError().toStdString();
        QStringList list;
        for (dm.QADO.first(); !dm.QADO.eof(); dm.QADO.next())
            list << dm.QADO.fieldByName(key).asString();
        return list;
    }
};

// The times sit on both sides of midnight. The day filter for 2024-05-10 takes 00:00:00 and
// 23:59:59 of that day (rows 2 and 3) but not the seconds on either side. The range 10th to 11th
// covers the whole of the 11th, giving rows 2 to 4. The range from the 12th to the 12th gives row
// 5.
TEST_P(DateFilterTest, DaysAndRanges) {
    ASSERT_TRUE(dm.CreateMissingTables());
    const char *times[] = {"2024-05-09 23:59:59", "2024-05-10 00:00:00", "2024-05-10 23:59:59",
                           "2024-05-11 00:00:00", "2024-05-12 08:30:00"};
    int n = 0;
    for (const char *t : times) {
        ++n;
        platform::Command::run(
            db, QStringLiteral("insert into RZK (F104_01, F104_02, F104_15) values (:k, :room, :t)"),
            {{"k", QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'))},
             {"room", QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'))},
             {"t",
              db.toStorage(QDateTime::fromString(QString::fromUtf8(t), QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           ColumnType::DateTime)}});
    }
    EXPECT_EQ(keys("RZK", "F104_01", DayFilter("F104_15", "day", QDate(2024, 5, 10))),
              (QStringList{"00000002", "00000003"}));
    EXPECT_EQ(keys("RZK", "F104_01", DayRangeFilter("F104_15", "d", QDate(2024, 5, 10), QDate(2024, 5, 11))),
              (QStringList{"00000002", "00000003", "00000004"}));
    EXPECT_EQ(keys("RZK", "F104_01", DayRangeFilter("F104_15", "d", QDate(2024, 5, 12), QDate(2024, 5, 12))),
              (QStringList{"00000005"}));
    EXPECT_TRUE(keys("RZK", "F104_01", DayFilter("F104_15", "day", QDate(2024, 5, 13))).isEmpty());

    // Two fragments in one statement, bound under their own names.
    const SqlFilter a = DayFilter("F104_15", "a", QDate(2024, 5, 10));
    const SqlFilter b = DayRangeFilter("F104_15", "b", QDate(2024, 5, 9), QDate(2024, 5, 10));
    SqlFilter both{a.sql + QStringLiteral(" and ") + b.sql, a.params};
    both.params.insert(b.params);
    EXPECT_EQ(keys("RZK", "F104_01", both), (QStringList{"00000002", "00000003"}));
}

// The month filter takes any day of the month: the 17th of May selects all of May (rows 2 and 3),
// without 04-30 23:59:59 or 06-01 00:00:00. The year filter on the "yyyy-MM" text matches by year:
// 2024 gives rows 1 to 4 and 6, and 2023 gives row 5.
TEST_P(DateFilterTest, MonthsAndYears) {
    ASSERT_TRUE(dm.CreateMissingTables());
    const char *rows[][2] = {{"2024-04-30 23:59:59", "2024-04"}, {"2024-05-01 00:00:00", "2024-05"},
                             {"2024-05-31 23:59:59", "2024-05"}, {"2024-06-01 00:00:00", "2024-06"},
                             {"2023-12-31 12:00:00", "2023-12"}, {"2024-12-31 12:00:00", "2024-12"}};
    int n = 0;
    for (const auto &r : rows) {
        ++n;
        const QDateTime t =
            QDateTime::fromString(QString::fromUtf8(r[0]), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        platform::Command::run(
            db,
            QStringLiteral("insert into KRXFK (F105_01, F105_09, F105_10, F105_11) values (:k, :t, :d, :m)"),
            {{"k", QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'))},
             {"room", QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'))},
             {"t", db.toStorage(t, ColumnType::DateTime)},
             {"d", db.toStorage(QDateTime(t.date(), QTime(0, 0)), ColumnType::DateTime)},
             {"m", QString::fromUtf8(r[1])}});
    }
    EXPECT_EQ(keys("KRXFK", "F105_01", MonthFilter("F105_09", "m", QDate(2024, 5, 17))),
              (QStringList{"00000002", "00000003"}));
    EXPECT_EQ(keys("KRXFK", "F105_01", MonthFilter("F105_10", "m", QDate(2024, 12, 1))),
              (QStringList{"00000006"}));
    EXPECT_EQ(keys("KRXFK", "F105_01", YearOfMonthTextFilter("F105_11", "y", 2024)),
              (QStringList{"00000001", "00000002", "00000003", "00000004", "00000006"}));
    EXPECT_EQ(keys("KRXFK", "F105_01", YearOfMonthTextFilter("F105_11", "y", 2023)),
              (QStringList{"00000005"}));
}

} // namespace

// Each parameterised fixture is instantiated by the macro, so every test above runs once per
// engine.
LUMVARD_ON_BOTH_ENGINES(SchemaTest);
LUMVARD_ON_BOTH_ENGINES(CreateMissingTablesTest);
LUMVARD_ON_BOTH_ENGINES(NextSerialNoTest);
LUMVARD_ON_BOTH_ENGINES(DateFilterTest);
