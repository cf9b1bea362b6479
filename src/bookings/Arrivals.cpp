#include "bookings/Arrivals.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/rooms/RoomStatus.h"
#include "foundation/Clock.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "frontdesk/DJroom.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/FormParts.h"
#include "platform/gui/WindowOpener.h"

#include <QComboBox>
#include <QDateEdit>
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

// The check-in window's menu item.
const QString kCheckInItem = QStringLiteral("MenuItem17");

QString dayText(const QVariant &v, const QString &) {
    return formatDate(DayFromStorage(v));
}

// The open stays with their last night held; LAST is that night, so the planned departure is the day
// after it.
const QString kStays = QStringLiteral(
    "Select RZK.F104_01, RZK.F104_02, RZK.F104_03, RZK.F104_09, RZK.F104_07, RZK.F104_15, N.LAST From RZK "
    "join (Select F110_04 as HOLDER, max(F110_02) as LAST From FJRQK Where F110_03=:stay group by F110_04) N "
    "on N.HOLDER=RZK.F104_01 Where RZK.F104_16=:open");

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

platform::DataGrid *grid(const QString &name, platform::Query &q, const QList<platform::GridColumn> &columns,
                         const QString &key) {
    auto *g = Named(new platform::DataGrid, name);
    g->setColumns(columns);
    g->setKeyField(key);
    g->setQuery(&q);
    return g;
}

QGroupBox *box(const QString &title, QWidget *content) {
    auto *b = new QGroupBox(title);
    auto *l = new QVBoxLayout(b);
    l->addWidget(content);
    return b;
}

} // namespace

TFArrivals::TFArrivals(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFArrivals"));
    setWindowTitle(QStringLiteral("今日抵离"));
    TFDM &dm = FDM();
    for (platform::Query *q : {&QArrive, &QLeave, &QOver})
        q->setConnection(&dm.DBConn);

    auto *toolbar = new QHBoxLayout;
    BCheckIn = AddToolButton(this, toolbar, QStringLiteral("BCheckIn"), QStringLiteral("办理入住"),
                             QStringLiteral("为选中的预订办理入住..."));
    BNoShow = AddToolButton(this, toolbar, QStringLiteral("BNoShow"), QStringLiteral("未到"),
                            QStringLiteral("抵店日已过的预订记为未到..."));
    BMove = AddToolButton(this, toolbar, QStringLiteral("BMove"), QStringLiteral("换房"),
                          QStringLiteral("把选中的预订换到右边的房间..."));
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
                      {{QStringLiteral("F109_02"), QStringLiteral("房间号"), 60},
                       {QStringLiteral("F109_04"), QStringLiteral("客人姓名"), 80},
                       {QStringLiteral("F109_05"), QStringLiteral("联系电话"), 100},
                       {QStringLiteral("F109_03"), QStringLiteral("抵店日期"), 90, dayText},
                       {QStringLiteral("F109_10"), QStringLiteral("离店日期"), 90, dayText},
                       {QStringLiteral("F109_09"), QStringLiteral("定金"), 80, {}, {}, true, 2},
                       {QStringLiteral("F109_14"), QStringLiteral("备注"), 120},
                       {QStringLiteral("F109_01"), QStringLiteral("预订单号"), 80}},
                      QStringLiteral("F109_01"));
    LeaveGrid = grid(QStringLiteral("LeaveGrid"), QLeave, stayColumns(), QStringLiteral("F104_01"));
    OverGrid = grid(QStringLiteral("OverGrid"), QOver, stayColumns(), QStringLiteral("F104_01"));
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
    connect(&QArrive, &platform::Query::currentChanged, this,
            [this] { runGuarded([this] { arrivalMoved(); }); });
    connect(&QLeave, &platform::Query::currentChanged, this,
            [this] { runGuarded([this] { stayMoved(LeaveGrid); }); });
    connect(&QOver, &platform::Query::currentChanged, this,
            [this] { runGuarded([this] { stayMoved(OverGrid); }); });
    for (platform::DataGrid *g : {LeaveGrid, OverGrid})
        g->setDoubleClickHandler([this, g] { stayMoved(g); });

    resize(900, 620);
    platform::OnFirstShow(this, [this] { runGuarded([this] { BSXClick(); }); });
}

TFArrivals::~TFArrivals() {
    for (platform::DataGrid *g : {ArriveGrid, LeaveGrid, OverGrid})
        g->setQuery(nullptr);
    for (platform::Query *q : {&QArrive, &QLeave, &QOver})
        q->blockSignals(true);
}

void TFArrivals::BSXClick() {
    TFDM &dm = FDM();
    const QDate today = Today();
    // A new planned departure is tomorrow at the earliest; the highlighted stay's moves it on below.
    DTLeave->setMinimumDate(today.addDays(1));
    if (DTLeave->date() <= today) DTLeave->setDate(today.addDays(1));
    dm.OpenSql(QArrive,
               QStringLiteral(
                   "Select * From YDDK Where F109_11=:open and F109_03<=:today order by F109_03, F109_02"),
               {{QStringLiteral("open"), BookingStatus::Open}, {QStringLiteral("today"), NightText(today)}});
    const QVariantMap stays{{QStringLiteral("stay"), NightKind::Stay},
                            {QStringLiteral("open"), QStringLiteral("否")},
                            {QStringLiteral("last"), NightText(today.addDays(-1))}};
    dm.OpenSql(QLeave, kStays + QStringLiteral(" and N.LAST=:last order by RZK.F104_02"), stays);
    dm.OpenSql(QOver, kStays + QStringLiteral(" and N.LAST<:last order by N.LAST, RZK.F104_02"), stays);
    arrivalMoved();
    stayMoved(m_stayGrid);
}

std::optional<Booking> TFArrivals::highlightedArrival() const {
    const QVariant key = ArriveGrid->currentKeyValue();
    if (key.isNull()) return std::nullopt;
    return ReadBooking(FDM().DBConn, key.toString().trimmed());
}

QString TFArrivals::highlightedStay(QDate *plannedDeparture) const {
    const platform::Query &q = m_stayGrid == OverGrid ? QOver : QLeave;
    const int row = q.isActive() ? q.currentRow() : -1;
    if (row < 0) return {};
    if (plannedDeparture)
        *plannedDeparture = DayFromStorage(q.value(row, q.fieldIndex(QStringLiteral("LAST")))).addDays(1);
    return q.value(row, q.fieldIndex(QStringLiteral("F104_01"))).toString().trimmed();
}

void TFArrivals::arrivalMoved() {
    // The rooms the highlighted booking may move to: free for all its nights.
    CBRoom->clear();
    const std::optional<Booking> b = highlightedArrival();
    if (!b) return;
    const QDate from = std::max(b->arrival, Today());
    const SqlFilter free =
        FreeForNights(QStringLiteral("F103_01"), QStringLiteral("free"), from, b->departure);
    QSqlQuery q = FDM().DBConn.run(QStringLiteral("Select F103_01 from FJK Where F103_04=:vacant and ") +
                                       free.sql + QStringLiteral(" order by F103_01"),
                                   [&] {
                                       QVariantMap p = free.params;
                                       p.insert(QStringLiteral("vacant"), RoomStatusWord::Vacant);
                                       return p;
                                   }());
    while (q.next())
        CBRoom->addItem(q.value(0).toString().trimmed());
    q.finish();
}

void TFArrivals::stayMoved(platform::DataGrid *grid) {
    m_stayGrid = grid;
    QDate planned;
    if (highlightedStay(&planned).isEmpty()) return;
    DTLeave->setMinimumDate(Today().addDays(1));
    DTLeave->setDate(std::max(planned, Today()).addDays(1));
}

void TFArrivals::BCheckInClick() {
    const std::optional<Booking> b = highlightedArrival();
    if (!b) return;
    if (b->status != BookingStatus::Open) {
        ShowInfo(kBookingChangedMessage);
        BSXClick();
        return;
    }
    // The room must be vacant now: a guest who overstays in it has to leave (or the booking move) first.
    QSqlQuery q = FDM().DBConn.run(QStringLiteral("Select F103_04 from FJK Where F103_01=:room"),
                                   {{QStringLiteral("room"), b->room}});
    const QString status = q.next() ? q.value(0).toString().trimmed() : QString();
    q.finish();
    if (status != RoomStatusWord::Vacant) {
        ShowInfo(QStringLiteral("房间%1现在是\"%2\",不能入住!\n可先把预订换到其他空房(换房)。")
                     .arg(b->room, status));
        return;
    }
    auto *checkIn = platform::OpenWindow<frontdesk::TFDJroom>(kCheckInItem);
    if (!checkIn->startFromBooking(*b))
        ShowInfo(QStringLiteral("房间%1的以后几晚已被占用,请在入住登记中另选房间或改预离日期!").arg(b->room));
}

void TFArrivals::BNoShowClick() {
    const std::optional<Booking> b = highlightedArrival();
    if (!b) return;
    if (b->arrival >= Today()) {
        ShowInfo(QStringLiteral("预订单%1今天抵店,还不能记为未到!").arg(b->number));
        return;
    }
    // A deposit held is kept as forfeited income, from the amount the operator is told.
    const DepositOutcome kept{BookingCarry(FDM().DBConn, b->number), AppContext().OperatorCode, true};
    QString question =
        QStringLiteral("预订单%1(%2 %3)记为未到并释放房间吗?").arg(b->number, b->room, b->guest);
    if (ToCents(kept.seen) > 0)
        question +=
            QStringLiteral("\n已收定金%1元不退,记为定金没收。").arg(QString::number(kept.seen, 'f', 2));
    if (!AskConfirm(question)) return;
    if (!MarkNoShow(FDM().DBConn, b->number, Today(), kept)) ShowInfo(kBookingChangedMessage);
    BSXClick();
}

void TFArrivals::BMoveClick() {
    const std::optional<Booking> b = highlightedArrival();
    if (!b) return;
    const QString room = CBRoom->currentText().trimmed();
    if (room.isEmpty()) {
        ShowInfo(QStringLiteral("没有可换的空房!"));
        return;
    }
    if (room == b->room) return;
    if (!AskConfirm(
            QStringLiteral("将预订单%1(%2)从房间%3换到房间%4吗?").arg(b->number, b->guest, b->room, room)))
        return;
    try {
        if (!MoveBooking(FDM().DBConn, *b, room, b->arrival, b->departure)) ShowInfo(kBookingChangedMessage);
    } catch (const NightTaken &e) {
        ShowInfo(e.message());
    }
    BSXClick();
}

void TFArrivals::BExtendClick() {
    QDate planned;
    const QString stay = highlightedStay(&planned);
    if (stay.isEmpty()) return;
    const QDate departure = DTLeave->date();
    if (departure == planned) return;
    if (!AskConfirm(QStringLiteral("将入住%1的预离日期从%2改为%3吗?")
                        .arg(stay, formatDate(planned), formatDate(departure))))
        return;
    try {
        if (!MoveDeparture(FDM().DBConn, stay, planned, departure, Today()))
            ShowInfo(QStringLiteral("该住客已被其他工作站修改或结帐,请刷新后重试!"));
    } catch (const NightTaken &e) {
        ShowInfo(e.message());
    }
    BSXClick();
}

} // namespace lumvard::bookings
