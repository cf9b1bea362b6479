/*
 * Runs the mkdb tool as a child process and checks what it leaves behind. On a fresh path, every
 * catalogue table must exist and no others, RZK must have 17 columns, and a second open row for a
 * room must be refused. On an existing file, the tool must refuse with a message and leave the
 * bytes unchanged. Wrong argument counts exit with 2, and an unwritable place exits with 1 and
 * creates nothing.
 */
#include "data/SqlCreateTable.h"
#include "platform/Command.h"
#include "platform/Connection.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ToolPaths.h"
#include "support/ToolRun.h"

using namespace lumvard;

namespace {

// The tool's path comes from the build definition LUMVARD_MKDB_PATH, and 30000 is the limit handed
// to runTool for every run in this file.
test::ToolRun runMkdb(const QStringList &args) {
    return test::runTool(QStringLiteral(LUMVARD_MKDB_PATH), args, 30000);
}

TEST(MkdbTool, CreatesTheSevenTablesWithTheirRules) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Hotel.mdb"));
    const test::ToolRun r = runMkdb({file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    platform::ConnectionSettings s;
    s.filePath = file;
    platform::Connection db;
    ASSERT_TRUE(db.open(s)) << db.lastError().toStdString();
    QStringList tables;
    // Names are upper-cased so an engine that reports them in another case still matches the
    // catalogue's names.
    for (const QString &t : db.userTables())
        tables << t.toUpper();
    for (const TableEntry &e : TableCatalogue())
        EXPECT_TRUE(tables.contains(e.table)) << e.table.toStdString();
    // The count catches extra tables, which the contains loop alone would let through.
    EXPECT_EQ(tables.size(), TableCatalogue().size());
    EXPECT_EQ(db.tableSchema(QStringLiteral("RZK")).columns.size(), 17);

    // The open-row index came with the table.
    const QString insert = QStringLiteral(
        "insert into RZK (F104_01, F104_02, F104_15) values (:k, '0101', '2024-05-10 12:00:00')");
    // Both rows name room 0101 and leave F104_16 unset, so both count as open; only the open-row
    // index can refuse the second one, and it must be refused with DbError.
    platform::Command::run(db, insert, {{"k", "00000001"}});
    EXPECT_THROW(platform::Command::run(db, insert, {{"k", "00000002"}}), platform::DbError);
    db.close();
}

TEST(MkdbTool, LeavesAnExistingFileAlone) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Hotel.mdb"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file holds bytes that are not a database; the tool must exit non-zero with a message
        // rather than write over them.
        f.write("precious");
    }
    const test::ToolRun r = runMkdb({file});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(r.err.isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("precious"));
}

TEST(MkdbTool, UsageAndUnwritablePlaces) {
    // No argument and two arguments are both usage errors, reported as exit code 2.
    EXPECT_EQ(runMkdb({}).exitCode, 2);
    EXPECT_EQ(runMkdb({"a.mdb", "b.mdb"}).exitCode, 2);
    QTemporaryDir dir;
    // The parent directories do not exist, so the tool must fail with 1 and leave no file behind.
    const QString file = dir.filePath(QStringLiteral("no/such/dir/Hotel.mdb"));
    EXPECT_EQ(runMkdb({file}).exitCode, 1);
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
