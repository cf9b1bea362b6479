/*
 * Runs the "房态日历" room chart. TFRoomChart reads a RoomChart from DTFrom for SpinDays days, under
 * the floor and category filters, into RoomChartModel, and turns each bar of more than one night
 * into a table span. RoomChartView turns presses, drags and the menu key into signals
 * (bookingDropped, stayDropped, edgeDropped, menuWanted), which the window runs through runGuarded
 * into its handlers. Each handler rereads what the cell shows (bookingShown, openStayShown or
 * HeldRange) before it asks and writes, then calls BSXClick so the chart matches the database.
 * ReadAgain also calls BSXClick.
 */
#include "bookings/RoomChart.h"

#include "bookings/AdvBook.h"
#include "bookings/AdvQuery.h"
#include "bookings/BookingCancel.h"
#include "bookings/BookingCheckIn.h"
#include "bookings/RoomChartPrint.h"
#include "bookings/StayDeparture.h"
#include "data/AppContext.h"
#include "data/DM.h"
#include "data/housekeeping/CleanState.h"
#include "data/rooms/RoomStatus.h"
#include "data/security/OperatorRights.h"
#include "data/security/RightsTable.h"
#include "data/stays/RoomChange.h"
#include "data/stays/StayBalance.h"
#include "foundation/Clock.h"
#include "foundation/XDias.h"
#include "frontdesk/DJroom.h"
#include "frontdesk/SetYJBJ.h"
#include "frontdesk/TFroom.h"
#include "ledger/Xfrz.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/FormParts.h"
#include "platform/gui/GridServices.h"
#include "platform/gui/ReadAgain.h"
#include "platform/gui/WindowOpener.h"
#include "rooms/RZZL.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSpinBox>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::bookings {

namespace {

// Each filter combo holds this as its first item, so index 0 means no filter.
const QString kAll = QStringLiteral("全部");

// A filter's choice; empty for "全部".
QString filterOf(const QComboBox *c) {
    // An index of -1 (an empty combo) also means no filter.
    return c->currentIndex() <= 0 ? QString() : c->currentText();
}

// "续住" is the arrivals window's action: the chart's drag takes its right.
const QString kExtendRight = QStringLiteral("今日抵离");

// Month and day only, used in the chart's questions and messages.
QString md(const QDate &d) {
    return d.toString(QStringLiteral("MM-dd"));
}

// The free rooms for the nights [from, to), in the chart's order, besides `except`.
QStringList freeRoomsFor(const QDate &from, const QDate &to, const QString &except, const QString &kind = {},
                         const QString &holder = {}) {
    // Rooms free for every night in [from, to). They are ordered by LCK's F101_01 through the
    // F103_03 join, with rooms that have no LCK row sorting first because of coalesce to ''.
    const SqlFilter free =
        FreeForNights(QStringLiteral("FJK.F103_01"), QStringLiteral("chart"), from, to, kind, holder);
    QVariantMap params = free.params;
    params.insert(QStringLiteral("except"), except);
    QSqlQuery q =
        FDM().DBConn.run(QStringLiteral("Select F103_01 from FJK left join LCK on LCK.F101_02=FJK.F103_03 "
                                        "Where F103_01<>:except and %1 "
                                        "order by coalesce(LCK.F101_01, ''), F103_01")
                             .arg(free.sql),
                         params);
    QStringList rooms;
    while (q.next())
        rooms << q.value(0).toString().trimmed();
    q.finish();
    return rooms;
}

// The room's status word as the room table holds it now ("" for a room it does not hold).
QString statusWordOf(const QString &room) {
    // Reads the status from the room table now, not from the chart, which may be older.
    QSqlQuery q = FDM().DBConn.run(QStringLiteral("Select F103_04 from FJK Where F103_01=:r"),
                                   {{QStringLiteral("r"), room}});
    const QString word = q.next() ? q.value(0).toString().trimmed() : QString();
    q.finish();
    return word;
}

} // namespace

QModelIndex RoomChartView::cellUnder(const QPoint &pos) const {
    // Gives an invalid index when there is no model or the point is off the cells, because rowAt
    // and columnAt then return -1.
    return model() ? model()->index(rowAt(pos.y()), columnAt(pos.x())) : QModelIndex();
}

void RoomChartView::mousePressEvent(QMouseEvent *event) {
    // The night grabbed, not the bar's first: a bar moves by the days between it and the drop. A press
    // within a few pixels of a bar's end grabs that edge instead.
    const QPoint pos = event->position().toPoint();
    // The first line of the method's comment holds: the night grabbed is kept rather than the
    // bar's first night.
    const QModelIndex index = cellUnder(pos);
    const QString kind = index.data(Qt::UserRole).toString();
    const bool movable = kind == NightKind::Booking || kind == NightKind::Stay;
    // Only a left press on a booking or stay night is grabbed; any other press clears the grab.
    m_pressed =
        event->button() == Qt::LeftButton && movable ? QPersistentModelIndex(index) : QPersistentModelIndex();
    m_grip = Grip::Bar;
    if (m_pressed.isValid()) {
        constexpr int kEdge = 5;
        // For a spanned cell visualRect covers the whole span. For a bar from x=100 to x=333, a
        // press at x=330 grabs the right edge, and a press at x=103 grabs the left edge, for
        // bookings only.
        const QRect bar = visualRect(index); // the whole bar: its nights are one span
        // The right edge is tested first, so on a bar narrower than twice kEdge the right edge
        // wins. A stay's left edge is never grabbed, so its arrival cannot be dragged.
        if (pos.x() >= bar.right() - kEdge)
            m_grip = Grip::RightEdge;
        else if (pos.x() <= bar.left() + kEdge && kind == NightKind::Booking)
            m_grip = Grip::LeftEdge;
    }
    m_dragging = false;
    // The base still receives the press, so the current cell and the selection move as on a normal
    // click.
    QTableView::mousePressEvent(event);
}

void RoomChartView::mouseMoveEvent(QMouseEvent *event) {
    if (m_pressed.isValid() && (event->buttons() & Qt::LeftButton)) {
        // Any move with the left button held after a grab counts as a drag.
        m_dragging = true;
        viewport()->setCursor(m_grip == Grip::Bar ? Qt::ClosedHandCursor : Qt::SizeHorCursor);
        return; // no rubber-band selection while a bar is carried
    }
    QTableView::mouseMoveEvent(event);
}

void RoomChartView::mouseReleaseEvent(QMouseEvent *event) {
    const QModelIndex to = cellUnder(event->position().toPoint());
    const QModelIndex from = m_pressed;
    // A release on the cell where the press started is an ordinary click, not a drop.
    const bool dropped = m_dragging && from.isValid() && to.isValid() && to != from;
    const Grip grip = m_grip;
    // The drag state is cleared before the signals go out, so a dialog opened by a handler starts
    // with no grab left over.
    m_pressed = QPersistentModelIndex();
    m_dragging = false;
    viewport()->unsetCursor();
    QTableView::mouseReleaseEvent(event);
    if (!dropped) return;
    if (grip != Grip::Bar)
        emit edgeDropped(from, to, grip == Grip::RightEdge);
    else if (from.data(Qt::UserRole).toString() == NightKind::Booking)
        emit bookingDropped(from, to);
    else
        emit stayDropped(from, to);
}

void RoomChartView::contextMenuEvent(QContextMenuEvent *event) {
    // The menu key stands for the current cell; the mouse for the cell it points at (the event comes
    // through the viewport, in its coordinates).
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex at = currentIndex();
        if (at.isValid()) emit menuWanted(at, viewport()->mapToGlobal(visualRect(at).center()));
    } else {
        emit menuWanted(cellUnder(event->pos()), event->globalPos());
    }
    // Accepting the event keeps it from going on to the parent widget.
    event->accept();
}

TFRoomChart::TFRoomChart(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFRoomChart"));
    setWindowTitle(QStringLiteral("房态日历"));
    resize(1000, 600);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 2);
    DTFrom = platform::Named(new QDateEdit, QStringLiteral("DTFrom"));
    DTFrom->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DTFrom->setCalendarPopup(true);
    SpinDays = platform::Named(new QSpinBox, QStringLiteral("SpinDays"));
    SpinDays->setRange(7, 92);
    // SpinDays's value together with DTFrom sets the chart's columns, read on each BSXClick.
    SpinDays->setValue(31); // a month ahead
    LCCombox = platform::Named(new QComboBox, QStringLiteral("LCCombox"));
    LBCombox = platform::Named(new QComboBox, QStringLiteral("LBCombox"));
    bar->addWidget(new QLabel(QStringLiteral("从")));
    bar->addWidget(DTFrom);
    bar->addWidget(SpinDays);
    bar->addWidget(new QLabel(QStringLiteral("天  楼层")));
    bar->addWidget(LCCombox);
    bar->addWidget(new QLabel(QStringLiteral("类别")));
    bar->addWidget(LBCombox);
    BSX = platform::AddToolButton(this, bar, QStringLiteral("BSX"), QStringLiteral("刷新"));
    BPrint = platform::AddToolButton(this, bar, QStringLiteral("BPrint"), QStringLiteral("打印"));
    TeThemeSpeedButton4 =
        platform::AddToolButton(this, bar, QStringLiteral("TeThemeSpeedButton4"), QStringLiteral("退出"));
    bar->addStretch(1);

    Legend = platform::Named(new QWidget, QStringLiteral("Legend"));
    auto *legend = new QHBoxLayout(Legend);
    legend->setContentsMargins(6, 0, 6, 0);
    // One colored swatch for each word the model uses in the legend, with the same colors the
    // chart cells use.
    for (const QString &word : RoomChartModel::legendWords()) {
        auto *swatch = new QLabel(word);
        swatch->setAlignment(Qt::AlignCenter);
        swatch->setMinimumWidth(56);
        swatch->setStyleSheet(QStringLiteral("background:%1; border:1px solid #888; padding:1px 6px;")
                                  .arg(RoomChartModel::colorOf(word).name()));
        legend->addWidget(swatch);
    }
    legend->addStretch(1);

    m_model = new RoomChartModel(this);
    // Read when the tooltip shows: what the guest has in hand now.
    m_model->setBalanceSource([](const QString &stay) -> std::optional<double> {
        try {
            return StayBalance(FDM().DBConn, stay);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    });
    ChartView = platform::Named(new RoomChartView, QStringLiteral("ChartView"));
    ChartView->setModel(m_model);
    // Extended selection lets the operator pick a run of nights for the closure and booking
    // entries of the menu.
    ChartView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ChartView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ChartView->horizontalHeader()->setDefaultSectionSize(78);
    ChartView->verticalHeader()->setDefaultSectionSize(24);
    ChartView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ChartView->setWordWrap(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(Legend);
    layout->addWidget(ChartView, 1);

    connect(BSX, &QToolButton::clicked, this, platform::Guarded(this, &TFRoomChart::BSXClick));
    connect(BPrint, &QToolButton::clicked, this, platform::Guarded(this, &TFRoomChart::BPrintClick));
    connect(TeThemeSpeedButton4, &QToolButton::clicked, this, [this] { platform::CloseWindow(this); });
    connect(ChartView, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { runGuarded([&] { ChartViewDblClick(index); }); });
    connect(ChartView, &RoomChartView::bookingDropped, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                runGuarded([&] { bookingDropped(from, to); });
            });
    connect(ChartView, &RoomChartView::stayDropped, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                runGuarded([&] { stayDropped(from, to); });
            });
    connect(ChartView, &RoomChartView::edgeDropped, this,
            [this](const QModelIndex &from, const QModelIndex &to, bool right) {
                runGuarded([&] { edgeDropped(from, to, right); });
            });
    connect(ChartView, &RoomChartView::menuWanted, this, [this](const QModelIndex &at, const QPoint &global) {
        runGuarded([&] { showMenuAt(at, global); });
    });
    // ReadAgain calls BSXClick to read the chart again; BSXClick tells it of each read through
    // noteRead.
    m_readAgain = new platform::ReadAgain(this, FDM().DBConn, [this] { BSXClick(); });
    platform::OnFirstShow(this, [this] { FirstShow(); });
}

void TFRoomChart::showMenuAt(const QModelIndex &at, const QPoint &globalPos) {
    if (!at.isValid()) return;
    // Right-clicking a cell outside the selection makes that cell current and selected;
    // right-clicking inside the selection keeps it, so the menu acts on the whole run.
    if (!ChartView->selectionModel()->isSelected(at)) ChartView->setCurrentIndex(at);
    // The caller owns the menu, and unique_ptr deletes it once exec returns or when it is never
    // shown.
    std::unique_ptr<QMenu> menu(contextMenuFor(ChartView->selectionModel()->selectedIndexes()));
    if (menu && !menu->isEmpty()) menu->exec(globalPos);
}

void TFRoomChart::FirstShow() {
    // Filling an empty combo moves its index from -1 to 0 and emits currentIndexChanged, so the
    // filters are connected only after they are filled and the first read has run.
    LCCombox->addItem(kAll);
    LCCombox->addItems(ChartFloors(FDM().DBConn));
    LBCombox->addItem(kAll);
    LBCombox->addItems(ChartCategories(FDM().DBConn));
    DTFrom->setDate(Today());
    BSXClick();
    // The filters and the range redraw at once; the date and days on "刷新" or a step of the spin box.
    for (QComboBox *c : {LCCombox, LBCombox})
        connect(c, &QComboBox::currentIndexChanged, this, platform::Guarded(this, &TFRoomChart::BSXClick));
}

void TFRoomChart::BSXClick() {
    // Each read takes today's marks and the housekeeping states along with the nights, so the
    // chart's coloring follows the same moment.
    m_model->setChart(ReadRoomChart(FDM().DBConn, DTFrom->date(), SpinDays->value(), filterOf(LCCombox),
                                    filterOf(LBCombox)),
                      Today(), ReadChartMarks(FDM().DBConn, Today()),
                      housekeeping::CleanStates(FDM().DBConn));
    m_readAgain->noteRead();
    // Spans follow the bars just read, so they must be rebuilt after every setChart.
    applySpans();
}

void TFRoomChart::BPrintClick() {
    // The chart as shown: the rooms and days last read, under the filters they were read with.
    QStringList filters;
    // The filters in force are named in the report header, so a filtered print is not mistaken for
    // the whole hotel.
    if (!filterOf(LCCombox).isEmpty()) filters << QStringLiteral("楼层:%1").arg(filterOf(LCCombox));
    if (!filterOf(LBCombox).isEmpty()) filters << QStringLiteral("类别:%1").arg(filterOf(LBCombox));
    RoomChartReport report(*m_model, AppContext().OrgName, filters.join(QStringLiteral("  ")));
    // The report is built from the model, so it shows what the last read held, not what the
    // database holds now.
    platform::PreviewReport(report, report.pages().size() >= kLongChartPrint, this);
}

void TFRoomChart::applySpans() {
    // Old spans are cleared first; otherwise a bar that shrank or moved would keep covering nights
    // it no longer holds.
    ChartView->clearSpans();
    for (int r = 0; r < m_model->chart().rooms.size(); ++r)
        for (const ChartBar &bar : m_model->barsOf(r))
            if (bar.days > 1) ChartView->setSpan(m_model->firstRoomRow() + r, bar.first, 1, bar.days);
}

QModelIndex TFRoomChart::cellOf(const QString &room, const QDate &day) const {
    const RoomChart &chart = m_model->chart();
    // A column is the number of days from the chart's first day: in a chart starting on day 1, day
    // 5 is column 4. Days outside the chart, and rooms not listed, give an invalid index.
    const int d = int(chart.from.daysTo(day));
    if (d < 0 || d >= chart.days) return {};
    for (int r = 0; r < chart.rooms.size(); ++r)
        if (chart.rooms[r].number == room) return m_model->index(m_model->firstRoomRow() + r, d);
    return {};
}

void TFRoomChart::ChartViewDblClick(const QModelIndex &index) {
    // Header cells have no night and do nothing.
    const HeldNight *n = m_model->nightAt(index);
    if (!n) return;
    // A free night opens the booking window at this room and night; a booked night shows its
    // booking in the query window.
    if (n->kind.isEmpty()) {
        // Booking and looking after bookings take their windows' rights (nullptr: refused, told).
        if (auto *book = platform::OpenWindow<TFAdvBook>(QStringLiteral("NAdvBook")))
            book->startAt(n->room, n->night);
    } else if (n->kind == NightKind::Booking) {
        if (auto *query = platform::OpenWindow<TFAdvQuery>(QStringLiteral("NAdvQuery")))
            query->showBooking(n->holder);
    } else if (n->kind == NightKind::Stay) {
        platform::Query stay(&FDM().DBConn);
        if (!FDM().OpenSql(stay, QStringLiteral("Select * from RZK Where F104_01=:no"),
                           QVariantMap{{QStringLiteral("no"), n->holder}}))
            return;
        // The guest record opens only when the stay number matches exactly one record.
        if (stay.recordCount() == 1) rooms::TFRZZL::showFor(&stay, n->room, this);
    }
}

namespace {

// The room and the night range [from, to) of cells of one row; nullopt when they are not one run.
struct ChartRun {
    QString room;
    QDate from, to;
};

// "12-23一晚" or "12-21至12-23共3晚": the nights themselves, the last one included.
QString nightsText(const ChartRun &run) {
    const qint64 nights = run.from.daysTo(run.to);
    if (nights == 1) return md(run.from) + QStringLiteral("一晚");
    return QStringLiteral("%1至%2共%3晚").arg(md(run.from), md(run.to.addDays(-1))).arg(nights);
}

std::optional<ChartRun> runOf(const RoomChartModel &model, const QModelIndexList &cells) {
    if (cells.isEmpty()) return std::nullopt;
    // Every cell must be in the first cell's row, and the columns must have no gap. For columns 3,
    // 4 and 6, the span 6-3+1=4 differs from the three cells, so the result is nullopt.
    int lo = cells.first().column(), hi = lo;
    for (const QModelIndex &c : cells) {
        if (c.row() != cells.first().row()) return std::nullopt;
        lo = std::min(lo, c.column());
        hi = std::max(hi, c.column());
    }
    if (hi - lo + 1 != cells.size()) return std::nullopt;
    // to is the day after the last cell, which keeps the range half-open as in freeRoomsFor.
    return ChartRun{model.roomAt(cells.first().row()), model.dayOf(lo), model.dayOf(hi + 1)};
}

} // namespace

QMenu *TFRoomChart::contextMenuFor(const QModelIndexList &cells) {
    // The menu is empty when the first cell holds no night, for example a header cell.
    if (cells.isEmpty()) return nullptr;
    auto *menu = new QMenu;
    const QModelIndex first = cells.first();
    const HeldNight *n = m_model->nightAt(first);
    if (!n) return menu;
    // Each entry runs its action through runGuarded when it is triggered from the menu.
    auto add = [&](const char *name, const QString &caption, std::function<void()> act) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [act] { runGuarded(act); });
        return a;
    };
    // A persistent index stays tied to the model's rows while the menu is open, which a plain
    // index does not.
    const QPersistentModelIndex at(first);
    // One bar: nights of one room held by one holder, however many (a click selects them all).
    bool oneBar = !n->kind.isEmpty();
    for (const QModelIndex &c : cells) {
        const HeldNight *h = m_model->nightAt(c);
        oneBar = oneBar && h && c.row() == first.row() && h->kind == n->kind && h->holder == n->holder;
    }
    if (oneBar && n->kind == NightKind::Booking) {
        add("ACancel", QStringLiteral("取消预订"), [this, at] { cancelBookingAt(at); });
        // Check-in is offered only when the booking's held nights, read now, begin today.
        if (const std::optional<NightRange> r = HeldRange(FDM().DBConn, NightKind::Booking, n->holder);
            r && r->from == Today())
            add("ACheckIn", QStringLiteral("办理入住"), [this, at] { checkInBookingAt(at); });
        add("AMove", QStringLiteral("移动..."), [this, at] { askMove(at); });
    } else if (oneBar && n->kind == NightKind::Stay) {
        add("ADeposit", QStringLiteral("补交押金"), [this, at] { supplementDepositAt(at); });
        add("ACharge", QStringLiteral("消费入帐"), [this, at] { postChargeAt(at); });
        // A bar that began before today still moves from today on.
        if (const std::optional<NightRange> r = HeldRange(FDM().DBConn, NightKind::Stay, n->holder);
            r && r->to > Today())
            add("AChangeRoom", QStringLiteral("换房..."), [this, at] { askRoomChange(at); });
        add("ACheckOut", QStringLiteral("退房"), [this, at] { checkOutAt(at); });
        add("AGuest", QStringLiteral("房客资料"), [this, at] { showGuestAt(at); });
    }
    // Closures: nights of one room, all free or all closed.
    bool oneRoom = true, allFree = true, allClosed = true;
    for (const QModelIndex &c : cells) {
        const HeldNight *h = m_model->nightAt(c);
        oneRoom = oneRoom && h && c.row() == first.row();
        allFree = allFree && h && h->kind.isEmpty();
        allClosed = allClosed && h && h->kind == NightKind::Repair;
    }
    // Persistent copies of the cells; toList turns them back into plain indexes when the entry is
    // triggered.
    QList<QPersistentModelIndex> kept(cells.begin(), cells.end());
    auto toList = [kept] {
        QModelIndexList out;
        for (const QPersistentModelIndex &p : kept)
            out << p;
        return out;
    };
    // A contiguous run of free nights can be checked into when it starts today (its end becomes
    // the planned departure), or booked when it starts today or later.
    if (const std::optional<ChartRun> run = oneRoom && allFree ? runOf(*m_model, cells) : std::nullopt; run) {
        const QString room = run->room;
        const QDate from = run->from, to = run->to;
        if (from == Today())
            add("ACheckInHere", QStringLiteral("入住"), [this, room, to] { checkInFreeRun(room, to); });
        if (from >= Today())
            add("ABook", QStringLiteral("预订"), [this, room, from, to] { bookFreeRun(room, from, to); });
    }
    // Closing is offered for free nights in one row even when they have gaps; closeForRepair then
    // refuses anything that is not a run.
    if (oneRoom && allFree)
        add("ACloseRepair", QStringLiteral("关闭维修"), [this, toList] { closeForRepair(toList()); });
    if (oneRoom && allClosed)
        add("AReopen", QStringLiteral("取消维修"), [this, toList] { reopenAfterRepair(toList()); });
    return menu;
}

std::optional<Booking> TFRoomChart::bookingShown(const QModelIndex &cell) {
    // Only a night of kind Booking has a booking to return.
    const HeldNight *n = m_model->nightAt(cell);
    if (!n || n->kind != NightKind::Booking) return std::nullopt;
    std::optional<Booking> b = ReadBooking(FDM().DBConn, n->holder);
    // The booking read now must still be open, in the same room, and hold the clicked night within
    // [arrival, departure); anything else means the chart is out of date.
    if (!b || b->status != BookingStatus::Open || b->room != n->room || n->night < b->arrival ||
        n->night >= b->departure) {
        ShowInfo(kBookingChangedMessage);
        BSXClick();
        return std::nullopt;
    }
    return b;
}

void TFRoomChart::cancelBookingAt(const QModelIndex &cell) {
    if (!MayRun(this, "ACancel")) return;
    const std::optional<Booking> b = bookingShown(cell);
    if (!b) return;
    // The chart is read again whether the booking was cancelled, declined, or found changed.
    AskAndCancelBooking(*b, QStringLiteral("取消预订单%1(%2 %3 %4至%5)吗?")
                                .arg(b->number, b->room, b->guest, md(b->arrival), md(b->departure)));
    BSXClick();
}

void TFRoomChart::checkInBookingAt(const QModelIndex &cell) {
    const std::optional<Booking> b = bookingShown(cell);
    if (b) OpenCheckInForBooking(*b);
}

void TFRoomChart::moveBooking(const QModelIndex &cell, const QString &room, const QDate &arrival) {
    // One right covers both ways of moving.
    if (!MayRun(this, "AMove")) return; // by the menu's dialog or by dragging the bar
    const std::optional<Booking> b = bookingShown(cell);
    if (!b) return;
    // A moved booking keeps its number of nights: arriving two days later also leaves two days
    // later.
    const QDate departure = arrival.addDays(b->nights());
    // Dropping a booking on its own room and dates does nothing.
    if (room == b->room && arrival == b->arrival) return;
    if (const QString refusal = BookingMoveRefusal(*b, arrival, departure, Today()); !refusal.isEmpty()) {
        ShowInfo(refusal);
        return;
    }
    if (!AskConfirm(QStringLiteral("预订单%1(%2)从%3房 %4至%5 移到%6房 %7至%8吗?")
                        .arg(b->number, b->guest, b->room, md(b->arrival), md(b->departure), room,
                             md(arrival), md(departure))))
        return;
    // Into a room of another category: the booked price or the new room's, as the operator says.
    const std::optional<RoomOffer> offer = OtherCategory(FDM().DBConn, room, b->room);
    // The price question is asked only when OtherCategory returns an offer.
    const bool takeNewPrice = offer && AskConfirm(NewPriceQuestion(room, *offer, b->price));
    try {
        if (!MoveBooking(FDM().DBConn, *b, room, arrival, departure, takeNewPrice))
            ShowInfo(kBookingChangedMessage);
    } catch (const Error &e) { // a night held, or dates refused meanwhile
        // Shown as a warning; the chart is read again either way.
        ShowWarning(e.message());
    }
    BSXClick();
}

void TFRoomChart::bookingDropped(const QModelIndex &from, const QModelIndex &to) {
    const HeldNight *n = m_model->nightAt(from);
    const QString room = m_model->roomAt(to.row());
    if (!n || room.isEmpty()) return;
    // The held range is read now rather than taken from the chart.
    const std::optional<NightRange> r = HeldRange(FDM().DBConn, NightKind::Booking, n->holder);
    if (!r) {
        ShowInfo(kBookingChangedMessage);
        BSXClick();
        return;
    }
    // The bar keeps its length and shifts by the days it was carried.
    moveBooking(from, room, r->from.addDays(n->night.daysTo(m_model->dayOf(to.column()))));
}

void TFRoomChart::askMove(const QModelIndex &cell) {
    if (!MayRun(this, "AMove")) return;
    const std::optional<Booking> b = bookingShown(cell);
    if (!b) return;
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("移动预订"));
    auto *form = new QFormLayout(&d);
    auto *room = platform::Named(new QComboBox, QStringLiteral("CBRoom"));
    // The current room comes first, so accepting without picking one changes only the date.
    room->addItem(b->room);
    // Rooms free for the booking's present dates. A changed arrival is checked by
    // BookingMoveRefusal and MoveBooking in moveBooking.
    room->addItems(freeRoomsFor(b->arrival, b->departure, b->room));
    auto *arrive = platform::Named(new QDateEdit(b->arrival), QStringLiteral("DTArrive"));
    arrive->setCalendarPopup(true);
    form->addRow(QStringLiteral("房间"), room);
    form->addRow(QStringLiteral("抵店日期"), arrive);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted) return;
    // moveBooking checks the right and rereads the booking again, since time passed while the
    // dialog was open.
    moveBooking(cell, room->currentText(), arrive->date());
}

void TFRoomChart::changeStayRoom(const QModelIndex &cell, const QString &room, bool takeNewPrice) {
    if (!MayRun(this, "AChangeRoom")) return;
    const HeldNight *n = m_model->nightAt(cell);
    // The cell must still show a stay night; its room, number and guest are copied before any
    // dialog can change the chart.
    if (!n || n->kind != NightKind::Stay) return;
    const QString from = n->room, stay = n->holder, guest = n->guest;
    // Only a vacant room takes a guest: a room being cleaned, closed or taken is named as it is, not as
    // a change another workstation made.
    const QString word = statusWordOf(room);
    if (word != RoomStatusWord::Vacant) {
        // The room's actual status is named, for example a room being cleaned or closed, so the
        // refusal is not mistaken for a change by another workstation.
        ShowInfo(QStringLiteral("%1房现为%2,只能换入空房间!").arg(room, word));
        return;
    }
    if (!AskConfirm(QStringLiteral("入住单%1(%2)从今天起由%3房换到%4房吗?").arg(stay, guest, from, room)))
        return;
    try {
        // The change takes effect from today, stamped with the operator and the current time to
        // the second. A false result means a room's status changed meanwhile.
        if (!ChangeStayRoom(FDM().DBConn, {stay, from, room, takeNewPrice, AppContext().OperatorCode,
                                           platform::NowToTheSecond()}))
            ShowInfo(kRoomStatusChangedMessage);
    } catch (const NightTaken &e) {
        ShowWarning(e.message());
    }
    BSXClick();
}

void TFRoomChart::askRoomChange(const QModelIndex &cell) {
    if (!MayRun(this, "AChangeRoom")) return;
    const HeldNight *n = m_model->nightAt(cell);
    if (!n) return;
    const QPersistentModelIndex at(cell);
    const std::optional<NightRange> r = HeldRange(FDM().DBConn, NightKind::Stay, n->holder);
    // The new room must be free from today until the stay's held end. When no night after today is
    // held, it must be free for tonight only.
    const QDate until = r && r->to > Today() ? r->to : Today().addDays(1);
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("换房"));
    auto *form = new QFormLayout(&d);
    auto *room = platform::Named(new QComboBox, QStringLiteral("CBRoom"));
    QStringList free;
    for (const QString &candidate : freeRoomsFor(Today(), until, n->room))
        if (statusWordOf(candidate) == RoomStatusWord::Vacant) free << candidate;
    if (free.isEmpty()) {
        ShowInfo(QStringLiteral("今天至%1没有可换入的空房间!").arg(md(until)));
        return;
    }
    room->addItems(free);
    auto *price =
        platform::Named(new QCheckBox(QStringLiteral("按新房间的房价计费")), QStringLiteral("CBPrice"));
    form->addRow(QStringLiteral("新房间"), room);
    form->addRow(price);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // Cancelling the dialog, or accepting with no room chosen, changes nothing.
    if (d.exec() != QDialog::Accepted || room->currentText().isEmpty()) return;
    changeStayRoom(at, room->currentText(), price->isChecked());
}

void TFRoomChart::closeForRepair(const QModelIndexList &cells) {
    if (!MayRun(this, "ACloseRepair")) return;
    // runOf refuses cells in more than one row or with gaps, and a row that is not a room gives an
    // empty room.
    const std::optional<ChartRun> run = runOf(*m_model, cells);
    if (!run || run->room.isEmpty()) {
        ShowInfo(QStringLiteral("请选择同一房间连续的几晚!"));
        return;
    }
    if (!AskConfirm(QStringLiteral("房间%1关闭%2维修吗?").arg(run->room, nightsText(*run)))) return;
    try {
        // Refused when a night in the run is held or before today; the refusal is shown as a
        // warning below.
        CloseForRepair(FDM().DBConn, run->room, run->from, run->to);
    } catch (const Error &e) { // a night held, or a night before today
        ShowWarning(e.message());
    }
    BSXClick();
}

void TFRoomChart::reopenAfterRepair(const QModelIndexList &cells) {
    if (!MayRun(this, "AReopen")) return;
    const std::optional<ChartRun> run = runOf(*m_model, cells);
    if (!run || run->room.isEmpty()) {
        ShowInfo(QStringLiteral("请选择同一房间连续的几晚!"));
        return;
    }
    if (!AskConfirm(QStringLiteral("房间%1的%2取消维修吗?").arg(run->room, nightsText(*run)))) return;
    // Reopens the closed nights in [from, to) of the room.
    ReopenAfterRepair(FDM().DBConn, run->room, run->from, run->to);
    BSXClick();
}

void TFRoomChart::resizeBooking(const QModelIndex &cell, const QDate &arrival, const QDate &departure) {
    if (!MayRun(this, "AMove")) return; // dragging either edge moves the booking's dates
    const std::optional<Booking> b = bookingShown(cell);
    if (!b) return;
    // An edge dropped back where it was does nothing.
    if (arrival == b->arrival && departure == b->departure) return;
    if (departure <= arrival) {
        ShowInfo(QStringLiteral("离店日期必须晚于抵店日期!"));
        return;
    }
    if (arrival < Today()) {
        ShowInfo(QStringLiteral("抵店日期不能早于今天!"));
        return;
    }
    if (!AskConfirm(QStringLiteral("预订单%1(%2)%3房 %4至%5 改为%6至%7吗?")
                        .arg(b->number, b->guest, b->room, md(b->arrival), md(b->departure), md(arrival),
                             md(departure))))
        return;
    try {
        // The booking stays in its room; only its dates change.
        if (!MoveBooking(FDM().DBConn, *b, b->room, arrival, departure)) ShowInfo(kBookingChangedMessage);
    } catch (const NightTaken &e) {
        ShowWarning(e.message());
    }
    BSXClick();
}

void TFRoomChart::stayDropped(const QModelIndex &from, const QModelIndex &to) {
    const QString room = m_model->roomAt(to.row());
    // Dropping on the same row does nothing: a stay changes rooms only, never dates, by dragging
    // the bar.
    if (room.isEmpty() || to.row() == from.row()) return;
    // A dragged stay keeps its price; the dialog in askRoomChange is the way to take the new
    // room's price.
    changeStayRoom(from, room, false);
}

void TFRoomChart::edgeDropped(const QModelIndex &from, const QModelIndex &to, bool rightEdge) {
    const HeldNight *n = m_model->nightAt(from);
    // Edges resize only along their own row.
    if (!n || to.row() != from.row()) return;
    const QDate night = m_model->dayOf(to.column());
    if (n->kind == NightKind::Stay && rightEdge) {
        // The dropped column becomes the last night, so departure is the next day: dropped on day
        // 12, the stay leaves on day 13.
        moveStayDeparture(from, night.addDays(1));
    } else if (n->kind == NightKind::Booking) {
        const std::optional<NightRange> r = HeldRange(FDM().DBConn, NightKind::Booking, n->holder);
        if (!r) {
            ShowInfo(kBookingChangedMessage);
            BSXClick();
            return;
        }
        // The right edge makes the dropped night the last, so departure is that night plus one;
        // the left edge makes it the new arrival. The other end comes from the held range read
        // now.
        if (rightEdge)
            resizeBooking(from, r->from, night.addDays(1));
        else
            resizeBooking(from, night, r->to);
    }
}

// The open stay shown in the cell, read now; empty (and the operator told) when it was settled or
// moved since the chart was read.
QString TFRoomChart::openStayShown(const QModelIndex &cell) {
    const HeldNight *n = m_model->nightAt(cell);
    if (!n || n->kind != NightKind::Stay) return {};
    QSqlQuery q = FDM().DBConn.run(
        QStringLiteral("Select count(*) from RZK Where F104_01=:no and F104_02=:room and F104_16=:open"),
        {{QStringLiteral("no"), n->holder},
         {QStringLiteral("room"), n->room},
         {QStringLiteral("open"), QStringLiteral("否")}});
    // The stay must still be open (F104_16 "否") in the room the chart shows; exactly one matching
    // record is required.
    const bool open = q.next() && q.value(0).toInt() == 1;
    q.finish();
    if (!open) {
        ShowInfo(kStayChangedMessage);
        BSXClick();
        return {};
    }
    return n->holder;
}

void TFRoomChart::moveStayDeparture(const QModelIndex &cell, const QDate &departure) {
    // Takes the "今日抵离" right through OperatorHasRight instead of a MayRun check on a chart action
    // name.
    if (!OperatorHasRight(FDM().DBConn, AppContext(), kExtendRight)) {
        ShowWarning(QStringLiteral("您没有%1的权限!").arg(kExtendRight));
        return;
    }
    const QString stay = openStayShown(cell);
    if (stay.isEmpty()) return;
    const std::optional<QDate> planned = PlannedDeparture(FDM().DBConn, stay);
    // Without a planned departure there is nothing to move, and nothing is said.
    if (!planned) return;
    AskAndMoveDeparture(stay, *planned, departure);
    BSXClick();
}

void TFRoomChart::checkInFreeRun(const QString &room, const QDate &to) {
    auto *w = platform::OpenWindow<frontdesk::TFDJroom>(QStringLiteral("MenuItem17"));
    if (!w) return;
    // The departure date is set before the room is picked, so the check-in starts with the run's
    // end.
    w->DTLeave->setDate(to);
    // pickRow failing means the room is no longer available for check-in.
    if (!w->pickRow(room)) ShowInfo(QStringLiteral("房间%1现在不是空房,不能入住!").arg(room));
}

void TFRoomChart::bookFreeRun(const QString &room, const QDate &from, const QDate &to) {
    if (auto *w = platform::OpenWindow<TFAdvBook>(QStringLiteral("NAdvBook"))) w->startAt(room, from, to);
}

void TFRoomChart::supplementDepositAt(const QModelIndex &cell) {
    const QString stay = openStayShown(cell);
    if (stay.isEmpty()) return;
    // The deposit window opens on the stay. If that window no longer lists it, the operator is
    // told the stay changed.
    if (auto *w = platform::OpenWindow<frontdesk::TFBJYJ>(QStringLiteral("N4")); w && !w->pickRow(stay))
        ShowInfo(kStayChangedMessage);
}

void TFRoomChart::postChargeAt(const QModelIndex &cell) {
    const QString stay = openStayShown(cell);
    if (stay.isEmpty()) return;
    // Same as the deposit entry, for posting a charge to the stay.
    if (auto *w = platform::OpenWindow<ledger::TFXfrz>(QStringLiteral("NCharge")); w && !w->pickRow(stay))
        ShowInfo(kStayChangedMessage);
}

void TFRoomChart::checkOutAt(const QModelIndex &cell) {
    const QString stay = openStayShown(cell);
    if (stay.isEmpty()) return;
    auto *w = platform::OpenWindow<frontdesk::TFTFDJ>(QStringLiteral("N2"));
    if (!w) return;
    // openStayShown has just confirmed this cell holds a night, so nightAt is not null here.
    const int i = w->FJHCombox->findText(m_model->nightAt(cell)->room);
    // The check-out window does not list the room, so the stay is taken as changed.
    if (i < 0)
        ShowInfo(kStayChangedMessage);
    else
        w->FJHCombox->setCurrentIndex(i);
}

void TFRoomChart::showGuestAt(const QModelIndex &cell) {
    // On a stay cell the double-click opens the guest record, so this menu entry reuses it.
    ChartViewDblClick(cell);
}

} // namespace lumvard::bookings
