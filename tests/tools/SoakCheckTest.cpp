// The soak's invariant checker: a sound database passes, and each kind of planted violation is named.
#include "data/SqlCreateTable.h"
#include "platform/Command.h"
#include "support/Engines.h"
#include "support/ToolRun.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ToolPaths.h"

using namespace lumvard;

namespace {

// Uses LUMVARD_SOAK_PATH when the build defines it, and otherwise a path relative to the running
// test binary's directory. check() reports a failure instead of running when nothing is at this
// path.
QString soakTool() {
#ifdef LUMVARD_SOAK_PATH
    return QStringLiteral(LUMVARD_SOAK_PATH);
#else
    // Built beside the other tools: build/tools/lumvard-soak next to build/tests/core_tests.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/lumvard-soak");
#endif
}

// What the checker printed, on either stream, and how it ended.
struct CheckRun {
    // Stays -1 when check() returns early because the tool is missing, so such a run never reads
    // as a pass (0) or a named violation (1).
    int exitCode = -1;
    // Standard output followed by standard error, so the expected text is found whichever stream
    // the checker wrote it to.
    QString out;
};

// One planted violation: statements run on the sound database, lines added to a second workstation's
// log, and the text the listing must hold.
struct Plant {
    // Used only as the SCOPED_TRACE label, so a failing plant can be told apart from the others in
    // the loop.
    const char *name;
    // Run in order after reset(). Empty when the violation lives only in the log.
    QStringList statements;
    QStringList extraLog;
    // A UTF-8 substring that must appear somewhere in the checker's combined output.
    const char *expected;
};

// Runs on both engines. SetUp builds the schema and plants the sound data once, and each plant
// loop calls reset() to get that state back before planting its violation.
class SoakCheckTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skipped or failed base setup leaves no usable db, so nothing further is created.
        if (IsSkipped() || HasFatalFailure()) return;
        // Runs every statement BuildCreateStatements yields for each table, including the
        // UX_*_OpenRoom indexes that reset() later searches for by name.
        for (const TableEntry &e : TableCatalogue()) {
            QStringList create;
            BuildCreateStatements(e.table, engine(), create);
            for (const QString &sql : create)
                platform::Command::run(db, sql);
        }
        // The fixture starts from the same rows that reset() replants, so the first plant and the
        // later ones see the same database.
        plantSoundSales();
    }

    // Back to the sound sales: every row replanted, the open-row indexes back in place.
    void reset() {
        // The whole reset runs inside one transaction and is committed only at its end.
        platform::Transaction t(db);
        // The rooms last: the rooms' guard keeps a room with a guest in.
        for (const char *table : {"RZK", "KRYDK", "KRXFK", "SKLSK", "YDDK", "FJK"})
            platform::Command::run(db, QStringLiteral("Delete From ") + QString::fromLatin1(table));
        // The calendar may have lost its key.
        platform::Command::run(db, QStringLiteral("DROP TABLE FJRQK"));
        // FJRQK is rebuilt from its create statements rather than emptied, because the "night held
        // twice" plant replaces it with a copy that lacks the key.
        QStringList calendar;
        BuildCreateStatements(QStringLiteral("FJRQK"), engine(), calendar);
        for (const QString &sql : calendar)
            platform::Command::run(db, sql);
        // Plants drop these two open-row indexes. Only the statement naming the index is rerun,
        // because the other create statements would try to make a table that already exists.
        for (const char *table : {"RZK", "KRYDK"}) {
            QStringList create;
            BuildCreateStatements(QString::fromLatin1(table), engine(), create);
            // IF EXISTS covers the plants that left the index in place.
            platform::Command::run(db, QStringLiteral("DROP INDEX IF EXISTS UX_%1_OpenRoom").arg(table));
            for (const QString &sql : create) // the open-row index; the plain indexes were never dropped
                if (sql.contains(QStringLiteral("UX_%1_OpenRoom").arg(QString::fromLatin1(table))))
                    platform::Command::run(db, sql);
        }
        // Replanted inside the same transaction, so the database is committed with all of the
        // sound rows together.
        plantSoundSales();
        t.commit();
    }

    // Four rooms in every state, with the rows and the log lines that explain them.
    void plantSoundSales() {
        // Every row is stamped 2026-03-02 09:00, the day check() passes as --today by default.
        const QDateTime at(QDate(2026, 3, 2), QTime(9, 0));
        // One room per status string, 0101 to 0104, so each status has a room the checker can
        // read.
        const QString room = QStringLiteral("Insert into FJK (F103_01, F103_04) values (:room, :status)");
        for (const auto &[no, status] : {std::pair{"0101", "入住房"}, std::pair{"0102", "预定房"},
                                         std::pair{"0103", "空房间"}, std::pair{"0104", "打扫中"}})
            platform::Command::run(db, room,
                                   {{"room", QString::fromUtf8(no)}, {"status", QString::fromUtf8(status)}});
        // Stay 00000001 keeps total = price + deposit: 100 + 150.5 = 250.5. Its log lines accept
        // 100.00 at check-in plus a 50.50 supplement, and 100.00 + 50.50 = 150.50, the stored
        // deposit.
        const QString checkIn =
            QStringLiteral("Insert into RZK (F104_01, F104_02, F104_06, F104_07, F104_08, "
                           "F104_15, F104_16) values (:no, :room, :price, :deposit, "
                           ":total, :at, :open)");
        // F104_16 '否' marks this stay open. The "check-in closed without settlement" plant flips
        // it to '是' on the same row.
        platform::Command::run(db, checkIn,
                               {{"no", "00000001"},
                                {"room", "0101"},
                                {"price", 100.0},
                                {"deposit", 150.5},
                                {"total", 250.5},
                                {"at", at},
                                {"open", QStringLiteral("否")}});
        // Stay 00000002 in 0103 is closed ('是'): 120 + 200 = 320, and settlement 00000001 closes
        // it.
        platform::Command::run(db, checkIn,
                               {{"no", "00000002"},
                                {"room", "0103"},
                                {"price", 120.0},
                                {"deposit", 200.0},
                                {"total", 320.0},
                                {"at", at},
                                {"open", QStringLiteral("是")}});
        // Reservation 00000001 on 0103 is closed, taken up by stay 00000002. Reservation 00000002
        // on 0102 stays open. Reservation 00000003 on 0104 is closed by its CANCEL line.
        const QString reservation = QStringLiteral(
            "Insert into KRYDK (F106_01, F106_03, F106_11, F106_13) values (:no, :room, :at, :open)");
        for (const auto &[no, r, open] :
             {std::tuple{"00000001", "0103", "是"}, std::tuple{"00000002", "0102", "否"},
              std::tuple{"00000003", "0104", "是"}})
            platform::Command::run(db, reservation,
                                   {{"no", QString::fromUtf8(no)},
                                    {"room", QString::fromUtf8(r)},
                                    {"at", at},
                                    {"open", QString::fromUtf8(open)}});
        // Settlement 00000001 closes stay 00000002 with the 120 room charge, the figure that the
        // posted-revenue plant compares 100.00 against.
        platform::Command::run(
            db,
            QStringLiteral("Insert into KRXFK (F105_01, F105_02, F105_07, F105_09, F105_10, F105_11) "
                           "values (:no, :room, 120, :at, :at, :month)"),
            {{"no", "00000001"}, {"room", "0103"}, {"at", at}, {"month", "2026-03"}});
        // The settled stay's ledger: its deposit, paid back, and the room charge collected.
        int payment = 0;
        // All three rows belong to stay 00000002: 200 − 200 + 120 = 120, matching its charge.
        // Deleting the 结算 row leaves payments of 0.00 against charges of 120.00.
        for (const auto &[kind, amount] :
             {std::pair{"押金", 200.0}, std::pair{"退款", -200.0}, std::pair{"结算", 120.0}})
            platform::Command::run(
                db,
                QStringLiteral("Insert into SKLSK (F111_01, F111_02, F111_04, F111_06, F111_09, "
                               "F111_10) values (:no, :at, :kind, :amount, '入住', '00000002')"),
                {{"no", QString::number(++payment).rightJustified(8, QLatin1Char('0'))},
                 {"at", at},
                 {"kind", QString::fromUtf8(kind)},
                 {"amount", amount}});
        // The calendar: the open stay and reservation hold their day, the settled stay keeps the night
        // it sold, booking 1 holds 03-05 and 03-06 of 0104; booking 2 was cancelled.
        const QString booking = QStringLiteral(
            "Insert into YDDK (F109_01, F109_02, F109_03, F109_10, F109_11, F109_13) values (:no, :room, "
            ":arrival, :departure, :status, :at)");
        // Arrival 03-05 and departure 03-07 give the nights 03-05 and 03-06; the departure day is
        // not held.
        platform::Command::run(db, booking,
                               {{"no", "00000001"},
                                {"room", "0104"},
                                {"arrival", "2026-03-05"},
                                {"departure", "2026-03-07"},
                                {"status", QStringLiteral("预订")},
                                {"at", at}});
        // Cancelled with 已取消, so it must hold no night. The "cancelled booking keeping a night"
        // plant gives it one.
        platform::Command::run(db, booking,
                               {{"no", "00000002"},
                                {"room", "0103"},
                                {"arrival", "2026-03-09"},
                                {"departure", "2026-03-11"},
                                {"status", QStringLiteral("已取消")},
                                {"at", at}});
        // FJRQK rows are keyed by room and night, with the holder's kind and number. The open stay
        // and open reservation each hold 03-02, the settled stay keeps the night it sold, and
        // booking 00000001 holds its two nights.
        const QString night = QStringLiteral(
            "Insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values (:room, :night, :kind, :holder)");
        for (const auto &[r, n, kind, holder] : {std::tuple{"0101", "2026-03-02", "入住", "00000001"},
                                                 std::tuple{"0102", "2026-03-02", "预定", "00000002"},
                                                 std::tuple{"0103", "2026-03-02", "入住", "00000002"},
                                                 std::tuple{"0104", "2026-03-05", "预订", "00000001"},
                                                 std::tuple{"0104", "2026-03-06", "预订", "00000001"}})
            platform::Command::run(db, night,
                                   {{"room", QString::fromUtf8(r)},
                                    {"night", QString::fromUtf8(n)},
                                    {"kind", QString::fromUtf8(kind)},
                                    {"holder", QString::fromUtf8(holder)}});
        soundLog = {
            "CHECKIN\t00000001\t0101\t100.00",
            "DEPOSIT\t00000001\t50.50",
            "RESERVE\t00000001\t0103",
            "TAKEUP\t00000001\t00000002\t0103\t200.00",
            "SETTLE\t00000001\t00000002\t0103",
            "RESERVE\t00000002\t0102",
            "RESERVE\t00000003\t0104",
            "CANCEL\t00000003\t0104",
            "BOOK\t00000001\t0104",
            "BOOK\t00000002\t0103",
            "BCLOSE\t00000002\t已取消",
        };
    }

    // Writes the lines to the temporary directory as UTF-8, one per line with a trailing newline,
    // replacing any earlier file of the same name. An empty list leaves a file holding a single
    // newline.
    QString writeLog(const QString &name, const QStringList &lines) {
        const QString path = logs.filePath(name);
        QFile f(path);
        // EXPECT rather than ASSERT, because this helper returns a value and ASSERT cannot return
        // from it.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return path;
    }

    // The checker gets the engine, the database, the day it treats as today and two logs: the
    // sound worker-0 log, and the plant's extra lines as worker-1.
    CheckRun check(const QStringList &extraLog, const char *today = "2026-03-02") {
        if (!QFile::exists(soakTool())) {
            ADD_FAILURE() << "no " << soakTool().toStdString() << ": build the lumvard-soak target";
            return {};
        }
        // PostgreSQL is named by database name and SQLite by file path, both taken from the
        // scratch settings.
        const QString name = isPostgres() ? scratch->settings().database : scratch->settings().filePath;
        QStringList args{QStringLiteral("check"),
                         QStringLiteral("--engine"),
                         isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"),
                         QStringLiteral("--db"),
                         name,
                         QStringLiteral("--today"),
                         QString::fromLatin1(today),
                         writeLog(QStringLiteral("worker-0.log"), soundLog),
                         writeLog(QStringLiteral("worker-1.log"), extraLog)};
        // Runs with runTool's default time limit, unlike the 30000 given in the mkdb tests.
        const test::ToolRun run = test::runTool(soakTool(), args);
        return {run.exitCode, run.out + run.err};
    }

    QStringList soundLog;
    QTemporaryDir logs;
};

// The unchanged database with an empty second log must pass with exit 0 and say so.
TEST_P(SoakCheckTest, SoundSalesPass) {
    const CheckRun r = check({});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("invariants hold"))) << r.out.toStdString();
}

// Each plant breaks one rule against the sound state. Most either change rows or add log lines,
// not both, so the named message can only come from that one rule.
TEST_P(SoakCheckTest, EachPlantedViolationIsNamed) {
    const Plant plants[] = {
        {"second open check-in",
         {"DROP INDEX UX_RZK_OpenRoom",
          "Insert into RZK (F104_01, F104_02, F104_06, F104_07, F104_08, F104_15) "
          "values ('00000003', '0101', 100, 10, 110, '2026-03-02 10:00:00')"},
         {"CHECKIN\t00000003\t0101\t10.00"},
         "room 0101 has 2 open check-ins (00000001, 00000003)"},
        {"second open reservation",
         {"DROP INDEX UX_KRYDK_OpenRoom",
          "Insert into KRYDK (F106_01, F106_03, F106_11) values ('00000004', '0102', '2026-03-02 10:00:00')"},
         {"RESERVE\t00000004\t0102"},
         "room 0102 has 2 open reservations (00000002, 00000004)"},
        {"vacant room with a guest",
         {"Update FJK set F103_04='空房间' Where F103_01='0101'"},
         {},
         "room 0101 reads 空房间 but has an open check-in (00000001)"},
        {"reserved room without a reservation",
         {"Update FJK set F103_04='预定房' Where F103_01='0103'"},
         {},
         "room 0103 reads 预定房 but has no open check-in or reservation"},
        {"check-in closed without settlement",
         {"Update RZK set F104_16='是' Where F104_01='00000001'"},
         {},
         "check-in 00000001 is closed but no settlement closed it"},
        {"settlement of a check-in left open",
         {"Insert into KRXFK (F105_01, F105_02, F105_09, F105_10, F105_11) "
          "values ('00000002', '0101', '2026-03-02 10:00:00', '2026-03-02 00:00:00', '2026-03')"},
         {"SETTLE\t00000002\t00000001\t0101"},
         "settlement 00000002 (worker 1 line 1) closes check-in 00000001, which is still open"},
        {"check-in settled twice",
         {"Insert into KRXFK (F105_01, F105_02, F105_09, F105_10, F105_11) "
          "values ('00000002', '0103', '2026-03-02 10:00:00', '2026-03-02 00:00:00', '2026-03')"},
         {"SETTLE\t00000002\t00000002\t0103"},
         "check-in 00000002 is closed by 2 settlements"},
        {"payment of a closed stay lost",
         {"Delete From SKLSK Where F111_04='结算'"},
         {},
         "check-in 00000002: payments 0.00 in the ledger, charges 120.00"},
        {"supplement lost",
         {"Update RZK set F104_07=100, F104_08=200 Where F104_01='00000001'"},
         {},
         "check-in 00000001: deposit 100.00 in the database, 150.50 accepted (1 supplements)"},
        {"supplement accepted but not added",
         {},
         {"DEPOSIT\t00000001\t0.01"},
         "check-in 00000001: deposit 150.50 in the database, 150.51 accepted (2 supplements)"},
        {"total not price plus deposit",
         {"Update RZK set F104_08=250 Where F104_01='00000001'"},
         {},
         "check-in 00000001: total 250.00 is not the actual price 100.00 plus the deposit 150.50"},
        {"number used twice",
         {},
         {"CHECKIN\t00000001\t0104\t30.00"},
         "check-in number 00000001 accepted twice (worker 0 line 1, worker 1 line 1)"},
        {"accepted but never written",
         {},
         {"RESERVE\t00000005\t0103"},
         "reservation 00000005 (worker 1 line 1) was accepted but is not in the database"},
        {"written but never accepted",
         {"Insert into KRXFK (F105_01, F105_02, F105_09, F105_10, F105_11) "
          "values ('00000009', '0104', '2026-03-02 10:00:00', '2026-03-02 00:00:00', '2026-03')"},
         {},
         "settlement 00000009 is in the database but no workstation wrote it"},
        {"reservation closed twice",
         {},
         {"CANCEL\t00000001\t0103"},
         "reservation 00000001 is closed by 2 operations"},
        {"operation failed",
         {},
         {"ERROR\tround 3 take up: deadlock detected"},
         "worker 1 line 1: an operation failed: round 3 take up: deadlock detected"},
        {"unreadable log line", {}, {"DEPOSIT\t00000001"}, "worker 1 line 1: unreadable event"},
        // The room calendar.
        {"night held twice",
         {"CREATE TABLE FJRQK2 AS SELECT * FROM FJRQK", "DROP TABLE FJRQK",
          "ALTER TABLE FJRQK2 RENAME TO FJRQK",
          "Insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0104', '2026-03-06', '预订', "
          "'00000003')"},
         {},
         "night 0104 2026-03-06 is held 2 times"},
        {"booking short of a night",
         {"Delete from FJRQK Where F110_01='0104' and F110_02='2026-03-06'"},
         {},
         "booking 00000001 (2026-03-05 to 2026-03-07) holds 2026-03-05, not its nights 2026-03-05, "
         "2026-03-06"},
        {"booking holding a night of another room",
         {"Insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0102', '2026-03-05', '预订', "
          "'00000001')"},
         {},
         "booking 00000001 of room 0104 holds night 2026-03-05 of room 0102"},
        {"cancelled booking keeping a night",
         {"Insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0103', '2026-03-09', '预订', "
          "'00000002')"},
         {},
         "night 2026-03-09 of room 0103 (预订 00000002): the booking reads 已取消"},
        {"night of a booking that does not exist",
         {"Insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0103', '2026-03-20', '预订', "
          "'00000009')"},
         {},
         "night 2026-03-20 of room 0103 (预订 00000009): no such booking"},
        {"open stay without nights",
         {"Delete from FJRQK Where F110_04='00000001' and F110_03='入住'"},
         {},
         "open check-in 00000001 (in on 2026-03-02) holds none, not a run of nights from its day"},
        {"open stay with a gap",
         {"Insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0101', '2026-03-04', '入住', "
          "'00000001')"},
         {},
         "open check-in 00000001 (in on 2026-03-02) holds 2026-03-02, 2026-03-04, not a run"},
        {"open stay starting after its day",
         {"Update FJRQK set F110_02='2026-03-03' Where F110_04='00000001' and F110_03='入住'"},
         {},
         "open check-in 00000001 (in on 2026-03-02) holds 2026-03-03, not a run"},
        {"open reservation without its night",
         {"Delete from FJRQK Where F110_01='0102'"},
         {},
         "open reservation 00000002 (made on 2026-03-02) holds none, not 2026-03-02"},
        {"closed reservation keeping its night",
         {"Insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0104', '2026-03-02', '预定', "
          "'00000003')"},
         {},
         "closed reservation 00000003 (made on 2026-03-02) holds 2026-03-02, not none"},
        {"posted room revenue short of its settlement",
         {"Update FJRQK set F110_05=100, F110_06='00000001' Where F110_04='00000002' and F110_03='入住'"},
         {},
         "settlement 00000001 posted 100.00 onto the nights of check-in 00000002, not its 120.00"},
        {"posted night naming no settlement",
         {"Update FJRQK set F110_05=120, F110_06='00000009' Where F110_04='00000002' and F110_03='入住'"},
         {},
         "check-in 00000002 names settlement 00000009, which does not exist"},
        {"settled stay keeping a night after its settlement",
         {"Insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0103', '2026-03-03', '入住', "
          "'00000002')"},
         {},
         "night 2026-03-03 of room 0103 (入住 00000002): the check-in was settled on 2026-03-02"},
        {"night of a check-in that does not exist",
         {"Insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0103', '2026-03-12', '入住', "
          "'00000007')"},
         {},
         "night 2026-03-12 of room 0103 (入住 00000007): no such check-in"},
        {"booking written but never accepted",
         {"Insert into YDDK (F109_01, F109_02, F109_03, F109_10, F109_11, F109_13) values ('00000003', "
          "'0102', '2026-03-20', '2026-03-21', '已取消', '2026-03-02 10:00:00')"},
         {},
         "booking 00000003 is in the database but no workstation wrote it"},
        {"booking accepted but never written",
         {},
         {"BOOK\t00000004\t0102"},
         "booking 00000004 (worker 1 line 1) was accepted but is not in the database"},
        {"booking closed that nobody closed",
         {"Update YDDK set F109_11='未到' Where F109_01='00000001'",
          "Delete from FJRQK Where F110_01='0104'"},
         {},
         "booking 00000001 reads 未到 but was closed by nobody"},
        {"booking closed twice",
         {},
         {"BCLOSE\t00000002\t已取消"},
         "booking 00000002 reads 已取消 but was closed by 已取消 (worker 0 line 11), 已取消 (worker 1 line "
         "1)"},
    };
    // reset() before each plant means violations never pile up, so each expected text stands
    // alone.
    for (const Plant &p : plants) {
        SCOPED_TRACE(p.name);
        reset();
        // The local file checks the rooms' guard's reference to the calendar when the calendar is made
        // again by hand.
        if (!isPostgres() && p.statements.join(QLatin1Char(' ')).contains(QStringLiteral("DROP TABLE FJRQK")))
            for (const char *guard : {"TR_FJK_InUse", "TR_FJK_Renumber"})
                platform::Command::run(db, QStringLiteral("DROP TRIGGER %1").arg(QString::fromLatin1(guard)));
        // Runs after any trigger drop, because the FJRQK rebuild in the "night held twice" plant
        // runs in this same list.
        for (const QString &sql : p.statements)
            platform::Command::run(db, sql);
        const CheckRun r = check(p.extraLog);
        // Exit 1 means violations were found, as distinct from 0 for a pass and 3 for an
        // unreachable database.
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(p.expected))) << r.out.toStdString();
    }
}

// "换房": stay 1 moved from 0101 to 0104 on its second day keeps its first night in 0101 and holds
// the next in 0104; its row names 0104. Sound as such; each plant on it is named.
TEST_P(SoakCheckTest, AMovedStayHoldsItsNightsWhereItsMovesTookIt) {
    // Stay 00000001 moves on 03-03: its row names 0104, 0101 goes to 打扫中, 0104 to 入住房, and 0104
    // holds 03-03. Reservation 00000002 also gets 03-03, with F110_07 set to 1.
    const QStringList moved{"Update RZK set F104_02='0104' Where F104_01='00000001'",
                            "Update FJK set F103_04='打扫中' Where F103_01='0101'",
                            "Update FJK set F103_04='入住房' Where F103_01='0104'",
                            "Insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0104', "
                            "'2026-03-03', '入住', '00000001')",
                            // The open reservation carried to the day of the move.
                            "Insert into FJRQK (F110_01, F110_02, F110_03, F110_04, F110_07) values ('0102', "
                            "'2026-03-03', '预定', '00000002', 1)"};
    const QStringList moveLog{"MOVE\t00000001\t0101\t0104"};
    reset();
    for (const QString &sql : moved)
        platform::Command::run(db, sql);
    // With today at 03-03, the open stay must hold 03-02 in 0101 and 03-03 in 0104, and the open
    // reservation must hold 03-03, or the sound case would fail.
    const CheckRun sound = check(moveLog, "2026-03-03");
    EXPECT_EQ(sound.exitCode, 0) << sound.out.toStdString();

    // Each plant is applied on top of the move, so only the broken part of the move is named.
    const Plant plants[] = {
        {"moved stay whose row kept its room",
         {"Update RZK set F104_02='0101' Where F104_01='00000001'",
          "Update FJK set F103_04='入住房' Where F103_01='0101'",
          "Update FJK set F103_04='打扫中' Where F103_01='0104'"},
         {},
         "check-in 00000001 (worker 0 line 1) was written for room 0101 and moved to 0104 but names room "
         "0101"},
        {"move from a room the stay was never in",
         {},
         {"MOVE\t00000001\t0102\t0104"},
         "check-in 00000001: its moves (0101, 0104) do not chain from room 0101"},
        {"moved stay's last night left behind",
         {"Update FJRQK set F110_01='0103' Where F110_02='2026-03-03' and F110_03='入住'"},
         {},
         "open check-in 00000001 of room 0104 holds its last night 2026-03-03 in room 0103"},
    };
    for (const Plant &p : plants) {
        SCOPED_TRACE(p.name);
        reset();
        // The move runs first, and the plant's statements then undo or alter part of it.
        for (const QString &sql : moved + p.statements)
            platform::Command::run(db, sql);
        // The plant's MOVE line follows the sound one, giving the chain 0101→0104 then 0102→0104,
        // which does not start from 0101.
        const CheckRun r = check(moveLog + p.extraLog, "2026-03-03");
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(p.expected))) << r.out.toStdString();
    }
}

// Points the checker at a PostgreSQL database that is not there, or at a SQLite file the temporary
// directory does not hold, and passes no logs.
TEST_P(SoakCheckTest, UnreachableDatabaseIsASetUpFailureNotAPass) {
    const test::ToolRun r = test::runTool(
        soakTool(),
        {QStringLiteral("check"), QStringLiteral("--engine"),
         isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"), QStringLiteral("--db"),
         isPostgres() ? QStringLiteral("no_such_soak_db") : logs.filePath(QStringLiteral("none.mdb"))});
    // Exit 3 keeps a setup failure apart from both a pass (0) and found violations (1).
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
}

LUMVARD_ON_BOTH_ENGINES(SoakCheckTest);

} // namespace
