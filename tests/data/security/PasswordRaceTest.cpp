// "口令设置" on two workstations at once, each a process of its own on one database (both engines): the
// same operator's password changed from the same old one to two new ones. Exactly one change is made;
// the other finds the old password no longer the password (the window says "输入的口令错误,请重新输入!"
// for both outcomes), and the stored hash admits the winner's new password only.
#include "data/security/OperatorPasswords.h"
#include "data/security/PasswordHash.h"
#include "support/DataModuleTest.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>
#include <cstdio>

namespace lumvard::test {
namespace {

constexpr int kRacedOperator = 1001;
constexpr int kPasswordRounds = 12; // a third of them at once
// "old" hashed at the program's own costs (the tests' hashes are made at the minimum): checking it
// takes a front desk's while, so that the two workstations' checks overlap when they go at once.
const char *const kOldHashAtFullCost =
    "$argon2id$v=19$m=65536,t=2,p=1$S0JKCfF/ashRYWQ5J69mqA$UfyV/dr4I7JDgZbCUbXNHDHfEjr5dtFRzhADBZKVZMc";
const char *const kPasswordWorkerVariable = "LUMVARD_PASSWORD_RACE_WORKER";

const char *changeWord(PasswordChange c) {
    switch (c) {
    case PasswordChange::Changed:
        return "changed";
    case PasswordChange::WrongOldPassword:
        return "wrong-old";
    case PasswordChange::NotFound:
        return "not-found";
    case PasswordChange::ChangedMeanwhile:
        return "changed-meanwhile";
    case PasswordChange::EmptyNewPassword:
        return "empty-new";
    }
    return "?";
}

// One workstation: for each line "change OLD NEW" on its input, the change, answered "result WORD".
// Runs only in a child.
TEST(PasswordRaceWorker, ChangesOnCommand) {
    const QByteArray plan = qgetenv(kPasswordWorkerVariable);
    if (plan.isEmpty()) GTEST_SKIP() << "runs as a workstation of PasswordRaceTest";
    const std::optional<platform::ConnectionSettings> s = PlaceSettings(QString::fromUtf8(plan));
    ASSERT_TRUE(s);
    platform::Connection conn;
    ASSERT_TRUE(conn.open(*s)) << conn.lastError().toStdString();
    QTextStream in(stdin);
    for (;;) {
        const QStringList command = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (command.size() != 3 || command[0] != QLatin1String("change")) break;
        std::printf("result %s\n",
                    changeWord(ChangeOperatorPassword(conn, kRacedOperator, command[1], command[2])));
        std::fflush(stdout);
    }
    conn.close();
}

class PasswordDesk {
public:
    explicit PasswordDesk(const QString &where) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPasswordWorkerVariable), where);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=PasswordRaceWorker.ChangesOnCommand")});
    }
    ~PasswordDesk() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000)) m_process.kill();
    }
    void send(const QString &line) {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        m_process.waitForBytesWritten(10000);
    }
    // The word of the next "result" line; empty when none came within a minute.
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

class PasswordRaceTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("CZYK")});
        dm->DBConn.close(); // the workstations are the children
        run(QStringLiteral("insert into CZYK (F107_01) values (:c)"),
            {{QStringLiteral("c"), kRacedOperator}});
    }
};

TEST_P(PasswordRaceTest, OneOfTwoChangesFromTheSameOldPasswordIsMadeAndOnlyItsPasswordAdmits) {
    const QString where = DatabasePlace(*scratch);
    PasswordDesk sides[2]{PasswordDesk(where), PasswordDesk(where)};
    const QString oldHash = QString::fromLatin1(kOldHashAtFullCost);
    ASSERT_TRUE(VerifyPasswordHash(QStringLiteral("old"), oldHash));
    int meanwhile = 0;
    for (int round = 0; round < kPasswordRounds; ++round) {
        SCOPED_TRACE(round);
        run(QStringLiteral("update CZYK set F107_05=:h, F107_03=NULL where F107_01=:c"),
            {{QStringLiteral("h"), oldHash}, {QStringLiteral("c"), kRacedOperator}});
        const QString typed[2] = {QStringLiteral("new-a%1").arg(round), QStringLiteral("new-b%1").arg(round)};
        QString results[2];
        // One after the other in both orders, then both at once.
        const int order = round % 3;
        if (order < 2) {
            sides[order].send(QStringLiteral("change old ") + typed[order]);
            results[order] = sides[order].result();
            sides[1 - order].send(QStringLiteral("change old ") + typed[1 - order]);
            results[1 - order] = sides[1 - order].result();
        } else {
            for (int s = 0; s < 2; ++s)
                sides[s].send(QStringLiteral("change old ") + typed[s]);
            for (int s = 0; s < 2; ++s)
                results[s] = sides[s].result();
        }
        const int winner = results[0] == QLatin1String("changed") ? 0 : 1;
        ASSERT_EQ(results[winner], QStringLiteral("changed"))
            << results[0].toStdString() << " / " << results[1].toStdString();
        const QString lost = results[1 - winner];
        if (order < 2) {
            EXPECT_EQ(winner, order);
            EXPECT_EQ(lost, QStringLiteral("wrong-old"));
        } else {
            EXPECT_TRUE(lost == QLatin1String("wrong-old") || lost == QLatin1String("changed-meanwhile"))
                << lost.toStdString();
            meanwhile += lost == QLatin1String("changed-meanwhile") ? 1 : 0;
        }
        const StoredPassword stored = ReadOperatorPassword(db, kRacedOperator);
        EXPECT_EQ(CheckPassword(stored, typed[winner]), PasswordCheck::Match);
        EXPECT_EQ(CheckPassword(stored, typed[1 - winner]), PasswordCheck::Mismatch);
        EXPECT_EQ(CheckPassword(stored, QStringLiteral("old")), PasswordCheck::Mismatch);
    }
    for (PasswordDesk &s : sides)
        s.send(QStringLiteral("quit"));
    // How often both checked the old password before either wrote: the case the guard is for.
    std::printf("at once, the second found the password changed meanwhile %d of %d times\n", meanwhile,
                kPasswordRounds / 3);
}

LUMVARD_ON_BOTH_ENGINES(PasswordRaceTest);

} // namespace
} // namespace lumvard::test
