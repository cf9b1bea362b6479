/*
 * Tests the advance-booking window by driving its date editors, room grid and guest fields as an
 * operator would, then reading back the rows it writes to YDDK, FJRQK and SKLSK and the
 * confirmation report it lays out. The helpers work as one sequence: setDates picks the range,
 * highlight chooses rooms, fillGuest fills the entry and bookYes presses "预订" with the dialogs
 * scripted. Each test is a TEST_P, so it only runs once the suite is instantiated at the end of
 * the file.
 */
#include "bookings/AdvBook.h"

#include "bookings/BookingsFixture.h"
#include "platform/gui/BandedReport.h"
#include "platform/gui/DataGrid.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QToolButton>

using namespace lumvard;
using lumvard::bookings::TFAdvBook;

namespace {

class AdvBookTest : public test::WindowFixture<test::BookingsFixture, TFAdvBook> {
protected:
    void SetUp() override {
        // startAt is assigned before the base SetUp is called, so it is already in place when that
        // runs.
        startAt = QDateTime(today(), QTime(10, 0));
        WindowFixture::SetUp();
    }
    // Example: if the window shows today to today+1 and the new range is today+6 to today+9,
    // setting the arrival first would put it after the old departure; the departure is first
    // parked at today+39, then both final dates are set.
    void setDates(const QDate &arrive, const QDate &depart) {
        w->DTDepart->setDate(depart.addDays(30)); // never before the arrival while it moves
        w->DTArrive->setDate(arrive);
        w->DTDepart->setDate(depart);
    }
    // Highlights the rooms as the operator does: a click, then Ctrl+clicks.
    void highlight(const QStringList &rooms) {
        w->FJGrid->clearSelection();
        bool first = true;
        for (const QString &room : rooms) {
            // The row is the room's record position in Q103; gridRowOfRecord turns it into a grid
            // row, because the grid's order need not match the query's. An ASSERT inside this
            // helper only returns from the helper.
            const int row = roomsListed(w->Q103).indexOf(room);
            ASSERT_GE(row, 0) << room.toStdString();
            const QModelIndex index = w->FJGrid->model()->index(w->FJGrid->gridRowOfRecord(row), 0);
            // Setting the current index moves the cursor as well as the selection. Rows widens
            // each pick to the whole row, so the window sees full-row selections.
            w->FJGrid->selectionModel()->setCurrentIndex(
                index, (first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                           QItemSelectionModel::Rows);
            first = false;
        }
    }
    void fillGuest() {
        w->DB10904->setText(QStringLiteral("陈七"));
        w->DB10905->setText(QStringLiteral("13812345678"));
        w->DB10909->setText(QStringLiteral("100.5"));
        w->DB10914->setText(QStringLiteral("晚到"));
    }
    void bookYes() {
        // The script stays alive until the helper returns, so it covers the click. The
        // confirmation is answered yes, and the success box is expected after it.
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("预订信息正确吗?"), true);
        m.expectInfo(QStringLiteral("预订成功!"));
        w->BDJ->click();
    }
};

TEST_P(AdvBookTest, ListsOnlyRoomsFreeForEveryNightOfTheRange) {
    // The other booking holds nights today+8 and today+9. The departure day is not a held night.
    otherBooking("0102", today().addDays(8), 2); // 12-22, 12-23
    openWindow();
    EXPECT_EQ(w->DTArrive->date(), today());
    EXPECT_EQ(w->DTDepart->date(), today().addDays(1));
    struct Case {
        int from, to;
        bool listed;
    };
    // The ranges are half-open. 6–8 uses nights 6 and 7, which are free. 6–9 reaches night 8. 9–11
    // starts on the held night 9. 10–12 begins after both held nights. 7–12 spans both.
    const Case cases[] = {{6, 8, true}, {6, 9, false}, {9, 11, false}, {10, 12, true}, {7, 12, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        setDates(today().addDays(c.from), today().addDays(c.to));
        EXPECT_EQ(roomsListed(w->Q103).contains(QStringLiteral("0102")), c.listed);
        // 0101 has no booking, so it must stay listed for every range.
        EXPECT_TRUE(roomsListed(w->Q103).contains(QStringLiteral("0101")));
    }
}

TEST_P(AdvBookTest, BooksAPartyRoomByRoomWithTheDepositOnTheFirstAndPrintsTheConfirmation) {
    openWindow();
    // Printing before any booking is refused with a message.
    clickExpectingInfo(w->BRZD, QStringLiteral("操作无效,请先预订!"));
    setDates(QDate(2026, 12, 30), QDate(2027, 1, 2)); // across the year end
    highlight({QStringLiteral("0101"), QStringLiteral("0201")});
    EXPECT_EQ(w->DB10902->text(), QStringLiteral("0101,0201"));
    // Two rooms of three nights each make six room-nights.
    EXPECT_EQ(w->NightsEdit->text(), QStringLiteral("6"));
    fillGuest();
    w->CBPay->setCurrentText(QStringLiteral("微信"));
    bookYes();
    // One booking number is given per room, in the order the rooms were highlighted, and they are
    // joined by commas.
    EXPECT_EQ(w->DB10901->text(), QStringLiteral("00000001,00000002"));
    EXPECT_DOUBLE_EQ(yddk(QStringLiteral("00000001"), "F109_09").toDouble(), 100.5);
    // The deposit goes only on the party's first booking. The second room gets 0 and keeps its own
    // price of 380.
    EXPECT_DOUBLE_EQ(yddk(QStringLiteral("00000002"), "F109_09").toDouble(), 0);
    EXPECT_DOUBLE_EQ(yddk(QStringLiteral("00000002"), "F109_16").toDouble(), 380);
    EXPECT_EQ(yddk(QStringLiteral("00000001"), "F109_12").toString(), QStringLiteral("1001"));
    EXPECT_EQ(nightsOf(NightKind::Booking, QStringLiteral("00000001")), 3);
    // The deposit is in the ledger once, by the method chosen, on the party's first booking.
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from SKLSK")).toInt(), 1);
    EXPECT_EQ(scalarOf(QStringLiteral("select F111_10 from SKLSK")).toString(), QStringLiteral("00000001"));
    EXPECT_EQ(scalarOf(QStringLiteral("select F111_05 from SKLSK")).toString(), QStringLiteral("微信"));
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("select F111_06 from SKLSK")).toDouble(), 100.5);
    EXPECT_EQ(nightsOf(NightKind::Booking, QStringLiteral("00000002")), 3);
    // "预订" is disabled after a booking, so it cannot be pressed twice.
    EXPECT_FALSE(w->BDJ->isEnabled());

    // While the capture is alive it records each report laid out for preview, so exactly one
    // preview means one print.
    platform::ScopedPreviewCapture capture;
    w->BRZD->click();
    ASSERT_EQ(capture.count(), 1);
    const platform::LaidOutReport &r = capture.last();
    EXPECT_EQ(r.byName(QStringLiteral("DW"))->text, QStringLiteral("一号宾馆"));
    QStringList rooms, arrivals, nights, prices, deposits;
    // Items are gathered by name across every page, in layout order, giving one entry per booked
    // room.
    for (const platform::LaidOutPage &page : r.pages)
        for (const platform::PlacedItem &item : page.items) {
            if (item.name == QLatin1String("F109_02")) rooms << item.text;
            if (item.name == QLatin1String("F109_03")) arrivals << item.text;
            if (item.name == QLatin1String("NIGHTS")) nights << item.text;
            if (item.name == QLatin1String("F109_16")) prices << item.text;
            if (item.name == QLatin1String("F109_09")) deposits << item.text;
        }
    EXPECT_EQ(rooms, QStringList({QStringLiteral("0101"), QStringLiteral("0201")}));
    EXPECT_EQ(arrivals, QStringList({QStringLiteral("2026-12-30"), QStringLiteral("2026-12-30")}));
    EXPECT_EQ(nights, QStringList({QStringLiteral("3"), QStringLiteral("3")}));
    EXPECT_EQ(prices, QStringList({QStringLiteral("￥180.00"), QStringLiteral("￥380.00")}));
    // Money prints with the yuan sign and two decimals: 100.5 becomes ￥100.50.
    EXPECT_EQ(deposits, QStringList({QStringLiteral("￥100.50"), QStringLiteral("￥0.00")}));
}

TEST_P(AdvBookTest, ARefusedEntryOrANightTakenMeanwhileWritesNothing) {
    openWindow();
    setDates(today().addDays(7), today().addDays(10));
    w->FJGrid->clearSelection();
    clickExpectingInfo(w->BDJ, QStringLiteral("请先选择要预订的房间!"));
    highlight({QStringLiteral("0103")});
    clickExpectingInfo(w->BDJ, QStringLiteral("客人姓名不能为空!"));
    fillGuest();
    w->DB10909->setText(QStringLiteral("-5"));
    // A negative deposit is refused as malformed. An over-long number is refused against the upper
    // limit instead.
    clickExpectingInfo(w->BDJ, QStringLiteral("定金录入不正确,请重新录入!"));
    w->DB10909->setText(QStringLiteral("110101199001011234"));
    clickExpectingInfo(w->BDJ, QStringLiteral("定金不能超过9,999,999.99元!"));
    w->DB10909->setText(QStringLiteral("0"));

    // Another workstation books 0103's second night after the list was read.
    const QString other = otherBooking("0103", today().addDays(8), 1, "李四");
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("预订信息正确吗?"), true);
        m.expectInfo(QStringLiteral("房间0103在12-22已被预订(%1 李四),请另选房间或日期!").arg(other));
        w->BDJ->click();
    }
    // The only rows left are the other workstation's booking and its single night. Night today+7
    // was still free, yet nothing of this entry was written.
    EXPECT_EQ(rows(QStringLiteral("YDDK")), 1);
    EXPECT_EQ(rows(QStringLiteral("FJRQK")), 1);
    EXPECT_FALSE(roomsListed(w->Q103).contains(QStringLiteral("0103"))); // the list was read again
}

// After "预订" — written or refused — the window starts a new entry: the guest, deposit and method
// empty, the free rooms read again and none chosen, so a second press books nothing and takes no
// second deposit.
TEST_P(AdvBookTest, AfterEachPressTheWindowStartsANewEntryWithNoRoomChosen) {
    openWindow();
    setDates(today().addDays(7), today().addDays(9));
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "booked");
        // Each pass uses its own room, so the first pass's booking cannot affect the second.
        highlight({refused ? QStringLiteral("0102") : QStringLiteral("0103")});
        fillGuest();
        w->CBPay->setCurrentText(QStringLiteral("微信"));
        {
            test::ScriptedMessages m;
            m.expectConfirm(QStringLiteral("预订信息正确吗?"), true);
            if (refused) {
                // Another workstation books 0102's second night after the list was read.
                const QString other = otherBooking("0102", today().addDays(8), 1, "李四");
                m.expectInfo(QStringLiteral("房间0102在12-22已被预订(%1 李四),请另选房间或日期!").arg(other));
            } else {
                m.expectInfo(QStringLiteral("预订成功!"));
            }
            w->BDJ->click();
        }
        // Events posted by the press are delivered before the reset fields are checked.
        QApplication::processEvents();
        for (QLineEdit *e : {w->DB10902, w->DB10904, w->DB10905, w->DB10914, w->NightsEdit})
            EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
        // The deposit resets to "0", not to empty, and the method resets to the first entry.
        EXPECT_EQ(w->DB10909->text(), QStringLiteral("0"));
        EXPECT_EQ(w->CBPay->currentIndex(), 0);
        EXPECT_TRUE(w->FJGrid->selectedKeyValues().isEmpty());
        const QStringList listed = roomsListed(w->Q103);
        EXPECT_FALSE(listed.contains(refused ? QStringLiteral("0102") : QStringLiteral("0103")));
        EXPECT_TRUE(listed.contains(QStringLiteral("0101")));
        // The button was disabled by the booking, so it is re-enabled by hand to reach the guard
        // against an empty choice.
        w->BDJ->setEnabled(true); // even pressed at once, it books nothing without a room chosen
        clickExpectingInfo(w->BDJ, QStringLiteral("请先选择要预订的房间!"));
    }
    // Only the booked pass wrote a booking and a ledger row. The refused pass wrote neither.
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from YDDK where F109_04='陈七'")).toInt(), 1);
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from SKLSK")).toInt(), 1);
}

TEST_P(AdvBookTest, StartsAtARoomAndDayAndKeepsTheEntryInTheFrame) {
    openInFrame();
    w->startAt(QStringLiteral("0201"), today().addDays(3));
    EXPECT_EQ(w->DTArrive->date(), today().addDays(3));
    EXPECT_EQ(w->DB10902->text(), QStringLiteral("0201"));
    fillGuest();
    cycle();
    // The guest and arrival entered before cycle() are still there after it.
    EXPECT_EQ(w->DB10904->text(), QStringLiteral("陈七"));
    EXPECT_EQ(w->DTArrive->date(), today().addDays(3));
}

LUMVARD_ON_BOTH_ENGINES(AdvBookTest);

} // namespace
