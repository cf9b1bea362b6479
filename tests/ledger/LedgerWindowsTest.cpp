// The ledger's windows: charges to the highlighted stay and their reversal, the items, the day's
// payments with their sums, and the cashier's shift with its handover.
#include "frontdesk/FrontDeskFixture.h"

#include "data/AppContext.h"
#include "data/ledger/Ledger.h"
#include "data/stays/DepositSupplement.h"
#include "data/stays/FrontDesk.h"
#include "foundation/TextFormats.h"
#include "ledger/Jbbb.h"
#include "ledger/Skrbb.h"
#include "ledger/Xfrz.h"
#include "ledger/Xfxm.h"
#include "platform/gui/BandedReport.h"
#include "platform/gui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace lumvard;

namespace {

// Fixture shared by every ledger window test. It builds on the front-desk fixture's data, adds the
// item and handover tables, and freezes the clock. It keeps the one window under test so the
// window can be closed before the fixture's own teardown.
class LedgerWindowsTest : public test::FrontDeskFixture {
protected:
    void SetUp() override {
        test::FrontDeskFixture::SetUp();
        // A skipped or failed base setup leaves nothing to build on, so the tables and clock are
        // not touched.
        if (IsSkipped() || HasFatalFailure()) return;
        // Creates the XFXMK and JBJLK tables on the engine this parameter runs on, on top of what
        // the base setup prepared.
        ASSERT_TRUE(test::CreateTables(*dm, engine(), {QStringLiteral("XFXMK"), QStringLiteral("JBJLK")}));
        // Every test starts at 2024-05-02 09:00 and moves the time with set(). Now(), the check-in
        // times and the business day therefore come out the same on each run.
        clock = std::make_unique<ScopedClock>(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    }
    void TearDown() override {
        // The window is destroyed first, while the clock and the base fixture's connection still
        // exist.
        window.reset();
        clock.reset();
        test::FrontDeskFixture::TearDown();
    }
    // Each call replaces the previous window, which reset() deletes. The money-limit cases
    // therefore open a fresh window per case without piling them up. A window that cannot be shown
    // and activated fails the test, but the pointer is still returned.
    template <class W> W *open() {
        auto *w = new W;
        window.reset(w);
        EXPECT_TRUE(test::showActive(w));
        return w;
    }
    // Registers a check-in at the frozen time and returns its number. The room charge is fixed at
    // 150, and only the room, deposit and payment method vary. The tests rely on each registration
    // recording one payment row for the deposit, paid by the given method.
    QString stay(const char *room, double deposit, const QString &method) {
        CheckIn c;
        c.number = NextCheckInNumber(*dm);
        c.room = QString::fromLatin1(room);
        c.category = QStringLiteral("标准间");
        c.standardPrice = 150;
        c.actualPrice = 150;
        c.deposit = deposit;
        c.guest = QStringLiteral("王五");
        c.operatorCode = QStringLiteral("1001");
        c.checkedInAt = Now();
        c.payMethod = method;
        EXPECT_TRUE(RegisterCheckIn(*dm, c));
        return c.number;
    }
    // Highlights a row of a grid: the row acted on, without a double click.
    static void highlight(platform::DataGrid *grid, platform::Query &q, const QString &field,
                          const QString &value) {
        // Searches the query's records rather than the grid's rows and matches the trimmed display
        // text. A padded number such as a stay or payment number still matches the value the test
        // holds.
        for (int r = 0; r < q.recordCount(); ++r)
            if (q.displayText(r, q.fieldIndex(field)).trimmed() == value) {
                // gridRowOfRecord maps the record to the row the grid shows it on, so a sorted or
                // grouped grid still gets the right row made current.
                grid->setCurrentIndex(grid->model()->index(grid->gridRowOfRecord(r), 0));
                return;
            }
        // Records a failure without stopping the test, so the steps that follow still run and
        // report their own mismatches.
        ADD_FAILURE() << "not listed: " << value.toStdString();
    }
    // Reads every charge row in number order as "stay|item|quantity|amount|flag|reason". The
    // quantity goes through formatGeneral, so 3 prints as "3" and -3 as "-3". The amount is fixed
    // to two places, so 36 prints as "36.00".
    QStringList charges() {
        QStringList out;
        QSqlQuery q = db.run(QStringLiteral("select F112_02, F112_04, F112_05, F112_07, F112_10, F112_11 "
                                            "from XFRZK order by F112_01"));
        while (q.next())
            out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                       .arg(q.value(0).toString(), q.value(1).toString(),
                            formatGeneral(q.value(2).toDouble()),
                            QString::number(q.value(3).toDouble(), 'f', 2), q.value(4).toString(),
                            q.value(5).toString());
        // Releases the result set before the next statement runs on the same connection.
        q.finish();
        return out;
    }

    std::unique_ptr<ScopedClock> clock;
    std::unique_ptr<QWidget> window;
};

// A charge lands on the stay that is highlighted, not on the first one listed. It is refused when
// the item is empty or the quantity is not a number. A reversal needs a reason, cannot be
// repeated, and a stay settled elsewhere takes no new charge.
TEST_P(LedgerWindowsTest, AChargeGoesToTheHighlightedStayAndAnOpenOneCanBeReversedWithAReason) {
    run(QStringLiteral("insert into XFXMK (F113_01, F113_02, F113_03) values ('001', '洗衣', 30.5), "
                       "('002', '小酒吧', 12)"));
    const QString first = stay("0301", 100, QStringLiteral("现金"));
    const QString second = stay("0302", 100, QStringLiteral("现金"));
    auto *w = open<ledger::TFXfrz>();
    // The list selects its first stay; the operator highlights the second and charges it.
    highlight(w->FJGrid, w->Q104, QStringLiteral("F104_01"), second);
    // The room field follows the highlighted stay, which shows the highlight took effect before
    // any charge is entered.
    EXPECT_EQ(w->DB11203->text(), QStringLiteral("0302"));
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("消费项目不能为空!"));
        // No item has been chosen yet, so only the info message comes up and no confirmation is
        // asked.
        w->BDJ->click();
    }
    w->DB11204->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated. The signal is emitted by hand so that the
    // item's price (12) and a default quantity of 1 are filled in, as a user's pick would do.
    emit w->DB11204->activated(1);
    EXPECT_EQ(w->DB11206->text(), QStringLiteral("12"));
    EXPECT_EQ(w->DB11205->text(), QStringLiteral("1"));
    // With a quantity of 3 at a price of 12, the amount written is 3 × 12 = 36.00, which the row
    // check below expects.
    w->DB11205->setText(QStringLiteral("3"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("消费入帐信息正确吗?"), true);
        m.expectInfo(QStringLiteral("入帐成功!"));
        w->BDJ->click();
    }
    w->DB11204->setEditText(QStringLiteral("洗衣"));
    // A non-numeric quantity is caught before the confirmation, so nothing is written for this
    // attempt.
    w->DB11205->setText(QStringLiteral("abc"));
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("数量不正确,请重新录入!"));
        w->BDJ->click();
    }
    // Only the one accepted charge exists. It carries the flag "否" and an empty reason.
    EXPECT_EQ(charges(), QStringList{second + QStringLiteral("|小酒吧|3|36.00|否|")});
    EXPECT_EQ(w->Q112.recordCount(), 1);
    // The first stay lists none of it.
    highlight(w->FJGrid, w->Q104, QStringLiteral("F104_01"), first);
    // The charge list follows the highlighted stay, so the first stay shows none of the second
    // stay's charges.
    EXPECT_EQ(w->Q112.recordCount(), 0);

    highlight(w->FJGrid, w->Q104, QStringLiteral("F104_01"), second);
    // Makes the only charge current so the reversal acts on it.
    w->XFGrid->setCurrentIndex(w->XFGrid->model()->index(0, 0));
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("请输入冲销原因!"));
        // An empty reason is refused before any confirmation is asked.
        w->BCX->click();
    }
    w->DB11211->setText(QStringLiteral("录错房间"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("冲销此消费吗?"), true);
        m.expectInfo(QStringLiteral("冲销成功!"));
        w->BCX->click();
    }
    // The charge stays on its business day; the reversal is a row of the opposite amount on the open one.
    EXPECT_EQ(charges(),
              (QStringList{second + QStringLiteral("|小酒吧|3|36.00|冲销|录错房间"),
                           second + QStringLiteral("|小酒吧|-3|-36.00|冲销|冲销00000001:录错房间")}));
    // Row 0 is again the original, already reversed charge. The second attempt reaches the
    // confirmation and is then refused, so the check happens when the action runs, not in the
    // grid.
    w->XFGrid->setCurrentIndex(w->XFGrid->model()->index(0, 0));
    w->DB11211->setText(QStringLiteral("再次"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("冲销此消费吗?"), true);
        m.expectInfo(QStringLiteral("该消费已结帐或已冲销,不能冲销!"));
        w->BCX->click();
    }
    // A stay settled at another workstation after it was listed takes no charge.
    run(QStringLiteral("update RZK set F104_16='是' where F104_01=:n"), {{QStringLiteral("n"), first}});
    highlight(w->FJGrid, w->Q104, QStringLiteral("F104_01"), first);
    w->DB11204->setEditText(QStringLiteral("洗衣"));
    w->DB11205->setText(QStringLiteral("1"));
    w->DB11206->setText(QStringLiteral("30.5"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("消费入帐信息正确吗?"), true);
        m.expectInfo(QStringLiteral("该房间已结帐,请刷新后重新选择!"));
        w->BDJ->click();
    }
    // Still only the original charge and its reversal, so the refused charge on the settled stay
    // wrote nothing.
    EXPECT_EQ(charges().size(), 2);
}

// Items are added, changed and deleted by whichever row of the item grid is current.
TEST_P(LedgerWindowsTest, ItemsAreAddedChangedAndDeletedByTheHighlightedRow) {
    auto *w = open<ledger::TFXfxm>();
    auto add = [w](const char *name, const char *price) {
        w->DB11302->setText(QString::fromUtf8(name));
        w->DB11303->setText(QString::fromUtf8(price));
        w->BAdd->click();
    };
    add("洗衣", "30");
    add("早餐", "25.5");
    // The second item added, at row 1, becomes current.
    EXPECT_EQ(w->Q113.currentRow(), 1); // the new item is highlighted
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("项目名称\"洗衣\"已存在!"));
        // A duplicate name is refused with the name quoted in the message.
        add("洗衣", "31");
    }
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("单价不正确,请重新录入!"));
        // A negative price is refused, and the record count below shows neither refused entry was
        // saved.
        add("午餐", "-1");
    }
    ASSERT_EQ(w->Q113.recordCount(), 2);
    EXPECT_EQ(w->DB11302->text(), QStringLiteral("午餐")); // a refused entry stays to be corrected
    w->XMGrid->setCurrentIndex(w->XMGrid->model()->index(0, 0));
    // Making row 0 current loads its name into the edit fields, so the save that follows changes
    // item '001'.
    EXPECT_EQ(w->DB11302->text(), QStringLiteral("洗衣"));
    w->DB11303->setText(QStringLiteral("32"));
    w->BSave->click();
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("select F113_03 from XFXMK where F113_01='001'")).toDouble(),
                     32);
    // Row 1 is the breakfast item added second. Deleting it leaves only the laundry item.
    w->XMGrid->setCurrentIndex(w->XMGrid->model()->index(1, 0));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("删除此消费项目吗?"), true);
        w->BDel->click();
    }
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from XFXMK")).toInt(), 1);
    EXPECT_EQ(scalarOf(QStringLiteral("select F113_02 from XFXMK")).toString(), QStringLiteral("洗衣"));
}

// The day's report counts a payment made at exactly 00:00:00 as today's and one made at 23:59:59
// the day before as not. It totals by method and by kind, and it shows a deposit written with the
// old word under the current one.
TEST_P(LedgerWindowsTest, TheDaysReportListsEveryPaymentOnceWithItsSums) {
    clock->set(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59)));
    stay("0101", 80, QStringLiteral("现金")); // yesterday's
    clock->set(QDateTime(QDate(2024, 5, 2), QTime(0, 0, 0)));
    const QString a = stay("0301", 1234.5, QStringLiteral("现金"));
    clock->set(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    stay("0302", 200.25, QStringLiteral("微信"));
    // The third argument repeats the stay's deposit, and 10 is the added amount, paid by bank
    // card.
    ASSERT_TRUE(SupplementDeposit(db, a, 1234.5, 10, QStringLiteral("银行卡")));
    auto *w = open<ledger::TFSkrbb>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("收款日报表"));
    // The sums label stays empty until the first query.
    EXPECT_TRUE(w->LSums->text().isEmpty()); // nothing before "查询"
    w->TeThemeButton1->click();
    // Three rows: the 00:00:00 deposit, the 09:00 deposit and the supplement. The 23:59:59 deposit
    // from the day before is left out.
    EXPECT_EQ(w->ReportQuery.recordCount(), 3);
    const QString sums = w->LSums->text();
    // 1234.50 + 200.25 + 10.00 = 1444.75. The cash total holds only the first deposit, because the
    // supplement was paid by card and is also summed under its kind, "补交".
    EXPECT_TRUE(sums.contains(QStringLiteral("共3笔 合计: 1,444.75元"))) << sums.toStdString();
    EXPECT_TRUE(sums.contains(QStringLiteral("现金: 1,234.50元"))) << sums.toStdString();
    EXPECT_TRUE(sums.contains(QStringLiteral("微信: 200.25元"))) << sums.toStdString();
    EXPECT_TRUE(sums.contains(QStringLiteral("补交: 10.00元"))) << sums.toStdString();
    // The earliest payment on record, the one the day before, is where the record is said to
    // begin, even though it is not in today's list.
    EXPECT_EQ(w->LStart->text(), QStringLiteral("收款流水自2024-05-01 23:59:59起记录"));

    // A booking's deposit an older workstation wrote under the old word reads "预订", as every other.
    run(QStringLiteral(
        "insert into SKLSK (F111_01, F111_02, F111_03, F111_04, F111_05, F111_06, F111_07, F111_08, "
        "F111_09, F111_10, F111_13) values ('00000090', '2024-05-02 09:30:00', '1001', '定金', '现金', "
        "50, '0102', '赵六', '预约', '00000007', '来自预约00000007')"));
    // The query is run again so that the row inserted directly is read.
    w->TeThemeButton1->click();
    QAbstractItemModel *m = w->YDGrid->model();
    bool shown = false;
    // Looks the row up by its number through the grid's column map, so the check does not depend
    // on the column order.
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, w->YDGrid->columnOfField(QStringLiteral("F111_01"))).data().toString() ==
            QLatin1String("00000090")) {
            EXPECT_EQ(m->index(r, w->YDGrid->columnOfField(QStringLiteral("F111_09"))).data().toString(),
                      QStringLiteral("预订"));
            EXPECT_EQ(m->index(r, w->YDGrid->columnOfField(QStringLiteral("F111_13"))).data().toString(),
                      QStringLiteral("来自预订00000007"));
            shown = true;
        }
    EXPECT_TRUE(shown);
}

// A wrong payment is reversed from the highlighted row of the day's report. Once the stay it
// belongs to is settled elsewhere, only its payment method can be corrected.
TEST_P(LedgerWindowsTest, AWrongPaymentIsPutRightOnTheHighlightedRowOfTheDaysReport) {
    const QString a = stay("0301", 300, QStringLiteral("现金"));
    const QString b = stay("0302", 88.5, QStringLiteral("现金"));
    // The supplement of 500 was meant to be 50. The deposit was 300, so the stay has 800 paid in
    // before the reversal.
    ASSERT_TRUE(SupplementDeposit(db, a, 300, 500, QStringLiteral("现金"))); // 50 typed as 500
    auto *w = open<ledger::TFSkrbb>();
    w->TeThemeButton1->click();
    // Two deposits and the supplement.
    ASSERT_EQ(w->ReportQuery.recordCount(), 3);
    // Finds a payment's number by room and payment kind, so each test highlights exactly the row
    // it means.
    auto numberOf = [&](const QString &room, const QString &kind) {
        return scalarOf(QStringLiteral("select F111_01 from SKLSK where F111_07=:r and F111_04=:k"),
                        {{"r", room}, {"k", kind}})
            .toString();
    };
    const QString supplement = numberOf(QStringLiteral("0301"), PaymentKind::Supplement);
    highlight(w->YDGrid, w->ReportQuery, QStringLiteral("F111_01"), supplement);
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("请输入更正原因!"));
        // No reason has been entered, so the reversal stops before asking.
        w->BCZ->click();
    }
    w->DB11113->setText(QStringLiteral("多输了一个0"));
    {
        test::ScriptedMessages m;
        // The confirmation names the payment with its kind, method and amount, so the operator can
        // see which row will be reversed.
        m.expectConfirm(QStringLiteral("冲正收款%1(补交 现金 500.00元)吗?").arg(supplement), true);
        m.expectInfo(QStringLiteral("冲正成功!"));
        w->BCZ->click();
    }
    // The reversal adds a fourth row of -500. The total becomes 300 + 88.50 + 500 − 500 = 388.50.
    EXPECT_EQ(w->ReportQuery.recordCount(), 4);
    EXPECT_TRUE(w->LSums->text().contains(QStringLiteral("共4笔 合计: 388.50元")))
        << w->LSums->text().toStdString();
    // The stay's balance is back to its 300.00 deposit, held in cents as 30000.
    EXPECT_EQ(DocumentBalanceCents(db, LedgerDocument::Stay, a), 30000);
    EXPECT_EQ(StayPaidIn(db, a), 300.0); // what the checkout pays back

    // The other guest paid by WeChat: the row highlighted now is the one put right, and the stay is
    // settled meanwhile at another workstation: only its method can change.
    run(QStringLiteral("update RZK set F104_16='是' where F104_01=:n"), {{"n", b}});
    // The highlight moves to the second stay's deposit, which has just been settled at the other
    // workstation.
    const QString deposit = numberOf(QStringLiteral("0302"), PaymentKind::StayDeposit);
    highlight(w->YDGrid, w->ReportQuery, QStringLiteral("F111_01"), deposit);
    w->DB11113->setText(QStringLiteral("客人用微信付的"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("冲正收款%1(押金 现金 88.50元)吗?").arg(deposit), true);
        m.expectInfo(
            QStringLiteral("收款%1所属的单据已结帐或已关闭,不能冲正,只能更正付款方式!").arg(deposit));
        // Reversing a settled stay's payment is refused, and the message points to changing the
        // method instead.
        w->BCZ->click();
    }
    w->CBPay->setCurrentText(QStringLiteral("微信"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("将收款%1(押金 88.50元)的付款方式由现金改为微信吗?").arg(deposit),
                        true);
        m.expectInfo(QStringLiteral("更正成功!"));
        // The method change needs no reason beyond the one already typed. It adds two rows, which
        // takes the count from 4 to 6 while the total stays at 388.50.
        w->BGZ->click();
    }
    const QString sums = w->LSums->text();
    EXPECT_TRUE(sums.contains(QStringLiteral("共6笔 合计: 388.50元"))) << sums.toStdString();
    // Cash is 300 + 500 − 500 + 88.50 − 88.50 = 300.00, and WeChat now holds the 88.50.
    EXPECT_TRUE(sums.contains(QStringLiteral("现金: 300.00元"))) << sums.toStdString();
    EXPECT_TRUE(sums.contains(QStringLiteral("微信: 88.50元"))) << sums.toStdString();
    // The settled stay's balance is unchanged at 8850 cents. Only the method moved.
    EXPECT_EQ(DocumentBalanceCents(db, LedgerDocument::Stay, b), 8850);
}

// The cashier's shift counts only that cashier's payments since the last handover. The handover
// records the counted cash against what is due and prints a slip. The shift after it starts empty.
TEST_P(LedgerWindowsTest, TheShiftHandsOverItsCashAndTheNextStartsAfterIt) {
    AppContext().OperatorName = QStringLiteral("张三");
    stay("0301", 300, QStringLiteral("现金"));
    const QString b = stay("0302", 50, QStringLiteral("银行卡"));
    // A supplement of 20.5 in cash is recorded under operator 1001, the same code the stays are
    // registered with.
    ASSERT_TRUE(SupplementDeposit(db, b, 50, 20.5, QStringLiteral("现金"), QStringLiteral("1001")));
    // Another cashier's payment is not in the shift.
    stay("0101", 99, QStringLiteral("现金"));
    // Hands the room 0101 payment to operator 1002, so it falls outside this cashier's shift.
    run(QStringLiteral("update SKLSK set F111_03='1002' where F111_07='0101'"));

    auto *w = open<ledger::TFJbbb>();
    // The operator picker is disabled, so the window shows only the signed-in cashier's own shift.
    EXPECT_FALSE(w->CBCzy->isEnabled()); // a cashier sees their own shift
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("请先查询本班收款!"));
        // A handover is refused until the shift has been queried.
        w->BJB->click();
    }
    w->TeThemeButton1->click();
    // 300 cash, 50 by card and the 20.5 cash supplement. Cash due is 300 + 20.5 = 320.50.
    EXPECT_EQ(w->ReportQuery.recordCount(), 3);
    EXPECT_EQ(w->LCash->text(), QStringLiteral("应交现金: 320.50元"));
    w->SKJE->setText(QStringLiteral("320"));
    // Captures the slip the handover prints, instead of showing a preview.
    platform::ScopedPreviewCapture capture;
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("应交现金320.50元,实点现金320.00元,确定交班吗?"), true);
        m.expectInfo(QStringLiteral("交班成功!"));
        w->BJB->click();
    }
    ASSERT_EQ(capture.count(), 1);
    // The slip shows the due cash and the difference, 320.00 − 320.50 = -0.50. The same -0.5 is
    // stored in F115_07 of the handover row.
    EXPECT_EQ(capture.last().byName(QStringLiteral("YJXJ"))->text, QStringLiteral("应交现金: ￥320.50"));
    EXPECT_EQ(capture.last().byName(QStringLiteral("CE"))->text, QStringLiteral("差额: ￥-0.50"));
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("select F115_07 from JBJLK")).toDouble(), -0.5);
    // The next shift starts empty, and a payment taken now belongs to it.
    EXPECT_EQ(w->ReportQuery.recordCount(), 0);
    // A payment made after the handover falls in the new shift, which then lists one row and 40.00
    // cash due.
    stay("0102", 40, QStringLiteral("现金"));
    w->TeThemeButton1->click();
    EXPECT_EQ(w->ReportQuery.recordCount(), 1);
    EXPECT_EQ(w->LCash->text(), QStringLiteral("应交现金: 40.00元"));
}

// Every money field of the ledger's windows refuses an amount the house does not take, with nothing
// written: an ID number typed into a price would otherwise turn every total into nonsense.
TEST_P(LedgerWindowsTest, EveryMoneyFieldRefusesAnAmountBeyondTheLimit) {
    // The ID-number-length figure below passes as a number but exceeds the limit of 9,999,999.99.
    const QString guest = stay("0301", 100, QStringLiteral("现金"));
    const QString id = QStringLiteral("110101199001011234");
    // Opens a fresh charge window for each case and enters the quantity and price on the same
    // stay.
    auto charge = [&](const QString &quantity, const QString &price) {
        auto *w = open<ledger::TFXfrz>();
        highlight(w->FJGrid, w->Q104, QStringLiteral("F104_01"), guest);
        w->DB11204->setEditText(QStringLiteral("洗衣"));
        w->DB11205->setText(quantity);
        w->DB11206->setText(price);
        w->BDJ->click();
    };
    // Each case names the field, the steps that enter the amount, and the exact message expected.
    // The message is expected without a confirmation, so the limit must be checked before asking.
    const struct {
        const char *name;
        std::function<void()> enter;
        QString told;
    } cases[] = {
        {"charge price", [&] { charge(QStringLiteral("1"), id); },
         QStringLiteral("单价不能超过9,999,999.99元!")},
        {"charge quantity", [&] { charge(QStringLiteral("10000"), QStringLiteral("1")); },
         QStringLiteral("数量不能超过9999!")},
        {"charge amount", [&] { charge(QStringLiteral("9999"), QStringLiteral("1000.11")); },
         QStringLiteral("消费金额不能超过9,999,999.99元!")},
        {"charge below a cent", [&] { charge(QStringLiteral("1"), QStringLiteral("0.004")); },
         QStringLiteral("单价不能少于0.01元!")},
        {"item price",
         [&] {
             auto *w = open<ledger::TFXfxm>();
             w->DB11302->setText(QStringLiteral("早餐"));
             w->DB11303->setText(id);
             w->BAdd->click();
         },
         QStringLiteral("单价不能超过9,999,999.99元!")},
        {"cash counted",
         [&] {
             auto *w = open<ledger::TFJbbb>();
             w->TeThemeButton1->click();
             w->SKJE->setText(id);
             w->BJB->click();
         },
         QStringLiteral("实点现金不能超过9,999,999.99元!")},
    };
    // The scoped trace names the failing case. A new ScriptedMessages per case means a message
    // from one case cannot satisfy another.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedMessages m;
        m.expectInfo(c.told);
        c.enter();
    }
    // No charge, item or handover was written by any of the refused entries.
    EXPECT_TRUE(charges().isEmpty());
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from XFXMK")).toInt(), 0);
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from JBJLK")).toInt(), 0);
}

// Any day or span of days is listed and printed with its dates in the title and its sums by method
// and kind. The printout keeps to the dates that were queried, even if the pickers change after
// the query.
TEST_P(LedgerWindowsTest, AnyDayOrPeriodIsListedAndPrintedWithItsDatesAndSums) {
    clock->set(QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
    stay("0101", 80, QStringLiteral("现金"));
    clock->set(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    stay("0301", 100.5, QStringLiteral("微信"));
    auto *w = open<ledger::TFSkrbb>();
    // Today at first.
    EXPECT_TRUE(w->SJCheck->isChecked());
    EXPECT_EQ(w->DTP1->date(), QDate(2024, 5, 2));
    EXPECT_EQ(w->DTP2->date(), QDate(2024, 5, 2));
    w->TeThemeButton1->click();
    EXPECT_EQ(w->ReportQuery.recordCount(), 1);
    // For 05-01 to 05-02, both deposits are listed: 80 + 100.50 = 180.50 in deposits. For 05-01
    // alone, only the 80 cash deposit is listed. A single day prints one date in the title, while
    // a span prints both.
    const struct {
        QDate from, to;
        int rows;
        const char *title;
        const char *byMethod;
    } cases[] = {
        {QDate(2024, 5, 1), QDate(2024, 5, 2), 2, "收款日报表 2024-05-01至2024-05-02",
         "按方式 微信: 100.50元  现金: 80.00元"},
        {QDate(2024, 5, 1), QDate(2024, 5, 1), 1, "收款日报表 2024-05-01", "按方式 现金: 80.00元"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        w->DTP1->setDate(c.from);
        w->DTP2->setDate(c.to);
        w->TeThemeButton1->click();
        EXPECT_EQ(w->ReportQuery.recordCount(), c.rows);
        // The end date is moved after the query. The title check for the one-day case shows the
        // print still uses the dates of the last query.
        w->DTP2->setDate(QDate(2024, 5, 2)); // changed after "查询": the print keeps to what is listed
        platform::ScopedPreviewCapture capture;
        w->Bprint->click();
        ASSERT_EQ(capture.count(), 1);
        const platform::LaidOutReport &r = capture.last();
        // The report must have a Title2 element before its text is read, so a missing title fails
        // here instead of crashing.
        ASSERT_NE(r.byName(QStringLiteral("Title2")), nullptr);
        EXPECT_EQ(r.byName(QStringLiteral("Title2"))->text, QString::fromUtf8(c.title));
        EXPECT_NE(r.byText(QString::fromUtf8(c.byMethod)), nullptr) << r.texts().join(u'|').toStdString();
        EXPECT_NE(r.byText(QStringLiteral("按类别 押金: %1")
                               .arg(c.rows == 2 ? QStringLiteral("180.50元") : QStringLiteral("80.00元"))),
                  nullptr)
            << r.texts().join(u'|').toStdString();
    }
}

// Correcting a payment made on an earlier day needs the named right in the operator's rights.
// Today's payments need only the window's own right, and the right is read when the action runs.
TEST_P(LedgerWindowsTest, APastDaysPaymentIsPutRightOnlyWithTheRightOfItsOwn) {
    ASSERT_TRUE(test::CreateTables(*dm, engine(), {QStringLiteral("CZYK")}));
    AppContext().OperatorId = 1001;
    AppContext().OperatorName = QStringLiteral("张三");
    // Operator 1001 holds only the report window's right, as a semicolon-ended list.
    run(QStringLiteral("insert into CZYK (F107_01, F107_02, F107_04) values (1001, '张三', '收款日报表;')"));
    clock->set(QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
    const QString past = stay("0301", 80, QStringLiteral("现金"));
    clock->set(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    const QString today = stay("0302", 60, QStringLiteral("现金"));
    // Finds a payment's number by the check-in it belongs to, since each stay here has exactly one
    // payment.
    auto numberOf = [&](const QString &checkIn) {
        return scalarOf(QStringLiteral("select F111_01 from SKLSK where F111_10=:n"), {{"n", checkIn}})
            .toString();
    };
    auto *w = open<ledger::TFSkrbb>();
    w->DTP1->setDate(QDate(2024, 5, 1));
    w->TeThemeButton1->click();
    // The reason and the new method are set before highlighting, so the refusal below can come
    // only from the right.
    w->DB11113->setText(QStringLiteral("客人用微信付的"));
    w->CBPay->setCurrentText(QStringLiteral("微信"));
    highlight(w->YDGrid, w->ReportQuery, QStringLiteral("F111_01"), numberOf(past));
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("收款%1是2024-05-01的收款,更正往日的收款需要\"更正往日收款\"权限!")
                         .arg(numberOf(past)));
        w->BGZ->click();
    }
    // The refused correction wrote nothing: only the two deposits exist.
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from SKLSK")).toInt(), 2);
    // Today's needs no more than the window.
    highlight(w->YDGrid, w->ReportQuery, QStringLiteral("F111_01"), numberOf(today));
    {
        test::ScriptedMessages m;
        m.expectConfirm(
            QStringLiteral("将收款%1(押金 60.00元)的付款方式由现金改为微信吗?").arg(numberOf(today)), true);
        m.expectInfo(QStringLiteral("更正成功!"));
        w->BGZ->click();
    }
    // Given the right (read when the action runs), the past day's too.
    run(QStringLiteral("update CZYK set F107_04='收款日报表;更正往日收款;' where F107_01=1001"));
    // The right was granted without reopening the window. This correction succeeds, which shows
    // the right is read at the moment of the action.
    highlight(w->YDGrid, w->ReportQuery, QStringLiteral("F111_01"), numberOf(past));
    w->DB11113->setText(QStringLiteral("客人用微信付的"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(
            QStringLiteral("将收款%1(押金 80.00元)的付款方式由现金改为微信吗?").arg(numberOf(past)), true);
        m.expectInfo(QStringLiteral("更正成功!"));
        w->BGZ->click();
    }
    // The past stay's whole balance, 8000 cents, now sits under WeChat, with nothing left under
    // cash.
    EXPECT_EQ(DocumentBalanceByMethod(db, LedgerDocument::Stay, past),
              (QList<std::pair<QString, qint64>>{{QStringLiteral("微信"), 8000}}));
}

// With no handover on record, the shift starts at today's midnight and the label says it is the
// first shift. After a handover, the next shift starts at that moment and the handover is listed
// with its difference.
TEST_P(LedgerWindowsTest, AFirstShiftStartsTodayAndSaysSoAndPastHandoversAreListed) {
    AppContext().OperatorName = QStringLiteral("张三");
    clock->set(QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
    stay("0101", 500, QStringLiteral("现金")); // yesterday's, before the first handover
    clock->set(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    stay("0301", 120, QStringLiteral("现金"));
    auto *w = open<ledger::TFJbbb>();
    w->TeThemeButton1->click();
    // The shift starts at 00:00:00 today, so the 500 cash from 2024-05-01 is not due.
    EXPECT_EQ(w->LStart->text(), QStringLiteral("本班自2024-05-02 00:00:00起(首班)"));
    EXPECT_EQ(w->ReportQuery.recordCount(), 1);
    EXPECT_EQ(w->LCash->text(), QStringLiteral("应交现金: 120.00元"));
    // No handovers are listed yet.
    EXPECT_EQ(w->HandoverQuery.recordCount(), 0);
    w->SKJE->setText(QStringLiteral("110"));
    platform::ScopedPreviewCapture capture;
    {
        test::ScriptedMessages m;
        // Counted 110 against 120 due, so the difference is 110 − 120 = -10.
        m.expectConfirm(QStringLiteral("应交现金120.00元,实点现金110.00元,确定交班吗?"), true);
        m.expectInfo(QStringLiteral("交班成功!"));
        w->BJB->click();
    }
    ASSERT_EQ(capture.count(), 1);
    EXPECT_EQ(capture.last().byName(QStringLiteral("BBQS"))->text,
              QStringLiteral("本班起始: 2024-05-02 00:00:00"));
    // The next shift starts at the handover; the handover is listed with its difference.
    EXPECT_EQ(w->LStart->text(), QStringLiteral("本班自上次交班2024-05-02 09:00:00起"));
    // The clock is frozen at 09:00, so the handover is stamped 2024-05-02 09:00:00, and that is
    // where the next shift begins.
    ASSERT_EQ(w->HandoverQuery.recordCount(), 1);
    EXPECT_DOUBLE_EQ(w->HandoverQuery.fieldByName(QStringLiteral("F115_07")).asFloat(), -10);
    // The footer under the difference column sums the listed handovers. One handover of -10 gives
    // -10.00.
    EXPECT_EQ(w->JBGrid->footerTextUnder(w->JBGrid->columnOfField(QStringLiteral("F115_07"))),
              QStringLiteral("差额合计-10.00元"));
}

// Instantiates every test of the parameterized suite once per value the macro supplies, which
// engine() then reads.
LUMVARD_ON_BOTH_ENGINES(LedgerWindowsTest);

} // namespace
