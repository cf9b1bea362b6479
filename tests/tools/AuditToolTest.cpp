// lumvard-audit as its systemd timer runs it: at the configured time it closes every business day
// nobody closed, one by one, with the safe choices, and backs the database up; before the time, or
// switched off, it does nothing; a time that is no time is a failure named.
#include "foundation/XIniDec.h"
#include "platform/Connection.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ToolPaths.h"
#include "support/ToolRun.h"

using namespace lumvard;

namespace {

// Each test gets its own program folder inside a temporary directory, a database made by
// lumvard-mkdb, and an open connection through which the tests read what the tool changed.
class AuditToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = tmp.filePath(QStringLiteral("program"));
        ASSERT_TRUE(QDir().mkpath(dir));
        file = QDir(dir).filePath(QStringLiteral("Hotel.mdb"));
        // The database must be named Hotel.mdb in the program folder, because configure points the
        // tool at it through XDBName "Hotel".
        ASSERT_EQ(test::runTool(QStringLiteral(LUMVARD_MKDB_PATH), {file}).exitCode, 0);
        platform::ConnectionSettings s;
        s.filePath = file;
        ASSERT_TRUE(db.open(s));
        // The first business day, and a guest in 0101 since then, due out on the 3rd.
        for (const char *sql :
             {"insert into YYRK (F116_01, F116_02, F116_03) values ('2026-12-01', '营业中', '2026-12-01 "
              "00:00:00')",
              "insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) values ('0101', '标准间', "
              "'一楼', "
              "'入住房', 200)",
              "insert into RZK (F104_01, F104_02, F104_06, F104_09, F104_15, F104_16) values ('00000001', "
              "'0101', 200, '王五', '2026-12-01 14:00:00', '否')",
              "insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0101', '2026-12-01', '入住', "
              "'00000001'), ('0101', '2026-12-02', '入住', '00000001')"})
            db.run(QString::fromUtf8(sql)).finish();
    }
    // With nullopt the YeShenShiJian key is left out, so the tool uses its default time (04:00, as
    // the first test shows); an empty string writes the key empty, which the second test shows
    // switches the close off. A later call replaces the earlier value for the next run.
    void configure(const std::optional<QString> &time) {
        TXIni ini;
        ini.CreateEmpty();
        ini.WriteValue(QStringLiteral("DBType"), QStringLiteral("Access"));
        ini.WriteValue(QStringLiteral("XDBName"), QStringLiteral("Hotel"));
        if (time) ini.WriteValue(QStringLiteral("YeShenShiJian"), *time);
        ini.Save(QDir(dir).filePath(QStringLiteral("Quarn.XIX")), 1, QStringLiteral("Quarn.XIX"));
    }
    // A fixed --now makes each run independent of the real clock.
    test::ToolRun audit(const char *now) {
        return test::runTool(QStringLiteral(LUMVARD_AUDIT_PATH),
                             {dir, QStringLiteral("--now"), QString::fromLatin1(now)});
    }
    // One line per business day in date order, giving date, status and F116_05; an open day has an
    // empty F116_05, hence the trailing space in "2026-12-04 营业中 \n".
    QString days() {
        QString out;
        QSqlQuery q = db.run(QStringLiteral("select F116_01, F116_02, F116_05 from YYRK order by F116_01"));
        while (q.next())
            out += QStringLiteral("%1 %2 %3\n")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return out;
    }
    int roomCharges() {
        QSqlQuery q = db.run(QStringLiteral("select count(*) from XFRZK where F112_14='房费'"));
        // -1 marks a count query that returned no row, so it cannot be confused with zero charges.
        return q.next() ? q.value(0).toInt() : -1;
    }

    QTemporaryDir tmp;
    QString dir, file;
    platform::Connection db;
};

TEST_F(AuditToolTest, ClosesTheMissedDaysInOrderAtTheDefaultTime) {
    configure(std::nullopt);
    const QString before = days();
    // At 03:59 on the 2nd the 1st is overdue but the 04:00 time has not come, so nothing may
    // change.
    test::ToolRun early = audit("2026-12-02T03:59:00");
    EXPECT_EQ(early.exitCode, 0) << early.err.toStdString();
    EXPECT_EQ(days(), before) << "not yet 04:00";

    // At 04:10 on the 4th the days 1 to 3 are closed in order and the 4th is opened. That gives
    // one room charge per closed night, 3 in all, because the guest due out on the 3rd was not
    // checked out and the close extends the stay instead.
    const test::ToolRun run = audit("2026-12-04T04:10:00");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(days(), QStringLiteral("2026-12-01 已夜审 自动夜审\n2026-12-02 已夜审 自动夜审\n"
                                     "2026-12-03 已夜审 自动夜审\n2026-12-04 营业中 \n"));
    EXPECT_EQ(roomCharges(), 3) << "the overstay extended and charged on the 3rd";
    EXPECT_TRUE(run.out.contains(QStringLiteral("续住一晚"))) << run.out.toStdString();
    EXPECT_FALSE(QDir(QDir(dir).filePath(QStringLiteral("Backup")))
                     .entryList({QStringLiteral("Hotel-*.mdb")}, QDir::Files)
                     .isEmpty())
        << "one backup after the close";
    // A second run the same morning finds days 1 to 3 already closed, so the charge count must
    // stay at 3.
    EXPECT_EQ(audit("2026-12-04T05:00:00").exitCode, 0);
    EXPECT_EQ(roomCharges(), 3) << "nothing closed twice";
}

TEST_F(AuditToolTest, SwitchedOffOrMisconfiguredItClosesNothing) {
    // Captured before configure, since writing the configuration does not touch the database.
    const QString before = days();
    configure(QString());
    EXPECT_EQ(audit("2026-12-04T04:10:00").exitCode, 0);
    EXPECT_EQ(days(), before);
    configure(QStringLiteral("四点"));
    const test::ToolRun bad = audit("2026-12-04T04:10:00");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("YeShenShiJian"))) << bad.err.toStdString();
    EXPECT_EQ(days(), before);
    // A --now value that is not a time exits with 2, a code distinct from the 1 given for a bad
    // configuration.
    EXPECT_EQ(
        test::runTool(QStringLiteral(LUMVARD_AUDIT_PATH), {dir, QStringLiteral("--now"), QStringLiteral("x")})
            .exitCode,
        2);
}

} // namespace
