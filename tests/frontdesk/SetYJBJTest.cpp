/*
 * Drives the deposit-supplement window TFBJYJ through its widgets against seeded RZK rows, and
 * checks what it lists, what its form shows, what it stores and what its receipt prints. checkIns
 * seeds the stays and openWindow shows the window. A click, a key or select picks a check-in, and
 * its row fills the form. supplement then types an amount into DB10608, answers the confirmation
 * and presses BDJ. deposit and total read F104_07 and F104_08 back from the table, so the tests
 * compare stored money rather than widget text.
 */
#include "frontdesk/FrontDeskFixture.h"

#include "data/AppContext.h"

#include "frontdesk/SetYJBJ.h"
#include "platform/gui/BandedReport.h"
#include "platform/gui/DataGrid.h"
#include "support/MdiHost.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace lumvard;
using lumvard::frontdesk::TFBJYJ;

namespace {

class SetYJBJTest : public test::FrontDeskFixture {
protected:
    // Resets the window before handing over to the fixture's own teardown, so the window goes
    // while everything the fixture set up is still in place.
    void TearDown() override {
        w.reset();
        test::FrontDeskFixture::TearDown();
    }

    // Two open check-ins (0301 标准间 at 150 with 200 paid, 0201 套房 at 380 with 100 paid) and a
    // settled one.
    void checkIns() {
        const QDateTime at(QDate(2024, 5, 1), QTime(10, 20, 30));
        // The numbers after the time are price, amount paid and total: 150 + 200 = 350 here, then
        // 380 + 100 = 480 and 168 + 50 = 218 below.
        otherCheckIn(QStringLiteral("00000001"), QStringLiteral("0301"), at, 150, 200, 350);
        otherCheckIn(QStringLiteral("00000002"), QStringLiteral("0201"), at, 380, 100, 480);
        otherCheckIn(QStringLiteral("00000003"), QStringLiteral("0302"), at, 168, 50, 218);
        // Only 00000002 becomes a 套房, which gives the category filter exactly one row to narrow
        // to.
        workstation2(QStringLiteral("update RZK set F104_03='套房' where F104_01='00000002'"));
        // Marking 00000003 settled keeps it out of the list, which must hold only the two open
        // stays.
        workstation2(QStringLiteral("update RZK set F104_16='是' where F104_01='00000003'"));
    }
    void openWindow() {
        w = std::make_unique<TFBJYJ>();
        ASSERT_TRUE(test::showActive(w.get()));
    }
    // Reads F104_01 of each record of the window's query, in record order; select uses the index
    // in this list as the record row.
    QStringList listed() {
        QStringList out;
        for (int r = 0; r < w->Q104.recordCount(); ++r)
            out << w->Q104.displayText(r, w->Q104.fieldIndex(QStringLiteral("F104_01")));
        return out;
    }
    void select(const QString &number) {
        const int row = listed().indexOf(number);
        ASSERT_GE(row, 0) << number.toStdString();
        // The grid row is looked up through gridRowOfRecord instead of being taken as equal to the
        // record index.
        const QModelIndex index = w->FJGrid->model()->index(w->FJGrid->gridRowOfRecord(row), 0);
        w->FJGrid->setCurrentIndex(index);
        // Both the current index and the double-click signal are driven, so the pick reaches the
        // form either way.
        emit w->FJGrid->doubleClicked(index);
    }
    // Answers the confirmation with yes and expects the success notice, so callers use this only
    // where the supplement must go through.
    void supplement(const QString &amount) {
        w->DB10608->setText(amount);
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("押金录入正确吗?"), true);
        m.expectInfo(QStringLiteral("补交成功!"));
        w->BDJ->click();
    }
    // Reads the stored deposit F104_07 of a check-in; total below reads F104_08.
    double deposit(const char *number) {
        return rzk(QString::fromLatin1(number), QStringLiteral("F104_07")).toDouble();
    }
    double total(const char *number) {
        return rzk(QString::fromLatin1(number), QStringLiteral("F104_08")).toDouble();
    }

    // Tests that host the window in an MdiHost create it themselves instead of calling openWindow.
    std::unique_ptr<TFBJYJ> w;
};

// Moving the highlight by a mouse click or by the arrow keys, not only by a double click, must
// change which check-in a supplement is booked to.
TEST_P(SetYJBJTest, TheHighlightedCheckInIsTheOneTheDepositGoesTo) {
    checkIns();
    openWindow();
    ASSERT_EQ(w->DB10601->text(), QStringLiteral("00000001"));
    // A single click on the second row, as the operator highlights it: the form follows.
    const QModelIndex second = w->FJGrid->model()->index(w->FJGrid->gridRowOfRecord(1), 0);
    // A real mouse click on the centre of the second grid row, so the window's own selection
    // handling runs.
    QTest::mouseClick(w->FJGrid->viewport(), Qt::LeftButton, {}, w->FJGrid->visualRect(second).center());
    EXPECT_EQ(w->DB10601->text(), QStringLiteral("00000002"));
    EXPECT_EQ(w->YJYJ->text(), QStringLiteral("100"));
    // 100 + 50 = 150 for 00000002, while 00000001 stays at 200.
    supplement(QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(deposit("00000001"), 200);
    EXPECT_DOUBLE_EQ(deposit("00000002"), 150);

    // The arrow keys move the highlight and the form with it.
    w->BSX->click();
    // After the refresh nothing is selected, so the grid first needs the focus for the key presses
    // to reach it.
    w->FJGrid->setFocus();
    // Down then Up ends on the first row, 00000001, so the form followed the keys: 200 + 25.5 =
    // 225.5.
    QTest::keyClick(w->FJGrid, Qt::Key_Down);
    QTest::keyClick(w->FJGrid, Qt::Key_Up);
    EXPECT_EQ(w->DB10601->text(), QStringLiteral("00000001"));
    supplement(QStringLiteral("25.5"));
    EXPECT_DOUBLE_EQ(deposit("00000001"), 225.5);
    EXPECT_DOUBLE_EQ(deposit("00000002"), 150);
}

// Only unsettled check-ins are listed, and the first row fills the form as soon as the window is
// shown.
TEST_P(SetYJBJTest, ListsOpenCheckInsByCategoryAndSelectsTheFirstWhenShown) {
    checkIns();
    openWindow();
    // The list holds check-ins, and says so as "消费入帐" does for the same list.
    const auto *box = w->findChild<QGroupBox *>(QStringLiteral("TeGroupBox1"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QStringLiteral("入住房间清单"));
    EXPECT_EQ(w->LBCombox->itemText(0), QStringLiteral("所有入住房"));
    EXPECT_EQ(w->LBCombox->count(), 3);
    EXPECT_EQ(listed(), QStringList({QStringLiteral("00000001"), QStringLiteral("00000002")}));
    // The first check-in is selected when the window is shown.
    EXPECT_EQ(w->DB10601->text(), QStringLiteral("00000001"));
    EXPECT_EQ(w->DB10603->text(), QStringLiteral("0301"));
    EXPECT_EQ(w->DB10615->text(), QStringLiteral("150"));
    // The amount to supplement starts at 0 and has the focus, ready for typing.
    EXPECT_EQ(w->DB10608->text(), QStringLiteral("0"));
    EXPECT_EQ(w->YJYJ->text(), QStringLiteral("200"));
    EXPECT_EQ(w->DB10604->text(), QStringLiteral("王五"));
    EXPECT_EQ(w->DB10611->text(), QStringLiteral("2024-05-01 10:20:30"));
    // depositSoFar is the deposit of the selected check-in as it was read: 200 here.
    EXPECT_DOUBLE_EQ(w->depositSoFar(), 200);
    EXPECT_EQ(QApplication::focusWidget(), w->DB10608);

    w->LBCombox->setCurrentIndex(w->LBCombox->findText(QStringLiteral("套房")));
    EXPECT_EQ(listed(), QStringList({QStringLiteral("00000002")}));
    select(QStringLiteral("00000002"));
    EXPECT_EQ(w->DB10603->text(), QStringLiteral("0201"));
    EXPECT_EQ(w->DB10614->text(), QStringLiteral("套房"));
    EXPECT_EQ(w->YJYJ->text(), QStringLiteral("100"));
    // The filter stays on refresh.
    w->BSX->click();
    EXPECT_EQ(listed(), QStringList({QStringLiteral("00000002")}));
    EXPECT_TRUE(w->DB10601->text().isEmpty());
}

// A supplement raises both deposit and total, and disables BDJ until a refresh. The receipt
// printed by BRZD shows only the amount just paid, never the running deposit.
TEST_P(SetYJBJTest, SupplementGrowsDepositAndTotalAndTheReceiptShowsOnlyThePayment) {
    checkIns();
    openWindow();
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("操作无效,请先补交押金!"));
        // Before any supplement in this window, the receipt is refused.
        w->BRZD->click();
    }
    // 200 + 100 = 300 paid and 350 + 100 = 450 in total.
    supplement(QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(deposit("00000001"), 300);
    EXPECT_DOUBLE_EQ(total("00000001"), 450);
    EXPECT_DOUBLE_EQ(deposit("00000002"), 100); // the others untouched
    EXPECT_FALSE(w->BDJ->isEnabled());
    EXPECT_EQ(w->YJYJ->text(), QStringLiteral("300")) << "已交押金 counts the supplement just taken";

    // Captures report previews instead of showing them, and counts each one.
    platform::ScopedPreviewCapture capture;
    w->BRZD->click();
    ASSERT_EQ(capture.count(), 1);
    EXPECT_EQ(capture.last().byName(QStringLiteral("F104_01"))->text, QStringLiteral("00000001"));
    EXPECT_EQ(capture.last().byName(QStringLiteral("YJ"))->text, QStringLiteral("￥100.00"));

    // After a refresh "补交" works again and the last receipt still prints.
    w->BSX->click();
    EXPECT_TRUE(w->BDJ->isEnabled());
    w->BRZD->click();
    ASSERT_EQ(capture.count(), 2);
    EXPECT_EQ(capture.last().byName(QStringLiteral("YJ"))->text, QStringLiteral("￥100.00"));

    // A second supplement starts from the deposit now stored; decimals are money.
    select(QStringLiteral("00000001"));
    EXPECT_EQ(w->YJYJ->text(), QStringLiteral("300"));
    // The first supplement was booked as 现金 without anyone touching CBPay; this one goes by
    // WeChat.
    w->CBPay->setCurrentText(QStringLiteral("微信"));
    supplement(QStringLiteral("50.5"));
    // 300 + 50.5 = 350.5 and 450 + 50.5 = 500.5; the receipt then shows only ￥50.50.
    EXPECT_DOUBLE_EQ(deposit("00000001"), 350.5);
    EXPECT_DOUBLE_EQ(total("00000001"), 500.5);
    EXPECT_EQ(w->YJYJ->text(), QStringLiteral("350.5"));
    w->BRZD->click();
    EXPECT_EQ(capture.last().byName(QStringLiteral("YJ"))->text, QStringLiteral("￥50.50"));
    // Each supplement is a payment of the stay, by its method.
    EXPECT_EQ(payments(), (QStringList{QStringLiteral("补交|现金|100.00|入住|00000001"),
                                       QStringLiteral("补交|微信|50.50|入住|00000001")}));
}

// 证件号码 as the 押金单 prints it: masked for an operator without "查看证件号码", in full with it.
TEST_P(SetYJBJTest, TheDocumentNumberIsMaskedWithoutTheRightToSeeIt) {
    checkIns();
    // Gives 00000001 an 18-character document number, so the masking can be seen.
    workstation2(QStringLiteral("update RZK set F104_11='330106199003071236' where F104_01='00000001'"));
    // The operator table exists only in this test; F107_04 holds the rights, separated by
    // semicolons.
    ASSERT_TRUE(test::CreateTables(*dm, engine(), {QStringLiteral("CZYK")}));
    workstation2(QStringLiteral(
        "insert into CZYK (F107_01, F107_02, F107_04) values (1002, '李四', '前台收银;补交押金;')"));
    // The window's operator becomes 1002, whose rights lack 查看证件号码.
    AppContext().OperatorName = QStringLiteral("李四");
    AppContext().OperatorCode = QStringLiteral("1002");
    AppContext().OperatorId = 1002;
    openWindow();
    // Without the right, only the first six and the last four characters show, with eight
    // asterisks between them.
    EXPECT_EQ(w->DB10606->text(), QStringLiteral("330106********1236"));
    // The right granted in the table counts from the next selection on, without reopening the
    // window.
    workstation2(QStringLiteral("update CZYK set F107_04='前台收银;补交押金;查看证件号码;'"));
    select(QStringLiteral("00000001"));
    EXPECT_EQ(w->DB10606->text(), QStringLiteral("330106199003071236"));
}

TEST_P(SetYJBJTest, RefusedAmountsAndNoWriteNothing) {
    checkIns();
    openWindow();
    struct Case {
        const char *amount;
        const char *message;
    };
    // Empty and zero amounts share one message, and non-numbers are quoted back. Then come the
    // sign, the 0.01 minimum and the 9,999,999.99 maximum.
    const Case cases[] = {
        {"", "押金不能为零!"},
        {"0", "押金不能为零!"},
        {"0.00", "押金不能为零!"},
        {"abc", "补交金额\"abc\"不是有效的数字!"},
        {"100.5元", "补交金额\"100.5元\"不是有效的数字!"},
        {"-50", "补交金额不能为负数!"},
        {"0.004", "补交金额不能少于0.01元!"},
        {"110101199001011234", "补交金额不能超过9,999,999.99元!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        test::ScriptedMessages m;
        m.expectInfo(QString::fromUtf8(c.message));
        w->DB10608->setText(QString::fromUtf8(c.amount));
        w->BDJ->click();
        // After each refusal the focus goes back to the amount, for retyping.
        EXPECT_EQ(QApplication::focusWidget(), w->DB10608);
    }
    {
        test::ScriptedMessages m;
        // Answering no to the confirmation stops before any write, so the receipt is still refused
        // afterwards.
        m.expectConfirm(QStringLiteral("押金录入正确吗?"), false);
        w->DB10608->setText(QStringLiteral("100"));
        w->BDJ->click();
        m.expectInfo(QStringLiteral("操作无效,请先补交押金!"));
        w->BRZD->click();
    }
    EXPECT_DOUBLE_EQ(deposit("00000001"), 200);
    EXPECT_DOUBLE_EQ(total("00000001"), 350);
    EXPECT_TRUE(w->BDJ->isEnabled());

    // A later supplement to another check-in leaves this one as it was.
    select(QStringLiteral("00000002"));
    supplement(QStringLiteral("20"));
    EXPECT_DOUBLE_EQ(deposit("00000001"), 200);
    EXPECT_DOUBLE_EQ(deposit("00000002"), 120);
    EXPECT_DOUBLE_EQ(total("00000002"), 500);
}

TEST_P(SetYJBJTest, ASupplementFromAnotherWorkstationIsNotOverwritten) {
    checkIns();
    openWindow(); // 00000001 selected with 200 paid
    // Another workstation raises 00000001 to 250 and 400 while the window still shows the 200 it
    // read.
    workstation2(QStringLiteral("update RZK set F104_07=250, F104_08=400 where F104_01='00000001'"));
    w->DB10608->setText(QStringLiteral("100"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("押金录入正确吗?"), true);
        // The supplement fails instead of adding 100 to the stale 200, and leaves no receipt to
        // print.
        m.expectWarning(QStringLiteral("补交失败!"));
        w->BDJ->click();
        m.expectInfo(QStringLiteral("操作无效,请先补交押金!"));
        w->BRZD->click();
    }
    EXPECT_DOUBLE_EQ(deposit("00000001"), 250);
    EXPECT_DOUBLE_EQ(total("00000001"), 400);
    EXPECT_TRUE(w->BDJ->isEnabled());

    // Checked out elsewhere after the selection: nothing is added either.
    select(QStringLiteral("00000001"));
    // Settled elsewhere after it was selected: the supplement fails again, and the deposit stays
    // 250.
    workstation2(QStringLiteral("update RZK set F104_16='是' where F104_01='00000001'"));
    w->DB10608->setText(QStringLiteral("100"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("押金录入正确吗?"), true);
        m.expectWarning(QStringLiteral("补交失败!"));
        w->BDJ->click();
    }
    EXPECT_DOUBLE_EQ(deposit("00000001"), 250);
}

// With no open check-ins, an empty amount still meets the zero check first. A valid amount with
// nothing selected then fails without inserting any row.
TEST_P(SetYJBJTest, AnEmptyListLeavesNothingToSupplement) {
    openWindow();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(w->DB10601->text().isEmpty());
    EXPECT_TRUE(w->YJYJ->text().isEmpty());
    EXPECT_DOUBLE_EQ(w->depositSoFar(), 0);
    test::ScriptedMessages m;
    m.expectInfo(QStringLiteral("押金不能为零!"));
    w->DB10608->clear();
    w->BDJ->click();
    m.expectWarning(QStringLiteral("补交失败!"));
    w->DB10608->setText(QStringLiteral("100"));
    w->BDJ->click();
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
}

TEST_P(SetYJBJTest, MovingTheWindowInTheFrameKeepsTheSelectionAndTheAmount) {
    checkIns();
    test::MdiHost host;
    w = std::make_unique<TFBJYJ>();
    ASSERT_NE(host.adopt(w.get()), nullptr);
    select(QStringLiteral("00000002"));
    w->DB10608->setText(QStringLiteral("60"));
    // Cycling the window in the frame keeps the selected 00000002 and the typed 60; the supplement
    // then gives 100 + 60 = 160.
    host.cycle(w.get());
    EXPECT_EQ(w->DB10601->text(), QStringLiteral("00000002"));
    EXPECT_EQ(w->DB10608->text(), QStringLiteral("60"));
    supplement(QStringLiteral("60"));
    EXPECT_DOUBLE_EQ(deposit("00000002"), 160);
    EXPECT_DOUBLE_EQ(deposit("00000001"), 200);
    // The receipt of the payment still prints after another round.
    host.cycle(w.get());
    platform::ScopedPreviewCapture capture;
    w->BRZD->click();
    ASSERT_EQ(capture.count(), 1);
    EXPECT_EQ(capture.last().byName(QStringLiteral("F104_01"))->text, QStringLiteral("00000002"));
}

// Instantiates the parameterized suite over the database engines the macro provides.
LUMVARD_ON_BOTH_ENGINES(SetYJBJTest);

} // namespace
