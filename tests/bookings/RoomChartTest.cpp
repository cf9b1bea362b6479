// "房态日历": the chart's cells, bars and summary, and what the operator does from it: dragging and
// cancelling a booking, closing nights for repair and moving a stay to another room, each refused by
// name (nothing written) when the chart no longer shows what the database holds; its print.
#include "bookings/RoomChart.h"

#include "bookings/AdvBook.h"
#include "bookings/AdvQuery.h"
#include "bookings/BookingsFixture.h"
#include "bookings/RoomChartModel.h"
#include "bookings/RoomChartPrint.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridServices.h"
#include "support/ScriptedMessages.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QColor>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <optional>

using namespace lumvard;
using lumvard::bookings::TFRoomChart;

namespace {

class RoomChartTest : public test::WindowFixture<test::BookingsFixture, TFRoomChart> {
protected:
    void SetUp() override {
        startAt = QDateTime(today(), QTime(10, 0));
        WindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(test::CreateTables(*dm, engine(), {QStringLiteral("LCK"), QStringLiteral("JLXGK")}));
        run(QStringLiteral("insert into LCK (F101_01, F101_02) values ('001', '一楼'), ('002', '二楼'), "
                           "('003', '三楼')"));
        b1 = otherBooking("0101", today().addDays(1), 3, "王五");
        b2 = otherBooking("0103", today().addDays(3), 1, "李四");
    }
    QString cell(const char *room, int day, int role = Qt::DisplayRole) {
        return w->cellOf(QString::fromLatin1(room), today().addDays(day)).data(role).toString();
    }
    QModelIndex at(const char *room, int day) {
        return w->cellOf(QString::fromLatin1(room), today().addDays(day));
    }
    QStringList nightsOfRoom(const char *room) {
        QStringList out;
        QSqlQuery q = db.run(QStringLiteral("select F110_02, F110_03, F110_04 from FJRQK where F110_01=:r "
                                            "order by F110_02"),
                             {{QStringLiteral("r"), QString::fromLatin1(room)}});
        while (q.next())
            out << DayFromStorage(q.value(0)).toString(QStringLiteral("MM-dd ")) + q.value(1).toString() +
                       QLatin1Char(' ') + q.value(2).toString();
        q.finish();
        return out;
    }
    // The centre of a night's cell in the view's viewport (a bar spans several: this night's part).
    QPoint centreOf(const QModelIndex &cell) const {
        return QRect(w->ChartView->columnViewportPosition(cell.column()),
                     w->ChartView->rowViewportPosition(cell.row()), w->ChartView->columnWidth(cell.column()),
                     w->ChartView->rowHeight(cell.row()))
            .center();
    }
    // Sends the event as the mouse or the menu key does, and returns the names of the menu's actions
    // (closed at once); empty when no menu shows.
    QStringList menuShownBy(QWidget *receiver, QContextMenuEvent &event) {
        QStringList names;
        QObject watch;
        QTimer::singleShot(0, &watch, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *a : menu->actions())
                    names << a->objectName();
                menu->close();
            }
        });
        QApplication::sendEvent(receiver, &event);
        return names;
    }
    QStringList menuByMouseAt(const QModelIndex &cell) {
        QWidget *viewport = w->ChartView->viewport();
        const QPoint at = centreOf(cell);
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        return menuShownBy(viewport, e);
    }
    // The menu key: the window system sends the event to the focused view, at its current cell.
    QStringList menuByKey() {
        const QPoint at = w->ChartView->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent e(QContextMenuEvent::Keyboard, at, w->ChartView->mapToGlobal(at));
        return menuShownBy(w->ChartView, e);
    }
    QString b1, b2;
};

TEST_P(RoomChartTest, ShowsEachNightsHolderAsOneBarWithTheDaysSummary) {
    openWindow();
    EXPECT_EQ(w->SpinDays->value(), 31);
    EXPECT_EQ(w->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("12-14 周一"));
    EXPECT_EQ(w->model()->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("12-20 周日"));
    EXPECT_EQ(cell("0101", 1), QStringLiteral("王五"));
    EXPECT_EQ(cell("0101", 2, Qt::UserRole), NightKind::Booking);
    EXPECT_EQ(cell("0101", 3, bookings::kHolderRole), b1);
    EXPECT_EQ(cell("0101", 0), QString());
    EXPECT_EQ(cell("0101", 4, Qt::UserRole), QString());
    // The booking's three nights are one bar, the guest's name once.
    const QModelIndex first = at("0101", 1);
    EXPECT_EQ(w->ChartView->columnSpan(first.row(), first.column()), 3);
    EXPECT_EQ(w->ChartView->columnSpan(first.row(), first.column() + 3), 1);
    // 12-17: six of seven rooms shown free (0202 is occupied but holds no night), 0101 and 0103 booked.
    EXPECT_EQ(w->model()->index(0, 3).data().toString(), QStringLiteral("空5 29%"));
    w->LCCombox->setCurrentText(QStringLiteral("三楼"));
    EXPECT_EQ(w->model()->rowCount(), 4); // the summary, 标准间 and 0301, 0302
    EXPECT_EQ(w->model()->index(0, 3).data().toString(), QStringLiteral("空2 0%"));
}

// Each kind has its own colour, the legend shows the same ones, and a free night is tinted today and at
// the weekend.
TEST_P(RoomChartTest, EachKindHasItsColourInTheCellsAndTheLegend) {
    run(QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0102', :d, '维修', "
                       "'0102')"),
        {{"d", NightText(today().addDays(2))}});
    openWindow();
    auto colour = [&](const char *room, int day) {
        return at(room, day).data(Qt::BackgroundRole).value<QColor>();
    };
    const QColor booked = colour("0101", 1), closed = colour("0102", 2);
    EXPECT_EQ(booked, bookings::RoomChartModel::colorOf(NightKind::Booking));
    EXPECT_EQ(closed, bookings::RoomChartModel::colorOf(NightKind::Repair));
    EXPECT_NE(booked, closed);
    const QColor today = colour("0102", 0), weekday = colour("0102", 1), sunday = colour("0102", 6);
    EXPECT_NE(today, weekday);
    EXPECT_NE(sunday, weekday); // 12-20
    EXPECT_NE(today, sunday);
    QStringList legend;
    for (const QLabel *swatch : w->Legend->findChildren<QLabel *>()) {
        legend << swatch->text();
        EXPECT_TRUE(swatch->styleSheet().contains(bookings::RoomChartModel::colorOf(swatch->text()).name()))
            << swatch->text().toStdString();
    }
    EXPECT_EQ(legend, bookings::RoomChartModel::legendWords());
    for (const QString &kind :
         {NightKind::Stay, NightKind::Booking, NightKind::Reservation, NightKind::Repair})
        EXPECT_TRUE(legend.contains(kind)) << kind.toStdString();
}

// A free night opens "客房预订" on that room and day; a booking's night opens "预订查询" on it.
TEST_P(RoomChartTest, DoubleClickingANightOpensTheBookingWindowOnIt) {
    openWindow();
    auto opened = [](const char *className) -> QWidget * {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->inherits(className) && top->isVisible()) return top;
        return nullptr;
    };
    w->ChartViewDblClick(at("0103", 5));
    auto *book = qobject_cast<bookings::TFAdvBook *>(opened("lumvard::bookings::TFAdvBook"));
    ASSERT_NE(book, nullptr);
    std::unique_ptr<QWidget> closeBook(book);
    EXPECT_EQ(book->DB10902->text(), QStringLiteral("0103"));
    EXPECT_EQ(book->DTArrive->date(), today().addDays(5));

    w->ChartViewDblClick(at("0101", 2));
    auto *query = qobject_cast<bookings::TFAdvQuery *>(opened("lumvard::bookings::TFAdvQuery"));
    ASSERT_NE(query, nullptr);
    std::unique_ptr<QWidget> closeQuery(query);
    ASSERT_EQ(query->DBG->gridRowCount(), 1);
    EXPECT_EQ(query->DBG->keyValue(0).toString(), b1);
}

TEST_P(RoomChartTest, DraggingABookingMovesAllItsNightsAfterAskingNamingOldAndNew) {
    openWindow();
    test::ScriptedMessages m;
    m.expectConfirm(QStringLiteral("预订单%1(王五)从0101房 12-15至12-18 移到0102房 12-16至12-19吗?").arg(b1),
                    true);
    // Carried from its second night (12-16) to 0102 on 12-17: one day later.
    w->bookingDropped(at("0101", 2), at("0102", 3));
    EXPECT_EQ(yddk(b1, "F109_02").toString(), QStringLiteral("0102"));
    EXPECT_EQ(nightsOfRoom("0101"), QStringList());
    EXPECT_EQ(nightsOfRoom("0102"),
              QStringList({"12-16 预订 " + b1, "12-17 预订 " + b1, "12-18 预订 " + b1}));
    EXPECT_EQ(cell("0102", 2, bookings::kHolderRole), b1); // the chart was read again
}

// Dropped into a room of another category, the booking takes the new room's price or keeps its own, as
// the operator says (one of a category keeps it unasked).
TEST_P(RoomChartTest, ADropIntoAnotherCategoryAsksWhichPriceHolds) {
    openWindow();
    const QString question =
        QStringLiteral("房间0201是套房,房价380.00元:按新房间的房价计费吗?(否:仍按原房价180.00元)");
    {
        test::ScriptedMessages m;
        m.expectConfirm(
            QStringLiteral("预订单%1(王五)从0101房 12-15至12-18 移到0201房 12-19至12-22吗?").arg(b1), true);
        m.expectConfirm(question, true);
        w->bookingDropped(at("0101", 1), at("0201", 5));
    }
    EXPECT_EQ(yddk(b1, "F109_02").toString(), QStringLiteral("0201"));
    EXPECT_DOUBLE_EQ(yddk(b1, "F109_16").toDouble(), 380);
    {
        test::ScriptedMessages m;
        m.expectConfirm(
            QStringLiteral("预订单%1(李四)从0103房 12-17至12-18 移到0201房 12-15至12-16吗?").arg(b2), true);
        m.expectConfirm(question, false);
        w->bookingDropped(at("0103", 3), at("0201", 1));
    }
    EXPECT_EQ(yddk(b2, "F109_02").toString(), QStringLiteral("0201"));
    EXPECT_DOUBLE_EQ(yddk(b2, "F109_16").toDouble(), 180);
}

// What this workstation books in another window shows on the chart at once; another workstation's
// booking waits for "刷新" (below).
TEST_P(RoomChartTest, ABookingMadeOnThisWorkstationShowsWithoutRefresh) {
    openWindow();
    Booking b;
    b.room = QStringLiteral("0302");
    b.arrival = today().addDays(2);
    b.departure = today().addDays(4);
    b.guest = QStringLiteral("赵六");
    b.madeAt = startAt;
    QList<Booking> one{b};
    MakeBookings(*dm, one);                              // as 客房预订 writes it
    EXPECT_EQ(cell("0302", 2, Qt::UserRole), QString()); // once the booking's operation has finished:
    QApplication::processEvents();
    EXPECT_EQ(cell("0302", 2), QStringLiteral("赵六"));
    EXPECT_EQ(cell("0302", 3, bookings::kHolderRole), one.first().number);
}

TEST_P(RoomChartTest, ABookingMovedOnAnotherWorkstationShowsMovedAfterRefresh) {
    openWindow();
    EXPECT_EQ(cell("0101", 1, bookings::kHolderRole), b1);
    // The other workstation drags it to 0102, two days later, as its chart does.
    const std::optional<Booking> seen = ReadBooking(db, b1);
    ASSERT_TRUE(seen.has_value());
    ASSERT_TRUE(MoveBooking(db, *seen, QStringLiteral("0102"), today().addDays(3), today().addDays(6)));
    EXPECT_EQ(cell("0101", 1, bookings::kHolderRole), b1); // not read again yet
    w->BSX->click();
    EXPECT_EQ(cell("0101", 1, Qt::UserRole), QString());
    EXPECT_EQ(cell("0102", 2, Qt::UserRole), QString());
    for (int day : {3, 4, 5}) {
        EXPECT_EQ(cell("0102", day, Qt::UserRole), NightKind::Booking) << day;
        EXPECT_EQ(cell("0102", day, bookings::kHolderRole), b1) << day;
    }
    const QModelIndex first = at("0102", 3);
    EXPECT_EQ(w->ChartView->columnSpan(first.row(), first.column()), 3);
    EXPECT_EQ(cell("0102", 3), QStringLiteral("王五"));
}

TEST_P(RoomChartTest, ADropOnAHeldNightOrAChangedBookingWritesNothing) {
    openWindow();
    {
        test::ScriptedMessages m;
        m.expectConfirm(
            QStringLiteral("预订单%1(王五)从0101房 12-15至12-18 移到0103房 12-15至12-18吗?").arg(b1), true);
        m.expectWarning(QStringLiteral("房间0103在12-17已被预订(%1 李四),请另选房间或日期!").arg(b2));
        w->bookingDropped(at("0101", 1), at("0103", 1));
    }
    EXPECT_EQ(nightsOfRoom("0101").size(), 3);
    EXPECT_EQ(nightsOfRoom("0103"), QStringList({"12-17 预订 " + b2}));
    // Another workstation cancelled it after the chart was read.
    workstation2(QStringLiteral("update YDDK set F109_11='已取消' where F109_01=:n"), {{"n", b1}});
    {
        test::ScriptedMessages m;
        m.expectInfo(kBookingChangedMessage);
        w->bookingDropped(at("0101", 1), at("0102", 1));
    }
    EXPECT_EQ(nightsOfRoom("0102"), QStringList());
}

// A click selects a whole bar; its menu is there on a bar of any length, by the mouse and by the
// menu key: a booking's (cancel, move; check-in on its arrival day) and a stay's (deposit, charge,
// 换房, checkout, the guest's particulars).
TEST_P(RoomChartTest, ABarOfSeveralNightsHasItsMenuByMouseAndByTheMenuKey) {
    const QString dueToday = otherBooking("0302", today(), 2, "孙八");
    otherCheckIn(QStringLiteral("00000001"), QStringLiteral("0301"),
                 QDateTime(today().addDays(-1), QTime(15, 0)), 150, 100, 250);
    for (int d = -1; d < 3; ++d)
        run(QStringLiteral(
                "insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0301', :d, '入住', "
                "'00000001')"),
            {{"d", NightText(today().addDays(d))}});
    openWindow();
    struct Case {
        const char *room;
        int night; // the night clicked: the bar's second
        QStringList actions;
    };
    const Case cases[] = {
        {"0101", 2, {"ACancel", "AMove"}},
        {"0302", 1, {"ACancel", "ACheckIn", "AMove"}},
        {"0301", 1, {"ADeposit", "ACharge", "AChangeRoom", "ACheckOut", "AGuest"}},
    };
    test::ScriptedMessages none;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        const QModelIndex night = at(c.room, c.night);
        QTest::mouseClick(w->ChartView->viewport(), Qt::LeftButton, {}, centreOf(night));
        EXPECT_GT(w->ChartView->selectionModel()->selectedIndexes().size(), 1); // the whole bar
        EXPECT_EQ(menuByMouseAt(night), c.actions);
        EXPECT_EQ(menuByKey(), c.actions);
    }
    EXPECT_FALSE(dueToday.isEmpty());
}

// A bar moves by the days between the night it was grabbed by and the cell it is dropped on, and to
// the room dropped on: straight down keeps its dates.
TEST_P(RoomChartTest, ADraggedBarMovesByTheOffsetOfTheDropFromTheNightGrabbed) {
    openWindow();
    struct Case {
        int grabbed;
        const char *room;
        int dropped;
        const char *dates;
    };
    const Case cases[] = {
        {2, "0102", 2, "12-15至12-18"}, // its second night, straight down
        {3, "0102", 4, "12-16至12-19"}, // its third night, one day on
        {1, "0101", 0, "12-14至12-17"}, // its first night, one day back in its own room
    };
    QWidget *viewport = w->ChartView->viewport();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dates);
        const QPoint from = centreOf(at("0101", c.grabbed)), to = centreOf(at(c.room, c.dropped));
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("预订单%1(王五)从0101房 12-15至12-18 移到%2房 %3吗?")
                            .arg(b1, QString::fromLatin1(c.room), QString::fromUtf8(c.dates)),
                        false);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QMouseEvent carry(QEvent::MouseMove, QPointF(to), QPointF(viewport->mapToGlobal(to)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &carry);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }
    EXPECT_EQ(nightsOfRoom("0101").size(), 3);
}

TEST_P(RoomChartTest, ClosedNightsBlockABookingUntilReopened) {
    openWindow();
    const QModelIndexList nights{at("0301", 1), at("0301", 2)};
    std::unique_ptr<QMenu> menu(w->contextMenuFor(nights));
    QAction *close = menu->findChild<QAction *>(QStringLiteral("ACloseRepair"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(menu->findChild<QAction *>(QStringLiteral("AReopen")), nullptr);
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("房间0301关闭12-15至12-16共2晚维修吗?"), true);
        close->trigger();
    }
    EXPECT_EQ(nightsOfRoom("0301"), QStringList({"12-15 维修 0301", "12-16 维修 0301"}));
    EXPECT_EQ(cell("0301", 2), NightKind::Repair);
    Booking b;
    b.room = QStringLiteral("0301");
    b.arrival = today().addDays(2);
    b.departure = today().addDays(4);
    b.guest = QStringLiteral("赵六");
    b.madeAt = startAt;
    QList<Booking> one{b};
    EXPECT_THROW(MakeBookings(*dm, one), NightTaken);
    // A closed night next to a free one is neither all free nor all closed: no closure action.
    menu.reset(w->contextMenuFor({at("0301", 2), at("0301", 3)}));
    EXPECT_EQ(menu->findChild<QAction *>(QStringLiteral("ACloseRepair")), nullptr);
    EXPECT_EQ(menu->findChild<QAction *>(QStringLiteral("AReopen")), nullptr);
    menu.reset(w->contextMenuFor({at("0301", 2)}));
    QAction *reopen = menu->findChild<QAction *>(QStringLiteral("AReopen"));
    ASSERT_NE(reopen, nullptr);
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("房间0301的12-16一晚取消维修吗?"), true);
        reopen->trigger();
    }
    EXPECT_EQ(nightsOfRoom("0301"), QStringList({"12-15 维修 0301"}));
    // One night says so.
    menu.reset(w->contextMenuFor({at("0302", 5)}));
    close = menu->findChild<QAction *>(QStringLiteral("ACloseRepair"));
    ASSERT_NE(close, nullptr);
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("房间0302关闭12-19一晚维修吗?"), true);
        close->trigger();
    }
    EXPECT_EQ(nightsOfRoom("0302"), QStringList({"12-19 维修 0302"}));
}

TEST_P(RoomChartTest, ABookingsMenuCancelsItAndOffersCheckInOnlyOnItsArrivalDay) {
    const QString dueToday = otherBooking("0302", today(), 2, "孙八");
    openWindow();
    std::unique_ptr<QMenu> menu(w->contextMenuFor({at("0101", 2)}));
    EXPECT_EQ(menu->findChild<QAction *>(QStringLiteral("ACheckIn")), nullptr);
    ASSERT_NE(menu->findChild<QAction *>(QStringLiteral("AMove")), nullptr);
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("取消预订单%1(0101 王五 12-15至12-18)吗?").arg(b1), true);
        m.expectInfo(QStringLiteral("取消预订成功!"));
        menu->findChild<QAction *>(QStringLiteral("ACancel"))->trigger();
    }
    EXPECT_EQ(yddk(b1, "F109_11").toString(), BookingStatus::Cancelled);
    EXPECT_EQ(nightsOfRoom("0101"), QStringList());
    EXPECT_EQ(cell("0101", 2, Qt::UserRole), QString());
    menu.reset(w->contextMenuFor({at("0302", 0)}));
    EXPECT_NE(menu->findChild<QAction *>(QStringLiteral("ACheckIn")), nullptr);
}

// "办理入住" on a booking whose room is still occupied names who is in it, to be checked out or the
// booking moved; nothing opens.
TEST_P(RoomChartTest, ACheckInIntoAnOccupiedRoomNamesTheGuestInIt) {
    run(QStringLiteral("update FJK set F103_04='空房间' where F103_01='0202'"));
    const QString dueToday = otherBooking("0202", today(), 2, "孙八");
    otherCheckIn(QStringLiteral("00000007"), QStringLiteral("0202"),
                 QDateTime(today().addDays(-2), QTime(15, 0)), 380, 100, 480);
    openWindow();
    std::unique_ptr<QMenu> menu(w->contextMenuFor({at("0202", 0), at("0202", 1)}));
    QAction *checkIn = menu->findChild<QAction *>(QStringLiteral("ACheckIn"));
    ASSERT_NE(checkIn, nullptr);
    const QWidgetList before = QApplication::topLevelWidgets();
    {
        test::ScriptedMessages m;
        m.expectInfo(
            QStringLiteral("房间0202住着王五(入住单00000007),还不能入住!\n可先把预订换到其他空房。"));
        checkIn->trigger();
    }
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_TRUE(before.contains(top) || !top->isVisible()) << top->metaObject()->className();
    EXPECT_EQ(yddk(dueToday, "F109_11").toString(), BookingStatus::Open);
}

TEST_P(RoomChartTest, AStayMovesToAFreeRoomFromToday) {
    otherCheckIn(QStringLiteral("00000001"), QStringLiteral("0301"),
                 QDateTime(today().addDays(-1), QTime(15, 0)), 150, 100, 250);
    for (int d = -1; d < 2; ++d)
        run(QStringLiteral(
                "insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0301', :d, '入住', "
                "'00000001')"),
            {{"d", NightText(today().addDays(d))}});
    openWindow();
    // The bar begins yesterday: the chart from then shows it from its first night.
    w->DTFrom->setDate(today().addDays(-1));
    w->BSXClick();
    std::unique_ptr<QMenu> menu(w->contextMenuFor({at("0301", -1)}));
    EXPECT_NE(menu->findChild<QAction *>(QStringLiteral("AChangeRoom")), nullptr);
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住单00000001(王五)从今天起由0301房换到0302房吗?"), true);
        w->changeStayRoom(at("0301", 0), QStringLiteral("0302"), true);
    }
    EXPECT_EQ(rzk(QStringLiteral("00000001"), QStringLiteral("F104_02")).toString(), QStringLiteral("0302"));
    EXPECT_EQ(nightsOfRoom("0301"), QStringList({"12-13 入住 00000001"}));
    EXPECT_EQ(nightsOfRoom("0302"), QStringList({"12-14 入住 00000001", "12-15 入住 00000001"}));
    EXPECT_EQ(cell("0302", 0, Qt::UserRole), NightKind::Stay);
    EXPECT_EQ(cell("0301", 0), QStringLiteral("打扫中")); // free tonight, not ready yet
}

// The print holds what the window shows: its rooms under the filters and the days last read, even when
// the date was changed since without "刷新".
TEST_P(RoomChartTest, PrintsTheChartAsShownOnLandscapePagesThroughThePreview) {
    openWindow();
    w->SpinDays->setValue(14); // two weeks: one page
    w->BSX->click();
    w->LCCombox->setCurrentText(QStringLiteral("一楼"));
    w->DTFrom->setDate(today().addDays(30));
    platform::ScopedPreviewCapture capture;
    {
        test::ScriptedMessages none;
        w->BPrint->click();
    }
    ASSERT_EQ(capture.count(), 1);
    const platform::LaidOutReport &r = capture.last();
    EXPECT_GT(r.paperMm.width(), r.paperMm.height());
    ASSERT_EQ(r.pages.size(), 1) << r.texts().join(u' ').toStdString();
    QStringList rooms, guests;
    for (const platform::PlacedItem &i : r.pages.first().items) {
        if (i.name == QStringLiteral("Room")) rooms << i.text;
        if (i.name == QStringLiteral("Guest")) guests << i.text;
    }
    EXPECT_EQ(r.byName(QStringLiteral("House"))->text, QStringLiteral("一号宾馆"));
    EXPECT_EQ(r.byName(QStringLiteral("Range"))->text, QStringLiteral("2026-12-14 至 2026-12-27"));
    EXPECT_EQ(r.byName(QStringLiteral("Filters"))->text, QStringLiteral("楼层:一楼"));
    EXPECT_EQ(rooms, QStringList({QStringLiteral("0101"), QStringLiteral("0102"), QStringLiteral("0103")}));
    EXPECT_EQ(guests, QStringList({QStringLiteral("王五"), QStringLiteral("李四")}));
}

// A chart of many pages shows the notice of long work until the preview holds them.
TEST_P(RoomChartTest, ALongPrintShowsTheNoticeOfLongWork) {
    {
        platform::Transaction t(db);
        for (int i = 1; i <= 150; ++i)
            addRoom({QStringLiteral("9%1").arg(i, 3, 10, QLatin1Char('0')).toUtf8().constData(), "标准间",
                     "三楼", "空房间", 150});
        t.commit();
    }
    openWindow();
    w->SpinDays->setValue(92);
    w->BSXClick();
    platform::ScopedPreviewCapture capture;
    {
        test::ScriptedMessages m;
        m.expectNotice(platform::LongPrintNotice());
        w->BPrint->click();
        EXPECT_FALSE(m.noticeOnScreen());
    }
    ASSERT_EQ(capture.count(), 1);
    EXPECT_GE(capture.last().pages.size(), bookings::kLongChartPrint);
}

} // namespace

LUMVARD_ON_BOTH_ENGINES(RoomChartTest);
