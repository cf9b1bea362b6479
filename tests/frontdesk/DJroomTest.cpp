/*
 * Exercises the room check-in window through its fixture: picking a vacant room fills the
 * registration with a number, the room's price and defaults; the rate and deposit fields compute
 * the actual price and the total when they are left; and the register button checks the entry,
 * asks for confirmation through scripted messages and writes a row that the tests read back from
 * the database. The helpers keep the step order the window needs: a room is picked before prices
 * are entered, prices before guest details, and registration before the receipt or the group
 * refresh. Every test runs on each database engine.
 */
#include "frontdesk/FrontDeskFixture.h"

#include "data/AppContext.h"
#include "support/WindowFixture.h"

#include "data/rooms/RoomStatus.h"
#include "foundation/TextFormats.h"
#include "frontdesk/DJroom.h"
#include "platform/gui/BandedReport.h"
#include "sales/GuestRegistration.h"
#include "sales/Rzdjrep.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace lumvard;
using lumvard::frontdesk::TFDJroom;

namespace {

class DJroomTest : public test::WindowFixture<test::FrontDeskFixture, TFDJroom> {
protected:
    // The rate must be left before the deposit is typed, because leaving the rate computes the
    // actual price that the total adds the deposit to.
    void price(const QString &rate, const QString &deposit) {
        w->DB10405->setText(rate);
        leave(w->DB10405, w->DB10407);
        w->DB10407->setText(deposit);
        leave(w->DB10407, w->DB10409);
    }
    // Fills exactly the three guest fields that the register button checks to be non-empty.
    void fillGuest(const QString &name = QStringLiteral("张三")) {
        w->DB10409->setText(name);
        w->DB10411->setText(QStringLiteral("110101199001011237"));
        w->DB10412->setText(QStringLiteral("北京市东城区"));
    }
    // The confirmation and the success message are expected in this order, so a registration that
    // stops on some other message fails the test.
    void registerYes() {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
        m.expectInfo(QStringLiteral("入住登记成功!"));
        w->BDJ->click();
    }
};

TEST_P(DJroomTest, ListsVacantRoomsByCategoryAndPicksARoom) {
    openWindow();
    EXPECT_EQ(w->LBCombox->itemText(0), QStringLiteral("所有可供"));
    EXPECT_EQ(w->LBCombox->count(), 3);
    // Six of the listed rooms are vacant; the category filter at index 2 narrows the list to one
    // room, and index 0 lists every vacant room again.
    EXPECT_EQ(roomsListed(w->Q103).size(), 6); // 0202 is occupied
    w->LBCombox->setCurrentIndex(2);
    EXPECT_EQ(roomsListed(w->Q103), QStringList({QStringLiteral("0201")}));
    w->LBCombox->setCurrentIndex(0);

    // Picking a room prepares a registration: the next free number, the room's data, rate 1, the
    // operator and the fixture's clock; focus then goes to the rate field.
    pick(QStringLiteral("0302"));
    EXPECT_TRUE(w->prepared());
    EXPECT_EQ(w->DB10401->text(), QStringLiteral("00000001"));
    EXPECT_EQ(w->DB10402->text(), QStringLiteral("0302"));
    EXPECT_EQ(w->DB10403->text(), QStringLiteral("标准间"));
    EXPECT_EQ(w->DB10404->text(), QStringLiteral("168"));
    EXPECT_EQ(w->DB10405->text(), QStringLiteral("1"));
    EXPECT_EQ(w->DB10414->text(), QStringLiteral("1001"));
    EXPECT_EQ(w->DB10415->text(), QStringLiteral("2024-05-01 10:20:30"));
    EXPECT_EQ(QApplication::focusWidget(), w->DB10405);
}

TEST_P(DJroomTest, RateAndDepositAreComputedWhenLeft) {
    openWindow();
    pick(QStringLiteral("0302"));
    struct Case {
        const char *rate;
        bool refused;
        const char *actual;
    };
    // A rate must be above 0 and at most 1. A refused rate keeps the earlier actual price and
    // returns focus to the rate field; an empty rate leaves 168. With 0.85 the actual price is 168
    // × 0.85 = 142.8.
    const Case cases[] = {
        {"1", false, "168"},   {"0", true, "168"}, {"-0.5", true, "168"},
        {"1.01", true, "168"}, {"", false, "168"}, {"0.85", false, "142.8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        test::ScriptedMessages m;
        if (c.refused) m.expectInfo(QStringLiteral("折价率录入不规范!"));
        w->DB10405->setText(QString::fromUtf8(c.rate));
        leave(w->DB10405, w->DB10407);
        EXPECT_EQ(w->DB10406->text(), QString::fromUtf8(c.actual));
        if (c.refused) {
            EXPECT_EQ(QApplication::focusWidget(), w->DB10405);
        }
    }
    // The empty deposit becomes "0" and the total is the actual price.
    w->DB10407->clear();
    leave(w->DB10407, w->DB10409);
    EXPECT_EQ(w->DB10407->text(), QStringLiteral("0"));
    EXPECT_EQ(w->DB10408->text(), QStringLiteral("142.8"));

    // Enter moves along the chain and runs the exit handler on the way.
    w->DB10407->setFocus();
    w->DB10407->setText(QStringLiteral("200"));
    // Enter leaves the deposit field the same way a focus change does: 142.8 + 200 = 342.8, and
    // focus moves on to DB10602.
    QTest::keyClick(w->DB10407, Qt::Key_Return);
    settle();
    EXPECT_EQ(w->DB10408->text(), QStringLiteral("342.8"));
    EXPECT_EQ(QApplication::focusWidget(), w->DB10602);
}

TEST_P(DJroomTest, ChecksRunInOrder) {
    openWindow();
    // Checks run in this order: zero actual price, then zero total, then name, ID number and
    // address, each putting focus on its own field.
    clickExpectingInfo(w->BDJ, QStringLiteral("实际价不能为零!"));
    pick(QStringLiteral("0301"));
    leave(w->DB10405, w->DB10407); // the deposit field is never left: no total
    fillGuest();
    clickExpectingInfo(w->BDJ, QStringLiteral("总额不能为零!"));
    EXPECT_EQ(QApplication::focusWidget(), w->DB10408);
    price(QStringLiteral("1"), QStringLiteral("200"));
    struct Case {
        QLineEdit *TFDJroom::*edit;
        const char *message;
    };
    const Case cases[] = {
        {&TFDJroom::DB10409, "客人姓名不能为空!"},
        {&TFDJroom::DB10411, "证件号码不能为空!"},
        {&TFDJroom::DB10412, "证件地址不能为空!"},
    };
    for (const Case &c : cases) {
        fillGuest();
        (w.get()->*c.edit)->clear();
        test::ScriptedMessages m;
        m.expectInfo(QString::fromUtf8(c.message));
        w->BDJ->click();
        EXPECT_EQ(QApplication::focusWidget(), w.get()->*c.edit);
    }
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
}

TEST_P(DJroomTest, TheStoredTotalIsPricePlusDepositAfterAnyOrderOfEdits) {
    struct Case {
        const char *name;
        std::function<void()> edits;
        double actual, deposit;
    };
    // The stored values are recomputed at the write regardless of which fields were left: 0302 at
    // rate 0.5 gives 84, total 184; a deposit of 50 typed but not left is still stored, total 230;
    // and 0103 at rate 0.5 gives 90.
    const Case cases[] = {
        {"rate changed after the deposit",
         [&] {
             pick(QStringLiteral("0302"));
             price(QStringLiteral("1"), QStringLiteral("100"));
             w->DB10405->setText(QStringLiteral("0.5"));
             leave(w->DB10405, w->DB10409);
         },
         84, 100},
        {"another room after rate and deposit",
         [&] {
             pick(QStringLiteral("0301"));
             price(QStringLiteral("1"), QStringLiteral("100"));
             pick(QStringLiteral("0101"));
             leave(w->DB10405, w->DB10409);
         },
         180, 100},
        {"deposit typed again without leaving it",
         [&] {
             pick(QStringLiteral("0102"));
             price(QStringLiteral("1"), QStringLiteral("100"));
             w->DB10407->setText(QStringLiteral("50"));
         },
         180, 50},
        {"rate typed again without leaving it",
         [&] {
             pick(QStringLiteral("0103"));
             price(QStringLiteral("1"), QStringLiteral("100"));
             w->DB10405->setText(QStringLiteral("0.5"));
         },
         90, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case; the registration number is read from the form because
        // earlier cases have already taken numbers.
        w.reset();
        openWindow();
        c.edits();
        fillGuest();
        registerYes();
        const QString n = w->DB10401->text();
        const double actual = rzk(n, QStringLiteral("F104_06")).toDouble();
        const double deposit = rzk(n, QStringLiteral("F104_07")).toDouble();
        EXPECT_DOUBLE_EQ(actual, c.actual);
        EXPECT_DOUBLE_EQ(deposit, c.deposit);
        EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_08")).toDouble(), actual + deposit);
        EXPECT_EQ(w->DB10408->text(), formatGeneral(actual + deposit)); // shown as stored
    }
}

TEST_P(DJroomTest, ARefusedRateOrANegativeDepositIsNotRegistered) {
    openWindow();
    pick(QStringLiteral("0302"));
    price(QStringLiteral("1"), QStringLiteral("100"));
    fillGuest();
    struct Case {
        const char *rate;
        const char *deposit;
        const char *message;
        QLineEdit *TFDJroom::*focus;
    };
    const Case cases[] = {
        {"0", "100", "折价率录入不规范!", &TFDJroom::DB10405},
        {"1.2", "100", "折价率录入不规范!", &TFDJroom::DB10405},
        {"1", "-50", "押金不能为负数!", &TFDJroom::DB10407},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        {
            // The rate left as the operator does: a refused one is told, the price of the rate before
            // stays on screen.
            test::ScriptedMessages m;
            // Rate 1 is accepted and shows no message, so only the refused rates expect one.
            if (QByteArrayView(c.rate) != "1") m.expectInfo(QStringLiteral("折价率录入不规范!"));
            w->DB10407->setText(QString::fromUtf8(c.deposit));
            w->DB10405->setText(QString::fromUtf8(c.rate));
            // Leaves the rate straight for the address field, so the deposit field is never left
            // and its value is checked only when the register button is clicked.
            leave(w->DB10405, w->DB10412);
        }
        clickExpectingInfo(w->BDJ, QString::fromUtf8(c.message));
        EXPECT_EQ(QApplication::focusWidget(), w.get()->*c.focus);
        EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
        EXPECT_EQ(roomStatus(QStringLiteral("0302")), QStringLiteral("空房间"));
    }
}

// An ID number typed into the deposit: told when the field is left, and refused at the write, with
// nothing written; the limit is the house's own when configured.
TEST_P(DJroomTest, ADepositBeyondTheHouseLimitIsRefused) {
    openWindow();
    pick(QStringLiteral("0302"));
    price(QStringLiteral("1"), QStringLiteral("100"));
    fillGuest();
    // An ID number typed as the deposit is far beyond the limit: leaving the field shows the
    // limit, keeps focus there and computes no total.
    w->DB10407->setText(QStringLiteral("110101199001011237"));
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("押金不能超过9,999,999.99元!"));
        leave(w->DB10407, w->DB10409);
    }
    EXPECT_EQ(QApplication::focusWidget(), w->DB10407);
    EXPECT_TRUE(w->DB10408->text().isEmpty()) << "no total of a refused deposit";
    // A total filled in by hand does not get past the register button, which checks the deposit
    // again.
    w->DB10408->setText(QStringLiteral("268")); // a total left from before: the write checks again
    clickExpectingInfo(w->BDJ, QStringLiteral("押金不能超过9,999,999.99元!"));
    EXPECT_EQ(QApplication::focusWidget(), w->DB10407);
    const QString before = AppContext().AmountLimit;
    // A configured amount limit replaces the built-in one in both the check and its message; after
    // it is restored, 500.01 registers under the built-in limit.
    AppContext().AmountLimit = QStringLiteral("500");
    w->DB10407->setText(QStringLiteral("500.01"));
    clickExpectingInfo(w->BDJ, QStringLiteral("押金不能超过500.00元!"));
    AppContext().AmountLimit = before;
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
    EXPECT_EQ(roomStatus(QStringLiteral("0302")), QStringLiteral("空房间"));
    w->DB10407->setText(QStringLiteral("500.01"));
    registerYes();
    EXPECT_DOUBLE_EQ(rzk(QStringLiteral("00000001"), QStringLiteral("F104_07")).toDouble(), 500.01);
}

TEST_P(DJroomTest, NoThenYesWritesOneRowAndTheReceiptPrintsIt) {
    openWindow();
    clickExpectingInfo(w->BRZD, QStringLiteral("操作无效,请先登记!"));
    pick(QStringLiteral("0302"));
    price(QStringLiteral("0.85"), QString());
    fillGuest();
    {
        test::ScriptedMessages m;
        // Declining the confirmation writes nothing, leaves the room vacant and keeps the receipt
        // refused.
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), false);
        w->BDJ->click();
    }
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
    EXPECT_EQ(roomStatus(QStringLiteral("0302")), QStringLiteral("空房间"));
    clickExpectingInfo(w->BRZD, QStringLiteral("操作无效,请先登记!"));
    registerYes();
    EXPECT_EQ(rows(QStringLiteral("RZK")), 1);
    // The first registration takes number 00000001: rate 0.85 on 168 gives 142.8, and the empty
    // deposit is stored as 0, so the total is also 142.8.
    const QString n = QStringLiteral("00000001");
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_04")).toDouble(), 168);
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_05")).toDouble(), 0.85);
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_06")).toDouble(), 142.8);
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_07")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_08")).toDouble(), 142.8);
    EXPECT_EQ(rzk(n, QStringLiteral("F104_10")).toString(), QStringLiteral("身份证"));
    EXPECT_EQ(rzk(n, QStringLiteral("F104_13")).toInt(), 0);
    EXPECT_EQ(rzk(n, QStringLiteral("F104_14")).toString(), QStringLiteral("1001"));
    EXPECT_EQ(platform::Connection::dateTimeFromStorage(rzk(n, QStringLiteral("F104_15"))),
              QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)));
    EXPECT_EQ(rzk(n, QStringLiteral("F104_16")).toString(), QStringLiteral("否"));
    EXPECT_EQ(roomStatus(QStringLiteral("0302")), QStringLiteral("入住房"));
    EXPECT_FALSE(w->BDJ->isEnabled());
    // The room list is not reloaded by registering, so the occupied room still appears.
    EXPECT_TRUE(roomsListed(w->Q103).contains(QStringLiteral("0302"))); // until the refresh

    platform::ScopedPreviewCapture capture;
    w->BRZD->click();
    ASSERT_EQ(capture.count(), 1);
    const platform::LaidOutReport &r = capture.last();
    EXPECT_EQ(r.byName(QStringLiteral("DW"))->text, QStringLiteral("一号宾馆"));
    EXPECT_EQ(r.byName(QStringLiteral("F104_01"))->text, n);
    EXPECT_EQ(r.byName(QStringLiteral("F104_04"))->text, QStringLiteral("￥168.00"));
    EXPECT_EQ(r.byName(QStringLiteral("F104_06"))->text, QStringLiteral("￥142.80"));
    EXPECT_EQ(r.byName(QStringLiteral("YJ"))->text, QStringLiteral("￥0.00"));
    EXPECT_NE(r.byText(QStringLiteral("收款押金凭证")), nullptr);

    // Another room picked: the receipt waits for its registration.
    pick(QStringLiteral("0301"));
    test::ScriptedMessages m;
    m.expectInfo(QStringLiteral("操作无效,请先登记!"));
    w->BRZD->click();
}

TEST_P(DJroomTest, MoneyIsKeptToTheCentOnScreenInTheRowAndOnTheReceipt) {
    addRoom({"0303", "标准间", "三楼", "空房间", 199.99});
    openWindow();
    pick(QStringLiteral("0303"));
    // 199.99 × 0.9 = 179.991 is kept to the cent as 179.99; with a 500 deposit the total is
    // 679.99, the same on screen, in the row and on the receipt.
    price(QStringLiteral("0.9"), QStringLiteral("500")); // 199.99 × 0.9 = 179.991
    EXPECT_EQ(w->DB10406->text(), QStringLiteral("179.99"));
    EXPECT_EQ(w->DB10408->text(), QStringLiteral("679.99"));
    fillGuest();
    registerYes();
    const QString n = QStringLiteral("00000001");
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_05")).toDouble(), 0.9); // the rate keeps its precision
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_06")).toDouble(), 179.99);
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_08")).toDouble(), 679.99);
    platform::ScopedPreviewCapture capture;
    w->BRZD->click();
    ASSERT_EQ(capture.count(), 1);
    EXPECT_EQ(capture.last().byName(QStringLiteral("F104_06"))->text, QStringLiteral("￥179.99"));
}

TEST_P(DJroomTest, GroupRefreshKeepsTheGuestAndZeroesLaterDeposits) {
    openWindow();
    pick(QStringLiteral("0101"));
    price(QStringLiteral("1"), QStringLiteral("200"));
    w->CBPay->setCurrentText(QStringLiteral("支付宝"));
    w->DB10602->setCurrentIndex(1); // 团体
    fillGuest();
    const char *companions[] = {"330106199003071236", "11010519491231002X", "440304198511205615"};
    for (const char *id : companions) {
        // Each companion adds a grid row whose name and number are filled in; the companion count
        // field follows the grid, so three rows give 3.
        const int row = w->GBLKDJ->addCompanion();
        w->GBLKDJ->TZRGrid->item(row, sales::GuestRegistration::Name)
            ->setText(QStringLiteral("同住%1").arg(row));
        w->GBLKDJ->TZRGrid->item(row, sales::GuestRegistration::Number)->setText(QString::fromLatin1(id));
    }
    EXPECT_EQ(w->DB10413->text(), QStringLiteral("3"));
    registerYes();
    EXPECT_EQ(rzk(QStringLiteral("00000001"), QStringLiteral("F104_13")).toInt(), 3);
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("仍属于同一团体吗?"), true);
        // Confirming the group keeps the guest and the group type, clears the number, deposit and
        // companions, enables registering again and disables the receipt; the list is reloaded, so
        // 0101 is gone.
        w->BSX->click();
    }
    EXPECT_TRUE(w->groupContinuation());
    EXPECT_TRUE(w->BDJ->isEnabled());
    EXPECT_FALSE(w->BRZD->isEnabled());
    EXPECT_TRUE(w->DB10401->text().isEmpty());
    EXPECT_TRUE(w->DB10407->text().isEmpty());
    EXPECT_EQ(w->DB10409->text(), QStringLiteral("张三"));
    // Each room registers its own companions: the grid starts empty.
    EXPECT_EQ(w->DB10413->text(), QStringLiteral("0"));
    EXPECT_EQ(w->GBLKDJ->TZRGrid->rowCount(), 0);
    EXPECT_EQ(w->DB10602->currentText(), QStringLiteral("团体"));
    EXPECT_FALSE(roomsListed(w->Q103).contains(QStringLiteral("0101")));

    pick(QStringLiteral("0102"));
    // In a continued group the deposit typed for a later room is reset to 0, so the total is the
    // price alone, 180.
    price(QStringLiteral("1"), QStringLiteral("50"));
    EXPECT_EQ(w->DB10407->text(), QStringLiteral("0"));
    EXPECT_EQ(w->DB10408->text(), QStringLiteral("180")); // the price alone: no deposit on this room
    registerYes();
    EXPECT_EQ(w->DB10401->text(), QStringLiteral("00000002"));
    EXPECT_EQ(rzk(QStringLiteral("00000002"), QStringLiteral("F104_09")).toString(), QStringLiteral("张三"));
    EXPECT_DOUBLE_EQ(rzk(QStringLiteral("00000002"), QStringLiteral("F104_07")).toDouble(), 0);
    EXPECT_EQ(rzk(QStringLiteral("00000002"), QStringLiteral("F104_13")).toInt(), 0);
    // The group's deposit is one payment, of its first room, by the method chosen.
    EXPECT_EQ(payments(), QStringList{QStringLiteral("押金|支付宝|200.00|入住|00000001")});

    // "不是": an individual guest again, everything but the document type emptied.
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("仍属于同一团体吗?"), false);
        // Declining leaves group mode: the receipt is enabled again and the guest fields are
        // emptied.
        w->BSX->click();
    }
    EXPECT_FALSE(w->groupContinuation());
    EXPECT_TRUE(w->BRZD->isEnabled());
    EXPECT_TRUE(w->DB10409->text().isEmpty());
    EXPECT_EQ(w->DB10602->currentText(), QStringLiteral("散客"));
}

TEST_P(DJroomTest, MovingTheWindowInTheFrameKeepsTheRegistrationAndTheGroup) {
    openInFrame();
    pick(QStringLiteral("0101"));
    price(QStringLiteral("1"), QStringLiteral("200"));
    w->DB10602->setCurrentIndex(1); // 团体
    fillGuest();
    // Registration state, the group type and the group flag must all survive the window being
    // moved in the frame, at every step.
    cycle(); // half entered
    EXPECT_TRUE(w->prepared());
    EXPECT_EQ(w->DB10402->text(), QStringLiteral("0101"));
    EXPECT_EQ(w->DB10602->currentText(), QStringLiteral("团体"));
    registerYes();
    cycle();
    EXPECT_TRUE(w->registered());
    {
        platform::ScopedPreviewCapture capture;
        w->BRZD->click();
        EXPECT_EQ(capture.count(), 1);
    }
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("仍属于同一团体吗?"), true);
        w->BSX->click();
    }
    cycle();
    EXPECT_TRUE(w->groupContinuation());
    pick(QStringLiteral("0102"));
    price(QStringLiteral("1"), QStringLiteral("50"));
    cycle();
    registerYes();
    EXPECT_DOUBLE_EQ(rzk(QStringLiteral("00000002"), QStringLiteral("F104_07")).toDouble(), 0);
    EXPECT_EQ(rzk(QStringLiteral("00000002"), QStringLiteral("F104_09")).toString(), QStringLiteral("张三"));
}

TEST_P(DJroomTest, ALaterGroupRoomCarriesNoDepositAlsoWhenTheFieldWasNotLeft) {
    openWindow();
    pick(QStringLiteral("0101"));
    price(QStringLiteral("1"), QStringLiteral("200"));
    w->DB10602->setCurrentIndex(1); // 团体
    fillGuest();
    registerYes();
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("仍属于同一团体吗?"), true);
        w->BSX->click();
    }
    pick(QStringLiteral("0102"));
    price(QStringLiteral("1"), QString());
    // Typing a deposit without leaving the field still yields 0 in a later group room, so the
    // write must zero it as well.
    w->DB10407->setText(QStringLiteral("70")); // typed again, the field not left
    registerYes();
    EXPECT_DOUBLE_EQ(rzk(QStringLiteral("00000002"), QStringLiteral("F104_07")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(rzk(QStringLiteral("00000002"), QStringLiteral("F104_08")).toDouble(), 180);
    EXPECT_EQ(w->DB10407->text(), QStringLiteral("0"));
}

TEST_P(DJroomTest, ClosingWithAPreparedRowWritesNothing) {
    openWindow();
    pick(QStringLiteral("0101"));
    price(QStringLiteral("1"), QStringLiteral("100"));
    fillGuest();
    // Closing with a prepared but unconfirmed registration writes no row and leaves the room
    // vacant.
    w->close();
    w.reset();
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("空房间"));
}

TEST_P(DJroomTest, ErrorsWhileRegisteringAreShownAndWriteNothing) {
    openWindow();
    pick(QStringLiteral("0101"));
    price(QStringLiteral("1"), QStringLiteral("100"));
    // The column check fails inside the write: an error box names the column and nothing is
    // written to either table, yet the registration stays prepared for correction.
    fillGuest(QStringLiteral("欧阳诸葛司马")); // 12 GBK bytes in a column of 8
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
        m.expectErrorBox(QStringLiteral("F104_09"));
        w->BDJ->click();
    }
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
    EXPECT_EQ(rows(QStringLiteral("LKDJK")), 0);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("空房间"));
    EXPECT_TRUE(w->prepared());
    // Corrected, the same row registers.
    w->DB10409->setText(QStringLiteral("张三"));
    registerYes();
    EXPECT_EQ(rzk(QStringLiteral("00000001"), QStringLiteral("F104_09")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(rows(QStringLiteral("LKDJK")), 1);
}

TEST_P(DJroomTest, RoomTakenByAnotherWorkstationWritesNothing) {
    openWindow();
    pick(QStringLiteral("0101"));
    price(QStringLiteral("1"), QStringLiteral("100"));
    fillGuest();
    // Another workstation changes the room's status after it was picked; the write notices, shows
    // the status message and keeps the form open for another attempt.
    workstation2(QStringLiteral("update FJK set F103_04='预定房' where F103_01='0101'"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
        m.expectInfo(kRoomStatusChangedMessage);
        w->BDJ->click();
    }
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("预定房"));
    EXPECT_TRUE(w->BDJ->isEnabled());
    EXPECT_FALSE(w->registered());
}

TEST_P(DJroomTest, NumberTakenMeanwhileShowsTheNextFreeOne) {
    openWindow();
    pick(QStringLiteral("0101"));
    ASSERT_EQ(w->DB10401->text(), QStringLiteral("00000001"));
    price(QStringLiteral("1"), QStringLiteral("100"));
    fillGuest(QStringLiteral("李四"));
    // Another check-in takes the number shown on the form; registering then uses the next free
    // number and updates the form, and the receipt prints that number.
    otherCheckIn(QStringLiteral("00000001"), QStringLiteral("0102"),
                 QDateTime(QDate(2024, 5, 1), QTime(10, 0)), 180, 0, 180);
    registerYes();
    EXPECT_EQ(w->DB10401->text(), QStringLiteral("00000002"));
    EXPECT_EQ(rzk(QStringLiteral("00000002"), QStringLiteral("F104_09")).toString(), QStringLiteral("李四"));
    EXPECT_EQ(rzk(QStringLiteral("00000001"), QStringLiteral("F104_09")).toString(), QStringLiteral("王五"));
    platform::ScopedPreviewCapture capture;
    w->BRZD->click();
    ASSERT_EQ(capture.count(), 1);
    EXPECT_EQ(capture.last().byName(QStringLiteral("F104_01"))->text, QStringLiteral("00000002"));
}

TEST_P(DJroomTest, ReceiptRendersToPdfWithItsTextsAndDepositBase) {
    openWindow();
    pick(QStringLiteral("0301"));
    price(QStringLiteral("1"), QStringLiteral("200"));
    fillGuest();
    registerYes();
    {
        // A supplementary deposit prints only what was just paid.
        platform::ScopedPreviewCapture capture;
        // With a base of 150 on a 200 deposit, the receipt prints only the difference, 50.
        sales::TYJRep report(w->Q1041, 150);
        report.preview();
        EXPECT_EQ(capture.last().byName(QStringLiteral("YJ"))->text, QStringLiteral("￥50.00"));
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
    sales::TYJRep report(w->Q1041);
    report.exportPdf(pdf);
    // Converts the PDF to text with pdftotext, which must be on the path, waiting up to 30
    // seconds.
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString &t :
         {QStringLiteral("一号宾馆"), QStringLiteral("收款押金凭证"), QStringLiteral("00000001"),
          QStringLiteral("￥200.00"), QStringLiteral("￥150.00"), QStringLiteral("张三"),
          QStringLiteral("0301"), QStringLiteral("遗失者自负")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
}

// Instantiates every test above once per database engine.
LUMVARD_ON_BOTH_ENGINES(DJroomTest);

} // namespace
