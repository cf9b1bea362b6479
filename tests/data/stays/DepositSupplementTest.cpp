/*
 * Checks two things: turning typed text into a supplement amount, and adding that amount to a
 * check-in's deposit. ReadSupplementAmount is tested alone. It either gives a value rounded to the
 * cent or a refusal message, and accepted() tells which. SupplementDeposit writes only when the
 * check-in row still holds the deposit the caller passes as seen, and only when that check-in is
 * open. When it writes, the total grows with the deposit. The fixture seeds one open and one
 * closed check-in in RZK before each case.
 */
#include "data/stays/DepositSupplement.h"

#include "data/DM.h"
#include "platform/Command.h"
#include "support/DataModuleTest.h"

using namespace lumvard;

namespace {

struct AmountCase {
    const char *typed;
    double value;
    bool accepted;
    const char *refusal; // start of the message when refused
};

TEST(ReadSupplementAmount, TakesMoneyAndRefusesWhatIsNoAmount) {
    // "30.335" rounds to 30.34. "0.004" rounds to nothing and is refused as below 0.01, not as
    // zero. The long digit string is a valid number, so it fails the limit, not the parse.
    const AmountCase cases[] = {
        {"100", 100, true, ""},
        {" 50.5 ", 50.5, true, ""}, // decimals are money, not dropped
        {"0.01", 0.01, true, ""},
        {"", 0, false, "押金不能为零!"},
        {"   ", 0, false, "押金不能为零!"},
        {"0", 0, false, "押金不能为零!"},
        {"0.0", 0, false, "押金不能为零!"},
        {"abc", 0, false, "补交金额\"abc\"不是有效的数字!"},
        {"100元", 0, false, "补交金额\"100元\"不是有效的数字!"},
        {"1,000", 0, false, "补交金额\"1,000\"不是有效的数字!"},
        {"-20", 0, false, "补交金额不能为负数!"},
        {"30.335", 30.34, true, ""}, // to the cent
        {"0.004", 0, false, "补交金额不能少于0.01元!"},
        {"9999999.99", 9999999.99, true, ""},
        {"10000000", 0, false, "补交金额不能超过9,999,999.99元!"},
        {"110101199001011234", 0, false, "补交金额不能超过9,999,999.99元!"},
    };
    for (const AmountCase &c : cases) {
        const SupplementAmount a = ReadSupplementAmount(QString::fromUtf8(c.typed));
        EXPECT_EQ(a.accepted(), c.accepted) << c.typed;
        EXPECT_EQ(a.refusal, QString::fromUtf8(c.refusal)) << c.typed;
        if (c.accepted) {
            // The value is checked only when accepted, since a refused amount's value is not part
            // of the contract tested here.
            EXPECT_DOUBLE_EQ(a.value, c.value) << c.typed;
        }
    }
}

class DepositSupplementTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        test::DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("RZK")});
        if (HasFatalFailure()) return;
        // Open check-in: actual 162 and deposit 200.1, so total 362.1. Closed one ("是"): 180 and
        // 500, so total 680.
        checkIn("00000001", 162, 200.1, "否");
        checkIn("00000002", 180, 500, "是");
    }
    void checkIn(const char *number, double actual, double deposit, const char *closed) {
        platform::Command::run(
            db,
            QStringLiteral(
                "insert into RZK (F104_01, F104_02, F104_03, F104_04, F104_05, F104_06, F104_07, "
                "F104_08, F104_09, F104_15, F104_16) values (:n, '0101', '标准间', 180, 0.9, :a, :d, "
                ":t, '张三', :at, :c)"),
            {{QStringLiteral("n"), QString::fromLatin1(number)},
             {QStringLiteral("a"), actual},
             {QStringLiteral("d"), deposit},
             {QStringLiteral("t"), actual + deposit},
             {QStringLiteral("at"), QDateTime(QDate(2026, 3, 1), QTime(12, 0))},
             {QStringLiteral("c"), QString::fromUtf8(closed)}});
    }

    std::pair<double, double> depositAndTotal(const char *number) {
        QSqlQuery q = db.run(QStringLiteral("select F104_07, F104_08 from RZK where F104_01=:n"),
                             {{QStringLiteral("n"), QString::fromLatin1(number)}});
        // -1 for both marks a missing row, which no real deposit or total equals.
        std::pair<double, double> v{-1, -1};
        if (q.next()) v = {q.value(0).toDouble(), q.value(1).toDouble()};
        q.finish();
        return v;
    }
};

TEST_P(DepositSupplementTest, DepositAndTotalGrowFromTheDepositSeen) {
    // From 200.1 seen, adding 99.9 gives a deposit of 300 and a total of 162 + 300 = 462.
    ASSERT_TRUE(SupplementDeposit(dm->DBConn, QStringLiteral("00000001"), 200.1, 99.9));
    const auto [deposit, total] = depositAndTotal("00000001");
    EXPECT_NEAR(deposit, 300, 1e-9);
    EXPECT_NEAR(total, 462, 1e-9); // actual price + new deposit
    // A second supplement starts from the new deposit.
    ASSERT_TRUE(SupplementDeposit(dm->DBConn, QStringLiteral("00000001"), deposit, 50.5));
    EXPECT_NEAR(depositAndTotal("00000001").first, 350.5, 1e-9);
}

TEST_P(DepositSupplementTest, NothingWrittenWhenTheRowIsNotTheOneSeen) {
    // Another workstation added 100 after this one read 200.1: this supplement must not overwrite it.
    platform::Command::run(
        db, QStringLiteral("update RZK set F104_07=300.1, F104_08=462.1 where F104_01='00000001'"));
    // The row now holds 300.1, not the 200.1 seen, so nothing is written and the other
    // workstation's value stays.
    EXPECT_FALSE(SupplementDeposit(dm->DBConn, QStringLiteral("00000001"), 200.1, 50));
    EXPECT_EQ(depositAndTotal("00000001"), std::make_pair(300.1, 462.1));
    // A closed check-in and an unknown one take nothing.
    EXPECT_FALSE(SupplementDeposit(dm->DBConn, QStringLiteral("00000002"), 500, 50));
    EXPECT_EQ(depositAndTotal("00000002"), std::make_pair(500.0, 680.0));
    // An unknown check-in number and an empty one are both answered with false.
    EXPECT_FALSE(SupplementDeposit(dm->DBConn, QStringLiteral("00000009"), 0, 50));
    EXPECT_FALSE(SupplementDeposit(dm->DBConn, QString(), 0, 50));
}

LUMVARD_ON_BOTH_ENGINES(DepositSupplementTest);

} // namespace
