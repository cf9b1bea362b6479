/*
 * Drives the reservation window TFYDroom from the pick of a vacant room to the saved reservation,
 * its ledger line and its printed receipt. A pick through pickRoom fills the number, room,
 * category, price, operator and time, and leaving the rate field DB10616 computes the actual price
 * DB10617. BDJ checks the fields in a fixed order, asks for confirmation, then writes the KRYDK
 * row and the room status, plus a 定金 ledger line when the deposit is not zero. BRZD prints only
 * after a save, and BSX either resets the window or, for a group, keeps the guest for the next
 * room. Further cases cover changes from the fixture's second connection, refused saves and moves
 * within a frame.
 */
#include "reservations/ReservationFixture.h"
#include "support/WindowFixture.h"

#include "data/rooms/RoomStatus.h"
#include "platform/gui/BandedReport.h"
#include "reservations/YDDJReport.h"
#include "reservations/YDroom.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

using namespace lumvard;
using lumvard::reservations::TFYDroom;

namespace {

// Helpers that act as an operator would: leaving the rate, filling the guest, making a whole
// reservation, and reading one column of a reservation.
class YDroomTest : public test::WindowFixture<test::ReservationFixture, TFYDroom> {
protected:
    // Leaves the discount rate the way the operator does: the focus moves on.
    void leaveRate() {
        // Focus enters the rate and then moves on to the deposit; the move away is what applies
        // the rate.
        w->DB10616->setFocus();
        w->DB10608->setFocus();
        settle();
    }

    // Fills every required guest field, so only what a case clears afterwards is empty.
    void fillGuest(const QString &name = QStringLiteral("张三")) {
        w->DB10604->setText(name);
        w->DB10606->setText(QStringLiteral("110101199001011234"));
        w->DB10607->setText(QStringLiteral("北京市东城区"));
        w->DB10609->setText(QStringLiteral("13800138000"));
    }

    // Picks, prices and fills a reservation, then saves it answering "是的".
    void reserve(const QString &room, const QString &deposit, const QString &name = QStringLiteral("张三")) {
        // reserve picks the room itself; a caller's earlier settings that are not overwritten
        // here, such as the payment method or the group kind, stay in force.
        pick(room);
        leaveRate();
        w->DB10608->setText(deposit);
        fillGuest(name);
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("客房预定信息正确吗?"), true);
        m.expectInfo(QStringLiteral("客房预定成功!"));
        w->BDJ->click();
    }

    QVariant column(const QString &number, const QString &col) {
        // col is formatted into the statement and only the number is bound, so callers pass column
        // names written in the test.
        return scalarOf(QStringLiteral("select %1 from KRYDK where F106_01=:n").arg(col),
                        {{QStringLiteral("n"), number}});
    }
};

TEST_P(YDroomTest, ShowingListsVacantRoomsByCategory) {
    openWindow();
    QStringList items;
    for (int i = 0; i < w->LBCombox->count(); ++i)
        items << w->LBCombox->itemText(i);
    // The first entry lists every vacant room, followed by the two categories.
    EXPECT_EQ(items,
              QStringList({QStringLiteral("所有可供"), QStringLiteral("标准间"), QStringLiteral("套房")}));
    EXPECT_EQ(roomsListed(w->Q103).size(), 4); // 0202 is occupied
    // Index 2 is 套房, and 0201 is its only vacant room.
    w->LBCombox->setCurrentIndex(2);
    EXPECT_EQ(roomsListed(w->Q103), QStringList({QStringLiteral("0201")}));

    // A category name with a quote is bound, not spliced into the statement.
    workstation2(QStringLiteral("insert into LBK (F102_01, F102_02) values ('009', :n)"),
                 {{QStringLiteral("n"), QStringLiteral("豪华'间")}});
    // A room of the quoted category; FormShow reloads the drop-down and the list, so the new
    // category, code 009, sits at index 3.
    addRoom({"0301", "豪华'间", "三楼", "空房间", 500});
    w->FormShow();
    w->LBCombox->setCurrentIndex(3);
    // Had the name been spliced, its quote would break the statement and 0301 would not be listed.
    EXPECT_EQ(roomsListed(w->Q103), QStringList({QStringLiteral("0301")}));
}

TEST_P(YDroomTest, PickingFillsTheRoomAndNumbersFollowTheJournal) {
    openWindow();
    pick(QStringLiteral("0201"));
    // An empty journal starts at 00000001.
    EXPECT_EQ(w->DB10601->text(), QStringLiteral("00000001"));
    EXPECT_EQ(w->DB10603->text(), QStringLiteral("0201"));
    EXPECT_EQ(w->DB10614->text(), QStringLiteral("套房"));
    EXPECT_EQ(w->DB10615->text(), QStringLiteral("380"));
    EXPECT_EQ(w->DB10616->text(), QStringLiteral("1"));
    EXPECT_EQ(w->DB10610->text(), QStringLiteral("1001"));
    EXPECT_EQ(w->DB10611->text(), QStringLiteral("2024-05-01 10:20:30"));
    // After a pick the cursor waits in the rate field, which starts at 1.
    EXPECT_EQ(QApplication::focusWidget(), w->DB10616);
    // Picking alone saves nothing.
    EXPECT_FALSE(w->saved());
    // The window is destroyed so that openWindow builds a fresh one, which reads the new highest
    // number.
    w.reset();

    // After 00000009 comes 00000010, whether the highest row is open or closed.
    workstation2(QStringLiteral("insert into KRYDK (F106_01, F106_03, F106_11, F106_13) values ('00000009', "
                                "'0909', '2024-04-01 08:00:00', '是')"));
    // The next number is the highest stored, 00000009, plus one and padded to eight digits; the
    // row's room and closed flag play no part.
    openWindow();
    pick(QStringLiteral("0101"));
    EXPECT_EQ(w->DB10601->text(), QStringLiteral("00000010"));
}

TEST_P(YDroomTest, DiscountRateGivesTheActualPriceInTheGeneralForm) {
    openWindow();
    pick(QStringLiteral("0101"));
    struct Case {
        const char *rate;
        const char *message; // nullptr: accepted
        const char *actual;
    };
    // Actual price = 180 × rate, so 0.85 gives 153 and 0.333 gives 59.94. Refused rates and an
    // empty rate leave the last accepted price in place.
    const Case cases[] = {
        {"0.85", nullptr, "153"},
        {"1", nullptr, "180"},
        {"0.333", nullptr, "59.94"},
        {"1.2", "折价率录入不规范!", "59.94"},
        {"0", "折价率录入不规范!", "59.94"},
        {"-0.5", "折价率录入不规范!", "59.94"},
        {"", nullptr, "59.94"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        test::ScriptedMessages m;
        // Only refused rates script a message; the others must pass without one.
        if (c.message) m.expectInfo(QString::fromUtf8(c.message));
        // Focus in, text typed, focus out to the deposit: the rate is applied on leaving the
        // field.
        w->DB10616->setFocus();
        w->DB10616->setText(QString::fromUtf8(c.rate));
        w->DB10608->setFocus();
        settle();
        // The price shows without trailing zeros: 153, not 153.00.
        EXPECT_EQ(w->DB10617->text(), QString::fromUtf8(c.actual));
        if (c.message) {
            // A refused rate sends the focus back to the rate field.
            EXPECT_EQ(QApplication::focusWidget(), w->DB10616);
        }
    }
    // A rate that is no number is shown in the standard error box.
    test::ScriptedMessages m;
    // The text abc is expected to appear in the error box.
    m.expectErrorBox(QStringLiteral("abc"));
    w->DB10616->setFocus();
    w->DB10616->setText(QStringLiteral("abc"));
    w->DB10608->setFocus();
    settle();
}

TEST_P(YDroomTest, SavingWhileTheRateStillHasTheFocusAsksForTheActualPriceFirst) {
    openWindow();
    pick(QStringLiteral("0101"));
    w->DB10616->setText(QStringLiteral("0.85"));
    fillGuest();
    // The rate was typed but the field never left, so no actual price exists and the save is
    // refused before any question.
    clickExpectingInfo(w->BDJ, QStringLiteral("实际价不能为零!"));
    EXPECT_EQ(reservationCount(), 0);
    leaveRate();
    // Once the field is left, 0.85 × 180 = 153.
    EXPECT_EQ(w->DB10617->text(), QStringLiteral("153"));
    w->DB10608->setText(QStringLiteral("200"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("客房预定信息正确吗?"), true);
        m.expectInfo(QStringLiteral("客房预定成功!"));
        w->BDJ->click();
    }
    // After the save the window counts as saved and BDJ is disabled.
    EXPECT_TRUE(w->saved());
    EXPECT_FALSE(w->BDJ->isEnabled());
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("预定房"));
    const QString n = QStringLiteral("00000001");
    // 散客 and 身份证 come from fields this test never changed.
    EXPECT_EQ(column(n, QStringLiteral("F106_02")).toString(), QStringLiteral("散客"));
    EXPECT_EQ(column(n, QStringLiteral("F106_03")).toString(), QStringLiteral("0101"));
    EXPECT_EQ(column(n, QStringLiteral("F106_04")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(column(n, QStringLiteral("F106_05")).toString(), QStringLiteral("身份证"));
    EXPECT_DOUBLE_EQ(column(n, QStringLiteral("F106_08")).toDouble(), 200.0);
    EXPECT_EQ(column(n, QStringLiteral("F106_10")).toString(), QStringLiteral("1001"));
    // The stored time is read back through the connection's conversion, so both engines compare as
    // QDateTime.
    EXPECT_EQ(platform::Connection::dateTimeFromStorage(column(n, QStringLiteral("F106_11"))),
              QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)));
    // F106_12 stays null and F106_13 is 否: the reservation is open.
    EXPECT_TRUE(column(n, QStringLiteral("F106_12")).isNull());
    EXPECT_EQ(column(n, QStringLiteral("F106_13")).toString(), QStringLiteral("否"));
    // Q1061 holds just the reservation saved.
    EXPECT_EQ(w->Q1061.recordCount(), 1);
}

TEST_P(YDroomTest, ChecksRunInOrderAndFocusTheField) {
    openWindow();
    pick(QStringLiteral("0101"));
    leaveRate();
    struct Case {
        // Pointer to the member edit to clear; the drop-down has no such member and needs
        // setEditText instead.
        QLineEdit *TFYDroom::*edit; // nullptr: the drop-down DB10605
        const char *message;
    };
    const Case cases[] = {
        {&TFYDroom::DB10604, "客人姓名不能为空!"}, {nullptr, "证件名称不能为空!"},
        {&TFYDroom::DB10606, "证件号码不能为空!"}, {&TFYDroom::DB10607, "证件地址不能为空!"},
        {&TFYDroom::DB10609, "联系电话不能为空!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        fillGuest();
        w->DB10605->setEditText(QStringLiteral("身份证"));
        // A later field empty too: the earlier check speaks first.
        w->DB10609->clear();
        // The drop-down is the target unless the case names a line edit.
        QWidget *target = w->DB10605;
        if (c.edit) {
            (w.get()->*c.edit)->clear();
            target = w.get()->*c.edit;
        } else {
            w->DB10605->setEditText(QString());
        }
        test::ScriptedMessages m;
        m.expectInfo(QString::fromUtf8(c.message));
        w->BDJ->click();
        // Each refusal moves the focus to the field it names, not to the phone field that is also
        // empty.
        EXPECT_EQ(QApplication::focusWidget(), target);
    }
    // Refusals write nothing and leave the room vacant.
    EXPECT_EQ(reservationCount(), 0);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("空房间"));
}

TEST_P(YDroomTest, ANegativeDepositIsRefusedNamingTheField) {
    openWindow();
    pick(QStringLiteral("0101"));
    leaveRate();
    fillGuest();
    const struct {
        const char *deposit, *message;
    } cases[] = {
        {"-100", "定金不能为负数!"},
        {"-0.01", "定金不能为负数!"},
        {"110101199001011234", "定金不能超过9,999,999.99元!"}, // an ID number in the wrong field
        {"9999999.995", "定金不能超过9,999,999.99元!"},
    };
    // Deposits below zero or above 9,999,999.99 are refused; 9999999.995 is half a cent over the
    // limit.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.deposit);
        w->DB10608->setText(QString::fromLatin1(c.deposit));
        clickExpectingInfo(w->BDJ, QString::fromUtf8(c.message));
        // Each refusal leaves the focus in the deposit field.
        EXPECT_EQ(QApplication::focusWidget(), w->DB10608);
    }
    EXPECT_EQ(reservationCount(), 0);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("空房间"));
    // Zero is an accepted deposit.
    w->DB10608->setText(QStringLiteral("0"));
    test::ScriptedMessages m;
    m.expectConfirm(QStringLiteral("客房预定信息正确吗?"), true);
    m.expectInfo(QStringLiteral("客房预定成功!"));
    w->BDJ->click();
    EXPECT_EQ(reservationCount(), 1);
}

// A deposit is money: kept to the cent in the reservation and in the ledger alike.
TEST_P(YDroomTest, TheDepositIsStoredToTheCent) {
    openWindow();
    // 0.125 becomes 0.13 in both the KRYDK row and the ledger line.
    reserve(QStringLiteral("0101"), QStringLiteral("0.125"));
    EXPECT_DOUBLE_EQ(column(QStringLiteral("00000001"), QStringLiteral("F106_08")).toDouble(), 0.13);
    // The ledger line holds kind 定金, the default method 现金, the amount, the document 预定 and the
    // reservation number.
    EXPECT_EQ(payments(), QStringList{QStringLiteral("定金|现金|0.13|预定|00000001")});
}

TEST_P(YDroomTest, TheDepositIsInTheLedgerWithItsMethod) {
    openWindow();
    // 现金 is the method a fresh window offers.
    EXPECT_EQ(w->CBPay->currentText(), QStringLiteral("现金"));
    pick(QStringLiteral("0101"));
    // The method chosen here survives reserve's second pick of the same room.
    w->CBPay->setCurrentText(QStringLiteral("微信"));
    reserve(QStringLiteral("0101"), QStringLiteral("100.5"));
    EXPECT_EQ(payments(), QStringList{QStringLiteral("定金|微信|100.50|预定|00000001")});
    // A reservation without a deposit takes no money.
    w->BSX->click();
    // A zero deposit saves the reservation but adds no ledger line, so the count stays at 1.
    reserve(QStringLiteral("0102"), QStringLiteral("0"));
    EXPECT_EQ(reservationCount(), 2);
    EXPECT_EQ(payments().size(), 1);
}

TEST_P(YDroomTest, NoToTheQuestionWritesNothingAndTheCorrectedRowSavesLater) {
    openWindow();
    pick(QStringLiteral("0101"));
    leaveRate();
    fillGuest(QStringLiteral("李四"));
    {
        test::ScriptedMessages m;
        // No writes nothing and leaves the picked row on screen to be corrected.
        m.expectConfirm(QStringLiteral("客房预定信息正确吗?"), false);
        w->BDJ->click();
    }
    EXPECT_EQ(reservationCount(), 0);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("空房间"));
    w->DB10604->setText(QStringLiteral("王五"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("客房预定信息正确吗?"), true);
        m.expectInfo(QStringLiteral("客房预定成功!"));
        w->BDJ->click();
    }
    // The row saved later keeps the number 00000001 and takes the corrected name.
    EXPECT_EQ(column(QStringLiteral("00000001"), QStringLiteral("F106_04")).toString(),
              QStringLiteral("王五"));
}

TEST_P(YDroomTest, AGroupOfThreeRoomsCarriesTheDepositOnTheFirstOnly) {
    openWindow();
    // 团体 set before the first reservation makes BSX ask whether the next room belongs to the same
    // group.
    w->DB10602->setCurrentText(QStringLiteral("团体"));
    // The first room carries the whole 500 deposit.
    reserve(QStringLiteral("0101"), QStringLiteral("500"), QStringLiteral("旅行团"));
    for (const char *room : {"0102", "0103"}) {
        {
            test::ScriptedMessages m;
            m.expectConfirm(QStringLiteral("仍属于同一团体吗?"), true);
            w->BSX->click();
        }
        // Yes keeps the group: the number clears, the guest's name stays, the receipt button is
        // disabled and the reserved 0101 leaves the list.
        EXPECT_TRUE(w->groupContinuation());
        EXPECT_FALSE(w->BRZD->isEnabled());
        EXPECT_TRUE(w->DB10601->text().isEmpty());
        EXPECT_EQ(w->DB10604->text(), QStringLiteral("旅行团"));
        EXPECT_FALSE(roomsListed(w->Q103).contains(QStringLiteral("0101")));
        pick(QString::fromLatin1(room));
        leaveRate();
        w->DB10608->setText(QStringLiteral("300")); // typed, yet the group's deposit is on its first room
        // The deposit field is left before the save, so any handling on leaving it has run, yet 0
        // is still stored.
        w->DB10609->setFocus();
        settle();
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("客房预定信息正确吗?"), true);
        m.expectInfo(QStringLiteral("客房预定成功!"));
        w->BDJ->click();
    }
    QSqlQuery q = db.run(QStringLiteral(
        "select F106_01, F106_02, F106_03, F106_04, F106_06, F106_08 from KRYDK order by F106_01"));
    QStringList rooms;
    QList<double> deposits;
    while (q.next()) {
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("团体"));
        EXPECT_EQ(q.value(3).toString(), QStringLiteral("旅行团"));
        EXPECT_EQ(q.value(4).toString(), QStringLiteral("110101199001011234"));
        rooms << q.value(2).toString();
        deposits << q.value(5).toDouble();
    }
    q.finish();
    EXPECT_EQ(rooms, QStringList({QStringLiteral("0101"), QStringLiteral("0102"), QStringLiteral("0103")}));
    // 500 on 0101, then 0 and 0 despite the typed 300.
    EXPECT_EQ(deposits, QList<double>({500, 0, 0}));
    for (const QString &r : rooms)
        EXPECT_EQ(roomStatus(r), QStringLiteral("预定房"));
    {
        test::ScriptedMessages m; // 团体 on screen: the question comes; "不是" resets fully
        m.expectConfirm(QStringLiteral("仍属于同一团体吗?"), false);
        w->BSX->click();
    }
    // No ends the group: the kind is back to 散客, the fields are cleared and the receipt button is
    // enabled.
    EXPECT_FALSE(w->groupContinuation());
    EXPECT_TRUE(w->BRZD->isEnabled());
    EXPECT_EQ(w->DB10602->currentText(), QStringLiteral("散客"));
    EXPECT_TRUE(w->DB10604->text().isEmpty());
}

TEST_P(YDroomTest, MovingTheWindowInTheFrameKeepsTheSavedReservationAndTheGroup) {
    // openInFrame places the window in a frame host, and cycle moves it within the frame between
    // steps.
    openInFrame();
    w->DB10602->setCurrentText(QStringLiteral("团体"));
    reserve(QStringLiteral("0101"), QStringLiteral("500"), QStringLiteral("旅行团"));
    cycle();
    EXPECT_TRUE(w->saved());
    {
        platform::ScopedPreviewCapture capture;
        // The saved reservation still prints once after the move.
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
    leaveRate();
    w->DB10608->setText(QStringLiteral("300"));
    cycle();
    test::ScriptedMessages m;
    m.expectConfirm(QStringLiteral("客房预定信息正确吗?"), true);
    m.expectInfo(QStringLiteral("客房预定成功!"));
    w->BDJ->click();
    // The group rule holds across the moves: the second room stores 0 and the group's name.
    EXPECT_DOUBLE_EQ(column(QStringLiteral("00000002"), QStringLiteral("F106_08")).toDouble(), 0);
    EXPECT_EQ(column(QStringLiteral("00000002"), QStringLiteral("F106_04")).toString(),
              QStringLiteral("旅行团"));
}

TEST_P(YDroomTest, TheReceiptPrintsTheSavedReservationOnly) {
    openWindow();
    // Before any pick the receipt is refused.
    clickExpectingInfo(w->BRZD, QStringLiteral("操作无效,请先预定!"));
    pick(QStringLiteral("0201"));
    // A picked but unsaved reservation is refused as well.
    clickExpectingInfo(w->BRZD, QStringLiteral("操作无效,请先预定!"));
    leaveRate();
    w->DB10608->setText(QStringLiteral("200"));
    fillGuest();
    test::ScriptedMessages ok;
    ok.expectConfirm(QStringLiteral("客房预定信息正确吗?"), true);
    ok.expectInfo(QStringLiteral("客房预定成功!"));
    w->BDJ->click();

    platform::ScopedPreviewCapture capture;
    w->BRZD->click();
    ASSERT_EQ(capture.count(), 1);
    // capture.last() is the laid-out report of the latest preview, whose items are looked up by
    // name or by text.
    const platform::LaidOutReport &r = capture.last();
    ASSERT_EQ(r.pages.size(), 1);
    const platform::PlacedItem *dw = r.byName(QStringLiteral("DW"));
    ASSERT_NE(dw, nullptr);
    EXPECT_EQ(dw->text, QStringLiteral("一号宾馆"));
    // Positions are compared in the layout's own units, with 10 added to x and y for every item
    // checked.
    EXPECT_DOUBLE_EQ(dw->rect.x(), 10 + 77.3);
    EXPECT_DOUBLE_EQ(dw->rect.y(), 10 + 1.3);
    const platform::PlacedItem *deposit = r.byName(QStringLiteral("DJ"));
    ASSERT_NE(deposit, nullptr);
    // The deposit prints with the ￥ sign and two decimals.
    EXPECT_EQ(deposit->text, QStringLiteral("￥200.00"));
    EXPECT_DOUBLE_EQ(deposit->rect.x(), 10 + 19.1);
    EXPECT_DOUBLE_EQ(deposit->rect.y(), 10 + 18.0 + 17.7);
    EXPECT_EQ(r.byName(QStringLiteral("F106_01"))->text, QStringLiteral("00000001"));
    EXPECT_EQ(r.byName(QStringLiteral("F106_03"))->text, QStringLiteral("0201"));
    EXPECT_EQ(r.byName(QStringLiteral("F106_11"))->text, QStringLiteral("2024-05-01 10:20:30"));
    // PrintDate shows the same day as the reservation time.
    EXPECT_EQ(r.byName(QStringLiteral("PrintDate"))->text, QStringLiteral("2024-05-01"));
    EXPECT_NE(r.byText(QStringLiteral("预定定金凭证")), nullptr);
    EXPECT_TRUE(r.byText(QStringLiteral("预定定金凭证"))->font.underline);

    // After a full refresh the last saved reservation still prints.
    w->BSX->click();
    w->BRZD->click();
    // BSX with 散客 clears the screen, yet the last saved reservation still prints, making two
    // previews.
    EXPECT_EQ(capture.count(), 2);
}

TEST_P(YDroomTest, TheReceiptAsPdfHoldsTheOrganisationTitleAndAmounts) {
    openWindow();
    reserve(QStringLiteral("0101"), QStringLiteral("200"));
    // The receipt report is built straight from the window's two queries, without going through
    // the button.
    reservations::TYddjRep report(w->Q1061, w->Q106);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
    report.exportPdf(pdf);
    QProcess p;
    // pdftotext writes the PDF's text in UTF-8 to standard output, which the trailing '-' selects.
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // Waits up to 30 seconds for the converter.
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // On a miss, the missing string is printed along with the whole extracted text.
    for (const QString &t : {QStringLiteral("一号宾馆"), QStringLiteral("预定定金凭证"),
                             QStringLiteral("￥200.00"), QStringLiteral("00000001"), QStringLiteral("张三"),
                             QStringLiteral("0101"), QStringLiteral("此仅为预定定金凭证,不另作其他用途!")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
}

TEST_P(YDroomTest, ClosingOrRefreshingWithoutSavingWritesNothing) {
    openWindow();
    pick(QStringLiteral("0101"));
    leaveRate();
    fillGuest();
    w->BSX->click(); // 散客: full reset, the row is dropped
    EXPECT_TRUE(w->DB10604->text().isEmpty());
    pick(QStringLiteral("0102"));
    pick(QStringLiteral("0103")); // picking again drops the first row and takes a new number
    // Nothing was saved, so the number is still 00000001.
    EXPECT_EQ(w->DB10601->text(), QStringLiteral("00000001"));
    leaveRate();
    fillGuest();
    // Closing with filled but unsaved fields writes nothing: no rows, and all three rooms stay
    // vacant.
    w->close();
    w.reset();
    EXPECT_EQ(reservationCount(), 0);
    for (const char *room : {"0101", "0102", "0103"})
        EXPECT_EQ(roomStatus(QString::fromLatin1(room)), QStringLiteral("空房间"));
}

TEST_P(YDroomTest, ARoomTakenAtAnotherWorkstationIsNotReservedTwice) {
    openWindow();
    pick(QStringLiteral("0101"));
    leaveRate();
    fillGuest();
    // Another workstation checks a guest into the room after it was picked here.
    ASSERT_EQ(workstation2(QStringLiteral("update FJK set F103_04='入住房' where F103_01='0101'")), 1);
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("客房预定信息正确吗?"), true);
        m.expectInfo(kRoomStatusChangedMessage);
        // The save finds 0101 no longer vacant and reports kRoomStatusChangedMessage after the
        // question.
        w->BDJ->click();
    }
    // Nothing is written: no row, the room keeps the other workstation's 入住房, the window is not
    // saved and BDJ stays enabled.
    EXPECT_EQ(reservationCount(), 0);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("入住房"));
    EXPECT_FALSE(w->saved());
    EXPECT_TRUE(w->BDJ->isEnabled());
    // Without a save there is still nothing to print.
    clickExpectingInfo(w->BRZD, QStringLiteral("操作无效,请先预定!"));
}

TEST_P(YDroomTest, ANumberTakenAtAnotherWorkstationMovesToTheNextFreeOne) {
    openWindow();
    pick(QStringLiteral("0101"));
    ASSERT_EQ(w->DB10601->text(), QStringLiteral("00000001"));
    leaveRate();
    fillGuest();
    // The other workstation takes 00000001 for 0201 after that number was shown here.
    workstation2(QStringLiteral("insert into KRYDK (F106_01, F106_03, F106_11, F106_13) values ('00000001', "
                                "'0201', '2024-04-01 08:00:00', '否')"));
    workstation2(QStringLiteral("update FJK set F103_04='预定房' where F103_01='0201'"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("客房预定信息正确吗?"), true);
        m.expectInfo(QStringLiteral("客房预定成功!"));
        w->BDJ->click();
    }
    // The save moves to the next free number and shows it, while 00000001 keeps room 0201.
    EXPECT_EQ(w->DB10601->text(), QStringLiteral("00000002"));
    EXPECT_EQ(column(QStringLiteral("00000002"), QStringLiteral("F106_03")).toString(),
              QStringLiteral("0101"));
    EXPECT_EQ(column(QStringLiteral("00000001"), QStringLiteral("F106_03")).toString(),
              QStringLiteral("0201"));
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("预定房"));
    EXPECT_EQ(w->Q1061.recordCount(), 1);
    // Q1061 shows the row under its final number.
    EXPECT_EQ(w->Q1061.fieldByName(QStringLiteral("F106_01")).asString(), QStringLiteral("00000002"));
}

TEST_P(YDroomTest, ASaveThatFailsShowsTheReasonAndWritesNothing) {
    openWindow();
    pick(QStringLiteral("0101"));
    leaveRate();
    fillGuest();
    struct Case {
        const char *deposit;
        const char *name;
        const char *reason; // a part of the error box's text
    };
    const Case cases[] = {
        {"abc", "张三", "abc"},               // a deposit that is no number
        {"100", "欧阳司马长孙公", "F106_04"}, // 14 GBK bytes: refused by the column width
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        w->DB10608->setText(QString::fromUtf8(c.deposit));
        w->DB10604->setText(QString::fromUtf8(c.name));
        test::ScriptedMessages m;
        // A deposit that is not a number is refused before the question, so the confirm is
        // scripted only for the other case.
        if (QByteArray(c.deposit) != "abc") m.expectConfirm(QStringLiteral("客房预定信息正确吗?"), true);
        m.expectErrorBox(QString::fromUtf8(c.reason));
        w->BDJ->click();
    }
    // Neither failure writes a row or changes the room.
    EXPECT_EQ(reservationCount(), 0);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("空房间"));
    // Corrected, the same reservation saves.
    w->DB10604->setText(QStringLiteral("张三"));
    test::ScriptedMessages m;
    m.expectConfirm(QStringLiteral("客房预定信息正确吗?"), true);
    m.expectInfo(QStringLiteral("客房预定成功!"));
    // The deposit still reads 100 from the last case, so only the name needed correcting.
    w->BDJ->click();
    EXPECT_EQ(reservationCount(), 1);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("预定房"));
}

// Instantiates every TEST_P of this fixture once for each database engine.
LUMVARD_ON_BOTH_ENGINES(YDroomTest);

} // namespace
