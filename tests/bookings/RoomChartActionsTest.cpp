// Working the day from "房态日历": each action taken on the chart writes what its own window writes.
// Every case does the same work twice on twin rooms (0102 and 0103, both 180): once from the chart
// and once in the window as the operator would without the chart, then compares the rows the two
// left, their own numbers and rooms set aside.
#include "bookings/RoomChart.h"

#include "bookings/AdvBook.h"
#include "bookings/Arrivals.h"
#include "bookings/BookingCancel.h"
#include "bookings/BookingsFixture.h"
#include "bookings/RoomChartModel.h"
#include "data/AppContext.h"
#include "data/ledger/Ledger.h"
#include "data/security/OperatorRights.h"
#include "data/stays/FrontDesk.h"
#include "frontdesk/DJroom.h"
#include "frontdesk/SetYJBJ.h"
#include "frontdesk/TFroom.h"
#include "ledger/Xfrz.h"
#include "platform/gui/DataGrid.h"
#include "rooms/Editstatus.h"
#include "support/ScriptedMessages.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <tuple>

using namespace lumvard;
using lumvard::bookings::TFRoomChart;

namespace {

// Acts on the next modal dialog of class D once it is up (exec() shows it later).
template <class D> void onModal(std::function<void(D *)> act, int triesLeft = 200) {
    QTimer::singleShot(10, [act, triesLeft] {
        if (auto *d = qobject_cast<D *>(QApplication::activeModalWidget()); d && d->isVisible())
            act(d);
        else if (triesLeft > 0)
            onModal<D>(act, triesLeft - 1);
    });
}

class RoomChartActionsTest : public test::WindowFixture<test::BookingsFixture, TFRoomChart> {
protected:
    void SetUp() override {
        startAt = QDateTime(today(), QTime(10, 0));
        WindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(test::CreateTables(*dm, engine(),
                                       {QStringLiteral("LCK"), QStringLiteral("JLXGK"),
                                        QStringLiteral("XFXMK"), QStringLiteral("CZYK")}));
        run(QStringLiteral("insert into XFXMK (F113_01, F113_02, F113_03) values ('001', '洗衣', 30.5)"));
        // The clerk: the front desk's windows, 今日抵离 and 预订查询 (moving a booking) among them.
        run(QStringLiteral("insert into CZYK (F107_01, F107_02, F107_04) values (7, '张三', "
                           "'房态日历;客房预订;预订查询;今日抵离;入住登记;补交押金;消费入帐;退房登记;')"));
        savedContext = AppContext();
        AppContext().OperatorId = 7;
        AppContext().OperatorName = QStringLiteral("张三");
    }
    void TearDown() override {
        AppContext().OperatorId = savedContext.OperatorId;
        AppContext().OperatorName = savedContext.OperatorName;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != w.get() && top->testAttribute(Qt::WA_DeleteOnClose) && top->isVisible()) top->close();
        QApplication::processEvents();
        WindowFixture::TearDown();
    }
    QModelIndex at(const QString &room, int day) { return w->cellOf(room, today().addDays(day)); }
    // The window of this class opened by the chart (standing alone in a test).
    template <class W> W *opened() {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *x = qobject_cast<W *>(top); x && x->isVisible()) return x;
        return nullptr;
    }
    template <class W> std::unique_ptr<W> openAlone() {
        auto x = std::make_unique<W>();
        EXPECT_TRUE(test::showActive(x.get()));
        return x;
    }
    // A stay in the room from today for `nights`, as 入住登记 writes it.
    QString stayIn(const QString &room, int nights, double deposit = 100) {
        CheckIn c;
        c.number = NextCheckInNumber(*dm);
        c.room = room;
        c.category = QStringLiteral("标准间");
        c.standardPrice = 180;
        c.actualPrice = 180;
        c.deposit = deposit;
        c.guest = QStringLiteral("王五");
        c.operatorCode = QStringLiteral("1001");
        c.checkedInAt = Now();
        c.plannedDeparture = today().addDays(nights);
        EXPECT_TRUE(RegisterCheckIn(*dm, c));
        return c.number;
    }
    // A stay checked in earlier holding the nights [from, to) from today: one due out today (to 0)
    // or past its departure (to < 0).
    QString pastStay(const QString &room, int from, int to) {
        const QString n = stayIn(room, 1);
        run(QStringLiteral("delete from FJRQK where F110_03='入住' and F110_04=:n"), {{"n", n}});
        for (int d = from; d < to; ++d)
            run(QStringLiteral(
                    "insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values (:r, :d, '入住', :n)"),
                {{"r", room}, {"d", NightText(today().addDays(d))}, {"n", n}});
        return n;
    }
    // The rows of the tables that name the room or one of the numbers, each with the room and the
    // numbers replaced by placeholders and the columns of `own` (a row's own number) blanked, sorted.
    QStringList rowsOf(const QString &room, const QStringList &numbers, const QStringList &own = {}) {
        QStringList out;
        for (const QString &table :
             {QStringLiteral("RZK"), QStringLiteral("FJRQK"), QStringLiteral("YDDK"), QStringLiteral("SKLSK"),
              QStringLiteral("XFRZK"), QStringLiteral("KRXFK"), QStringLiteral("FJK")}) {
            QSqlQuery q = db.run(QStringLiteral("select * from ") + table);
            while (q.next()) {
                QStringList values;
                bool mine = false;
                for (int c = 0; c < q.record().count(); ++c) {
                    QString v = q.value(c).toString().trimmed();
                    const QString name = q.record().fieldName(c).toUpper();
                    if (v == room) {
                        v = QStringLiteral("<room>");
                        mine = true;
                    } else if (const qsizetype i = numbers.indexOf(v); i >= 0 && !v.isEmpty()) {
                        v = QStringLiteral("<n%1>").arg(i);
                        mine = true;
                    } else if (own.contains(name)) {
                        v = QStringLiteral("#");
                    }
                    values << v;
                }
                if (mine) out << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
            }
            q.finish();
        }
        out.sort();
        return out;
    }
    QStringList menuOn(const QModelIndexList &cells) {
        std::unique_ptr<QMenu> menu(w->contextMenuFor(cells));
        QStringList names;
        if (menu)
            for (QAction *action : menu->actions())
                names << action->objectName();
        return names;
    }
    void trigger(const QModelIndexList &cells, const char *action) {
        std::unique_ptr<QMenu> menu(w->contextMenuFor(cells));
        ASSERT_NE(menu, nullptr);
        QAction *item = menu->findChild<QAction *>(QString::fromLatin1(action));
        ASSERT_NE(item, nullptr) << action;
        item->trigger();
    }
    void selectRun(const QString &room, int from, int to) {
        w->ChartView->clearSelection();
        for (int d = from; d < to; ++d)
            w->ChartView->selectionModel()->select(at(room, d), QItemSelectionModel::Select);
    }
    QModelIndexList runCells(const QString &room, int from, int to) {
        QModelIndexList cells;
        for (int d = from; d < to; ++d)
            cells << at(room, d);
        return cells;
    }
    static void fillGuest(frontdesk::TFDJroom *d) {
        d->DB10405->setText(QStringLiteral("1"));
        d->DB10405Exit();
        d->DB10407->setText(QStringLiteral("200"));
        d->DB10407Exit();
        d->DB10409->setText(QStringLiteral("张三"));
        d->DB10411->setText(QStringLiteral("110101199001011237"));
        d->DB10412->setText(QStringLiteral("北京市东城区"));
    }
    static void checkIn(frontdesk::TFDJroom *d) {
        fillGuest(d);
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
        m.expectInfo(QStringLiteral("入住登记成功!"));
        d->BDJ->click();
    }
    AppContextRecord savedContext;
    const QString a = QStringLiteral("0102"), b = QStringLiteral("0103"); // the twin rooms
};

// A free run of tonight offers "入住" and "预订"; a run of later nights only "预订". "入住" opens the
// check-in on the room departing after the run: the stay written is the one 入住登记 writes for it.
TEST_P(RoomChartActionsTest, CheckInOnFreeNightsOfTonightWritesWhatTheCheckInWindowWrites) {
    openWindow();
    EXPECT_EQ(menuOn(runCells(a, 0, 3)), QStringList({"ACheckInHere", "ABook", "ACloseRepair"}));
    EXPECT_EQ(menuOn(runCells(a, 1, 3)), QStringList({"ABook", "ACloseRepair"}));
    trigger(runCells(a, 0, 3), "ACheckInHere");
    auto *fromChart = opened<frontdesk::TFDJroom>();
    ASSERT_NE(fromChart, nullptr);
    EXPECT_EQ(fromChart->DB10402->text(), a);
    EXPECT_EQ(fromChart->DTLeave->date(), today().addDays(3));
    checkIn(fromChart);
    const QString chartStay =
        scalarOf(QStringLiteral("select F104_01 from RZK where F104_02=:r"), {{"r", a}}).toString();
    fromChart->close();

    auto byHand = openAlone<frontdesk::TFDJroom>();
    byHand->DTLeave->setDate(today().addDays(3));
    ASSERT_TRUE(byHand->pickRow(b));
    checkIn(byHand.get());
    const QString windowStay =
        scalarOf(QStringLiteral("select F104_01 from RZK where F104_02=:r"), {{"r", b}}).toString();
    ASSERT_FALSE(windowStay.isEmpty());
    const QStringList own{QStringLiteral("F111_01")};
    EXPECT_EQ(rowsOf(a, {chartStay}, own), rowsOf(b, {windowStay}, own));
    EXPECT_EQ(nightsOf(NightKind::Stay, chartStay), 3);
}

// "预订" on a run of free nights opens 客房预订 on the room and those nights; the booking written is
// the one the window writes when the operator picks the same room and dates.
TEST_P(RoomChartActionsTest, BookingFreeNightsWritesWhatTheBookingWindowWrites) {
    openWindow();
    auto book = [](bookings::TFAdvBook *x) {
        x->DB10904->setText(QStringLiteral("赵六"));
        x->DB10905->setText(QStringLiteral("13900000001"));
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("预订信息正确吗?"), true);
        m.expectInfo(QStringLiteral("预订成功!"));
        x->BDJ->click();
    };
    trigger(runCells(a, 2, 5), "ABook");
    auto *fromChart = opened<bookings::TFAdvBook>();
    ASSERT_NE(fromChart, nullptr);
    EXPECT_EQ(fromChart->DB10902->text(), a);
    EXPECT_EQ(fromChart->DTArrive->date(), today().addDays(2));
    EXPECT_EQ(fromChart->DTDepart->date(), today().addDays(5));
    book(fromChart);
    fromChart->close();
    auto byHand = openAlone<bookings::TFAdvBook>();
    byHand->DTArrive->setDate(today().addDays(2));
    byHand->DTDepart->setDate(today().addDays(5));
    ASSERT_TRUE(byHand->pickRow(b));
    book(byHand.get());
    auto numberIn = [&](const QString &room) {
        return scalarOf(QStringLiteral("select F109_01 from YDDK where F109_02=:r"), {{"r", room}})
            .toString();
    };
    ASSERT_FALSE(numberIn(a).isEmpty());
    const QStringList own{QStringLiteral("F111_01")};
    EXPECT_EQ(rowsOf(a, {numberIn(a)}, own), rowsOf(b, {numberIn(b)}, own));
    EXPECT_EQ(nightsOf(NightKind::Booking, numberIn(a)), 3);
}

// A stay's bar: its menu, and "补交押金" / "消费入帐" open their windows on that stay: what they then
// write is what they write for a stay the operator highlights in them.
TEST_P(RoomChartActionsTest, DepositAndChargeFromAStaysBarWriteWhatTheirWindowsWrite) {
    const QString sa = stayIn(a, 3), sb = stayIn(b, 3);
    openWindow();
    const QStringList stayMenu{"ADeposit", "ACharge", "AChangeRoom", "ACheckOut", "AGuest"};
    EXPECT_EQ(menuOn(runCells(a, 0, 3)), stayMenu);
    EXPECT_EQ(menuOn({at(a, 1)}), stayMenu);

    auto deposit = [](frontdesk::TFBJYJ *x) {
        x->DB10608->setText(QStringLiteral("150"));
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("押金录入正确吗?"), true);
        m.expectInfo(QStringLiteral("补交成功!"));
        x->BDJ->click();
    };
    trigger({at(a, 1)}, "ADeposit");
    auto *d1 = opened<frontdesk::TFBJYJ>();
    ASSERT_NE(d1, nullptr);
    deposit(d1);
    d1->close();
    auto d2 = openAlone<frontdesk::TFBJYJ>();
    ASSERT_TRUE(d2->pickRow(sb));
    deposit(d2.get());
    d2.reset();

    auto charge = [](ledger::TFXfrz *x) {
        const int item = x->DB11204->findText(QStringLiteral("洗衣"));
        x->DB11204->setCurrentIndex(item);
        emit x->DB11204->activated(item);
        x->DB11205->setText(QStringLiteral("2"));
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("消费入帐信息正确吗?"), true);
        m.expectInfo(QStringLiteral("入帐成功!"));
        x->BDJ->click();
    };
    trigger({at(a, 2)}, "ACharge");
    auto *c1 = opened<ledger::TFXfrz>();
    ASSERT_NE(c1, nullptr);
    charge(c1);
    c1->close();
    auto c2 = openAlone<ledger::TFXfrz>();
    ASSERT_TRUE(c2->pickRow(sb));
    charge(c2.get());

    const QStringList own{QStringLiteral("F111_01"), QStringLiteral("F112_01")};
    EXPECT_EQ(rowsOf(a, {sa}, own), rowsOf(b, {sb}, own));
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from XFRZK where F112_02=:s"), {{"s", sa}}).toInt(),
              1);
    // The tooltip quotes what was paid in less the charges: 100 + 150 - 61.
    w->BSXClick();
    EXPECT_TRUE(at(a, 1).data(Qt::ToolTipRole).toString().contains(QStringLiteral("余额 189.00")))
        << at(a, 1).data(Qt::ToolTipRole).toString().toStdString();
}

// "退房" opens the checkout on the stay's room; settling there writes what settling it by choosing
// the room writes.
TEST_P(RoomChartActionsTest, CheckOutFromAStaysBarWritesWhatTheCheckoutWrites) {
    const QString sa = stayIn(a, 1), sb = stayIn(b, 1);
    openWindow();
    auto settle = [](frontdesk::TFTFDJ *x) {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("客人结帐信息正确吗?"), true);
        m.expectInfo(QStringLiteral("结帐成功,该房间已改为离店状态!"));
        onModal<rooms::TFeditstatus>([](rooms::TFeditstatus *d) {
            d->ZTCombox->setCurrentText(QStringLiteral("打扫中"));
            d->TeThemeButton1->click();
        });
        x->BJZ->click();
    };
    trigger({at(a, 0)}, "ACheckOut");
    auto *t1 = opened<frontdesk::TFTFDJ>();
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1->FJHCombox->currentText(), a);
    settle(t1);
    t1->close();
    auto t2 = openAlone<frontdesk::TFTFDJ>();
    t2->FJHCombox->setCurrentIndex(t2->FJHCombox->findText(b));
    settle(t2.get());
    const QStringList own{QStringLiteral("F111_01"), QStringLiteral("F105_01"), QStringLiteral("F111_11")};
    EXPECT_EQ(rowsOf(a, {sa}, own), rowsOf(b, {sb}, own));
    EXPECT_EQ(rzk(sa, QStringLiteral("F104_16")).toString(), QStringLiteral("是"));
    // The chart, read again after the checkout, shows the room dirty in its header cell.
    QApplication::processEvents();
    const int row = at(a, 0).row();
    EXPECT_EQ(w->model()->headerData(row, Qt::Vertical, Qt::DisplayRole).toString(),
              QStringLiteral("0102 标准间 180.00 脏"));
    EXPECT_EQ(
        w->model()->headerData(at(QStringLiteral("0101"), 0).row(), Qt::Vertical, Qt::DisplayRole).toString(),
        QStringLiteral("0101 标准间 180.00 干净"));
}

// Dragging a stay's right edge moves its departure as "续住" in 今日抵离 does, after the same question
// naming the new departure; dragged back it leaves earlier ("提前离店").
TEST_P(RoomChartActionsTest, DraggingAStaysRightEdgeMovesItsDepartureAsTheArrivalsWindowDoes) {
    // Both due out today: the guest still in the room holds today's cell on the chart.
    const QString sa = pastStay(a, -2, 0), sb = pastStay(b, -2, 0);
    openWindow();
    const QString question = QStringLiteral("将入住%1的预离日期从2026-12-14改为2026-12-17吗?");
    {
        test::ScriptedMessages m;
        m.expectConfirm(question.arg(sa), true);
        w->edgeDropped(at(a, 0), at(a, 2), true);
    }
    auto arrivals = openAlone<bookings::TFArrivals>();
    platform::DataGrid *leaving = arrivals->LeaveGrid;
    int row = -1;
    for (int r = 0; r < leaving->gridRowCount(); ++r)
        if (leaving->keyValue(r).toString() == sb) row = r;
    ASSERT_GE(row, 0);
    leaving->setFocus();
    leaving->setCurrentIndex(leaving->model()->index(row, 0));
    arrivals->DTLeave->setDate(today().addDays(3));
    {
        test::ScriptedMessages m;
        m.expectConfirm(question.arg(sb), true);
        arrivals->BExtend->click();
    }
    EXPECT_EQ(PlannedDeparture(db, sa), today().addDays(3));
    EXPECT_EQ(rowsOf(a, {sa}), rowsOf(b, {sb}));
    // On the chart a bar of today's three nights; dragged back to tomorrow's night it leaves earlier.
    EXPECT_EQ(w->ChartView->columnSpan(at(a, 0).row(), at(a, 0).column()), 3);
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("将入住%1的预离日期从2026-12-17改为2026-12-16吗?").arg(sa), true);
        w->edgeDropped(at(a, 2), at(a, 1), true);
    }
    EXPECT_EQ(PlannedDeparture(db, sa), today().addDays(2));
    EXPECT_EQ(nightsOf(NightKind::Stay, sa), 4); // the two past nights and tonight's two
    // Without the right of 今日抵离 the drag is refused, nothing written.
    run(QStringLiteral("update CZYK set F107_04='房态日历;' where F107_01=7"));
    {
        test::ScriptedMessages m;
        m.expectWarning(QStringLiteral("您没有今日抵离的权限!"));
        w->edgeDropped(at(a, 1), at(a, 4), true);
    }
    EXPECT_EQ(PlannedDeparture(db, sa), today().addDays(2));
}

// A stay's bar dropped on another room's row is "换房" from tonight, after asking; a booking's edges
// move its arrival or departure, after a question naming both ranges.
TEST_P(RoomChartActionsTest, DraggingMovesAStayToAnotherRoomAndABookingsEdges) {
    const QString sa = stayIn(a, 3);
    const QString bk = otherBooking("0301", today().addDays(2), 2, "李四");
    openWindow();
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住单%1(王五)从今天起由0102房换到0302房吗?").arg(sa), true);
        w->stayDropped(at(a, 1), at(QStringLiteral("0302"), 1));
    }
    EXPECT_EQ(rzk(sa, QStringLiteral("F104_02")).toString(), QStringLiteral("0302"));
    EXPECT_EQ(at(QStringLiteral("0302"), 0).data(bookings::kHolderRole).toString(), sa);
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("预订单%1(李四)0301房 12-16至12-18 改为12-16至12-20吗?").arg(bk),
                        true);
        w->edgeDropped(at(QStringLiteral("0301"), 2), at(QStringLiteral("0301"), 5), true);
    }
    EXPECT_EQ(nightsOf(NightKind::Booking, bk), 4);
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("预订单%1(李四)0301房 12-16至12-20 改为12-15至12-20吗?").arg(bk),
                        true);
        w->edgeDropped(at(QStringLiteral("0301"), 3), at(QStringLiteral("0301"), 1), false);
    }
    EXPECT_EQ(DayFromStorage(yddk(bk, "F109_03")), today().addDays(1));
    EXPECT_EQ(DayFromStorage(yddk(bk, "F109_10")), today().addDays(6));
    EXPECT_EQ(nightsOf(NightKind::Booking, bk), 5);
    // An edge dropped past the other edge changes nothing.
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("离店日期必须晚于抵店日期!"));
        w->edgeDropped(at(QStringLiteral("0301"), 3), at(QStringLiteral("0301"), 0), true);
    }
    EXPECT_EQ(nightsOf(NightKind::Booking, bk), 5);
}

// "换房" only into a vacant room: a stay dropped on a room being cleaned stays where it is and the chart
// says what the room is; with no vacant room free for the stay's nights the menu says so instead of
// offering an empty list.
TEST_P(RoomChartActionsTest, AMoveSaysWhyARoomCannotTakeTheGuestAndWhenNoRoomIsFree) {
    const QString sa = stayIn(a, 2);
    run(QStringLiteral("update FJK set F103_04='打扫中' where F103_01='0302'"));
    openWindow();
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("0302房现为打扫中,只能换入空房间!"));
        w->stayDropped(at(a, 0), at(QStringLiteral("0302"), 0));
    }
    EXPECT_EQ(rzk(sa, QStringLiteral("F104_02")).toString(), a);
    run(QStringLiteral("update FJK set F103_04='打扫中' where F103_04='空房间'"));
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("今天至%1没有可换入的空房间!")
                         .arg(today().addDays(2).toString(QStringLiteral("MM-dd"))));
        trigger({at(a, 0)}, "AChangeRoom");
    }
    EXPECT_EQ(rzk(sa, QStringLiteral("F104_02")).toString(), a);
}

// A booking cancelled from its bar with its deposit paid back tells the clerk what to pay back by
// which method, as the ledger wrote it (the drawer has to match the shift's cash at the handover); a
// deposit kept is not named.
TEST_P(RoomChartActionsTest, ACancelledBookingsRefundIsNamedByMethod) {
    const QString paid = otherBooking("0301", today().addDays(2), 2, "李四");
    const QString kept = otherBooking("0302", today().addDays(2), 2, "赵六");
    {
        platform::Transaction t(dm->DBConn);
        for (const auto &[number, method, amount] :
             {std::tuple{paid, "微信", 200.0}, std::tuple{paid, "现金", 50.5},
              std::tuple{kept, "现金", 80.0}}) {
            Payment p;
            p.kind = PaymentKind::Deposit;
            p.method = QString::fromUtf8(method);
            p.amount = amount;
            p.documentKind = LedgerDocument::Booking;
            p.documentNo = number;
            RecordPayment(dm->DBConn, p);
        }
        t.commit();
    }
    openWindow();
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("取消预订单%1(0301 李四 12-16至12-18)吗?").arg(paid), true);
        m.expectConfirm(bookings::kRefundQuestion.arg(paid, QStringLiteral("250.50")), true);
        m.expectInfo(QStringLiteral("取消预订成功!\n请退还定金:微信200.00元、现金50.50元"));
        trigger({at(QStringLiteral("0301"), 2)}, "ACancel");
    }
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("取消预订单%1(0302 赵六 12-16至12-18)吗?").arg(kept), true);
        m.expectConfirm(bookings::kRefundQuestion.arg(kept, QStringLiteral("80.00")), false);
        m.expectInfo(QStringLiteral("取消预订成功!"));
        trigger({at(QStringLiteral("0302"), 2)}, "ACancel");
    }
    EXPECT_EQ(yddk(paid, "F109_11").toString(), BookingStatus::Cancelled);
    EXPECT_EQ(yddk(kept, "F109_11").toString(), BookingStatus::Cancelled);
}

// By the mouse: a press on a bar's last pixels grabs its right edge, elsewhere the bar itself; a
// booking's first pixels grab its left edge. The drop names the night grabbed and the cell under it.
TEST_P(RoomChartActionsTest, TheMouseGrabsABarOrOneOfItsEdges) {
    stayIn(a, 2);
    otherBooking("0301", today().addDays(2), 2, "李四");
    openWindow();
    QWidget *viewport = w->ChartView->viewport();
    struct Drop {
        QModelIndex from, to;
        bool right = false;
        QString kind;
    };
    QList<Drop> drops;
    w->ChartView->disconnect(w.get()); // the drops only recorded here, not acted on
    QObject::connect(w->ChartView, &bookings::RoomChartView::edgeDropped, w.get(),
                     [&](const QModelIndex &f, const QModelIndex &t, bool right) {
                         drops << Drop{f, t, right, right ? QStringLiteral("right") : QStringLiteral("left")};
                     });
    QObject::connect(w->ChartView, &bookings::RoomChartView::stayDropped, w.get(),
                     [&](const QModelIndex &f, const QModelIndex &t) {
                         drops << Drop{f, t, false, QStringLiteral("stay")};
                     });
    QObject::connect(w->ChartView, &bookings::RoomChartView::bookingDropped, w.get(),
                     [&](const QModelIndex &f, const QModelIndex &t) {
                         drops << Drop{f, t, false, QStringLiteral("booking")};
                     });
    auto drag = [&](const QPoint &from, const QModelIndex &to) {
        const QPoint target = w->ChartView->visualRect(to).center();
        // The drop cell may be part of a bar: aim at its own column.
        const QPoint at(w->ChartView->columnViewportPosition(to.column()) + 10, target.y());
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    };
    const QRect stay = w->ChartView->visualRect(at(a, 0)); // the stay's two nights
    const QRect booking = w->ChartView->visualRect(at(QStringLiteral("0301"), 2));
    test::ScriptedMessages none;
    drag(QPoint(stay.right() - 1, stay.center().y()), at(a, 3));
    drag(QPoint(stay.left() + 10, stay.center().y()), at(QStringLiteral("0302"), 0));
    drag(QPoint(booking.left() + 1, booking.center().y()), at(QStringLiteral("0301"), 1));
    drag(QPoint(booking.center().x(), booking.center().y()), at(QStringLiteral("0301"), 5));
    ASSERT_EQ(drops.size(), 4);
    EXPECT_EQ(drops[0].kind, QStringLiteral("right"));
    EXPECT_EQ(drops[0].to, at(a, 3));
    EXPECT_EQ(drops[1].kind, QStringLiteral("stay"));
    EXPECT_EQ(drops[2].kind, QStringLiteral("left"));
    EXPECT_EQ(drops[3].kind, QStringLiteral("booking"));
}

// At a glance: the booking due today, the stay due out today and the one past its departure are
// marked; the two still in their rooms hold today's cell (not free); each category has its free
// rooms per night above the rooms.
TEST_P(RoomChartActionsTest, ArrivalsDeparturesAndOverstaysAreMarkedAndCategoriesCounted) {
    const QString due = otherBooking("0301", today(), 2, "孙八");
    // Two stays checked in earlier: one leaving today, one that should have left yesterday.
    const QString leaving = pastStay(a, -2, 0), over = pastStay(b, -3, -1);
    openWindow();
    auto text = [&](const QString &room, int day) { return at(room, day).data().toString(); };
    EXPECT_EQ(text(QStringLiteral("0301"), 0), QStringLiteral("孙八【今到】"));
    EXPECT_EQ(text(a, 0), QStringLiteral("王五【今离】"));
    EXPECT_EQ(text(b, 0), QStringLiteral("王五【超期】"));
    EXPECT_EQ(at(b, 0).data(bookings::kHolderRole).toString(), over);
    EXPECT_EQ(text(a, 1), QString()); // free from tomorrow
    EXPECT_TRUE(at(a, 0).data(Qt::ToolTipRole).toString().contains(QStringLiteral("今离")));
    // Their menus are a stay's: the guest is settled from the chart.
    EXPECT_TRUE(menuOn({at(b, 0)}).contains(QStringLiteral("ACheckOut")));
    // Categories: 标准间 (0101-0103, 0301, 0302) and the others, free rooms per night.
    const bookings::RoomChartModel *m = w->model();
    const int standard = int(m->categories().indexOf(QStringLiteral("标准间")));
    ASSERT_GE(standard, 0);
    EXPECT_EQ(m->headerData(1 + standard, Qt::Vertical, Qt::DisplayRole).toString(),
              QStringLiteral("标准间 空房"));
    int standardRooms = 0;
    for (const ChartRoom &r : m->chart().rooms)
        if (r.category == QStringLiteral("标准间")) ++standardRooms;
    // Tonight 0102 and 0103 are held by the guests still in them, 0301 by the arrival.
    EXPECT_EQ(m->index(1 + standard, 0).data().toInt(), standardRooms - 3);
    EXPECT_EQ(m->index(1 + standard, 2).data().toInt(), standardRooms);
}

} // namespace

LUMVARD_ON_BOTH_ENGINES(RoomChartActionsTest);
