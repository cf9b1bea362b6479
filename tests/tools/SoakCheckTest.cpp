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
    int exitCode = -1;
    QString out;
};

// One planted violation: statements run on the sound database, lines added to a second workstation's
// log, and the text the listing must hold.
struct Plant {
    const char *name;
    QStringList statements;
    QStringList extraLog;
    const char *expected;
};

class SoakCheckTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const TableEntry &e : TableCatalogue()) {
            QStringList create;
            BuildCreateStatements(e.table, engine(), create);
            for (const QString &sql : create)
                platform::Command::run(db, sql);
        }
        plantSoundSales();
    }

    // Back to the sound sales: every row replanted, the open-row indexes back in place.
    void reset() {
        platform::Transaction t(db);
        for (const char *table : {"FJK", "RZK", "KRYDK", "KRXFK", "SKLSK"})
            platform::Command::run(db, QStringLiteral("Delete From ") + QString::fromLatin1(table));
        for (const char *table : {"RZK", "KRYDK"}) {
            QStringList create;
            BuildCreateStatements(QString::fromLatin1(table), engine(), create);
            platform::Command::run(db, QStringLiteral("DROP INDEX IF EXISTS UX_%1_OpenRoom").arg(table));
            for (const QString &sql : create) // the open-row index; the plain indexes were never dropped
                if (sql.contains(QStringLiteral("UX_%1_OpenRoom").arg(QString::fromLatin1(table))))
                    platform::Command::run(db, sql);
        }
        plantSoundSales();
        t.commit();
    }

    // Four rooms in every state, with the rows and the log lines that explain them.
    void plantSoundSales() {
        const QDateTime at(QDate(2026, 3, 2), QTime(9, 0));
        const QString room = QStringLiteral("Insert into FJK (F103_01, F103_04) values (:room, :status)");
        for (const auto &[no, status] : {std::pair{"0101", "入住房"}, std::pair{"0102", "预定房"},
                                         std::pair{"0103", "空房间"}, std::pair{"0104", "打扫中"}})
            platform::Command::run(db, room,
                                   {{"room", QString::fromUtf8(no)}, {"status", QString::fromUtf8(status)}});
        const QString checkIn =
            QStringLiteral("Insert into RZK (F104_01, F104_02, F104_06, F104_07, F104_08, "
                           "F104_15, F104_16) values (:no, :room, :price, :deposit, "
                           ":total, :at, :open)");
        platform::Command::run(db, checkIn,
                               {{"no", "00000001"},
                                {"room", "0101"},
                                {"price", 100.0},
                                {"deposit", 150.5},
                                {"total", 250.5},
                                {"at", at},
                                {"open", QStringLiteral("否")}});
        platform::Command::run(db, checkIn,
                               {{"no", "00000002"},
                                {"room", "0103"},
                                {"price", 120.0},
                                {"deposit", 200.0},
                                {"total", 320.0},
                                {"at", at},
                                {"open", QStringLiteral("是")}});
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
        platform::Command::run(
            db,
            QStringLiteral("Insert into KRXFK (F105_01, F105_02, F105_07, F105_09, F105_10, F105_11) "
                           "values (:no, :room, 120, :at, :at, :month)"),
            {{"no", "00000001"}, {"room", "0103"}, {"at", at}, {"month", "2026-03"}});
        // The settled stay's ledger: its deposit, paid back, and the room charge collected.
        int payment = 0;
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
        soundLog = {
            "CHECKIN\t00000001\t0101\t100.00",  "DEPOSIT\t00000001\t50.50",
            "RESERVE\t00000001\t0103",          "TAKEUP\t00000001\t00000002\t0103\t200.00",
            "SETTLE\t00000001\t00000002\t0103", "RESERVE\t00000002\t0102",
            "RESERVE\t00000003\t0104",          "CANCEL\t00000003\t0104",
        };
    }

    QString writeLog(const QString &name, const QStringList &lines) {
        const QString path = logs.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return path;
    }

    CheckRun check(const QStringList &extraLog) {
        if (!QFile::exists(soakTool())) {
            ADD_FAILURE() << "no " << soakTool().toStdString() << ": build the lumvard-soak target";
            return {};
        }
        const QString name = isPostgres() ? scratch->settings().database : scratch->settings().filePath;
        QStringList args{QStringLiteral("check"),
                         QStringLiteral("--engine"),
                         isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"),
                         QStringLiteral("--db"),
                         name,
                         writeLog(QStringLiteral("worker-0.log"), soundLog),
                         writeLog(QStringLiteral("worker-1.log"), extraLog)};
        const test::ToolRun run = test::runTool(soakTool(), args);
        return {run.exitCode, run.out + run.err};
    }

    QStringList soundLog;
    QTemporaryDir logs;
};

TEST_P(SoakCheckTest, SoundSalesPass) {
    const CheckRun r = check({});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("invariants hold"))) << r.out.toStdString();
}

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
    };
    for (const Plant &p : plants) {
        SCOPED_TRACE(p.name);
        reset();
        for (const QString &sql : p.statements)
            platform::Command::run(db, sql);
        const CheckRun r = check(p.extraLog);
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(p.expected))) << r.out.toStdString();
    }
}

TEST_P(SoakCheckTest, UnreachableDatabaseIsASetUpFailureNotAPass) {
    const test::ToolRun r = test::runTool(
        soakTool(),
        {QStringLiteral("check"), QStringLiteral("--engine"),
         isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"), QStringLiteral("--db"),
         isPostgres() ? QStringLiteral("no_such_soak_db") : logs.filePath(QStringLiteral("none.mdb"))});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
}

LUMVARD_ON_BOTH_ENGINES(SoakCheckTest);

} // namespace
