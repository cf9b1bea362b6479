// "取消预定" with the reservation's deposit: paid back by the methods it came in, or kept as forfeited
// income, in the cancellation's one transaction and only from the deposit the operator saw. A forfeit
// moves no money: the day's sums by method stay, the reservation's balance goes to zero and the income
// appears as a settlement row of its own.
#include "data/stays/ReservationCancel.h"

#include "data/housekeeping/CleanMarks.h"
#include "data/housekeeping/CleanState.h"
#include "data/ledger/LedgerFixture.h"
#include "data/stays/ReservationTakeUp.h"
#include "foundation/TextFormats.h"

using namespace lumvard;

namespace {

// Fixture over the ledger: three reserved rooms whose deposits are held three different ways, plus
// a clock pinned to kToday 09:00 for the length of each test.
class ReservationCancelTest : public test::LedgerFixture {
protected:
    const QDate kToday{2026, 3, 10};
    void SetUp() override {
        LedgerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The clock lives in an optional so it is created only after the base setup succeeds;
        // TearDown releases it before the base fixture tears down.
        clock.emplace(QDateTime(kToday, QTime(9, 0)));
        // 0101: one deposit by WeChat and cash; 0102: none; 0103: a reservation from before the ledger.
        reserve(QStringLiteral("00000001"), QStringLiteral("0101"), 60.25, QStringLiteral("微信"));
        {
            // A second deposit for the same reservation, in cash, so 6025 + 4025 = 10050 cents are
            // held in two methods. The refund case pays these back method by method.
            platform::Transaction t(dm->DBConn);
            RecordAdvanceDeposit(dm->DBConn, LedgerDocument::Reservation, QStringLiteral("00000001"), 40.25,
                                 QStringLiteral("现金"), QStringLiteral("0101"), QStringLiteral("李四"),
                                 QStringLiteral("1001"));
            t.commit();
        }
        // 0102's reservation holds nothing, the case where keeping the deposit produces no income.
        reserve(QStringLiteral("00000002"), QStringLiteral("0102"), 0, QStringLiteral("现金"));
        run(QStringLiteral("update FJK set F103_04='预定房' where F103_01='0103'"));
        // 0103's deposit exists only as F106_08 = 80 in KRYDK, 8000 cents, with no ledger entry
        // behind it.
        run(QStringLiteral("insert into KRYDK (F106_01, F106_03, F106_04, F106_08, F106_11, F106_13) values "
                           "('00000003', '0103', '赵六', 80, :t, '否')"),
            {{"t", QDateTime(kToday.addDays(-1), QTime(8, 0))}});
    }
    void TearDown() override {
        clock.reset();
        LedgerFixture::TearDown();
    }
    // The carry read now is what the operator saw. CancelReservation gets it so the cancellation
    // can refuse if the deposit changed in between (see
    // NothingIsWrittenUnlessTheReservationAndItsDepositAreAsShown).
    DepositOutcome shown(const char *number, bool keep) {
        return {ReservationCarry(dm->DBConn, QString::fromLatin1(number)), QStringLiteral("1002"), keep};
    }
    // Ledger balance of one document, in cents.
    qint64 balance(const QString &kind, const QString &number) {
        return DocumentBalanceCents(db, kind, number);
    }
    std::optional<ScopedClock> clock;
};

TEST_P(ReservationCancelTest, TheDepositIsPaidBackByItsMethodsOrKeptAsIncomeThatMovesNoMoney) {
    const struct {
        const char *name;
        const char *number;
        const char *room;
        bool keep;
        qint64 held;
        QMap<QString, qint64> drawerChange; // the day's sums by method, moved by the cancellation
    } cases[] = {
        {"paid back by both methods",
         "00000001",
         "0101",
         false,
         10050,
         {{QStringLiteral("微信"), -6025}, {QStringLiteral("现金"), -4025}}},
        {"kept", "00000001", "0101", true, 10050, {}},
        {"nothing held", "00000002", "0102", true, 0, {}},
        {"kept from before the ledger", "00000003", "0103", true, 8000, {}},
        {"paid back from before the ledger, in cash",
         "00000003",
         "0103",
         false,
         8000,
         {{QStringLiteral("现金"), -8000}}},
    };
    // Snapshot of the database. Each case restores it and must match it again, so no case leaks
    // into the next.
    const QString start = contents();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QString::fromLatin1(c.number);
        const PaymentSums before = day(kToday);
        ASSERT_TRUE(
            CancelReservation(dm->DBConn, number, QString::fromLatin1(c.room), shown(c.number, c.keep)));
        EXPECT_EQ(scalarOf(QStringLiteral("select F106_13 from KRYDK where F106_01=:n"), {{"n", number}})
                      .toString(),
                  QStringLiteral("是"));
        EXPECT_EQ(scalarOf(QStringLiteral("select F103_04 from FJK where F103_01=:r"),
                           {{"r", QString::fromLatin1(c.room)}})
                      .toString(),
                  RoomStatusWord::Vacant);
        const PaymentSums after = day(kToday);
        // Only methods whose day's sum moved enter the map, and QMap::value gives 0 for a method
        // absent before. Refunding 00000001 moves 微信 by -6025 and 现金 by -4025, matching the first
        // case.
        QMap<QString, qint64> change;
        for (auto it = after.byMethod.cbegin(); it != after.byMethod.cend(); ++it)
            if (it.value() != before.byMethod.value(it.key()))
                change.insert(it.key(), it.value() - before.byMethod.value(it.key()));
        EXPECT_EQ(change, c.drawerChange);
        // The forfeit income row is found by its item, kForfeitItem; an empty number means no such
        // row exists.
        const QString income = scalarOf(QStringLiteral("select F105_01 from KRXFK where F105_04=:item"),
                                        {{"item", kForfeitItem}})
                                   .toString();
        // Only a kept, non-zero deposit produces income: 'nothing held' keeps 0 and must write no
        // row.
        if (c.keep && c.held > 0) {
            EXPECT_EQ(after.forfeited - before.forfeited, c.held);
            // For 10050 cents the summary must contain 定金没收: 100.50元(不动现金); for 8000 cents it must
            // contain 80.00.
            EXPECT_TRUE(PaymentSumsText(after).contains(
                QStringLiteral("定金没收: %1元(不动现金)")
                    .arg(formatPattern(QStringLiteral(",0.00"), double(c.held) / 100.0))))
                << PaymentSumsText(after).toStdString();
            EXPECT_EQ(ToCents(scalarOf(QStringLiteral("select F105_07 from KRXFK where F105_01=:n"),
                                       {{"n", income}})
                                  .toDouble()),
                      c.held);
            EXPECT_EQ(scalarOf(QStringLiteral("select F105_02 from KRXFK where F105_01=:n"), {{"n", income}})
                          .toString(),
                      QString::fromLatin1(c.room));
            // The income document holds the whole forfeited sum.
            EXPECT_EQ(balance(LedgerDocument::Income, income), c.held);
            // Before the ledger the deposit was never in it: the reservation gives what it never had.
            EXPECT_EQ(balance(LedgerDocument::Reservation, number),
                      number == QLatin1String("00000003") ? -c.held : 0);
        } else {
            EXPECT_TRUE(income.isEmpty());
            EXPECT_EQ(after.forfeited, before.forfeited);
            EXPECT_EQ(balance(LedgerDocument::Reservation, number),
                      number == QLatin1String("00000003") ? -c.held : 0);
        }
        // Everything back as it was for the next case.
        for (const char *sql : {"delete from SKLSK where F111_04 in ('退款', '没收')", "delete from KRXFK",
                                "update KRYDK set F106_13='否'", "update FJK set F103_04='预定房'"})
            run(QString::fromUtf8(sql));
        EXPECT_EQ(contents(), start);
    }
}

TEST_P(ReservationCancelTest, NothingIsWrittenUnlessTheReservationAndItsDepositAreAsShown) {
    // Captured before the extra deposit, so it no longer matches what the ledger holds once that
    // deposit is paid.
    const DepositOutcome seen = shown("00000001", true);
    const QString start = contents();
    // A deposit paid meanwhile at another workstation.
    {
        platform::Transaction t(db);
        RecordAdvanceDeposit(db, LedgerDocument::Reservation, QStringLiteral("00000001"), 10,
                             QStringLiteral("现金"), QStringLiteral("0101"), QStringLiteral("李四"),
                             QStringLiteral("1003"));
        t.commit();
    }
    const QString paid = contents();
    EXPECT_NE(paid, start);
    // The shown carry is stale, so the call returns false, and the contents stay as they were
    // after the payment.
    EXPECT_FALSE(CancelReservation(dm->DBConn, QStringLiteral("00000001"), QStringLiteral("0101"), seen));
    EXPECT_EQ(contents(), paid);
    // Taken up meanwhile: the reservation is no longer open.
    CheckIn stay = checkIn(QStringLiteral("0101"), 100, QStringLiteral("现金"));
    // The take-up gets a fresh carry so it succeeds; only then is the reservation closed for the
    // next check.
    stay.carried = ReservationCarry(db, QStringLiteral("00000001"));
    ASSERT_TRUE(TakeUpReservation(*dm, QStringLiteral("00000001"), stay));
    const QString takenUp = contents();
    // A fresh carry is passed here, so the refusal comes from the reservation no longer being
    // open, not from the deposit.
    EXPECT_FALSE(CancelReservation(dm->DBConn, QStringLiteral("00000001"), QStringLiteral("0101"),
                                   shown("00000001", false)));
    EXPECT_EQ(contents(), takenUp);
    // A room that no longer reads "预定房".
    run(QStringLiteral("update FJK set F103_04='修理中' where F103_01='0103'"));
    // The reservation is open and its carry is fresh; only the room's status differs, and the flag
    // staying '否' shows nothing was written.
    EXPECT_FALSE(CancelReservation(dm->DBConn, QStringLiteral("00000003"), QStringLiteral("0103"),
                                   shown("00000003", true)));
    EXPECT_EQ(scalarOf(QStringLiteral("select F106_13 from KRYDK where F106_01='00000003'")).toString(),
              QStringLiteral("否"));
}

// The housekeeper marked the reserved room dirty: cancelled, it is vacant and not clean, so it reads
// "打扫中"; a clean one reads "空房间".
TEST_P(ReservationCancelTest, ARoomThatIsNotCleanIsFreedAsCleaning) {
    // Marks 0102 from clean to dirty at the pinned time; 0103 is left unmarked and serves as the
    // comparison.
    ASSERT_TRUE(housekeeping::MarkRoom(db, QStringLiteral("0102"), {housekeeping::CleanWord::Clean, 0},
                                       housekeeping::CleanWord::Dirty, QStringLiteral("1003"), Now()));
    ASSERT_TRUE(CancelReservation(dm->DBConn, QStringLiteral("00000002"), QStringLiteral("0102"),
                                  shown("00000002", false)));
    ASSERT_TRUE(CancelReservation(dm->DBConn, QStringLiteral("00000003"), QStringLiteral("0103"),
                                  shown("00000003", false)));
    EXPECT_EQ(scalarOf(QStringLiteral("select F103_04 from FJK where F103_01='0102'")).toString(),
              QStringLiteral("打扫中"));
    EXPECT_EQ(scalarOf(QStringLiteral("select F103_04 from FJK where F103_01='0103'")).toString(),
              QStringLiteral("空房间"));
}

TEST_P(ReservationCancelTest, AFaultAtAnyStatementOfACancellationLeavesNothingOfIt) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "paid back");
        const QString number = keep ? QStringLiteral("00000001") : QStringLiteral("00000003");
        const QString room = keep ? QStringLiteral("0101") : QStringLiteral("0103");
        const DepositOutcome seen = shown(keep ? "00000001" : "00000003", keep);
        // Each run fails the cancellation at one statement and compares the contents with the
        // state before it; the result must be at least 4. The kept case uses 00000001, whose
        // deposit is in the ledger, and the paid-back case uses 00000003, whose deposit is not.
        EXPECT_GE(faultAtEachStatement([&] { return CancelReservation(dm->DBConn, number, room, seen); },
                                       [&] { return contents(); }),
                  4);
    }
}

// Instantiates the fixture's TEST_P cases for each engine the macro names.
LUMVARD_ON_BOTH_ENGINES(ReservationCancelTest);

} // namespace
