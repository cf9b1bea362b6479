// A journal correction of money the ledger holds writes its correction into the ledger in the same
// transaction, so that after any correction the day's payments are the day's income plus the deposits
// still held, to the cent, and every report of the day agrees.
#include "data/journals/JournalMoney.h"
#include "data/audit/BusinessDay.h"
#include "data/audit/NightAudit.h"
#include "data/calendar/RoomNights.h"
#include "data/journals/ChangeLog.h"

#include "data/ledger/AdvanceDeposits.h"
#include "data/ledger/LedgerFixture.h"
#include "data/stays/ReservationCancel.h"

using namespace lumvard;

namespace {

// A ledger fixture holding one of each kind of money, on which journal corrections are sent and
// the day's reports are checked to agree.
class JournalMoneyTest : public test::LedgerFixture {
protected:
    const QDate kToday{2026, 3, 10};
    // With the clock on the test day, the fixture receives 100 for reservation 00000001, deposits
    // of 300 and 200 for two stays, 69.99 when the second stay settles at a charge of 269.99, and
    // 50 for reservation 00000002, which is then cancelled with the 50 kept. Income is 269.99 plus
    // 50, and 300 plus 100 is still held; together that is the 719.99 received, so agree() holds
    // before any correction.
    void SetUp() override {
        LedgerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // JLXGK is added to the fixture's tables so that the corrections sent below have a record
        // table.
        openTables({QStringLiteral("JLXGK")});
        // Room 0104 is the one the second reservation is made on.
        run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) values ('0104', "
                           "'标准间', '一楼', '空房间', 150)"));
        clock.emplace(QDateTime(kToday, QTime(9, 0)));
        // An open reservation paid by WeChat, an open stay, a settled stay and a deposit kept.
        reserve(QStringLiteral("00000001"), QStringLiteral("0101"), 100, QStringLiteral("微信"));
        openStay = checkIn(QStringLiteral("0102"), 300, QStringLiteral("现金"));
        ASSERT_TRUE(RegisterCheckIn(*dm, openStay));
        // Its deposit short of the charge: the balance is collected by Alipay.
        settled = checkIn(QStringLiteral("0103"), 200, QStringLiteral("现金"));
        ASSERT_TRUE(RegisterCheckIn(*dm, settled));
        // The settlement comes two hours after check-in, on the same day.
        clock->set(QDateTime(kToday, QTime(11, 0)));
        Settlement s = settlement(QStringLiteral("0103"), 1);
        s.charge = 269.99;
        CheckoutPayment pay;
        pay.seen = ReadStayAccount(dm->DBConn, settled.number);
        pay.collectMethod = QStringLiteral("支付宝");
        ASSERT_TRUE(SettleStay(*dm, settled.number, s, pay));
        settlementNo = s.number;
        reserve(QStringLiteral("00000002"), QStringLiteral("0104"), 50, QStringLiteral("现金"));
        ASSERT_TRUE(CancelReservation(dm->DBConn, QStringLiteral("00000002"), QStringLiteral("0104"),
                                      {50, QStringLiteral("1001"), true}));
        // The kept deposit's income row is found by its item; correct() needs its key.
        forfeitNo =
            scalarOf(QStringLiteral("select F105_01 from KRXFK where F105_04=:i"), {{"i", kForfeitItem}})
                .toString();
        ASSERT_TRUE(agree());
    }
    void TearDown() override {
        clock.reset();
        LedgerFixture::TearDown();
    }
    void openTables(const QStringList &tables) { ASSERT_TRUE(test::CreateTables(*dm, engine(), tables)); }

    // Sums pass through ToCents, so every comparison is exact in cents rather than in doubles.
    qint64 cents(const char *sql) { return ToCents(scalarOf(QString::fromUtf8(sql)).toDouble()); }
    // The day's payments (收款日报表) against the day's income (客房收入日报表) and what the open
    // reservations and stays still hold (预定现金日报表, 入住现金日报表).
    ::testing::AssertionResult agree() {
        const qint64 payments = day(kToday).total;
        const qint64 income = cents("select sum(F105_07) from KRXFK");
        // Only rows whose F104_16 or F106_13 is '否' count as still held. The failure message gives
        // all three totals, so a mismatch shows which side is off.
        const qint64 held = cents("select sum(F104_07) from RZK where F104_16='否'") +
                            cents("select sum(F106_08) from KRYDK where F106_13='否'");
        if (payments == income + held) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "payments " << payments << ", income " << income << ", held " << held;
    }

    // A correction in the journal editor of `table`: a cell changed, or the row deleted (no field).
    void correct(const QString &table, const QString &key, const char *field, const QVariant &value = {}) {
        // Any table other than RZK and KRYDK is taken as KRXFK.
        const QString keyField = table == QLatin1String("RZK")     ? QStringLiteral("F104_01")
                                 : table == QLatin1String("KRYDK") ? QStringLiteral("F106_01")
                                                                   : QStringLiteral("F105_01");
        // Each correction opens its own query and baseline, so it starts from the table as stored,
        // earlier corrections included.
        platform::Query q(&dm->DBConn);
        q.setSql(QStringLiteral("select * from %1 order by %2").arg(table, keyField));
        q.open();
        JournalBaseline baseline;
        baseline.take(q);
        ASSERT_TRUE(q.locate(keyField, key));
        if (field) {
            q.edit();
            q.fieldByName(QString::fromLatin1(field)).setValue(value);
            q.post();
        } else {
            baseline.removeRow(q.currentRow());
            q.deleteRecord();
        }
        // Sent as operator 1009. The count returned is ignored, and a refusal reaches the caller
        // as a thrown Error, which the tests catch.
        SendJournalBatch(q, baseline, table, keyField, QStringLiteral("1009"), Now());
    }

    std::optional<ScopedClock> clock;
    CheckIn openStay, settled;
    QString settlementNo, forfeitNo;
};

// The cases run in sequence on one fixture, each on what the one before left. After the settlement
// is corrected from 269.99 to 200, its stay's balance is 20000 cents, and the correction is paid
// the way the balance was collected. Each correction must add exactly one SKLSK row, of the
// correction kind and by operator 1009, and the reports must still agree.
TEST_P(JournalMoneyTest, AfterEveryCorrectionThePaymentsAreTheIncomeAndTheDepositsHeld) {
    const struct {
        const char *name;
        QString table;
        QString key;
        const char *field; // nullptr: the row is deleted
        QVariant value;
        QString document; // the document the correction is written on
        QString number;
        qint64 balance; // its balance after
        QString method; // how the correction was paid
    } cases[] = {
        {"a settled 269.99 corrected to 200", "KRXFK", settlementNo, "F105_07", 200.0, LedgerDocument::Stay,
         settled.number, 20000, QStringLiteral("支付宝")},
        {"an open stay's deposit", "RZK", openStay.number, "F104_07", 250.5, LedgerDocument::Stay,
         openStay.number, 25050, QStringLiteral("现金")},
        {"an open reservation's deposit", "KRYDK", QStringLiteral("00000001"), "F106_08", 80.0,
         LedgerDocument::Reservation, QStringLiteral("00000001"), 8000, QStringLiteral("微信")},
        {"a deposit kept, corrected", "KRXFK", forfeitNo, "F105_07", 30.0, LedgerDocument::Income, forfeitNo,
         3000, QStringLiteral("现金")},
        {"a settlement deleted",
         "KRXFK",
         settlementNo,
         nullptr,
         {},
         LedgerDocument::Stay,
         settled.number,
         0,
         QStringLiteral("支付宝")},
        {"an open stay deleted",
         "RZK",
         openStay.number,
         nullptr,
         {},
         LedgerDocument::Stay,
         openStay.number,
         0,
         QStringLiteral("现金")},
        {"an open reservation deleted",
         "KRYDK",
         QStringLiteral("00000001"),
         nullptr,
         {},
         LedgerDocument::Reservation,
         QStringLiteral("00000001"),
         0,
         QStringLiteral("微信")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 rows = scalarOf(QStringLiteral("select count(*) from SKLSK")).toLongLong();
        correct(c.table, c.key, c.field, c.value);
        EXPECT_TRUE(agree());
        EXPECT_EQ(DocumentBalanceCents(db, c.document, c.number), c.balance);
        QSqlQuery q =
            db.run(QStringLiteral("select F111_04, F111_05, F111_03 from SKLSK order by F111_01 desc"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), PaymentKind::Correction);
        EXPECT_EQ(q.value(1).toString(), c.method);
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("1009"));
        // The result set is released before scalarOf runs another statement on the same
        // connection.
        q.finish();
        EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from SKLSK")).toLongLong(), rows + 1);
    }
}

// Once the night audit closed the day, its money is no longer corrected in place: the journal editor
// refuses a money column or a deletion of its rows (other columns stay correctable), and a payment of
// that day is put right by a reversal dated on the open day.
TEST_P(JournalMoneyTest, AClosedDaysMoneyIsCorrectedByAReversalOnTheOpenDay) {
    // The day is closed at 23:00 with no backup and no nightly steps, so only the close itself
    // bears on what follows.
    clock->set(QDateTime(kToday, QTime(23, 0)));
    CloseRequest close =
        AutomaticRequest(ReadAuditChecks(dm->DBConn, QStringLiteral("PC1")), QStringLiteral("1001"));
    close.backup = false;
    close.steps = QList<NightlyStep>{};
    ASSERT_EQ(CloseBusinessDay(*dm, close).result, CloseResult::Closed);
    const QString start = contents();
    // The nullptr is cast so all three tuples have one type, which the braced list needs in order
    // to deduce its element type.
    for (const auto &[table, key, field, value] :
         {std::tuple{QStringLiteral("KRXFK"), settlementNo, "F105_07", QVariant(250.0)},
          std::tuple{QStringLiteral("KRXFK"), settlementNo, static_cast<const char *>(nullptr), QVariant()},
          std::tuple{QStringLiteral("RZK"), openStay.number, "F104_07", QVariant(350.0)}}) {
        SCOPED_TRACE(table.toStdString() + " " + (field ? field : "deleted"));
        try {
            correct(table, key, field, value);
            ADD_FAILURE() << "not refused";
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), kDayClosedMessage);
        }
    }
    // None of the refused corrections may change any table, and a name change on the open stay is
    // still accepted afterwards.
    EXPECT_EQ(contents(), start);
    correct(QStringLiteral("RZK"), openStay.number, "F104_09", QStringLiteral("王五"));

    // The open stay's deposit payment, taken on the closed day.
    const QString deposit =
        scalarOf(QStringLiteral("select F111_01 from SKLSK where F111_10=:s and F111_04='押金'"),
                 {{"s", openStay.number}})
            .toString();
    clock->set(QDateTime(kToday, QTime(23, 30))); // the clock's day is still the closed one
    Payment reversal;
    ASSERT_TRUE(
        ReversePayment(dm->DBConn, deposit, QStringLiteral("收错"), QStringLiteral("1001"), &reversal));
    // The reversal falls on the next day, while the reversed payment keeps the closed day.
    EXPECT_EQ(reversal.businessDay, kToday.addDays(1));
    EXPECT_EQ(DayFromStorage(
                  scalarOf(QStringLiteral("select F111_14 from SKLSK where F111_01=:n"), {{"n", deposit}})),
              kToday);
}

// The contents check shows the four refusals leave every table as it was, and the empty JLXGK
// shows that none of them wrote a record.
TEST_P(JournalMoneyTest, MoneyAlreadySettledOrANumberTheLedgerNamesCannotBeCorrected) {
    const QString start = contents();
    EXPECT_THROW(correct(QStringLiteral("RZK"), settled.number, "F104_07", 250.0), Error);
    EXPECT_THROW(correct(QStringLiteral("KRYDK"), QStringLiteral("00000002"), "F106_08", 20.0),
                 Error); // cancelled
    EXPECT_THROW(correct(QStringLiteral("RZK"), openStay.number, "F104_01", QStringLiteral("00000099")),
                 Error);
    EXPECT_THROW(correct(QStringLiteral("KRXFK"), settlementNo, "F105_01", QStringLiteral("00000099")),
                 Error);
    EXPECT_EQ(contents(), start);
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from JLXGK")).toInt(), 0);

    // What is not money, or from before the ledger, writes nothing to it.
    run(QStringLiteral(
        "insert into RZK (F104_01, F104_02, F104_07, F104_15, F104_16) values ('00000050', '0104', "
        "120, '2025-01-01 10:00:00', '否')"));
    // A row checked in before the ledger, a deposit edit on it, a guest name, and a room number of
    // the settlement must each add no payment row.
    const qint64 rows = scalarOf(QStringLiteral("select count(*) from SKLSK")).toLongLong();
    correct(QStringLiteral("RZK"), QStringLiteral("00000050"), "F104_07", 150.0);
    correct(QStringLiteral("RZK"), openStay.number, "F104_09", QStringLiteral("王五"));
    correct(QStringLiteral("KRXFK"), settlementNo, "F105_02", QStringLiteral("0104"));
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from SKLSK")).toLongLong(), rows);
    // The stay's paid-in amount follows the corrected deposit of 150 even though no payment row
    // was written.
    EXPECT_DOUBLE_EQ(StayPaidIn(db, QStringLiteral("00000050")), 150);
}

// q and baseline are shared by every attempt, so a faulted attempt must leave the edit pending for
// the next one. The compared state adds JLXGK's row count to contents(), so a change record left
// behind by a fault is caught too.
TEST_P(JournalMoneyTest, AFaultAtAnyStatementOfACorrectionLeavesNothingOfIt) {
    platform::Query q(&dm->DBConn);
    q.setSql(QStringLiteral("select * from KRXFK order by F105_01"));
    q.open();
    JournalBaseline baseline;
    baseline.take(q);
    ASSERT_TRUE(q.locate(QStringLiteral("F105_01"), settlementNo));
    q.edit();
    q.fieldByName(QStringLiteral("F105_07")).setValue(200.0);
    q.post();
    EXPECT_GE(faultAtEachStatement(
                  [&] {
                      SendJournalBatch(q, baseline, QStringLiteral("KRXFK"), QStringLiteral("F105_01"),
                                       QStringLiteral("1009"), Now());
                      return true;
                  },
                  [&] { return contents() + rowsOf({"select count(*) from JLXGK"}); }),
              4);
    // After all the faulted attempts, the day's money still agrees.
    EXPECT_TRUE(agree());
}

LUMVARD_ON_BOTH_ENGINES(JournalMoneyTest);

} // namespace
