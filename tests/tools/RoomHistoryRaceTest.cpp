// Two workstations adding rooms at the same moment, each its own process: the same number comes in
// once, with one entry in the rooms' history and nothing of the refused one; two numbers both come
// in, each with its entry.
#include "support/Engines.h"
#include "support/ToolRun.h"

#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "ToolPaths.h"

using namespace lumvard;

namespace {

class RoomHistoryRaceTest : public test::EngineTest {
protected:
    test::ToolRun race(const QString &scenarios) {
        const QString name = isPostgres() ? scratch->settings().database : scratch->settings().filePath;
        return test::runTool(QStringLiteral(LUMVARD_SOAK_PATH),
                             {QStringLiteral("race"), QStringLiteral("--engine"),
                              isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"),
                              QStringLiteral("--db"), name, QStringLiteral("--scenario"), scenarios,
                              QStringLiteral("--rounds"), QStringLiteral("6")},
                             60000);
    }
    // "room entered left" of the history, and the room numbers.
    QStringList state() {
        QStringList out;
        QSqlQuery q = db.run(QStringLiteral("select F118_01, F118_03, F118_04 from FBDK order by F118_01"));
        while (q.next())
            out << QStringLiteral("%1 %2 %3")
                       .arg(q.value(0).toString().trimmed(), q.value(1).toString().left(10),
                            q.value(2).isNull() ? QStringLiteral("-") : q.value(2).toString());
        q.finish();
        q = db.run(QStringLiteral("select F103_01 from FJK order by F103_01"));
        while (q.next())
            out << q.value(0).toString().trimmed();
        return out;
    }
};

TEST_P(RoomHistoryRaceTest, EachRoomAddedComesInOnceWithItsHistory) {
    ASSERT_TRUE(QFile::exists(QStringLiteral(LUMVARD_SOAK_PATH))) << "build the lumvard-soak target";
    const test::ToolRun run = race(QStringLiteral("addapart,addsame"));
    const std::string out = (run.out + run.err).toStdString();
    ASSERT_EQ(run.exitCode, 0) << out;
    EXPECT_TRUE(run.out.contains(QStringLiteral("races sound"))) << out;
    for (const char *summary :
         {"addapart on %1: 6 rounds, side 0 won 6, side 1 won 6", "addsame on %1: 6 rounds, side 0 won "})
        EXPECT_TRUE(run.out.contains(QString::fromLatin1(summary).arg(
            isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"))))
            << summary << "\n"
            << out;
    // After the last round (both at once): one 0109, and one entry of it.
    EXPECT_EQ(state(), QStringList({"0109 2026-03-02 -", "0101", "0102", "0103", "0104", "0109"})) << out;
}

LUMVARD_ON_BOTH_ENGINES(RoomHistoryRaceTest);

} // namespace
