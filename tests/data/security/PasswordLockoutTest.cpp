// The lockout every password prompt shares, on both engines: its times are the database's. On the
// server that is the server's clock, so a workstation whose own clock is an hour behind still counts
// the wrong passwords other workstations logged and waits; on the local file it is the writer's clock.
// Enter pressed again during a wait writes no further row.
#include "data/security/LoginLog.h"

#include "data/SqlCreateTable.h"
#include "foundation/Clock.h"
#include "support/DataModuleTest.h"

namespace lumvard::test {
namespace {

class PasswordLockoutTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({kLoginLogTable});
    }
    int rowsOf(const QString &result) {
        return scalarOf(QStringLiteral("select count(*) from DLRZK where F114_03='1001' and F114_05=:r"),
                        {{QStringLiteral("r"), result}})
            .toInt();
    }
};

TEST_P(PasswordLockoutTest, AWorkstationWhoseClockIsBehindIsPacedByTheDatabasesClock) {
    const QDateTime real = QDateTime::currentDateTime();
    // Five wrong passwords just now, logged by other workstations at the database's time.
    for (int i = 0; i < 5; ++i)
        WriteLoginLog(db, QStringLiteral("1001"), kLoginWrongPassword, DatabaseNow(db).addSecs(-i));
    // This workstation's clock runs an hour behind.
    ScopedClock behind(real.addSecs(-3600));
    if (isPostgres()) {
        EXPECT_LE(qAbs(DatabaseNow(dm->DBConn).secsTo(real)), 5);
    } else {
        EXPECT_EQ(DatabaseNow(dm->DBConn), Now()); // the file's writer's clock
    }
    int wait = 0;
    bool checked = false;
    const PromptOutcome first = GuardPasswordPrompt(
        dm->DBConn, QStringLiteral("1001"),
        [&] {
            checked = true;
            return true;
        },
        &wait);
    if (isPostgres()) {
        EXPECT_EQ(first, PromptOutcome::Waiting);
        EXPECT_FALSE(checked) << "the password is not even checked during the wait";
        EXPECT_GT(wait, 50);
        EXPECT_EQ(GuardPasswordPrompt(dm->DBConn, QStringLiteral("1001"), [] { return true; }),
                  PromptOutcome::Waiting);
        EXPECT_EQ(rowsOf(kLoginWaiting), 1) << "one row per wait, not one per Enter";
    } else {
        // The local file: the rows lie an hour ahead of the writer that is asking.
        EXPECT_EQ(first, PromptOutcome::Passed);
    }
}

TEST_P(PasswordLockoutTest, EachWrongPasswordIsLoggedAndTheFifthMakesTheNextWait) {
    const QDateTime t(QDate(2026, 12, 13), QTime(9, 0));
    ScopedClock clock(t);
    if (isPostgres()) GTEST_SKIP() << "the server's clock cannot be set";
    for (int i = 0; i < 5; ++i) {
        clock.set(t.addSecs(i));
        EXPECT_EQ(GuardPasswordPrompt(dm->DBConn, QStringLiteral("1001"), [] { return false; }),
                  PromptOutcome::Wrong);
    }
    EXPECT_EQ(rowsOf(kLoginWrongPassword), 5);
    clock.set(t.addSecs(30));
    int wait = 0;
    EXPECT_EQ(GuardPasswordPrompt(
                  dm->DBConn, QStringLiteral("1001"), [] { return true; }, &wait),
              PromptOutcome::Waiting);
    EXPECT_EQ(wait, 34);
    clock.set(t.addSecs(64));
    EXPECT_EQ(GuardPasswordPrompt(dm->DBConn, QStringLiteral("1001"), [] { return true; }),
              PromptOutcome::Passed);
    EXPECT_EQ(rowsOf(kLoginWaiting), 1);
}

LUMVARD_ON_BOTH_ENGINES(PasswordLockoutTest);

} // namespace
} // namespace lumvard::test
