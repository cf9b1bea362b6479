// "导出" on two workstations at once, each a process of its own on one database (both engines), into
// one folder: round by round, one after the other in both orders and both at once, while new guests
// keep arriving, some checked in at both desks at once. Every registration gets a number of its own and
// ends up in exactly one file, and its row names that file.
#include "data/registration/UploadExport.h"

#include "foundation/TextFormats.h"
#include "support/DataModuleTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

namespace lumvard::test {
namespace {

using namespace lumvard::registration;

constexpr int kRounds = 9; // a third of them at once
constexpr int kGuestsPerRound = 6;
const char *const kUploadWorkerVariable = "LUMVARD_UPLOAD_RACE_WORKER";
const QString kPoliceCode = QStringLiteral("3301060001");

// One workstation: for each line "export" on its input, an export answered "result SENT FILE".
// Runs only in a child.
TEST(UploadRaceWorker, ExportsOnCommand) {
    const QString plan = QString::fromUtf8(qgetenv(kUploadWorkerVariable));
    if (plan.isEmpty()) GTEST_SKIP() << "runs as a workstation of UploadRaceTest";
    const qsizetype bar = plan.lastIndexOf(QLatin1Char('|'));
    const std::optional<platform::ConnectionSettings> s = PlaceSettings(plan.left(bar));
    ASSERT_TRUE(s);
    platform::Connection conn;
    ASSERT_TRUE(conn.open(*s)) << conn.lastError().toStdString();
    UploadSettings settings;
    settings.folder = plan.mid(bar + 1);
    settings.policeCode = kPoliceCode;
    settings.layout = ParseUploadLayout(CommonLayoutText());
    QTextStream in(stdin);
    for (;;) {
        const QStringList command = in.readLine().split(QLatin1Char(' '));
        if (command[0] == QLatin1String("export")) {
            const UploadOutcome o = ExportDueRegistrations(conn, settings, QDateTime::currentDateTime());
            std::printf("result %d %s\n", o.sent, qPrintable(QFileInfo(o.file).fileName()));
        } else if (command[0] == QLatin1String("register") && command.size() == 2) {
            // A stay of three at this workstation's desk, numbered by the other side's too.
            QList<Guest> guests;
            for (int i = 0; i < 3; ++i) {
                Guest g;
                g.name = QStringLiteral("散客%1").arg(i);
                g.documentKind = DocumentCode::Other;
                g.documentNo = QStringLiteral("%1-%2").arg(command[1]).arg(i);
                guests << g;
            }
            platform::Transaction t(conn);
            RegisterGuests(conn, command[1], QDateTime(QDate(2026, 3, 10), QTime(15, 0)), guests,
                           QStringLiteral("1002"));
            t.commit();
            std::printf("result registered %s\n", qPrintable(guests.first().number));
        } else {
            break;
        }
        std::fflush(stdout);
    }
    conn.close();
}

class UploadDesk {
public:
    explicit UploadDesk(const QString &plan) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kUploadWorkerVariable), plan);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=UploadRaceWorker.ExportsOnCommand")});
    }
    ~UploadDesk() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000)) m_process.kill();
    }
    void send(const QString &line) {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        m_process.waitForBytesWritten(10000);
    }
    // "SENT FILE" of the next result; empty when none came within a minute.
    QString result() {
        for (;;) {
            while (!m_process.canReadLine())
                if (!m_process.waitForReadyRead(60000)) return {};
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("result "))) return line.mid(7);
        }
    }
    QProcess m_process;
};

class UploadRaceTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("CZYK"), QStringLiteral("RZK"), QStringLiteral("LKDJK")});
        dm->DBConn.close(); // the workstations are the children
    }

    // New arrivals on the fixture's connection: one stay of kGuestsPerRound people.
    void arrive(int round) {
        QList<Guest> guests;
        for (int i = 0; i < kGuestsPerRound; ++i) {
            Guest g;
            g.name = QStringLiteral("旅客%1").arg(round * kGuestsPerRound + i);
            g.documentKind = DocumentCode::Other;
            g.documentNo = QStringLiteral("R%1-%2").arg(round).arg(i);
            guests << g;
        }
        platform::Transaction t(db);
        RegisterGuests(db, QStringLiteral("%1").arg(round + 1, 8, 10, QLatin1Char('0')),
                       QDateTime(QDate(2026, 3, 10), QTime(14, 0)), guests, QStringLiteral("1001"));
        t.commit();
    }
};

TEST_P(UploadRaceTest, EachRegistrationGoesIntoExactlyOneFile) {
    QTemporaryDir folder;
    const QString plan = DatabasePlace(*scratch) + QLatin1Char('|') + folder.path();
    UploadDesk sides[2]{UploadDesk(plan), UploadDesk(plan)};
    int bothSent = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        arrive(round);
        QString results[2];
        const int order = round % 3;
        if (order < 2) {
            sides[order].send(QStringLiteral("export"));
            results[order] = sides[order].result();
            sides[1 - order].send(QStringLiteral("export"));
            results[1 - order] = sides[1 - order].result();
            EXPECT_TRUE(results[order].startsWith(QString::number(kGuestsPerRound) + QLatin1Char(' ')))
                << results[order].toStdString();
            EXPECT_EQ(results[1 - order], QStringLiteral("0"));
        } else {
            // Both desks check guests in at once, then both export at once.
            for (int side = 0; side < 2; ++side)
                sides[side].send(
                    QStringLiteral("register 9%1").arg(round * 2 + side, 7, 10, QLatin1Char('0')));
            for (UploadDesk &side : sides)
                EXPECT_TRUE(side.result().startsWith(QLatin1String("registered ")));
            for (UploadDesk &side : sides)
                side.send(QStringLiteral("export"));
            for (int s = 0; s < 2; ++s)
                results[s] = sides[s].result();
            const int sent = results[0].section(QLatin1Char(' '), 0, 0).toInt() +
                             results[1].section(QLatin1Char(' '), 0, 0).toInt();
            EXPECT_EQ(sent, kGuestsPerRound + 6)
                << results[0].toStdString() << " / " << results[1].toStdString();
            bothSent += results[0] != QLatin1String("0") && results[1] != QLatin1String("0") ? 1 : 0;
        }
        ASSERT_FALSE(results[0].isEmpty() || results[1].isEmpty()) << "a workstation did not answer";
    }
    for (UploadDesk &s : sides)
        s.send(QStringLiteral("quit"));

    // Every guest code in exactly one file's line, and the row names that file.
    QHash<QString, QStringList> filesOf;
    const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : files) {
        EXPECT_FALSE(name.startsWith(QLatin1Char('.')))
            << "a temporary file was left: " << name.toStdString();
        QFile f(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.size() > 23) filesOf[QString::fromLatin1(line.mid(1, 22))] << name;
    }
    QSqlQuery q = db.run(QStringLiteral("select F117_01, F117_19, F117_23 from LKDJK"));
    int rows = 0;
    while (q.next()) {
        ++rows;
        const QString code = kPoliceCode + q.value(0).toString().rightJustified(12, QLatin1Char('0'));
        EXPECT_EQ(q.value(1).toString(), UploadStatus::Sent) << code.toStdString();
        EXPECT_EQ(filesOf.value(code), QStringList{q.value(2).toString()}) << code.toStdString();
    }
    q.finish();
    EXPECT_EQ(rows, kRounds * kGuestsPerRound + kRounds / 3 * 6); // the desks' own stays too
    EXPECT_EQ(filesOf.size(), rows);
    std::printf("at once, both workstations wrote a file %d of %d times\n", bothSent, kRounds / 3);
}

LUMVARD_ON_BOTH_ENGINES(UploadRaceTest);

} // namespace
} // namespace lumvard::test
