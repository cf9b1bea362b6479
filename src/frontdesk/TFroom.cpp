/*
 * Settles a stay at checkout. Choosing a room loads its open RZK check-in into Q104, counts the
 * days and the room charge up to now, and reads what was paid in and charged (m_account) to show
 * the amount due. It then appends an unposted KRXFK row to the shared FDM().QADOQ, and
 * m_preparedFor records which check-in that row belongs to. The refund table lets the operator
 * change each method's refund amount and how it goes back, and each change recomputes what the
 * guest owes, while SS gives the change to hand over. "结帐" books through SettleStay only while the
 * prepared row matches the check-in shown; "帐单" prints afterwards, and "刷新" or a new room choice
 * drops the prepared row.
 */
#include "frontdesk/TFroom.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/rooms/RoomStatus.h"
#include "data/security/RightsTable.h"
#include "data/stays/FrontDesk.h"
#include "foundation/Clock.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "frontdesk/JZReport.h"
#include "frontdesk/JZTS.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/FormParts.h"
#include "rooms/Editstatus.h"
#include "rooms/RZZL.h"
#include "sales/EntryFields.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::frontdesk {

using platform::AddToolButton;
using platform::CloseWindow;
using platform::EntryKeys;
using platform::Guarded;
using platform::Named;
using platform::NumberOf;
using platform::Refocus;

namespace {

// An open check-in is one whose F104_16 is 否; the same query serves both the bill's Q104 and the
// separate QLook.
const QString kOpenCheckInSql = QStringLiteral("Select * From RZK Where F104_16=:open and F104_02=:room");
// Reopens QADOQ on KRXFK with a filter on the room 'A', so the dataset has the table's fields
// ready for the append in FJHComboxChange.
const QString kNoRowSql = QStringLiteral("Select * from KRXFK Where F105_02='A'");

} // namespace

TFTFDJ::TFTFDJ(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFTFDJ"));
    setWindowTitle(QStringLiteral("退房登记"));
    TFDM &dm = FDM();
    Q104.setConnection(&dm.DBConn);
    QLook.setConnection(&dm.DBConn);

    auto *toolbar = new QHBoxLayout;
    BJZ = AddToolButton(this, toolbar, QStringLiteral("BJZ"), QStringLiteral("结帐"));
    BZD = AddToolButton(this, toolbar, QStringLiteral("BZD"), QStringLiteral("帐单"));
    BSX = AddToolButton(this, toolbar, QStringLiteral("BSX"), QStringLiteral("刷新"));
    TeThemeSpeedButton4 =
        AddToolButton(this, toolbar, QStringLiteral("TeThemeSpeedButton4"), QStringLiteral("退出"));
    toolbar->addStretch(1);

    auto *roomLine = new QHBoxLayout;
    roomLine->addWidget(new QLabel(QStringLiteral("房间号:")));
    FJHCombox = Named(new QComboBox, QStringLiteral("FJHCombox"));
    FJHCombox->setMinimumWidth(100);
    roomLine->addWidget(FJHCombox);
    Blook = Named(new QPushButton(QStringLiteral("查看房客入住信息")), QStringLiteral("Blook"));
    roomLine->addWidget(Blook);
    roomLine->addStretch(1);

    // The grid shows the shared QADOQ, so it displays the prepared settlement row while it is
    // being set up.
    XFGrid = Named(new platform::DataGrid, QStringLiteral("XFGrid"));
    XFGrid->setColumns(
        {{QStringLiteral("F105_01"), QStringLiteral("退房流水号")},
         {QStringLiteral("F105_02"), QStringLiteral("房间号")},
         {QStringLiteral("F105_03"), QStringLiteral("项目类别")},
         {QStringLiteral("F105_04"), QStringLiteral("项目名称")},
         {.field = QStringLiteral("F105_05"), .title = QStringLiteral("实际单价"), .decimals = 2},
         {QStringLiteral("F105_06"), QStringLiteral("住宿天数")},
         {.field = QStringLiteral("F105_07"), .title = QStringLiteral("实收金额"), .decimals = 2},
         {QStringLiteral("F105_08"), QStringLiteral("操作员")},
         {QStringLiteral("F105_09"), QStringLiteral("收银时间")}});
    XFGrid->setHeaderSorting(false);
    XFGrid->setQuery(&dm.QADOQ);
    XFGrid->verticalHeader()->hide();

    auto *results = new QGridLayout;
    // Each result is a read-only, right-aligned field whose label goes in grid column 2·column and
    // whose field goes in 2·column + 1.
    auto result = [&](QLineEdit *&e, const QString &name, const QString &label, int row, int column) {
        e = Named(new QLineEdit, name);
        e->setAlignment(Qt::AlignRight);
        e->setReadOnly(true);
        auto *l = new QLabel(label);
        results->addWidget(l, row, column * 2);
        results->addWidget(e, row, column * 2 + 1);
        return l;
    };
    result(FJ, QStringLiteral("FJ"), QStringLiteral("房价:"), 0, 0);
    result(YSYJ, QStringLiteral("YSYJ"), QStringLiteral("已收押金:"), 0, 1);
    result(ZE, QStringLiteral("ZE"), QStringLiteral("已收总额:"), 0, 2);
    result(RZTS, QStringLiteral("RZTS"), QStringLiteral("住宿天数:"), 1, 0);
    result(ZXF, QStringLiteral("ZXF"), QStringLiteral("住宿费:"), 1, 1);
    result(YS, QStringLiteral("YS"), QStringLiteral("实际应收:"), 1, 2);
    result(YTYJ, QStringLiteral("YTYJ"), QStringLiteral("应退押金:"), 2, 0);
    result(YFK, QStringLiteral("YFK"), QStringLiteral("客人应付:"), 2, 1);
    CBPay = sales::PayMethodBox(QStringLiteral("CBPay"));
    results->addWidget(new QLabel(QStringLiteral("收款方式:")), 2, 4);
    results->addWidget(CBPay, 2, 5);
    result(SS, QStringLiteral("SS"), QStringLiteral("实收:"), 3, 0);
    Lyz = result(YZ, QStringLiteral("YZ"), QStringLiteral("应找:"), 3, 1);
    Lyz->setObjectName(QStringLiteral("Lyz"));
    // SS is the only result the operator types into: leaving it checks the amount, and Return
    // works out the change.
    SS->setReadOnly(false);
    SS->setStyleSheet(QStringLiteral("color: blue;"));
    SS->setToolTip(QStringLiteral("输入实收金额后请按回车..."));
    YZ->setStyleSheet(QStringLiteral("color: red;"));
    auto *keys = new EntryKeys(this);
    keys->onExit(SS, [this] { SSExit(); });
    keys->onReturn(SS, [this] { SSKeyDown(); });

    // What the stay owes, and what was paid in with how it goes back.
    auto table = [](const QString &name, const QStringList &titles) {
        auto *t = Named(new QTableWidget(0, int(titles.size())), name);
        t->setHorizontalHeaderLabels(titles);
        t->verticalHeader()->hide();
        t->horizontalHeader()->setStretchLastSection(true);
        t->setSelectionMode(QAbstractItemView::NoSelection);
        return t;
    };
    XFMX = table(QStringLiteral("XFMX"), {QStringLiteral("项目"), QStringLiteral("金额")});
    XFMX->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FSGrid = table(QStringLiteral("FSGrid"), {QStringLiteral("收款方式"), QStringLiteral("已收金额"),
                                              QStringLiteral("退还方式"), QStringLiteral("退还金额")});
    FSGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    auto *money = new QHBoxLayout;
    auto boxed = [money](const QString &title, QWidget *content, int stretch) {
        auto *box = new QGroupBox(title);
        (new QVBoxLayout(box))->addWidget(content);
        money->addWidget(box, stretch);
    };
    boxed(QStringLiteral("应收明细"), XFMX, 2);
    boxed(QStringLiteral("已收及退还"), FSGrid, 3);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addLayout(roomLine);
    layout->addWidget(XFGrid, 1);
    layout->addLayout(money, 2);
    layout->addLayout(results);

    connect(BJZ, &QToolButton::clicked, this, Guarded(this, &TFTFDJ::BJZClick));
    connect(BZD, &QToolButton::clicked, this, Guarded(this, &TFTFDJ::BZDClick));
    connect(BSX, &QToolButton::clicked, this, Guarded(this, &TFTFDJ::BSXClick));
    connect(TeThemeSpeedButton4, &QToolButton::clicked, this,
            Guarded(this, &TFTFDJ::TeThemeSpeedButton4Click));
    connect(Blook, &QPushButton::clicked, this, Guarded(this, &TFTFDJ::BlookClick));
    connect(FJHCombox, &QComboBox::currentIndexChanged, this, Guarded(this, &TFTFDJ::FJHComboxChange));
    // Every edit of a refund amount cell goes through FSGridChanged; code that refills the grid
    // blocks its signals to avoid this.
    connect(FSGrid, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *item) { runGuarded([&] { FSGridChanged(item); }); });
    resize(760, 560);
    // The room list is loaded on the first show, not in the constructor.
    platform::OnFirstShow(this, [this] { runGuarded([this] { FormShow(); }); });
}

// The grid is detached from the shared QADOQ before the window goes, and the window's own queries
// are silenced.
TFTFDJ::~TFTFDJ() {
    XFGrid->setQuery(nullptr);
    Q104.blockSignals(true);
    QLook.blockSignals(true);
}

// Closing the query discards the appended row that "结帐" never booked.
void TFTFDJ::closeEvent(QCloseEvent *event) {
    // The prepared settlement row is never sent from QADOQ; closing drops it.
    runGuarded([] {
        TFDM &dm = FDM();
        dm.QADOQ.close();
    });
    QWidget::closeEvent(event);
}

// Exactly one open check-in for the chosen room is required; two open rows for the same room count
// as not chosen.
bool TFTFDJ::roomChosen() const {
    return !FJHCombox->currentText().isEmpty() && Q104.isActive() && Q104.recordCount() == 1;
}

// The blocker keeps the clearing and refilling from firing FJHComboxChange, and index -1 leaves no
// room chosen until the operator picks one. A failed query throws instead of leaving a partial
// list. A room with two open check-ins appears twice in the list.
void TFTFDJ::fillRooms() {
    TFDM &dm = FDM();
    const QSignalBlocker block(FJHCombox);
    FJHCombox->clear();
    platform::Query rooms(&dm.DBConn);
    if (!dm.OpenSql(rooms, QStringLiteral("Select F104_02 From RZK Where F104_16=:open"),
                    {{QStringLiteral("open"), QStringLiteral("否")}}))
        throw Error(dm.lastError());
    QStringList items;
    for (int r = 0; r < rooms.recordCount(); ++r)
        items << rooms.displayText(r, 0).trimmed();
    items.sort();
    FJHCombox->addItems(items);
    FJHCombox->setCurrentIndex(-1);
}

// Q104 stays open with whatever rows it found; only one row counts as a usable check-in.
bool TFTFDJ::openCheckIn(const QString &room) {
    TFDM &dm = FDM();
    if (!dm.OpenSql(Q104, kOpenCheckInSql,
                    {{QStringLiteral("open"), QStringLiteral("否")}, {QStringLiteral("room"), room}}))
        throw Error(dm.lastError());
    return Q104.recordCount() == 1;
}

// The form starts with no prepared row and no settlement done.
void TFTFDJ::FormShow() {
    m_settled = false;
    dropPreparedSettlement();
    fillRooms();
}

// m_preparedFor is cleared first, so no check-in matches the prepared row while QADOQ is being
// reset; any pending append is cancelled before the reopen.
void TFTFDJ::dropPreparedSettlement() {
    TFDM &dm = FDM();
    m_preparedFor.clear();
    if (dm.QADOQ.isActive()) dm.QADOQ.cancelUpdates();
    if (!dm.OpenSql(dm.QADOQ, kNoRowSql)) throw Error(dm.lastError());
}

// Any change, including the index set to -1, drops the previous preparation; with an empty room or
// no single open check-in the method stops with nothing prepared.
void TFTFDJ::FJHComboxChange() {
    SS->setFocus();
    const QString room = FJHCombox->currentText();
    // The settlement prepared for the room chosen before goes first: should preparing this room's
    // fail below, nothing is left that "结帐" could book against this room's check-in.
    dropPreparedSettlement();
    if (room.isEmpty()) return;
    if (!openCheckIn(room)) return;

    auto number = [this](const char *name) { return Q104.fieldByName(QLatin1String(name)).asFloat(); };
    const double price = number("F104_06");
    const double deposit = number("F104_07");
    // One time, read once, serves both the days counted and the row's cashier time, so the shown
    // days match the prepared row.
    const QDateTime cashierTime = Now();
    const double days = StayDays(Q104.fieldByName(QStringLiteral("F104_15")).asDateTime(), cashierTime);
    const double charge = RoomCharge(price, days);
    // What the guest paid in for the stay and its charges, as the settlement will find them.
    m_account = ReadStayAccount(FDM().DBConn, Q104.fieldByName(QStringLiteral("F104_01")).asString());
    // m_account and m_due are kept for the refund defaults, the sums and the check in BJZClick;
    // BJZClick passes m_account as what was seen.
    m_due = AmountDue(charge, m_account);
    FJ->setText(formatGeneral(price));
    YSYJ->setText(formatGeneral(deposit));
    ZE->setText(formatPattern(QStringLiteral(",0.00"), m_account.paidIn)); // everything paid in
    RZTS->setText(formatGeneral(days));
    ZXF->setText(formatGeneral(charge));
    YS->setText(formatGeneral(m_due));
    showAccount(charge);
    YZ->clear();

    TFDM &dm = FDM();
    // The settlement number is taken now, but SettleStay may write the next free one; BJZClick
    // copies back the number actually used.
    const QString settlementNo = NextSettlementNumber(dm);
    dm.QADOQ.append();
    auto set = [&dm](const char *name, const QVariant &value) {
        dm.QADOQ.fieldByName(QLatin1String(name)).setValue(value);
    };
    set("F105_01", settlementNo);
    set("F105_02", room);
    set("F105_03", Q104.fieldByName(QStringLiteral("F104_03")).asString());
    set("F105_04", QStringLiteral("住宿费"));
    set("F105_05", price);
    set("F105_06", days);
    set("F105_07", charge);
    set("F105_08", AppContext().OperatorCode);
    set("F105_09", cashierTime);
    // Left unposted: the settlement date is only known when "结帐" is confirmed.
    m_preparedFor = Q104.fieldByName(QStringLiteral("F104_01")).asString();
    m_settled = false;
    SS->setFocus();
}

namespace {
// The amount received: empty or negative is told, a text that is no number goes to the error box.
std::optional<double> amountReceived(QLineEdit *ss) {
    if (!ss->text().trimmed().isEmpty()) NumberOf(ss->text());
    return sales::ReadMoney(ss, {kReceivedRule, false, QStringLiteral("实收金额不正确,请重新录入!")});
}
} // namespace

// Runs only for its message about a refused amount; the value itself is not used here.
void TFTFDJ::SSExit() {
    if (!roomChosen()) return;
    amountReceived(SS);
}

// The change is the amount received less what the guest owes in YFK: received 500 against 320 owed
// gives 180 to hand back; 300 against 320 gives -20, shown as "客人应补: ￥20"; when YFK is -50 (money
// due back), 0 received gives 50 to hand over.
void TFTFDJ::SSKeyDown() {
    const std::optional<double> received = amountReceived(SS);
    if (!received) return;
    const double change = roundMoney(*received - NumberOf(YFK->text()));
    YZ->setText(formatGeneral(change));
    const QString payable = QStringLiteral("￥") + YFK->text().trimmed();
    const QString paid = QStringLiteral("￥") + SS->text().trimmed();
    if (change >= 0)
        TFTS::run(payable, paid, QStringLiteral("应找:"), QStringLiteral("￥") + YZ->text().trimmed(), this);
    else
        TFTS::run(payable, paid, QStringLiteral("客人应补:"),
                  QStringLiteral("￥") + formatGeneral(-change).trimmed(), this);
}

// The refund method combo box sits as a cell widget in the row, not as an item.
QComboBox *TFTFDJ::refundMethodBox(int row) const {
    return qobject_cast<QComboBox *>(FSGrid->cellWidget(row, RefundMethod));
}

// m_refunds is indexed by FSGrid row, so it is emptied together with the rows; the blocker stops
// the removal from reaching FSGridChanged.
void TFTFDJ::clearAccount() {
    const QSignalBlocker quiet(FSGrid);
    XFMX->setRowCount(0);
    FSGrid->setRowCount(0);
    m_refunds.clear();
}

// XFMX lists the room charge first and then each extra charge as "item quantity×price". FSGrid
// gets one row per method paid in, each with a combo box for how the money goes back and the
// default refund from DefaultRefunds. When that list names a method twice, the last amount found
// is used.
void TFTFDJ::showAccount(double roomCharge) {
    clearAccount();
    const QSignalBlocker quiet(FSGrid);
    auto cell = [](const QString &text, bool right) {
        auto *item = new QTableWidgetItem(text);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        if (right) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return item;
    };
    auto owe = [&](const QString &what, double amount) {
        const int row = XFMX->rowCount();
        XFMX->insertRow(row);
        XFMX->setItem(row, 0, cell(what, false));
        XFMX->setItem(row, 1, cell(formatPattern(QStringLiteral("0.00"), amount), true));
    };
    owe(QStringLiteral("住宿费"), roomCharge);
    for (const ExtraCharge &c : m_account.charges)
        owe(QStringLiteral("%1 %2×%3").arg(c.item, formatGeneral(c.quantity), formatGeneral(c.price)),
            c.amount);

    // By default what goes back goes back the way it came in.
    const QList<MethodAmount> refunds = DefaultRefunds(m_account, m_due);
    for (const MethodAmount &held : m_account.paidInByMethod) {
        const int row = FSGrid->rowCount();
        FSGrid->insertRow(row);
        FSGrid->setItem(row, HeldMethod, cell(held.method, false));
        FSGrid->setItem(row, HeldAmount, cell(formatPattern(QStringLiteral("0.00"), held.amount), true));
        QComboBox *how = sales::PayMethodBox(QStringLiteral("CBTH%1").arg(row));
        // The combo box must hold the original method, or setCurrentText could not select it.
        if (how->findText(held.method) < 0) how->addItem(held.method); // a method no longer offered
        how->setCurrentText(held.method);
        FSGrid->setCellWidget(row, RefundMethod, how);
        double back = 0;
        for (const MethodAmount &r : refunds)
            if (r.method == held.method) back = r.amount;
        auto *amount = new QTableWidgetItem(formatPattern(QStringLiteral("0.00"), back));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        FSGrid->setItem(row, RefundAmount, amount);
        m_refunds << back;
    }
    showSums();
}

// Pairs each row's chosen way back with the amount kept in m_refunds, not with the cell text,
// which is only a formatted copy.
QList<MethodAmount> TFTFDJ::shownRefunds() const {
    QList<MethodAmount> refunds;
    for (int row = 0; row < m_refunds.size(); ++row)
        refunds.append({refundMethodBox(row)->currentText(), m_refunds[row]});
    return refunds;
}

// YTYJ is the total to be refunded; YFK is what remains to collect after m_due, the amounts paid
// in and these refunds, and it can be negative.
void TFTFDJ::showSums() {
    const QList<MethodAmount> refunds = shownRefunds();
    YTYJ->setText(formatGeneral(MethodsTotal(refunds)));
    const double owed = AmountToCollect(m_due, m_account, refunds);
    YFK->setText(formatGeneral(owed));
    // A negative amount owed prefills 0, as nothing is to be handed over.
    SS->setText(formatGeneral(std::max(0.0, owed))); // what the guest is to hand over
    YZ->clear();
}

// Only refund amount cells of rows built by showAccount count. The cell is always rewritten from
// m_refunds under a blocker, which avoids re-entering this method. A refused amount restores the
// old value, an accepted one is stored and reformatted (typing 30 shows 30.00), and an exception
// restores the old value and is passed on.
void TFTFDJ::FSGridChanged(QTableWidgetItem *item) {
    if (item->column() != RefundAmount || item->row() >= m_refunds.size()) return;
    const int row = item->row();
    const auto restore = [&] {
        const QSignalBlocker quiet(FSGrid);
        item->setText(formatPattern(QStringLiteral("0.00"), m_refunds[row]));
    };
    std::optional<double> amount;
    try {
        amount = sales::ReadMoney(item->text(), {kRefundRule, true});
    } catch (...) {
        restore();
        throw;
    }
    if (!amount) {
        restore();
        return;
    }
    m_refunds[row] = *amount;
    restore();
    showSums();
}

// Reads into QLook, not Q104, and shows the particulars only when exactly one open check-in is
// found.
void TFTFDJ::BlookClick() {
    TFDM &dm = FDM();
    const QString room = FJHCombox->currentText();
    if (room.isEmpty()) {
        ShowInfo(QStringLiteral("请先选择房间号!"));
        return;
    }
    // Its own query: the bill's check-in row in Q104 stays as it is (after a settlement the room
    // has no open check-in left to show).
    if (!dm.OpenSql(QLook, kOpenCheckInSql,
                    {{QStringLiteral("open"), QStringLiteral("否")}, {QStringLiteral("room"), room}}))
        throw Error(dm.lastError());
    if (QLook.recordCount() == 1) rooms::TFRZZL::showFor(&QLook, room, this);
    SS->setFocus();
}

// Each check returns quietly except the payment refusal, which is shown. The prepared row must
// belong to the check-in in Q104, and its room must match that row's room. No write happens before
// the operator confirms.
void TFTFDJ::BJZClick() {
    if (!MayRun(this, "BJZ")) return;
    const QString room = FJHCombox->currentText();
    if (room.isEmpty()) return;
    TFDM &dm = FDM();
    if (!roomChosen() || !dm.QADOQ.isActive() || dm.QADOQ.recordCount() != 1) return;
    // The prepared row must be the one of the check-in shown, or another room would be booked.
    const QString checkInNo = Q104.fieldByName(QStringLiteral("F104_01")).asString();
    if (m_preparedFor.isEmpty() || m_preparedFor != checkInNo ||
        dm.QADOQ.fieldByName(QStringLiteral("F105_02")).asString() !=
            Q104.fieldByName(QStringLiteral("F104_02")).asString())
        return;
    // m_account is what the screen showed; SettleStay refuses when the deposits or charges read
    // then no longer hold.
    CheckoutPayment pay;
    pay.seen = m_account;
    pay.refunds = shownRefunds();
    pay.collectMethod = CBPay->currentText();
    if (const QString refusal = CheckoutPaymentRefusal(m_due, pay); !refusal.isEmpty()) {
        ShowInfo(refusal);
        return;
    }
    if (!AskConfirm(QStringLiteral("客人结帐信息正确吗?"))) return;

    auto field = [&dm](const char *name) { return dm.QADOQ.fieldByName(QLatin1String(name)); };
    Settlement s;
    s.number = field("F105_01").asString();
    s.room = field("F105_02").asString();
    s.category = field("F105_03").asString();
    s.item = field("F105_04").asString();
    s.price = field("F105_05").asFloat();
    s.days = field("F105_06").asFloat();
    s.charge = field("F105_07").asFloat();
    s.operatorCode = field("F105_08").asString();
    // Settled now: the time the money changed hands. The days stay those counted when the room was
    // chosen, as shown.
    s.cashierTime = platform::NowToTheSecond();
    s.settledOn = s.cashierTime.date();
    // Counting the open rows decides the message: one open row means the stay changed, anything
    // else means it was already closed.
    if (!SettleStay(dm, checkInNo, s, pay)) {
        // Closed elsewhere, or its deposits or charges changed since the room was chosen.
        QSqlQuery q = dm.DBConn.run(
            QStringLiteral("Select count(*) From RZK Where F104_01=:no and F104_16=:open"),
            {{QStringLiteral("no"), checkInNo}, {QStringLiteral("open"), QStringLiteral("否")}});
        const bool open = q.next() && q.value(0).toInt() == 1;
        q.finish();
        ShowInfo(open ? kStayChangedMessage : kCheckInClosedMessage);
        return;
    }
    // The row as written: the next free number when ours was taken meanwhile, and its dates.
    if (dm.QADOQ.state() == platform::DatasetState::Browse) dm.QADOQ.edit();
    field("F105_01").setValue(s.number);
    field("F105_09").setValue(s.cashierTime);
    field("F105_10").setValue(QDateTime(s.settledOn, QTime(0, 0)));
    field("F105_11").setValue(formatMonth(s.settledOn));
    dm.QADOQ.post();
    // m_settled unlocks "帐单", and "结帐" stays disabled until "刷新".
    m_settled = true;
    BJZ->setEnabled(false);
    ShowInfo(QStringLiteral("结帐成功,该房间已改为离店状态!"));
    // The settlement leaves the room occupied: the dialog changes it only from there.
    rooms::TFeditstatus::run(Q104.fieldByName(QStringLiteral("F104_02")).asString(), RoomStatusWord::Occupied,
                             this);
}

// Q104 still holds the settled check-in, because it is not reopened after settlement; so it and
// QADOQ together give the bill its check-in and settlement rows.
void TFTFDJ::BZDClick() {
    TFDM &dm = FDM();
    if (m_settled && Q104.isActive() && Q104.recordCount() == 1 && dm.QADOQ.isActive() &&
        dm.QADOQ.recordCount() == 1) {
        TJZRep bill(dm.QADOQ, Q104,
                    ReadBill(dm.DBConn, Q104.fieldByName(QStringLiteral("F104_01")).asString(),
                             dm.QADOQ.fieldByName(QStringLiteral("F105_01")).asString()));
        bill.preview(this);
        return;
    }
    ShowInfo(QStringLiteral("操作无效,请先结帐!"));
}

// The refilled list no longer has a settled room, and dropping the prepared row last leaves QADOQ
// empty, ready for the next choice.
void TFTFDJ::BSXClick() {
    FJHCombox->setFocus();
    BJZ->setEnabled(true);
    m_settled = false;
    for (QLineEdit *e : {FJ, YSYJ, ZE, RZTS, ZXF, YS, YTYJ, YFK, SS, YZ})
        e->clear();
    clearAccount();
    m_account = {};
    m_due = 0;
    Q104.close();
    fillRooms();
    dropPreparedSettlement();
}

// Closes the three shared data module queries before the window closes.
void TFTFDJ::TeThemeSpeedButton4Click() {
    TFDM &dm = FDM();
    dm.QADO.close();
    dm.QADOT.close();
    dm.QADOQ.close();
    CloseWindow(this);
}

} // namespace lumvard::frontdesk
