/*
 * Drives the checkout window TFTFDJ, together with the check-in window and the dialogs it opens,
 * against seeded stays and a clock the test sets. It checks what the window computes, writes and
 * prints. at() fixes the time the stay is counted to. choose picks a room and lets the window
 * prepare the settlement in dm->QADOQ. pay presses Enter in SS and captures the change dialog.
 * settleYes confirms the checkout and answers the room-status dialog. Nothing is written before
 * BJZ. The ledger tests add the split of refunds by payment method, and the bill is checked both
 * as a preview and as a PDF.
 */
#include "frontdesk/FrontDeskFixture.h"

#include "data/ledger/Ledger.h"
#include "data/rooms/RoomStatus.h"
#include "data/stays/Checkout.h"
#include "data/stays/DepositSupplement.h"
#include "data/stays/FrontDesk.h"
#include "frontdesk/DJroom.h"
#include "frontdesk/JZReport.h"
#include "frontdesk/JZTS.h"
#include "frontdesk/TFroom.h"
#include "platform/gui/BandedReport.h"
#include "rooms/Editstatus.h"
#include "rooms/RZZL.h"
#include "support/MdiHost.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace lumvard;
using lumvard::frontdesk::TFDJroom;
using lumvard::frontdesk::TFTFDJ;
using lumvard::frontdesk::TFTS;

namespace {

// Captures the change dialog's texts instead of showing it.
class ChangeDialogCapture {
public:
    // Installs a static show hook on TFTS, so each change dialog records its four labels instead
    // of appearing: amount owed, amount received, the wording, and the difference.
    ChangeDialogCapture() {
        TFTS::setShowHook([this](TFTS &d) {
            shown.append({d.LYF->text(), d.LSS->text(), d.LL->text(), d.LYZ->text()});
        });
    }
    // The hook is static and captures this, so it must be cleared here; otherwise later dialogs
    // would call into a destroyed object.
    ~ChangeDialogCapture() { TFTS::setShowHook({}); }
    // One entry per dialog shown, in the order shown.
    QList<QStringList> shown;
};

// Acts on the next modal dialog of class D once it is up (polling, as exec() shows it later).
template <class D> void onModal(std::function<void(D *)> act, int triesLeft = 200) {
    // exec() blocks the caller, so the check runs from a timer inside the dialog's own event loop.
    // Every 10 ms it looks for a visible modal of type D and acts on it; after 200 retries it
    // gives up silently.
    QTimer::singleShot(10, [act, triesLeft] {
        if (auto *d = qobject_cast<D *>(QApplication::activeModalWidget()); d && d->isVisible())
            act(d);
        else if (triesLeft > 0)
            onModal<D>(act, triesLeft - 1);
    });
}

class TFroomTest : public test::FrontDeskFixture {
protected:
    void TearDown() override {
        w.reset();
        // The window goes before the clock it was counted against.
        clock.reset();
        test::FrontDeskFixture::TearDown();
    }
    void openWindow() {
        w = std::make_unique<TFTFDJ>();
        ASSERT_TRUE(test::showActive(w.get()));
    }
    void choose(const QString &room) {
        const int i = w->FJHCombox->findText(room);
        ASSERT_GE(i, 0) << room.toStdString();
        w->FJHCombox->setCurrentIndex(i);
        // settle() follows the selection, so the settlement the window prepares is in place before
        // the caller reads the form.
        settle();
    }
    // The first call installs a ScopedClock at now, and later calls move that same clock. One test
    // can thus check in on one day and settle on the next.
    void at(const QDateTime &now) {
        if (clock)
            clock->set(now);
        else
            clock = std::make_unique<ScopedClock>(now);
    }
    // Enter in SS with the amount; returns the dialog's four texts.
    QStringList pay(const QString &amount) {
        ChangeDialogCapture capture;
        w->SS->setFocus();
        w->SS->setText(amount);
        QTest::keyClick(w->SS, Qt::Key_Return);
        // Exactly one change dialog per Enter; value(0) yields an empty list if none appeared.
        EXPECT_EQ(capture.shown.size(), 1);
        return capture.shown.value(0);
    }
    void settleYes(const QString &status) {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("客人结帐信息正确吗?"), true);
        m.expectInfo(QStringLiteral("结帐成功,该房间已改为离店状态!"));
        // Queued before the click, because BJZ blocks in the status dialog's exec() until this
        // callback closes it.
        onModal<rooms::TFeditstatus>([status](rooms::TFeditstatus *d) {
            d->ZTCombox->setCurrentText(status);
            d->TeThemeButton1->click();
        });
        w->BJZ->click();
    }

    // Stays empty in tests that never call at().
    std::unique_ptr<ScopedClock> clock;
    std::unique_ptr<TFTFDJ> w;
};

TEST_P(TFroomTest, ChoosingARoomCountsTheStayAndPreparesTheSettlement) {
    // Checkout at 14:00:05 on the day after a 22:00 check-in; the window is expected to count 1.5
    // days.
    at(QDateTime(QDate(2024, 5, 2), QTime(14, 0, 5)));
    otherCheckIn(QStringLiteral("00000007"), QStringLiteral("0301"),
                 QDateTime(QDate(2024, 5, 1), QTime(22, 0)), 150, 200, 350);
    otherCheckIn(QStringLiteral("00000008"), QStringLiteral("0102"),
                 QDateTime(QDate(2024, 5, 1), QTime(9, 0)), 800, 200, 1000);
    openWindow();
    QStringList items;
    for (int i = 0; i < w->FJHCombox->count(); ++i)
        items << w->FJHCombox->itemText(i);
    EXPECT_EQ(items, QStringList({QStringLiteral("0102"), QStringLiteral("0301")}));
    // No room is selected until the operator picks one.
    EXPECT_EQ(w->FJHCombox->currentIndex(), -1);

    choose(QStringLiteral("0301"));
    EXPECT_EQ(w->FJ->text(), QStringLiteral("150"));
    EXPECT_EQ(w->YSYJ->text(), QStringLiteral("200"));
    EXPECT_EQ(w->ZE->text(), QStringLiteral("200.00")); // everything paid in, not the nightly price
    EXPECT_EQ(w->RZTS->text(), QStringLiteral("1.5"));
    // 1.5 days × 150 = 225 for the stay, which is all that is charged here.
    EXPECT_EQ(w->ZXF->text(), QStringLiteral("225"));
    EXPECT_EQ(w->YS->text(), QStringLiteral("225"));
    // The deposit is kept against the charge; the rest is owed, and the amount received starts there.
    EXPECT_EQ(w->YTYJ->text(), QStringLiteral("0"));
    // 225 charged against 200 held leaves 25 to pay and nothing to give back, and SS is filled in
    // with that 25.
    EXPECT_EQ(w->YFK->text(), QStringLiteral("25"));
    EXPECT_EQ(w->SS->text(), QStringLiteral("25"));
    ASSERT_EQ(w->FSGrid->rowCount(), 1); // a stay from before the ledger paid in cash
    EXPECT_EQ(w->FSGrid->item(0, TFTFDJ::HeldMethod)->text(), QStringLiteral("现金"));
    EXPECT_EQ(w->FSGrid->item(0, TFTFDJ::HeldAmount)->text(), QStringLiteral("200.00"));
    EXPECT_EQ(w->FSGrid->item(0, TFTFDJ::RefundAmount)->text(), QStringLiteral("0.00"));
    EXPECT_EQ(QApplication::focusWidget(), w->SS);
    // The prepared settlement lives in dm->QADOQ: number 00000001, room, category, item, days,
    // amount, operator and the clock's time.
    platform::Query &q = dm->QADOQ;
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("F105_01")).asString(), QStringLiteral("00000001"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("F105_02")).asString(), QStringLiteral("0301"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("F105_03")).asString(), QStringLiteral("标准间"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("F105_04")).asString(), QStringLiteral("住宿费"));
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("F105_06")).asFloat(), 1.5);
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("F105_07")).asFloat(), 225);
    EXPECT_EQ(q.fieldByName(QStringLiteral("F105_08")).asString(), QStringLiteral("1001"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("F105_09")).asDateTime(),
              QDateTime(QDate(2024, 5, 2), QTime(14, 0, 5)));
    EXPECT_EQ(w->XFGrid->model()->rowCount(), 1);

    // The change: short of what is owed, and over it.
    EXPECT_EQ(pay(QStringLiteral("10")), QStringList({QStringLiteral("￥25"), QStringLiteral("￥10"),
                                                      QStringLiteral("客人应补:"), QStringLiteral("￥15")}));
    // Paying 10 against 25: the dialog asks the guest for 15 more, and YZ holds -15.
    EXPECT_EQ(w->YZ->text(), QStringLiteral("-15"));
    // Paying 100 against 25 leaves 75 in change.
    EXPECT_EQ(pay(QStringLiteral("100")), QStringList({QStringLiteral("￥25"), QStringLiteral("￥100"),
                                                       QStringLiteral("应找:"), QStringLiteral("￥75")}));

    // Another room: from 1 000 up the amount received still reads back as a number.
    choose(QStringLiteral("0102"));
    EXPECT_EQ(w->ZE->text(), QStringLiteral("200.00"));
    // 0102 at 800: 1.5 × 800 = 1200, and after the 200 deposit, 1000 is left in SS.
    EXPECT_EQ(w->YS->text(), QStringLiteral("1200"));
    EXPECT_EQ(w->SS->text(), QStringLiteral("1000"));
    EXPECT_EQ(w->RZTS->text(), QStringLiteral("1.5"));
    // The 1000 in SS is read back as an amount, so Enter works out change instead of refusing it.
    EXPECT_EQ(pay(w->SS->text()).value(2), QStringLiteral("应找:"));
    // Choosing another room replaces the prepared settlement rather than adding a second one.
    EXPECT_EQ(dm->QADOQ.recordCount(), 1);
    EXPECT_EQ(rows(QStringLiteral("KRXFK")), 0); // nothing is written before "结帐"
}

// Leaving SS checks the amount received. Zero and positive amounts pass, negative or empty ones
// are refused with the focus back in SS, and amounts over 9,999,999.99 get their own message.
TEST_P(TFroomTest, AmountReceivedZeroIsAcceptedNegativeOrEmptyRefused) {
    at(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    otherCheckIn(QStringLiteral("00000001"), QStringLiteral("0301"),
                 QDateTime(QDate(2024, 5, 1), QTime(22, 0)), 150, 200, 350);
    openWindow();
    // No room chosen: leaving SS says nothing.
    w->SS->setFocus();
    // With no room chosen, the -1 left in SS draws no message at all.
    w->SS->setText(QStringLiteral("-1"));
    w->FJHCombox->setFocus();
    settle();
    choose(QStringLiteral("0301"));
    struct Case {
        const char *amount;
        const char *told; // nullptr: accepted
    };
    const char *wrong = "实收金额不正确,请重新录入!";
    // 0 and 225.5 pass, -1 and empty share one message, and the long number is over the limit.
    for (const Case &c : {Case{"0", nullptr}, Case{"-1", wrong}, Case{"", wrong}, Case{"225.5", nullptr},
                          Case{"110101199001011234", "实收金额不能超过9,999,999.99元!"}}) {
        SCOPED_TRACE(c.amount);
        test::ScriptedMessages m;
        if (c.told) m.expectInfo(QString::fromUtf8(c.told));
        w->SS->setFocus();
        w->SS->setText(QString::fromUtf8(c.amount));
        // Moving the focus to the room box is what makes the window check SS.
        w->FJHCombox->setFocus();
        settle();
        if (c.told) {
            EXPECT_EQ(QApplication::focusWidget(), w->SS);
        }
    }
    // Enter on an amount beyond the limit: told, and no change is worked out.
    {
        ChangeDialogCapture capture;
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("实收金额不能超过9,999,999.99元!"));
        // On Enter, an amount past the limit is refused before any change is worked out: no dialog
        // appears and YZ stays empty.
        w->SS->setText(QStringLiteral("110101199001011234"));
        QTest::keyClick(w->SS, Qt::Key_Return);
        EXPECT_TRUE(capture.shown.isEmpty());
        EXPECT_TRUE(w->YZ->text().isEmpty());
    }
}

// Without a room, the guest details ask for one and the bill is refused before a settlement. BJZ
// writes nothing and asks no question.
TEST_P(TFroomTest, RefusalsBeforeARoomOrASettlement) {
    openWindow();
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("请先选择房间号!"));
        m.expectInfo(QStringLiteral("操作无效,请先结帐!"));
        w->Blook->click();
        w->BZD->click();
    }
    w->BJZ->click(); // no room: nothing happens
    EXPECT_EQ(rows(QStringLiteral("KRXFK")), 0);
}

TEST_P(TFroomTest, GuestDetailsShowTheOpenCheckIn) {
    at(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    otherCheckIn(QStringLiteral("00000001"), QStringLiteral("0301"),
                 QDateTime(QDate(2024, 5, 1), QTime(22, 0)), 150, 200, 350);
    openWindow();
    choose(QStringLiteral("0301"));
    QString heading, guest;
    // Reads the details dialog's heading and guest name, then rejects it, so Blook returns to the
    // test.
    onModal<rooms::TFRZZL>([&](rooms::TFRZZL *d) {
        heading = d->LBT->text();
        guest = d->fieldFor(QStringLiteral("F104_09"))->text();
        d->reject();
    });
    w->Blook->click();
    EXPECT_EQ(heading, QStringLiteral("以下是0301房间的客人入住资料"));
    EXPECT_EQ(guest, QStringLiteral("王五"));
}

TEST_P(TFroomTest, GuestDetailsAfterTheSettlementLeaveTheBillPrintable) {
    at(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    otherCheckIn(QStringLiteral("00000001"), QStringLiteral("0301"),
                 QDateTime(QDate(2024, 5, 1), QTime(22, 0)), 150, 200, 350);
    openWindow();
    choose(QStringLiteral("0301"));
    // Settles 0301 and marks the room 空房间, so the check-in is closed before the details and the
    // bill are tried.
    settleYes(QStringLiteral("空房间"));
    w->Blook->click(); // the check-in is closed: nothing to show
    platform::ScopedPreviewCapture capture;
    w->BZD->click();
    ASSERT_EQ(capture.count(), 1);
    EXPECT_EQ(capture.last().byName(QStringLiteral("F104_09"))->text, QStringLiteral("王五"));
    EXPECT_EQ(capture.last().byName(QStringLiteral("YSYJ"))->text, QStringLiteral("￥200.00"));
}

// The status picked after the checkout is applied only while the room is as it was. A status set
// meanwhile by another workstation stays, and the window reports it.
TEST_P(TFroomTest, TheStatusChosenAfterTheSettlementLeavesARoomChangedMeanwhile) {
    at(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    otherCheckIn(QStringLiteral("00000001"), QStringLiteral("0301"),
                 QDateTime(QDate(2024, 5, 1), QTime(22, 0)), 150, 200, 350);
    openWindow();
    choose(QStringLiteral("0301"));
    test::ScriptedMessages m;
    m.expectConfirm(QStringLiteral("客人结帐信息正确吗?"), true);
    m.expectInfo(QStringLiteral("结帐成功,该房间已改为离店状态!"));
    m.expectInfo(kRoomStatusChangedMessage);
    onModal<rooms::TFeditstatus>([this](rooms::TFeditstatus *d) {
        // While the status dialog is open, another workstation sets the room to 修理中.
        workstation2(QStringLiteral("update FJK set F103_04='修理中' where F103_01='0301'"));
        d->ZTCombox->setCurrentText(QStringLiteral("空房间"));
        d->TeThemeButton1->click();
    });
    w->BJZ->click();
    // The other workstation's status survives, yet the checkout itself went through.
    EXPECT_EQ(roomStatus(QStringLiteral("0301")), QStringLiteral("修理中"));
    EXPECT_TRUE(w->settled());
}

// A checkout finished elsewhere after the room was chosen is refused after the confirmation. This
// window then neither writes a row nor counts itself settled.
TEST_P(TFroomTest, SecondWorkstationSettlingTheSameRoomWritesNothing) {
    at(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    otherCheckIn(QStringLiteral("00000001"), QStringLiteral("0301"),
                 QDateTime(QDate(2024, 5, 1), QTime(22, 0)), 150, 200, 350);
    openWindow();
    choose(QStringLiteral("0301"));
    // The other workstation settles the room first.
    workstation2(QStringLiteral("update RZK set F104_16='是' where F104_01='00000001'"));
    // The other workstation's settlement row; the table still holds only this row afterwards.
    workstation2(
        QStringLiteral("insert into KRXFK (F105_01, F105_02, F105_09, F105_10, F105_11) values "
                       "('00000001', '0301', '2024-05-02 08:00:00', '2024-05-02 00:00:00', '2024-05')"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("客人结帐信息正确吗?"), true);
        m.expectInfo(kCheckInClosedMessage);
        w->BJZ->click();
    }
    EXPECT_EQ(rows(QStringLiteral("KRXFK")), 1);
    EXPECT_FALSE(w->settled());
    // BJZ stays enabled and the bill is still refused, because no settlement was made here.
    EXPECT_TRUE(w->BJZ->isEnabled());
    test::ScriptedMessages m;
    m.expectInfo(QStringLiteral("操作无效,请先结帐!"));
    w->BZD->click();
}

// When preparing a settlement fails, the previous room's prepared settlement is dropped. BJZ can
// then no longer settle 0301 while 0302 is selected.
TEST_P(TFroomTest, ARoomWhoseSettlementCouldNotBePreparedIsNotSettledWithTheRoomBefore) {
    at(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    otherCheckIn(QStringLiteral("00000001"), QStringLiteral("0301"),
                 QDateTime(QDate(2024, 5, 1), QTime(22, 0)), 150, 200, 350);
    otherCheckIn(QStringLiteral("00000002"), QStringLiteral("0302"),
                 QDateTime(QDate(2024, 5, 1), QTime(22, 0)), 168, 200, 368);
    openWindow();
    choose(QStringLiteral("0301"));
    ASSERT_EQ(dm->QADOQ.recordCount(), 1);
    // A settlement number that is no number: preparing the next room fails after its check-in was read.
    workstation2(
        QStringLiteral("insert into KRXFK (F105_01, F105_02, F105_09, F105_10, F105_11) values "
                       "('X0000009', '0102', '2024-05-02 08:00:00', '2024-05-02 00:00:00', '2024-05')"));
    {
        test::ScriptedMessages m;
        // The error box names the value that could not be read as a settlement number.
        m.expectErrorBox(QStringLiteral("X0000009"));
        choose(QStringLiteral("0302"));
    }
    // The failure empties QADOQ instead of leaving 0301's prepared row in place.
    EXPECT_EQ(dm->QADOQ.recordCount(), 0);
    w->BJZ->click(); // nothing prepared for 0302: no question, nothing written
    EXPECT_EQ(rows(QStringLiteral("KRXFK")), 1);
    // Neither check-in is closed.
    EXPECT_EQ(rzk(QStringLiteral("00000001"), QStringLiteral("F104_16")).toString(), QStringLiteral("否"));
    EXPECT_EQ(rzk(QStringLiteral("00000002"), QStringLiteral("F104_16")).toString(), QStringLiteral("否"));
}

// A settlement number prepared at selection but used elsewhere before BJZ gives way to the next
// free one, and both the query and the bill show that number.
TEST_P(TFroomTest, SettlementNumberTakenMeanwhileIsShownAndBilled) {
    at(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    otherCheckIn(QStringLiteral("00000001"), QStringLiteral("0301"),
                 QDateTime(QDate(2024, 5, 1), QTime(22, 0)), 150, 200, 350);
    openWindow();
    choose(QStringLiteral("0301"));
    ASSERT_EQ(dm->QADOQ.fieldByName(QStringLiteral("F105_01")).asString(), QStringLiteral("00000001"));
    // Another workstation's settlement takes 00000001, for room 0102.
    workstation2(
        QStringLiteral("insert into KRXFK (F105_01, F105_02, F105_09, F105_10, F105_11) values "
                       "('00000001', '0102', '2024-05-02 08:00:00', '2024-05-02 00:00:00', '2024-05')"));
    settleYes(QStringLiteral("空房间"));
    // This checkout is stored as 00000002, for 0301.
    EXPECT_EQ(krxfk(QStringLiteral("00000002"), QStringLiteral("F105_02")).toString(),
              QStringLiteral("0301"));
    EXPECT_EQ(dm->QADOQ.fieldByName(QStringLiteral("F105_01")).asString(), QStringLiteral("00000002"));
    EXPECT_EQ(roomStatus(QStringLiteral("0301")), QStringLiteral("空房间"));
    platform::ScopedPreviewCapture capture;
    w->BZD->click();
    ASSERT_EQ(capture.count(), 1);
    EXPECT_EQ(capture.last().byName(QStringLiteral("F105_01"))->text, QStringLiteral("00000002"));
}

// Rejecting the status dialog still completes the checkout but leaves the room occupied. The
// window stays settled until a refresh clears it.
TEST_P(TFroomTest, StatusDialogClosedWithoutConfirmingLeavesTheRoomOccupied) {
    at(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    otherCheckIn(QStringLiteral("00000001"), QStringLiteral("0301"),
                 QDateTime(QDate(2024, 5, 1), QTime(22, 0)), 150, 200, 350);
    openWindow();
    choose(QStringLiteral("0301"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("客人结帐信息正确吗?"), true);
        m.expectInfo(QStringLiteral("结帐成功,该房间已改为离店状态!"));
        onModal<rooms::TFeditstatus>([](rooms::TFeditstatus *d) { d->reject(); });
        w->BJZ->click();
    }
    EXPECT_EQ(rzk(QStringLiteral("00000001"), QStringLiteral("F104_16")).toString(), QStringLiteral("是"));
    // The stay is closed, yet the room keeps 入住房.
    EXPECT_EQ(roomStatus(QStringLiteral("0301")), QStringLiteral("入住房"));
    // BJZ stays disabled, and 0301 remains listed until BSX refreshes the list.
    EXPECT_FALSE(w->BJZ->isEnabled());
    EXPECT_NE(w->FJHCombox->findText(QStringLiteral("0301")), -1); // until the refresh
    w->BSX->click();
    EXPECT_EQ(w->FJHCombox->findText(QStringLiteral("0301")), -1);
    EXPECT_TRUE(w->BJZ->isEnabled());
    // The refresh empties SS and QADOQ, so the bill is unavailable again.
    EXPECT_TRUE(w->SS->text().isEmpty());
    EXPECT_EQ(dm->QADOQ.recordCount(), 0);
    test::ScriptedMessages m;
    m.expectInfo(QStringLiteral("操作无效,请先结帐!"));
    w->BZD->click();
}

// The whole stay of one guest, from a vacant room to the bill.
TEST_P(TFroomTest, GuestRoadFromCheckInToBill) {
    // The clock starts at the check-in time, 10:00 on 05-01.
    at(QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0)));
    EXPECT_EQ(roomStatus(QStringLiteral("0301")), QStringLiteral("空房间"));

    // Check-in.
    auto in = std::make_unique<TFDJroom>();
    ASSERT_TRUE(test::showActive(in.get()));
    // pickRoom selects 0301 in the check-in window's room grid.
    ASSERT_TRUE(pickRoom(in->FJGrid, in->Q103, QStringLiteral("0301")));
    // The focus walks through the fields so that each one's editing step runs. Once the deposit of
    // 200 is left, the total reads 150 + 200 = 350.
    in->DB10405->setFocus();
    in->DB10407->setFocus();
    in->DB10407->setText(QStringLiteral("200"));
    in->DB10409->setFocus();
    settle();
    EXPECT_EQ(in->DB10408->text(), QStringLiteral("350"));
    in->DB10409->setText(QStringLiteral("张三"));
    in->DB10411->setText(QStringLiteral("110101199001011237"));
    in->DB10412->setText(QStringLiteral("北京市东城区"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
        m.expectInfo(QStringLiteral("入住登记成功!"));
        in->BDJ->click();
    }
    const QString n = QStringLiteral("00000001");
    EXPECT_EQ(rows(QStringLiteral("RZK")), 1);
    EXPECT_EQ(rzk(n, QStringLiteral("F104_02")).toString(), QStringLiteral("0301"));
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_06")).toDouble(), 150);
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_07")).toDouble(), 200);
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_08")).toDouble(), 350);
    EXPECT_EQ(rzk(n, QStringLiteral("F104_16")).toString(), QStringLiteral("否"));
    EXPECT_EQ(rows(QStringLiteral("KRXFK")), 0);
    // Checking in makes the room 入住房 and writes no settlement yet.
    EXPECT_EQ(roomStatus(QStringLiteral("0301")), QStringLiteral("入住房"));
    {
        platform::ScopedPreviewCapture capture;
        // The check-in receipt shows the stay number, the room, the deposit of ￥200.00 and the
        // guest.
        in->BRZD->click();
        ASSERT_EQ(capture.count(), 1);
        const platform::LaidOutReport &r = capture.last();
        EXPECT_EQ(r.byName(QStringLiteral("F104_01"))->text, n);
        EXPECT_EQ(r.byName(QStringLiteral("F104_02"))->text, QStringLiteral("0301"));
        EXPECT_EQ(r.byName(QStringLiteral("YJ"))->text, QStringLiteral("￥200.00"));
        EXPECT_EQ(r.byName(QStringLiteral("F104_09"))->text, QStringLiteral("张三"));
    }
    // The check-in window is closed and destroyed before the checkout window opens.
    in->close();
    in.reset();

    // Checkout the next day at 14:00.
    at(QDateTime(QDate(2024, 5, 2), QTime(14, 0, 0)));
    openWindow();
    choose(QStringLiteral("0301"));
    // From 10:00 on 05-01 to 14:00 on 05-02, 1.5 days are counted: 1.5 × 150 = 225.
    EXPECT_EQ(w->RZTS->text(), QStringLiteral("1.5"));
    EXPECT_EQ(w->YS->text(), QStringLiteral("225"));
    EXPECT_EQ(w->YFK->text(), QStringLiteral("25")); // the deposit of 200 is kept against it
    // Paying exactly the 25 owed leaves ￥0 in change, and pressing Enter writes nothing.
    EXPECT_EQ(pay(w->SS->text()), QStringList({QStringLiteral("￥25"), QStringLiteral("￥25"),
                                               QStringLiteral("应找:"), QStringLiteral("￥0")}));
    EXPECT_EQ(rows(QStringLiteral("KRXFK")), 0);
    EXPECT_EQ(rzk(n, QStringLiteral("F104_16")).toString(), QStringLiteral("否"));

    // Settling closes the stay, writes one settlement row and gives the room the chosen 打扫中.
    settleYes(QStringLiteral("打扫中"));
    EXPECT_TRUE(w->settled());
    EXPECT_EQ(rzk(n, QStringLiteral("F104_16")).toString(), QStringLiteral("是"));
    EXPECT_EQ(rows(QStringLiteral("KRXFK")), 1);
    EXPECT_EQ(krxfk(n, QStringLiteral("F105_02")).toString(), QStringLiteral("0301"));
    EXPECT_EQ(krxfk(n, QStringLiteral("F105_03")).toString(), QStringLiteral("标准间"));
    EXPECT_EQ(krxfk(n, QStringLiteral("F105_04")).toString(), QStringLiteral("住宿费"));
    EXPECT_DOUBLE_EQ(krxfk(n, QStringLiteral("F105_05")).toDouble(), 150);
    EXPECT_DOUBLE_EQ(krxfk(n, QStringLiteral("F105_06")).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(krxfk(n, QStringLiteral("F105_07")).toDouble(), 225);
    EXPECT_EQ(krxfk(n, QStringLiteral("F105_08")).toString(), QStringLiteral("1001"));
    EXPECT_EQ(platform::Connection::dateTimeFromStorage(krxfk(n, QStringLiteral("F105_09"))),
              QDateTime(QDate(2024, 5, 2), QTime(14, 0, 0)));
    // F105_10 holds the settlement day at midnight, and F105_11 its year and month.
    EXPECT_EQ(platform::Connection::dateTimeFromStorage(krxfk(n, QStringLiteral("F105_10"))),
              QDateTime(QDate(2024, 5, 2), QTime(0, 0)));
    EXPECT_EQ(krxfk(n, QStringLiteral("F105_11")).toString(), QStringLiteral("2024-05"));
    EXPECT_EQ(roomStatus(QStringLiteral("0301")), QStringLiteral("打扫中"));

    // The bill.
    platform::ScopedPreviewCapture capture;
    w->BZD->click();
    ASSERT_EQ(capture.count(), 1);
    const platform::LaidOutReport &r = capture.last();
    EXPECT_EQ(r.byName(QStringLiteral("DW"))->text, QStringLiteral("一号宾馆"));
    EXPECT_EQ(r.byName(QStringLiteral("F105_01"))->text, n);
    EXPECT_EQ(r.byName(QStringLiteral("F105_06"))->text, QStringLiteral("1.50天"));
    EXPECT_EQ(r.byName(QStringLiteral("F105_05"))->text, QStringLiteral("￥150.00"));
    EXPECT_EQ(r.byName(QStringLiteral("YSYJ"))->text, QStringLiteral("￥200.00"));
    EXPECT_EQ(r.byName(QStringLiteral("F105_07"))->text, QStringLiteral("￥225.00"));
    EXPECT_EQ(r.byName(QStringLiteral("JZJE"))->text, QStringLiteral("￥225.00"));
    EXPECT_EQ(r.byName(QStringLiteral("YTYJ"))->text, QStringLiteral("￥0.00"));
    // BFJE is the 25 paid on top of the 200 held, and YTYJ shows that nothing is given back.
    EXPECT_EQ(r.byName(QStringLiteral("BFJE"))->text, QStringLiteral("￥25.00"));
    EXPECT_EQ(r.byName(QStringLiteral("F104_09"))->text, QStringLiteral("张三"));
    EXPECT_EQ(r.byName(QStringLiteral("F105_08"))->text, QStringLiteral("1001"));

    // And on paper.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bill.pdf"));
    // The bill is built straight from the settlement query, the check-in query and ReadBill. It is
    // exported as a PDF and read back with the pdftotext tool, so the texts are checked on the
    // printed page.
    frontdesk::TJZRep bill(dm->QADOQ, w->Q104, ReadBill(db, n, n));
    bill.exportPdf(pdf);
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // Waits up to 30 seconds for pdftotext to finish.
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString &t :
         {QStringLiteral("一号宾馆"), QStringLiteral("结帐凭证"), QStringLiteral("1.50天"),
          QStringLiteral("￥225.00"), QStringLiteral("￥200.00"), QStringLiteral("￥25.00"),
          QStringLiteral("张三"), QStringLiteral("感谢您的光临")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
}

// Cycling the window in an MDI frame keeps a half-done prepared settlement and, after the
// checkout, the settled state and its bill.
TEST_P(TFroomTest, MovingTheWindowInTheFrameKeepsTheSettlementAndItsBill) {
    at(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    otherCheckIn(QStringLiteral("00000001"), QStringLiteral("0301"),
                 QDateTime(QDate(2024, 5, 1), QTime(22, 0)), 150, 200, 350);
    test::MdiHost host;
    w = std::make_unique<TFTFDJ>();
    ASSERT_NE(host.adopt(w.get()), nullptr);
    choose(QStringLiteral("0301"));
    host.cycle(w.get()); // half done: the prepared settlement stays
    EXPECT_EQ(dm->QADOQ.recordCount(), 1);
    EXPECT_EQ(w->FJHCombox->currentText(), QStringLiteral("0301"));
    settleYes(QStringLiteral("空房间"));
    ASSERT_TRUE(w->settled());
    host.cycle(w.get());
    EXPECT_TRUE(w->settled());
    platform::ScopedPreviewCapture capture;
    w->BZD->click();
    ASSERT_EQ(capture.count(), 1);
    EXPECT_EQ(capture.last().byName(QStringLiteral("F105_01"))->text, QStringLiteral("00000001"));
}

// Instantiates the suite over the database engines the macro provides.
LUMVARD_ON_BOTH_ENGINES(TFroomTest);

// The checkout of a stay in the ledger: what the stay holds by method and what it owes are shown, and
// the difference is settled: what goes back goes back the way it came in unless the operator says
// otherwise, what is still owed is collected by the method chosen, and the bill lists every line.
class TFroomLedgerTest : public TFroomTest {
protected:
    // `room` checked in on 05-01 at 22:00 at 150 with `deposit` by WeChat and `supplement` added in
    // cash, laundry charged at 30.335 (kept as 30.34) and a minibar charge taken back.
    QString stayWithCharges(const QString &room = QStringLiteral("0301"), double deposit = 300,
                            double supplement = 50) {
        // Checks in at 22:00 on 05-01, the time the tests below count the stay from.
        at(QDateTime(QDate(2024, 5, 1), QTime(22, 0)));
        CheckIn c;
        // Each call gets the next free check-in number, so every case in a loop has its own stay.
        c.number = NextCheckInNumber(*dm);
        c.room = room;
        c.category = QStringLiteral("标准间");
        c.standardPrice = 150;
        c.actualPrice = 150;
        c.deposit = deposit;
        c.guest = QStringLiteral("王五");
        c.operatorCode = QStringLiteral("1001");
        c.checkedInAt = Now();
        // The deposit is booked as WeChat, and the supplement below as cash.
        c.payMethod = QStringLiteral("微信");
        EXPECT_TRUE(RegisterCheckIn(*dm, c));
        if (supplement > 0) {
            // The deposit currently stored is passed along with the amount to add; a later test
            // passes 350 after a 300 + 50 stay.
            EXPECT_TRUE(SupplementDeposit(db, c.number, deposit, supplement, QStringLiteral("现金")));
        }
        // Laundry at 30.335 is kept as 30.34. The minibar charge is added and reversed at once, so
        // only the laundry adds to what is owed.
        for (const auto &[item, price] : {std::pair{"洗衣", 30.335}, std::pair{"小酒吧", 25.0}}) {
            ExtraCharge x;
            x.checkInNo = c.number;
            x.room = c.room;
            x.item = QString::fromUtf8(item);
            x.price = price;
            EXPECT_TRUE(AddCharge(*dm, x));
            if (x.item == QStringLiteral("小酒吧")) {
                EXPECT_TRUE(ReverseCharge(db, x.number, QStringLiteral("未消费")));
            }
        }
        return c.number;
    }
    // The payments of one stay: "kind|method|amount".
    QStringList paymentsOf(const QString &stay) {
        QStringList out;
        // payments() lines end with the stay number; only the first three fields, kind, method and
        // amount, are kept.
        for (const QString &p : payments())
            if (p.endsWith(QLatin1Char('|') + stay)) out << p.section(QLatin1Char('|'), 0, 2);
        return out;
    }
    void typeRefund(int row, const QString &amount) {
        w->FSGrid->item(row, TFTFDJ::RefundAmount)->setText(amount);
        // settle() follows the edit, so the window has rechecked the refund before the caller
        // reads it.
        settle();
    }
};

TEST_P(TFroomLedgerTest, ShowsWhatWasPaidInByMethodAndWhatIsOwedAndPaysBackTheRestTheWayItCameIn) {
    // 350 held (300 WeChat + 50 cash) against 255.34 owed (225 for 1.5 days + 30.34 laundry)
    // leaves 94.66 to go back.
    const QString stay = stayWithCharges();
    at(QDateTime(QDate(2024, 5, 2), QTime(14, 0)));
    openWindow();
    choose(QStringLiteral("0301"));
    EXPECT_EQ(w->YSYJ->text(), QStringLiteral("350"));  // the deposit the check-in row holds
    EXPECT_EQ(w->ZXF->text(), QStringLiteral("225"));   // 1.5 days at 150
    EXPECT_EQ(w->YS->text(), QStringLiteral("255.34")); // with the laundry, not the charge taken back
    ASSERT_EQ(w->XFMX->rowCount(), 2);
    EXPECT_EQ(w->XFMX->item(1, 0)->text(), QStringLiteral("洗衣 1×30.34"));
    EXPECT_EQ(w->XFMX->item(1, 1)->text(), QStringLiteral("30.34"));
    // The charges come off what was paid first: the cash paid last goes back whole, the rest of the
    // WeChat deposit by WeChat.
    ASSERT_EQ(w->FSGrid->rowCount(), 2);
    // Charges come off the WeChat deposit first: 300 − 255.34 = 44.66 goes back by WeChat, and the
    // 50 in cash goes back whole; 44.66 + 50 = 94.66.
    const QStringList held = {QStringLiteral("微信"), QStringLiteral("现金")};
    const QStringList amounts = {QStringLiteral("300.00"), QStringLiteral("50.00")};
    const QStringList back = {QStringLiteral("44.66"), QStringLiteral("50.00")};
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(w->FSGrid->item(row, TFTFDJ::HeldMethod)->text(), held[row]);
        EXPECT_EQ(w->FSGrid->item(row, TFTFDJ::HeldAmount)->text(), amounts[row]);
        EXPECT_EQ(w->refundMethodBox(row)->currentText(), held[row]);
        EXPECT_EQ(w->FSGrid->item(row, TFTFDJ::RefundAmount)->text(), back[row]);
    }
    EXPECT_EQ(w->YTYJ->text(), QStringLiteral("94.66"));
    // Nothing more is owed, so SS starts at 0.
    EXPECT_EQ(w->YFK->text(), QStringLiteral("0"));
    EXPECT_EQ(w->SS->text(), QStringLiteral("0"));
    settleYes(QStringLiteral("空房间"));

    // The two payments in come first, then one refund per method, as negative amounts.
    EXPECT_EQ(paymentsOf(stay),
              (QStringList{QStringLiteral("押金|微信|300.00"), QStringLiteral("补交|现金|50.00"),
                           QStringLiteral("退款|微信|-44.66"), QStringLiteral("退款|现金|-50.00")}));
    // The laundry is income of its own, under its name.
    EXPECT_EQ(rows(QStringLiteral("KRXFK")), 2);
    // The laundry is a settlement row of its own beside the room's, at the rounded 30.34.
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("select F105_07 from KRXFK where F105_04='洗衣'")).toDouble(),
                     30.34);
}

// What the guest did, as the operator records it: the methods and amounts of FSGrid and CBPay are what
// the ledger holds afterwards, so it matches the card, WeChat and Alipay statements.
TEST_P(TFroomLedgerTest, RecordsHowTheGuestWasPaidBackAndPaid) {
    // Each case settles a fresh stay in its own room after one operator action. It then checks the
    // checkout's payment rows and that the stay's balance is 255.34.
    struct Case {
        const char *name;
        const char *room;
        double deposit, supplement;
        std::function<void()> operate;
        const char *owed;     // YFK
        QStringList checkout; // the checkout's rows
    };
    const Case cases[] = {
        {"the WeChat part paid back in cash",
         "0301",
         300,
         50,
         [&] { w->refundMethodBox(0)->setCurrentText(QStringLiteral("现金")); },
         "0",
         {QStringLiteral("退款|现金|-94.66")}},
        {"all paid back, the bill paid by card",
         "0302",
         300,
         50,
         [&] {
             // Paying back the whole 300 WeChat along with the 50 cash returns all 350, so the
             // full 255.34 is owed and paid by card.
             typeRefund(0, QStringLiteral("300"));
             w->CBPay->setCurrentText(QStringLiteral("银行卡"));
         },
         "255.34",
         {QStringLiteral("退款|微信|-300.00"), QStringLiteral("退款|现金|-50.00"),
          QStringLiteral("结算|银行卡|255.34")}},
        {"the deposit kept, the balance paid by card",
         "0101",
         200,
         0,
         [&] { w->CBPay->setCurrentText(QStringLiteral("银行卡")); },
         "55.34",
         {QStringLiteral("结算|银行卡|55.34")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString stay = stayWithCharges(QString::fromUtf8(c.room), c.deposit, c.supplement);
        at(QDateTime(QDate(2024, 5, 2), QTime(14, 0)));
        openWindow();
        choose(QString::fromUtf8(c.room));
        c.operate();
        EXPECT_EQ(w->YFK->text(), QString::fromUtf8(c.owed));
        EXPECT_EQ(w->SS->text(), QString::fromUtf8(c.owed)); // the amount received starts at what is owed
        settleYes(QStringLiteral("空房间"));
        // Skips the deposit and, where there was one, the supplement, leaving only the checkout's
        // own rows.
        EXPECT_EQ(paymentsOf(stay).mid(c.supplement > 0 ? 2 : 1), c.checkout);
        // In each case, payments in minus refunds plus the card payment net to 25534 cents: the
        // 225 + 30.34 charged.
        EXPECT_EQ(DocumentBalanceCents(db, LedgerDocument::Stay, stay), 25534);
        // Each case opens its own window, so the previous one is destroyed before the next stay is
        // created.
        w.reset();
    }
}

// A refund that is negative or over the limit is refused, with the cell restored. Keeping money
// that no charge asks for is refused at BJZ.
TEST_P(TFroomLedgerTest, ARefundThatIsNoAmountOrLeavesTheGuestsMoneyIsRefused) {
    const QString stay = stayWithCharges();
    at(QDateTime(QDate(2024, 5, 2), QTime(14, 0)));
    openWindow();
    choose(QStringLiteral("0301"));
    struct Case {
        const char *typed;
        const char *message;
    };
    for (const Case &c :
         {Case{"-5", "退还金额不能为负数!"}, Case{"123456789012345678", "退还金额不能超过9,999,999.99元!"}}) {
        SCOPED_TRACE(c.typed);
        test::ScriptedMessages m;
        m.expectInfo(QString::fromUtf8(c.message));
        // Row 1 is the cash row, which holds 50.00 to go back.
        typeRefund(1, QString::fromUtf8(c.typed));
        EXPECT_EQ(w->FSGrid->item(1, TFTFDJ::RefundAmount)->text(), QStringLiteral("50.00")); // as it was
        EXPECT_EQ(w->YTYJ->text(), QStringLiteral("94.66"));
    }
    // The cash kept: the house would hold 50 of the guest's money that no charge asks for.
    typeRefund(1, QStringLiteral("0"));
    // With the cash kept, 350 − 44.66 is 50 more than the 255.34 owed, so YFK shows -50.
    EXPECT_EQ(w->YFK->text(), QStringLiteral("-50"));
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("退还金额合计不能少于94.66元!"));
        // The total given back must reach 94.66; nothing is written or booked.
        w->BJZ->click();
    }
    EXPECT_EQ(rows(QStringLiteral("KRXFK")), 0);
    EXPECT_EQ(paymentsOf(stay).size(), 2);
}

// The bill as the guest reads it: the charges, what was paid in by method, what went back, the net
// and when it was settled, on paper.
TEST_P(TFroomLedgerTest, TheBillShowsTheChargesThePaymentsTheNetAndTheTimeOfTheSettlement) {
    stayWithCharges();
    // The room is chosen at 11:20, and the charge that follows is a single night of 150.
    at(QDateTime(QDate(2024, 5, 2), QTime(11, 20)));
    openWindow();
    choose(QStringLiteral("0301"));
    // The clock moves on before settling, so JZSJ must show the settlement time, not the time of
    // the selection.
    at(QDateTime(QDate(2024, 5, 2), QTime(11, 35, 12))); // the guest took a while to pay
    settleYes(QStringLiteral("空房间"));

    platform::ScopedPreviewCapture capture;
    w->BZD->click();
    ASSERT_EQ(capture.count(), 1);
    const platform::LaidOutReport &bill = capture.last();
    // The bill lines in order: room, laundry, the two payments in and the two refunds. 180.34 owed
    // leaves 300 − 180.34 = 119.66 back by WeChat and 50 back in cash.
    const QStringList texts = {"住宿费",     "洗衣 1×30.34", "押金(微信)",
                               "补交(现金)", "退款(微信)",   "退款(现金)"};
    const QStringList amounts = {"￥150.00", "￥30.34", "￥300.00", "￥50.00", "￥-119.66", "￥-50.00"};
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(bill.byName(QStringLiteral("BillText%1").arg(i + 1)), nullptr);
        EXPECT_EQ(bill.byName(QStringLiteral("BillText%1").arg(i + 1))->text, texts[i]);
        EXPECT_EQ(bill.byName(QStringLiteral("BillLine%1").arg(i + 1))->text, amounts[i]);
    }
    // Exactly six lines; the reversed minibar charge does not appear.
    EXPECT_EQ(bill.byName(QStringLiteral("BillLine7")), nullptr);
    // 150 + 30.34 = 180.34 charged, and the net line shows 350 − 169.66 + 0 = 180.34.
    const struct {
        const char *name, *text;
    } sums[] = {{"F105_07", "￥150.00"},
                {"JZJE", "￥180.34"},
                {"YSYJ", "￥350.00"},
                {"YTYJ", "￥169.66"},
                {"BFJE", "￥0.00"},
                {"JZSJ", "2024-05-02 11:35:12"},
                {"NetLine", "已收 ￥350.00 - 退还 ￥169.66 + 补付 ￥0.00 = 结帐金额 ￥180.34"}};
    for (const auto &sum : sums) {
        SCOPED_TRACE(sum.name);
        ASSERT_NE(bill.byName(QString::fromUtf8(sum.name)), nullptr);
        EXPECT_EQ(bill.byName(QString::fromUtf8(sum.name))->text, QString::fromUtf8(sum.text));
    }

    // On paper, as the guest reads it.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bill.pdf"));
    // The paper bill uses the check-in and settlement numbers the window holds after settling.
    frontdesk::TJZRep paper(dm->QADOQ, w->Q104,
                            ReadBill(db, w->Q104.fieldByName(QStringLiteral("F104_01")).asString(),
                                     dm->QADOQ.fieldByName(QStringLiteral("F105_01")).asString()));
    paper.exportPdf(pdf);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    // -layout keeps each label on one line with its value, and simplified() folds the spacing, so
    // each pair can be found as one string.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    for (const char *t :
         {"结帐时间: 2024-05-02 11:35:12", "结帐金额: ￥180.34", "已收押金: ￥350.00", "应退押金: ￥169.66",
          "洗衣 1×30.34 ￥30.34", "押金(微信) ￥300.00", "退款(微信) ￥-119.66", "退款(现金) ￥-50.00",
          "已收 ￥350.00 - 退还 ￥169.66 + 补付 ￥0.00 = 结帐金额 ￥180.34"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
}

// A supplement taken elsewhere after the room was chosen makes BJZ refuse with kStayChangedMessage
// and write nothing. Choosing the room again takes the supplement into account.
TEST_P(TFroomLedgerTest, ASupplementTakenAfterTheRoomWasChosenStopsTheSettlement) {
    const QString stay = stayWithCharges();
    at(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    openWindow();
    choose(QStringLiteral("0301"));
    // Another cashier takes a further deposit meanwhile.
    ASSERT_TRUE(SupplementDeposit(db, stay, 350, 20, QStringLiteral("现金")));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("客人结帐信息正确吗?"), true);
        m.expectInfo(kStayChangedMessage);
        w->BJZ->click();
    }
    // No settlement row was written, and the stay remains open.
    EXPECT_EQ(rows(QStringLiteral("KRXFK")), 0);
    EXPECT_EQ(rzk(stay, QStringLiteral("F104_16")).toString(), QStringLiteral("否"));
    // Chosen again, the stay settles with the supplement paid back too.
    w->BSX->click();
    // After the refresh the room is chosen again, now reading 370 held.
    choose(QStringLiteral("0301"));
    // 150 for one night + 30.34 laundry = 180.34 owed, so 370 − 180.34 = 189.66 goes back.
    EXPECT_EQ(w->YTYJ->text(), QStringLiteral("189.66")); // 370 paid in, 180.34 owed
    settleYes(QStringLiteral("空房间"));
    // 15000 cents for the night plus 3034 for the laundry.
    EXPECT_EQ(DocumentBalanceCents(db, LedgerDocument::Stay, stay), 15000 + 3034);
}

// Instantiates the ledger suite over the database engines the macro provides.
LUMVARD_ON_BOTH_ENGINES(TFroomLedgerTest);

} // namespace
