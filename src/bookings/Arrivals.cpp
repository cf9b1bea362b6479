/*
 * Builds the "今日抵离" window from three queries on the shared database connection, each shown in its
 * own grid. QArrive lists open bookings due today or earlier together with tonight's reservations.
 * QLeave lists stays whose last planned night was yesterday, and QOver lists stays whose last
 * planned night was earlier than that. BSXClick reads all three again, keeps each grid's
 * highlighted key, then refills the move-to rooms (arrivalMoved) and the new departure date
 * (stayMoved); ReadAgain also calls it. Each action rereads the highlighted booking, asks the
 * operator, writes and calls BSXClick. m_stayGrid is the stay list that got focus last, and "续住"
 * acts on its row.
 */
#include "bookings/Arrivals.h"
#include "bookings/StayDeparture.h"

#include "bookings/BookingCheckIn.h"
#include "data/AppContext.h"
#include "data/DM.h"
#include "data/calendar/RoomNights.h"
#include "data/rooms/RoomStatus.h"
#include "data/security/RightsTable.h"
#include "foundation/Clock.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/FormParts.h"
#include "platform/gui/ReadAgain.h"
#include "platform/gui/WindowOpener.h"
#include "reservations/ZRroom.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::bookings {

using platform::AddToolButton;
using platform::Guarded;
using platform::Named;

namespace {

// The take-up window's menu item ("预定转入住").
const QString kTakeUpItem = QStringLiteral("MenuItem14");

// Shown when an action finds no highlighted arrival (highlightedArrival) or no highlighted stay
// (BExtendClick).
const QString kNoArrival = QStringLiteral("请先选中一个抵店的预订!");
const QString kNoStay = QStringLiteral("请先选中要续住的住客!");

// Formatter for the stored day columns ARRIVE and LEAVE; it ignores its second argument.
QString dayText(const QVariant &v, const QString &) {
    return formatDate(DayFromStorage(v));
}

// The arrivals: the open bookings due today or earlier, and the open reservations (of tonight) with
// the night they hold. KEYNO tells the two apart (their numbers may coincide).
const QString kArrivals = QStringLiteral(
    "Select '预订' || F109_01 as KEYNO, F109_01 as NO, '预订' as KIND, F109_02 as ROOM, F109_04 as GUEST, "
    "F109_05 as PHONE, F109_03 as ARRIVE, F109_10 as LEAVE, F109_09 as DEPOSIT, F109_14 as NOTE "
    "From YDDK Where F109_11=:open and F109_03<=:today "
    "union all "
    "Select '预定' || F106_01, F106_01, '预定', F106_03, F106_04, F106_09, N.NIGHT, NULL, F106_08, '' "
    "From KRYDK left join (Select F110_04 as HOLDER, min(F110_02) as NIGHT From FJRQK Where "
    "F110_03=:reservation "
    "group by F110_04) N on N.HOLDER=KRYDK.F106_01 Where F106_13=:reserved "
    "order by ARRIVE, ROOM");

// The open stays with their last night planned (not those an overstay is carried over); LAST is that
// night, so the planned departure is the day after it.
QString staysSql() {
    // PlannedNightsOnly's fragment is placed right after F110_03=:stay inside the subquery, so it
    // narrows the nights that max() sees. Callers append their own "and N.LAST…" condition and
    // ordering, which is why the statement ends on the open-stay filter F104_16=:open.
    return QStringLiteral(
               "Select RZK.F104_01, RZK.F104_02, RZK.F104_03, RZK.F104_09, RZK.F104_07, RZK.F104_15, "
               "N.LAST From RZK join (Select F110_04 as HOLDER, max(F110_02) as LAST From FJRQK Where "
               "F110_03=:stay%1 group by F110_04) N on N.HOLDER=RZK.F104_01 Where RZK.F104_16=:open")
        .arg(PlannedNightsOnly(FDM().DBConn));
}

// Shared by LeaveGrid and OverGrid. LAST is the last night held, so the 预离日期 column shows the day
// after it: a last night on day N shows day N+1.
QList<platform::GridColumn> stayColumns() {
    return {{QStringLiteral("F104_02"), QStringLiteral("房间号"), 60},
            {QStringLiteral("F104_09"), QStringLiteral("客人姓名"), 80},
            {QStringLiteral("F104_03"), QStringLiteral("类别"), 70},
            {QStringLiteral("F104_15"), QStringLiteral("入住时间"), 140},
            {QStringLiteral("LAST"), QStringLiteral("预离日期"), 90,
             [](const QVariant &v, const QString &) { return formatDate(DayFromStorage(v).addDays(1)); }},
            {QStringLiteral("F104_07"), QStringLiteral("押金"), 80, {}, {}, true, 2},
            {QStringLiteral("F104_01"), QStringLiteral("入住流水号"), 80}};
}

// Creates a named grid bound to the query. The key field identifies rows for currentKeyValue and
// locate; ArriveGrid uses KEYNO because a booking and a reservation may share a number.
platform::DataGrid *grid(const QString &name, platform::Query &q, const QList<platform::GridColumn> &columns,
                         const QString &key) {
    auto *g = Named(new platform::DataGrid, name);
    g->setColumns(columns);
    g->setKeyField(key);
    g->setQuery(&q);
    return g;
}

// Wraps one widget in a titled group box, used for each of the three lists.
QGroupBox *box(const QString &title, QWidget *content) {
    auto *b = new QGroupBox(title);
    auto *l = new QVBoxLayout(b);
    l->addWidget(content);
    return b;
}

// The record of the grid's highlighted row; -1 when no row is highlighted.
int highlightedRecord(const platform::DataGrid *g) {
    // Both conditions must hold: a current cell whose row is no longer selected (for example after
    // a ctrl-click) counts as no highlight.
    const QModelIndex current = g->currentIndex();
    if (!current.isValid() || !g->selectionModel()->isRowSelected(current.row(), {})) return -1;
    // Maps the grid row to the query's record, so callers read fields with Query::value(record,
    // field).
    return g->recordOfGridRow(current.row());
}

} // namespace

TFArrivals::TFArrivals(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFArrivals"));
    setWindowTitle(QStringLiteral("今日抵离"));
    TFDM &dm = FDM();
    // All three lists read through the one connection that the actions also write through.
    for (platform::Query *q : {&QArrive, &QLeave, &QOver})
        q->setConnection(&dm.DBConn);

    auto *toolbar = new QHBoxLayout;
    BCheckIn = AddToolButton(this, toolbar, QStringLiteral("BCheckIn"), QStringLiteral("办理入住"),
                             QStringLiteral("为选中的预订或预定办理入住..."));
    BNoShow = AddToolButton(this, toolbar, QStringLiteral("BNoShow"), QStringLiteral("未到"),
                            QStringLiteral("抵店日已过的预订记为未到..."));
    BMove = AddToolButton(this, toolbar, QStringLiteral("BMove"), QStringLiteral("换房"),
                          QStringLiteral("把选中的预订换到右边的房间..."));
    // CBRoom sits next to BMove and holds the move-to room for it; DTLeave sits next to BExtend
    // and holds its new date.
    CBRoom = Named(new QComboBox, QStringLiteral("CBRoom"));
    CBRoom->setMinimumWidth(80);
    toolbar->addWidget(CBRoom);
    toolbar->addSpacing(16);
    BExtend = AddToolButton(this, toolbar, QStringLiteral("BExtend"), QStringLiteral("续住"),
                            QStringLiteral("把选中住客的预离日期改为右边的日期..."));
    DTLeave = Named(new QDateEdit, QStringLiteral("DTLeave"));
    DTLeave->setCalendarPopup(true);
    DTLeave->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    toolbar->addWidget(DTLeave);
    toolbar->addSpacing(16);
    BSX = AddToolButton(this, toolbar, QStringLiteral("BSX"), QStringLiteral("刷新"));
    TeThemeSpeedButton4 =
        AddToolButton(this, toolbar, QStringLiteral("TeThemeSpeedButton4"), QStringLiteral("退出"));
    toolbar->addStretch(1);

    ArriveGrid = grid(QStringLiteral("ArriveGrid"), QArrive,
                      {{QStringLiteral("ROOM"), QStringLiteral("房间号"), 60},
                       {QStringLiteral("KIND"), QStringLiteral("类型"), 50},
                       {QStringLiteral("GUEST"), QStringLiteral("客人姓名"), 80},
                       {QStringLiteral("PHONE"), QStringLiteral("联系电话"), 100},
                       {QStringLiteral("ARRIVE"), QStringLiteral("抵店日期"), 90, dayText},
                       {QStringLiteral("LEAVE"), QStringLiteral("离店日期"), 90, dayText},
                       {QStringLiteral("DEPOSIT"), QStringLiteral("定金"), 80, {}, {}, true, 2},
                       {QStringLiteral("NOTE"), QStringLiteral("备注"), 120},
                       {QStringLiteral("NO"), QStringLiteral("单号"), 80}},
                      QStringLiteral("KEYNO"));
    LeaveGrid = grid(QStringLiteral("LeaveGrid"), QLeave, stayColumns(), QStringLiteral("F104_01"));
    OverGrid = grid(QStringLiteral("OverGrid"), QOver, stayColumns(), QStringLiteral("F104_01"));
    // Until a stay list gets focus, "续住" and DTLeave follow the departures list.
    m_stayGrid = LeaveGrid;

    auto *stays = new QHBoxLayout;
    stays->addWidget(box(QStringLiteral("今日离店"), LeaveGrid));
    stays->addWidget(box(QStringLiteral("超期未离"), OverGrid));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addWidget(box(QStringLiteral("今日抵店"), ArriveGrid), 1);
    layout->addLayout(stays, 1);

    connect(BCheckIn, &QToolButton::clicked, this, Guarded(this, &TFArrivals::BCheckInClick));
    connect(BNoShow, &QToolButton::clicked, this, Guarded(this, &TFArrivals::BNoShowClick));
    connect(BMove, &QToolButton::clicked, this, Guarded(this, &TFArrivals::BMoveClick));
    connect(BExtend, &QToolButton::clicked, this, Guarded(this, &TFArrivals::BExtendClick));
    connect(BSX, &QToolButton::clicked, this, Guarded(this, &TFArrivals::BSXClick));
    connect(TeThemeSpeedButton4, &QToolButton::clicked, this, [this] { platform::CloseWindow(this); });
    // Moving through the arrivals refills CBRoom with the rooms the newly highlighted booking may
    // move to.
    connect(&QArrive, &platform::Query::currentChanged, this,
            [this] { runGuarded([this] { arrivalMoved(); }); });
    // The stay list the operator works in is the one clicked or tabbed into last (its focus), not the
    // one whose cursor moved: a list read again moves its cursor by itself.
    for (platform::DataGrid *g : {LeaveGrid, OverGrid}) {
        // Focus-in (see eventFilter) or a double-click makes this list the one "续住" works on.
        g->installEventFilter(this);
        g->setDoubleClickHandler([this, g] { stayMoved(g); });
    }
    // Only the list in use updates DTLeave, so the other list's cursor moving during a reread does
    // not overwrite the operator's date.
    connect(&QLeave, &platform::Query::currentChanged, this, [this] {
        if (m_stayGrid == LeaveGrid) runGuarded([this] { stayMoved(LeaveGrid); });
    });
    connect(&QOver, &platform::Query::currentChanged, this, [this] {
        if (m_stayGrid == OverGrid) runGuarded([this] { stayMoved(OverGrid); });
    });
    // ReadAgain calls BSXClick to read the lists again; BSXClick tells it of each read through
    // noteRead.
    m_readAgain = new platform::ReadAgain(this, dm.DBConn, [this] { BSXClick(); });

    resize(900, 620);
    // The first read waits until the window is first shown.
    platform::OnFirstShow(this, [this] { runGuarded([this] { BSXClick(); }); });
}

// The query members are destroyed before the QWidget base deletes the child grids. The grids are
// therefore detached first, and the queries' signals are blocked so currentChanged cannot reach
// the handlers of a half-destroyed window.
TFArrivals::~TFArrivals() {
    for (platform::DataGrid *g : {ArriveGrid, LeaveGrid, OverGrid})
        g->setQuery(nullptr);
    for (platform::Query *q : {&QArrive, &QLeave, &QOver})
        q->blockSignals(true);
}

bool TFArrivals::eventFilter(QObject *watched, QEvent *event) {
    // The lambda runs at once, so capturing by reference is enough.
    if (event->type() == QEvent::FocusIn && (watched == LeaveGrid || watched == OverGrid))
        runGuarded([&] { stayMoved(static_cast<platform::DataGrid *>(watched)); });
    // The focus event is still passed on to the base, so the grid receives it as usual.
    return QWidget::eventFilter(watched, event);
}

// Reads all three lists again, keeping each grid's highlighted row where it is still listed, then
// updates the controls that depend on the highlighted rows.
void TFArrivals::BSXClick() {
    TFDM &dm = FDM();
    const QDate today = Today();
    // The rows highlighted stay highlighted while they are listed.
    const QVariant arrival = ArriveGrid->currentKeyValue(), leaving = LeaveGrid->currentKeyValue(),
                   over = OverGrid->currentKeyValue();
    // A new planned departure is tomorrow at the earliest; the highlighted stay's moves it on below.
    DTLeave->setMinimumDate(today.addDays(1));
    // Also pulls a date left from an earlier day forward, so the field never offers today or an
    // earlier day.
    if (DTLeave->date() <= today) DTLeave->setDate(today.addDays(1));
    // Bookings still in BookingStatus::Open and due today or earlier; reservation nights of kind
    // Reservation; reservations whose F106_13 is "否".
    dm.OpenSql(QArrive, kArrivals,
               {{QStringLiteral("open"), BookingStatus::Open},
                {QStringLiteral("today"), NightText(today)},
                {QStringLiteral("reservation"), NightKind::Reservation},
                {QStringLiteral("reserved"), QStringLiteral("否")}});
    // One parameter map serves both stay lists. With today as day 10, :last is day 9: a last night
    // on day 9 means departure today, which goes to QLeave; a last night on day 8 or earlier goes
    // to QOver.
    const QVariantMap stays{{QStringLiteral("stay"), NightKind::Stay},
                            {QStringLiteral("open"), QStringLiteral("否")},
                            {QStringLiteral("last"), NightText(today.addDays(-1))}};
    dm.OpenSql(QLeave, staysSql() + QStringLiteral(" and N.LAST=:last order by RZK.F104_02"), stays);
    dm.OpenSql(QOver, staysSql() + QStringLiteral(" and N.LAST<:last order by N.LAST, RZK.F104_02"), stays);
    // Marks the time of this read for ReadAgain.
    m_readAgain->noteRead();
    // The keys were taken before OpenSql replaced the rows; locating them restores each highlight
    // when that row is still listed.
    if (!arrival.isNull()) QArrive.locate(QStringLiteral("KEYNO"), arrival);
    if (!leaving.isNull()) QLeave.locate(QStringLiteral("F104_01"), leaving);
    if (!over.isNull()) QOver.locate(QStringLiteral("F104_01"), over);
    // Refreshes CBRoom and DTLeave for the rows highlighted after the reread.
    arrivalMoved();
    stayMoved(m_stayGrid);
}

// Takes the kind, number and room from the query record behind the highlighted row, trimmed; with
// no highlighted row it tells the operator and returns nothing.
std::optional<TFArrivals::Arrival> TFArrivals::highlightedArrival() const {
    const int row = highlightedRecord(ArriveGrid);
    if (row < 0) {
        ShowInfo(kNoArrival);
        return std::nullopt;
    }
    auto value = [&](const char *f) {
        return QArrive.value(row, QArrive.fieldIndex(QLatin1String(f))).toString().trimmed();
    };
    return Arrival{value("KIND"), value("NO"), value("ROOM")};
}

std::optional<Booking> TFArrivals::highlightedBooking() {
    const std::optional<Arrival> a = highlightedArrival();
    if (!a) return std::nullopt;
    // Read from the database now rather than from the list, because another workstation may have
    // changed the booking since the list was read.
    std::optional<Booking> b = ReadBooking(FDM().DBConn, a->number);
    if (!b || b->status != BookingStatus::Open) {
        ShowInfo(kBookingChangedMessage);
        // Reads the lists again so the stale row disappears or shows its new state.
        BSXClick();
        return std::nullopt;
    }
    return b;
}

QString TFArrivals::highlightedStay(QDate *plannedDeparture) const {
    // Uses the query behind the stay list used last; with no highlighted row it returns an empty
    // string and tells nobody, so callers decide whether to speak.
    const platform::Query &q = m_stayGrid == OverGrid ? QOver : QLeave;
    const int row = highlightedRecord(m_stayGrid);
    if (row < 0) return {};
    if (plannedDeparture)
        *plannedDeparture = DayFromStorage(q.value(row, q.fieldIndex(QStringLiteral("LAST")))).addDays(1);
    return q.value(row, q.fieldIndex(QStringLiteral("F104_01"))).toString().trimmed();
}

void TFArrivals::arrivalMoved() {
    // The rooms the highlighted booking may move to: free for all its nights.
    CBRoom->clear();
    // With no row, or a reservation highlighted, the combo stays empty, and BMoveClick then
    // reports that there is no free room.
    const int row = highlightedRecord(ArriveGrid);
    if (row < 0 ||
        QArrive.value(row, QArrive.fieldIndex(QStringLiteral("KIND"))).toString() != NightKind::Booking)
        return;
    const std::optional<Booking> b = ReadBooking(
        FDM().DBConn, QArrive.value(row, QArrive.fieldIndex(QStringLiteral("NO"))).toString().trimmed());
    if (!b) return;
    // A booking that arrives late needs free rooms only from today. For example, arriving three
    // days ago and leaving in two days, the rooms must be free for today and tomorrow.
    const QDate from = std::max(b->arrival, Today());
    // Rooms free for every night in [from, departure) and whose status is vacant now.
    const SqlFilter free =
        FreeForNights(QStringLiteral("F103_01"), QStringLiteral("free"), from, b->departure);
    QSqlQuery q = FDM().DBConn.run(QStringLiteral("Select F103_01 from FJK Where F103_04=:vacant and ") +
                                       free.sql + QStringLiteral(" order by F103_01"),
                                   [&] {
                                       // The filter's own parameters are merged with :vacant into
                                       // one map for the statement.
                                       QVariantMap p = free.params;
                                       p.insert(QStringLiteral("vacant"), RoomStatusWord::Vacant);
                                       return p;
                                   }());
    while (q.next())
        CBRoom->addItem(q.value(0).toString().trimmed());
    q.finish();
}

// Records the list as the one in use even when no row in it is highlighted.
void TFArrivals::stayMoved(platform::DataGrid *grid) {
    m_stayGrid = grid;
    QDate planned;
    if (highlightedStay(&planned).isEmpty()) return;
    DTLeave->setMinimumDate(Today().addDays(1));
    // The day after the later of the planned departure and today. A stay due out today gets
    // tomorrow; an overstay planned three days ago also gets tomorrow.
    DTLeave->setDate(std::max(planned, Today()).addDays(1));
}

void TFArrivals::BCheckInClick() {
    const std::optional<Arrival> a = highlightedArrival();
    if (!a) return;
    // A reservation is taken up in the reservations window by picking its room. If the pick fails,
    // the room is no longer reserved, so the operator is told and the lists are read again.
    if (a->kind == NightKind::Reservation) {
        // A reservation of tonight is taken up where reservations are: its room picked there.
        auto *takeUp = platform::OpenWindow<reservations::TFZRroom>(kTakeUpItem);
        if (!takeUp) return; // no right to it: the operator was told
        if (!takeUp->pickRow(a->room)) {
            ShowInfo(QStringLiteral("房间%1已不是预定房,请刷新后重试!").arg(a->room));
            BSXClick();
        }
        return;
    }
    const std::optional<Booking> b = highlightedBooking();
    // OpenCheckInForBooking checks that the booked room is ready and tells the operator when it is
    // not.
    if (b) OpenCheckInForBooking(*b);
}

void TFArrivals::BNoShowClick() {
    // Needs the right attached to the BNoShow button's name.
    if (!MayRun(this, "BNoShow")) return;
    const std::optional<Arrival> a = highlightedArrival();
    if (!a) return;
    if (a->kind == NightKind::Reservation) {
        ShowInfo(QStringLiteral("当日预定(预定单%1)请在“取消预定”中取消!").arg(a->number));
        return;
    }
    const std::optional<Booking> b = highlightedBooking();
    if (!b) return;
    // Only a booking whose arrival day has passed counts as not arrived.
    if (b->arrival >= Today()) {
        ShowInfo(QStringLiteral("预订单%1今天抵店,还不能记为未到!").arg(b->number));
        return;
    }
    // A deposit held is kept as forfeited income, from the amount the operator is told.
    const DepositOutcome kept{BookingCarry(FDM().DBConn, b->number), AppContext().OperatorCode, true};
    QString question =
        QStringLiteral("预订单%1(%2 %3)记为未到并释放房间吗?").arg(b->number, b->room, b->guest);
    // The amount is compared in cents, so a balance that rounds to zero adds no deposit line to
    // the question.
    if (ToCents(kept.seen) > 0)
        question +=
            QStringLiteral("\n已收定金%1元不退,记为定金没收。").arg(QString::number(kept.seen, 'f', 2));
    if (!AskConfirm(question)) return;
    // MarkNoShow returns false when the booking changed meanwhile. The lists are read again in
    // either case.
    if (!MarkNoShow(FDM().DBConn, b->number, Today(), kept)) ShowInfo(kBookingChangedMessage);
    BSXClick();
}

void TFArrivals::BMoveClick() {
    if (!MayRun(this, "BMove")) return;
    const std::optional<Arrival> a = highlightedArrival();
    if (!a) return;
    if (a->kind == NightKind::Reservation) {
        ShowInfo(QStringLiteral("当日预定(预定单%1)不能在这里换房!").arg(a->number));
        return;
    }
    const std::optional<Booking> b = highlightedBooking();
    if (!b) return;
    // CBRoom holds only the rooms arrivalMoved found free, so an empty combo means there is
    // nowhere to move.
    const QString room = CBRoom->currentText().trimmed();
    if (room.isEmpty()) {
        ShowInfo(QStringLiteral("没有可换的空房!"));
        return;
    }
    // Choosing the booking's own room does nothing and asks nothing.
    if (room == b->room) return;
    if (!AskConfirm(
            QStringLiteral("将预订单%1(%2)从房间%3换到房间%4吗?").arg(b->number, b->guest, b->room, room)))
        return;
    // Into a room of another category: the booked price or the new room's, as the operator says.
    const std::optional<RoomOffer> offer = OtherCategory(FDM().DBConn, room, b->room);
    // The price question is asked only when OtherCategory returns an offer; otherwise the booking
    // keeps its booked price.
    const bool takeNewPrice = offer && AskConfirm(NewPriceQuestion(room, *offer, b->price));
    try {
        // The booking keeps its dates and changes only its room.
        if (!MoveBooking(FDM().DBConn, *b, room, b->arrival, b->departure, takeNewPrice))
            ShowInfo(kBookingChangedMessage);
    } catch (const Error &e) { // a night held (a late arrival's from tonight on)
        // Shown as information, and the lists are read again below whatever the outcome.
        ShowInfo(e.message());
    }
    BSXClick();
}

void TFArrivals::BExtendClick() {
    if (!MayRun(this, "BExtend")) return;
    QDate planned;
    const QString stay = highlightedStay(&planned);
    if (stay.isEmpty()) {
        ShowInfo(kNoStay);
        return;
    }
    // AskAndMoveDeparture asks the operator and moves the stay from its planned departure to the
    // chosen date; the lists are read again afterwards.
    AskAndMoveDeparture(stay, planned, DTLeave->date());
    BSXClick();
}

} // namespace lumvard::bookings
