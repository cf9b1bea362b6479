// One amount of money as the house takes it: typed or handed to a writer, it is to the cent, within
// the house limit and, where a positive amount is meant, at least a cent; nothing can overflow the sums
// in whole cents, whoever calls the writers.
#include "data/ledger/Amounts.h"
#include "data/AppContext.h"
#include "data/SqlCreateTable.h"
#include "data/calendar/AdvanceBookings.h"
#include "data/ledger/ExtraCharges.h"
#include "data/ledger/Ledger.h"
#include "data/ledger/PaymentReports.h"
#include "data/stays/DepositSupplement.h"
#include "data/stays/FrontDesk.h"
#include "foundation/Clock.h"
#include "support/DataModuleTest.h"

#include <cmath>
#include <limits>

using namespace lumvard;

namespace {

// The configured limit for the scope, as start-up would have read it.
class ScopedAmountLimit {
public:
    // Saves the current limit before overwriting it, so the destructor can put it back.
    explicit ScopedAmountLimit(const QString &configured)
        : m_saved(AppContext().AmountLimit) {
        AppContext().AmountLimit = configured;
    }
    // Restoring in the destructor means an early return from a failed assertion cannot leak the
    // limit into later tests.
    ~ScopedAmountLimit() { AppContext().AmountLimit = m_saved; }

private:
    // The limit text that was configured before this scope.
    QString m_saved;
};

// Each case gives the typed text, the rule, and the expected problem, value and refusal.
// "9999999.994" would round to 9999999.99, yet it is refused, so the limit is checked against the
// typed value, not the rounded one. "0.004" under the price rule is likewise BelowCent rather than
// rounded to zero. Grouping commas ("1,000") are not read as a number.
TEST(Amounts, ATypedAmountIsToTheCentWithinTheLimitAndOfItsSign) {
    const AmountRule deposit = kDepositRule;   // 0 or more
    const AmountRule price = kChargePriceRule; // at least a cent
    const AmountRule room = kRoomPriceRule;    // either sign
    struct Case {
        const char *typed;
        const AmountRule &rule;
        AmountProblem problem;
        double value;
        const char *refusal;
    };
    const Case cases[] = {
        {"100", deposit, AmountProblem::None, 100, ""},
        {" 0.125 ", deposit, AmountProblem::None, 0.13, ""}, // to the cent, half away from zero
        {"0", deposit, AmountProblem::None, 0, ""},
        {"", deposit, AmountProblem::NoNumber, 0, "押金\"\"不是有效的数字!"},
        {"9999999.99", deposit, AmountProblem::None, 9999999.99, ""},
        {"9999999.994", deposit, AmountProblem::AboveLimit, 0, "押金不能超过9,999,999.99元!"},
        {"10000000", deposit, AmountProblem::AboveLimit, 0, "押金不能超过9,999,999.99元!"},
        {"110101199001011234", deposit, AmountProblem::AboveLimit, 0, "押金不能超过9,999,999.99元!"},
        {"1e300", deposit, AmountProblem::AboveLimit, 0, "押金不能超过9,999,999.99元!"},
        {"-0.01", deposit, AmountProblem::Sign, 0, "押金不能为负数!"},
        {"abc", deposit, AmountProblem::NoNumber, 0, "押金\"abc\"不是有效的数字!"},
        {"1,000", deposit, AmountProblem::NoNumber, 0, "押金\"1,000\"不是有效的数字!"},
        {"0.01", price, AmountProblem::None, 0.01, ""},
        {"0.004", price, AmountProblem::BelowCent, 0, "单价不能少于0.01元!"},
        {"0", price, AmountProblem::Sign, 0, "单价不能为零!"},
        {"-3", price, AmountProblem::Sign, 0, "单价不能为负数!"},
        {"-150", room, AmountProblem::None, -150, ""},
        {"-10000000", room, AmountProblem::AboveLimit, 0, "单价不能超过9,999,999.99元!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const TypedAmount a = ReadAmount(QString::fromUtf8(c.typed), c.rule);
        EXPECT_EQ(a.problem, c.problem);
        EXPECT_EQ(a.refusal, QString::fromUtf8(c.refusal));
        // The value is only compared for accepted input; a refused amount's value is not part of
        // the contract.
        if (c.problem == AmountProblem::None) {
            EXPECT_DOUBLE_EQ(a.value, c.value);
        }
    }
    // With the third argument true, a blank field is taken as 0 and accepted, where the plain call
    // refuses empty text.
    EXPECT_DOUBLE_EQ(ReadAmount(QStringLiteral(" "), deposit, true).value, 0); // an empty field as 0
    EXPECT_TRUE(ReadAmount(QStringLiteral(" "), deposit, true).accepted());
    // Quantities are accepted from 1 to 9999 inclusive; an empty refusal means accepted.
    EXPECT_EQ(QuantityRefusal(9999), QString());
    EXPECT_EQ(QuantityRefusal(10000), QStringLiteral("数量不能超过9999!"));
    EXPECT_EQ(QuantityRefusal(0), QStringLiteral("数量必须大于零!"));
}

// The configured text is trimmed, and empty means the default. Zero, negatives, more than two
// decimals, exponent notation and words are unusable. A refusal is given exactly when parsing
// yields nothing.
TEST(Amounts, TheLimitComesFromTheConfiguration) {
    const struct {
        const char *configured;
        std::optional<double> limit;
    } cases[] = {
        {"", kDefaultAmountLimit}, {" 500 ", 500},
        {"123456.78", 123456.78},  {"99999999999.99", 99999999999.99},
        {"abc", std::nullopt},     {"0", std::nullopt},
        {"-5", std::nullopt},      {"500.125", std::nullopt},
        {"1e12", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.configured);
        EXPECT_EQ(ParseAmountLimit(QString::fromUtf8(c.configured)), c.limit);
        EXPECT_EQ(AmountLimitRefusal(QString::fromUtf8(c.configured)).isEmpty(), c.limit.has_value());
    }
    {
        ScopedAmountLimit house(QStringLiteral("500"));
        EXPECT_DOUBLE_EQ(AmountLimit(), 500);
        // The refusal prints the configured limit with two decimals, and the limit itself (500) is
        // accepted.
        EXPECT_EQ(ReadAmount(QStringLiteral("500.01"), kDepositRule).refusal,
                  QStringLiteral("押金不能超过500.00元!"));
        EXPECT_TRUE(ReadAmount(QStringLiteral("500"), kDepositRule).accepted());
    }
    {
        // An unusable configured text falls back to kDefaultAmountLimit rather than refusing
        // everything.
        ScopedAmountLimit unusable(QStringLiteral("abc")); // written by hand: the default holds
        EXPECT_DOUBLE_EQ(AmountLimit(), kDefaultAmountLimit);
    }
}

// The sums are added in whole cents: an amount whose cents do not fit is refused, never wrapped round.
TEST(Amounts, CentsOfAnAmountBeyondReachAreRefusedNotWrapped) {
    // 9999999.99 is the default limit, 999999999 cents, well inside a qint64.
    EXPECT_EQ(ToCents(9999999.99), 999999999);
    // The largest sum is exactly 1e15 cents in magnitude. Amounts past it, such as 1.1e13 (1.1e15
    // cents), throw, as do infinity and NaN.
    EXPECT_EQ(ToCents(-kLargestSum), -qint64(1e15));
    for (double v : {1.1e13, 110101199001011234.0, -9.3e18, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(v);
        EXPECT_THROW(ToCents(v), Error);
    }
}

// Opens the tables every writer touches and adds two vacant rooms at 150, so each writer can run
// without further setup.
class AmountWritersTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        test::DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("FJK"), QStringLiteral("RZK"), QStringLiteral("KRXFK"),
                  QStringLiteral("KRYDK"), QStringLiteral("SKLSK"), QStringLiteral("XFRZK"),
                  QStringLiteral("XFXMK"), QStringLiteral("JBJLK"), QStringLiteral("YDDK")});
        if (HasFatalFailure()) return;
        for (const char *room : {"0101", "0102"})
            run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                               "values (:r, '标准间', '一楼', '空房间', 150)"),
                {{QStringLiteral("r"), QString::fromLatin1(room)}});
    }

    // Builds a stay on the given room with the given deposit. Its number comes from the database
    // and its time from the test clock.
    CheckIn checkIn(const QString &room, double deposit) {
        CheckIn c;
        c.number = NextCheckInNumber(*dm);
        c.room = room;
        c.category = QStringLiteral("标准间");
        c.standardPrice = 150;
        c.actualPrice = 150;
        c.deposit = deposit;
        c.guest = QStringLiteral("张三");
        c.operatorCode = QStringLiteral("1001");
        c.checkedInAt = Now();
        return c;
    }

    // A laundry charge on the stay's number and room, with the quantity and price under test.
    static ExtraCharge laundry(const CheckIn &stay, double quantity, double price) {
        ExtraCharge c;
        c.checkInNo = stay.number;
        c.room = stay.room;
        c.item = QStringLiteral("洗衣");
        c.quantity = quantity;
        c.price = price;
        return c;
    }

    // Dumps the columns the writers change, so a refused write can be shown to have left every
    // table as it was.
    QString contents() {
        return rowsOf({"select F103_01, F103_04 from FJK order by F103_01",
                       "select F104_01, F104_07, F104_08, F104_16 from RZK order by F104_01",
                       "select F109_01, F109_09 from YDDK order by F109_01",
                       "select F111_01, F111_04, F111_06 from SKLSK order by F111_01",
                       "select F112_01, F112_06, F112_07 from XFRZK order by F112_01",
                       "select F113_01, F113_03 from XFXMK order by F113_01",
                       "select F115_01, F115_06 from JBJLK order by F115_01"});
    }
};

// A caller that skips the windows is refused by the writer itself, with nothing written.
TEST_P(AmountWritersTest, EveryWriterRefusesAnAmountBeyondTheLimit) {
    // A fixed clock makes the booking dates and the shift start reproducible.
    ScopedClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    // A deposit just under the limit, so that adding 1000 more in the supplement case reaches
    // 10,000,000 and is refused.
    CheckIn stay = checkIn(QStringLiteral("0101"), 9999000);
    ASSERT_TRUE(RegisterCheckIn(*dm, stay));
    // Every field in the cases below gets this same value, so each writer must check it on its
    // own.
    const double huge = 110101199001011234.0; // an ID number typed into a money field
    const struct {
        const char *name;
        std::function<void()> write;
        const char *refusal;
    } cases[] = {
        {"check-in deposit",
         [&] {
             CheckIn c = checkIn(QStringLiteral("0102"), huge);
             RegisterCheckIn(*dm, c);
         },
         "押金不能超过9,999,999.99元!"},
        {"supplement", [&] { SupplementDeposit(dm->DBConn, stay.number, 9999000, huge); },
         "补交金额不能超过9,999,999.99元!"},
        {"supplement beyond the deposit's limit",
         [&] { SupplementDeposit(dm->DBConn, stay.number, 9999000, 1000); }, "押金不能超过9,999,999.99元!"},
        {"charge quantity",
         [&] {
             // 10000 is one past the largest quantity that QuantityRefusal accepts.
             ExtraCharge c = laundry(stay, 10000, 1);
             AddCharge(*dm, c);
         },
         "数量不能超过9999!"},
        {"charge price",
         [&] {
             ExtraCharge c = laundry(stay, 1, huge);
             AddCharge(*dm, c);
         },
         "单价不能超过9,999,999.99元!"},
        {"charge amount",
         [&] {
             // Quantity and price are each within bounds, but 9999 × 9999 = 99,980,001 exceeds the
             // limit on the product.
             ExtraCharge c = laundry(stay, 9999, 9999);
             AddCharge(*dm, c);
         },
         "消费金额不能超过9,999,999.99元!"},
        {"charge below a cent",
         [&] {
             // A price under a cent is refused rather than rounded to zero.
             ExtraCharge c = laundry(stay, 1, 0.004);
             AddCharge(*dm, c);
         },
         "单价不能少于0.01元!"},
        {"item price",
         [&] {
             ChargeItem item;
             item.name = QStringLiteral("早餐");
             item.price = huge;
             AddChargeItem(*dm, item);
         },
         "单价不能超过9,999,999.99元!"},
        {"booking deposit",
         [&] {
             QList<Booking> b(1);
             b[0].room = QStringLiteral("0102");
             b[0].arrival = Today().addDays(3);
             b[0].departure = Today().addDays(4);
             b[0].guest = QStringLiteral("李四");
             b[0].madeAt = Now();
             b[0].deposit = huge;
             MakeBookings(*dm, b);
         },
         "定金不能超过9,999,999.99元!"},
        {"ledger row",
         [&] {
             // RecordPayment refuses to write outside a transaction, so the case opens one.
             // Because the call throws, the commit is never reached.
             platform::Transaction t(dm->DBConn);
             Payment p;
             p.kind = PaymentKind::Deposit;
             p.amount = huge;
             p.documentKind = LedgerDocument::Stay;
             p.documentNo = stay.number;
             RecordPayment(dm->DBConn, p);
             t.commit();
         },
         "定金金额不能超过9,999,999.99元!"},
        {"cash counted at the handover",
         [&] {
             Handover h;
             // The counted cash is the value under test; the expected figure is 0.
             HandOver(*dm, OpenShift(dm->DBConn, QStringLiteral("1001")), 0, huge, h);
         },
         "实点现金不能超过9,999,999.99元!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = contents();
        // Each writer must throw Error with exactly the expected message. ADD_FAILURE marks a
        // write that returned instead.
        try {
            c.write();
            ADD_FAILURE() << "written";
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.refusal));
        }
        // Both checks run after every case: no row may change, and no transaction may be left open
        // by the throw.
        EXPECT_EQ(contents(), before);
        EXPECT_EQ(dm->DBConn.transactionDepth(), 0);
    }
}

LUMVARD_ON_BOTH_ENGINES(AmountWritersTest);

} // namespace
