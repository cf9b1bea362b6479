/*
 * Runs the advance-booking window on top of SalesWindow. The constructor adds the date editors and
 * guest fields, and wires list selection to showPicked and both dates to datesChanged. The
 * free-room list is read again through relist, which re-runs the base list with the range from
 * nightsToBeFree and then re-highlights rooms to keep. BDJClick checks the entry and builds one
 * Booking per highlighted room. It writes them with MakeBookings, opens them into Q109 for the
 * confirmation, then starts a new entry. BRZDClick prints only while m_made holds a write, which
 * BSXClick clears.
 */
#include "bookings/AdvBook.h"

#include "bookings/AdvBookReport.h"
#include "data/AppContext.h"
#include "data/DM.h"
#include "data/security/RightsTable.h"
#include "foundation/Clock.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "platform/gui/FormParts.h"
#include "sales/EntryFields.h"

#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace lumvard::bookings {

using platform::EntryField;
using platform::Named;

namespace {

// The list SalesWindow reads: FJK rows with a non-empty room number, ordered by room number and
// narrowed by the F103_02 category, whose first choice is every category.
sales::RoomList everyRoom() {
    sales::RoomList list;
    list.select = QStringLiteral("Select * from FJK Where F103_01<>''");
    list.categoryColumn = QStringLiteral("F103_02");
    list.orderBy = QStringLiteral("F103_01");
    list.firstItem = sales::kAllCategories;
    list.columns = {{QStringLiteral("F103_01"), QStringLiteral("房间号"), 0},
                    {QStringLiteral("F103_02"), QStringLiteral("类别"), 0},
                    {QStringLiteral("F103_05"), QStringLiteral("单价"), 0, {}, {}, true, 2}};
    // The key FJGrid->selectedKeyValues returns, so pickedRooms yields room numbers.
    list.keyField = QStringLiteral("F103_01");
    return list;
}

QDateEdit *dateEdit(const QString &name) {
    auto *edit = Named(new QDateEdit, name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

} // namespace

TFAdvBook::TFAdvBook(QWidget *parent)
    : SalesWindow({.objectName = QStringLiteral("TFAdvBook"),
                   .title = QStringLiteral("客房预订"),
                   .action = {QStringLiteral("预订"), QStringLiteral("预订所选房间...")},
                   .receipt = {QStringLiteral("预订单"), QStringLiteral("打印预订确认单...")},
                   .refreshHint = QStringLiteral("刷新..."),
                   .listTitle = QStringLiteral("可预订房间清单"),
                   .list = everyRoom(),
                   .size = {780, 540}},
                  parent) {
    // Q109 stays closed until a write in BDJClick opens it; BRZDClick checks that it is active.
    Q109.setConnection(&FDM().DBConn);
    DTArrive = dateEdit(QStringLiteral("DTArrive"));
    DTDepart = dateEdit(QStringLiteral("DTDepart"));
    addRow(QStringLiteral("抵店日期:"), DTArrive);
    addRow(QStringLiteral("离店日期:"), DTDepart);
    DB10901 = addField(QStringLiteral("预订单号:"), QStringLiteral("DB10901"), false);
    DB10902 = addField(QStringLiteral("房间号:"), QStringLiteral("DB10902"), false);
    DB10916 = addField(QStringLiteral("每晚房价:"), QStringLiteral("DB10916"), false, true);
    NightsEdit = addField(QStringLiteral("间夜数:"), QStringLiteral("NightsEdit"), false, true);
    DB10904 = addField(QStringLiteral("客人姓名:"), QStringLiteral("DB10904"), true);
    DB10905 = addField(QStringLiteral("联系电话:"), QStringLiteral("DB10905"), true);
    DB10906 = Named(new QComboBox, QStringLiteral("DB10906"));
    DB10906->setEditable(true);
    DB10906->addItems({QStringLiteral("身份证"), QStringLiteral("护照"), QStringLiteral("军官证"),
                       QStringLiteral("驾驶证"), QStringLiteral("其他")});
    addRow(QStringLiteral("证件名称:"), DB10906);
    DB10907 = addField(QStringLiteral("证件号码:"), QStringLiteral("DB10907"), true);
    DB10908 = addField(QStringLiteral("证件地址:"), QStringLiteral("DB10908"), true);
    DB10909 = addField(QStringLiteral("定金:"), QStringLiteral("DB10909"), true, true);
    addPayMethod(); // how the deposit is paid
    DB10914 = addField(QStringLiteral("备注:"), QStringLiteral("DB10914"), true);

    // Several highlighted rooms make one party, each room its own booking in a single press.
    FJGrid->setMultiSelect(true);
    FJGrid->setToolTip(QStringLiteral("选择一间或多间(Ctrl/Shift)房间..."));
    connect(FJGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { runGuarded([this] { showPicked(); }); });
    for (QDateEdit *d : {DTArrive, DTDepart})
        connect(d, &QDateEdit::dateChanged, this, [this] { runGuarded([this] { datesChanged(); }); });
}

void TFAdvBook::FormShow() {
    {
        // The blockers keep these settings from reaching datesChanged, which would relist before
        // the base FormShow has run.
        const QSignalBlocker a(DTArrive), d(DTDepart);
        DTArrive->setMinimumDate(Today());
        DTArrive->setDate(Today());
        // The minimum departure is the day after today, so a booking always covers at least one
        // night.
        DTDepart->setMinimumDate(Today().addDays(1));
        DTDepart->setDate(Today().addDays(1));
    }
    DB10909->setText(QStringLiteral("0"));
    SalesWindow::FormShow();
    // An empty keep list: on opening, no room is chosen.
    relist({});
}

// A departure after the arrival is taken as given. Otherwise the current departure is kept if it
// is still after the arrival, or else set to the day after. Example: arrival the 10th and
// departure the 10th, with the 9th shown, gives the 11th. Signals are blocked, so datesChanged
// does not run here.
void TFAdvBook::startAt(const QString &room, const QDate &arrival, const QDate &departure) {
    {
        const QSignalBlocker a(DTArrive), d(DTDepart);
        DTArrive->setDate(arrival);
        DTDepart->setMinimumDate(arrival.addDays(1));
        if (departure > arrival)
            DTDepart->setDate(departure);
        else if (DTDepart->date() <= arrival)
            DTDepart->setDate(arrival.addDays(1));
    }
    pickRow(room);
}

sales::FreeNights TFAdvBook::nightsToBeFree() const {
    return sales::FreeNights(DTArrive->date(), DTDepart->date());
}

// Example: the arrival is moved to the 15th while the departure shows the 14th. The departure
// becomes the 16th, and the list is read again for the 15th to 16th.
void TFAdvBook::datesChanged() {
    // A departure never before the day after the arrival.
    if (DTDepart->date() <= DTArrive->date()) {
        // Blocked so that this correction does not call datesChanged again from inside itself.
        const QSignalBlocker d(DTDepart);
        DTDepart->setDate(DTArrive->date().addDays(1));
    }
    DTDepart->setMinimumDate(DTArrive->date().addDays(1));
    // Rooms no longer free for the new range drop out of the selection, because they are not in
    // the list.
    relist(pickedRooms()); // only rooms free for every night of the new range
}

void TFAdvBook::relist(const QStringList &keep) {
    LBComboxChange();
    // Reading the list puts its cursor on the first row: that is not the operator's choice.
    FJGrid->clearSelection();
    // When the list is not open, -1 skips the loop, and no room is re-highlighted.
    const int key = Q103.isActive() ? Q103.fieldIndex(QStringLiteral("F103_01")) : -1;
    // Each record whose room is in keep is selected on the grid row that shows that record.
    for (int r = 0; key >= 0 && r < Q103.recordCount(); ++r)
        if (keep.contains(Q103.value(r, key).toString().trimmed()))
            FJGrid->selectionModel()->select(FJGrid->model()->index(FJGrid->gridRowOfRecord(r), 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    showPicked();
}

QStringList TFAdvBook::pickedRooms() const {
    QStringList rooms;
    for (const QVariant &key : FJGrid->selectedKeyValues())
        rooms << key.toString().trimmed();
    return rooms;
}

// Fills the entry from the selection. With nothing picked, the room, nights and price fields are
// emptied. BDJ is turned on here but never turned off; only BDJClick disables it after a write.
void TFAdvBook::showPicked() {
    const QStringList rooms = pickedRooms();
    if (!rooms.isEmpty()) {
        BDJ->setEnabled(true); // a room chosen: a new booking may be made
        DB10901->clear();      // the last booking's numbers belong to the last entry
    }
    DB10902->setText(rooms.join(QLatin1Char(',')));
    const int nights = int(DTArrive->date().daysTo(DTDepart->date()));
    // Nights × rooms: for example, 3 nights with 2 rooms shows 6.
    NightsEdit->setText(rooms.isEmpty() ? QString() : QString::number(nights * rooms.size()));
    DB10916->clear();
    if (!rooms.isEmpty()) {
        // The price is taken from the list's current row. It stays blank when the list is closed
        // or has no current row.
        const int row = Q103.isActive() ? Q103.currentRow() : -1;
        if (row >= 0)
            DB10916->setText(
                formatPattern(QStringLiteral("0.00"),
                              Q103.value(row, Q103.fieldIndex(QStringLiteral("F103_05"))).toDouble()));
    }
}

// Reopens booking for the double-clicked room, drops the previous booking numbers and puts the
// cursor on the guest name.
void TFAdvBook::FJGridDblClick() {
    BDJ->setEnabled(true);
    DB10901->clear();
    showPicked();
    DB10904->setFocus();
}

void TFAdvBook::BDJClick() {
    if (!MayRun(this, "BDJ")) return;
    const QStringList rooms = pickedRooms();
    const QString refusal = BookingDatesRefusal(DTArrive->date(), DTDepart->date(), Today());
    struct Check {
        bool failed;
        QString message;
        QWidget *focus;
    };
    // The checks run in order. The first that fails is shown, focuses its field and stops the
    // write.
    const Check checks[] = {
        {!refusal.isEmpty(), refusal, DTArrive},
        {rooms.isEmpty(), QStringLiteral("请先选择要预订的房间!"), FJGrid},
        {DB10904->text().trimmed().isEmpty(), QStringLiteral("客人姓名不能为空!"), DB10904},
        {DB10905->text().trimmed().isEmpty(), QStringLiteral("联系电话不能为空!"), DB10905},
    };
    for (const Check &c : checks)
        if (c.failed) {
            ShowInfo(c.message);
            c.focus->setFocus();
            return;
        }
    // An empty result means the deposit entry was refused, and nothing is written.
    const std::optional<double> deposit =
        sales::ReadMoney(DB10909, {kAdvanceDepositRule, true, QStringLiteral("定金录入不正确,请重新录入!")});
    if (!deposit) return;
    if (!AskConfirm(QStringLiteral("预订信息正确吗?"))) return;

    QList<Booking> bookings;
    for (const QString &room : rooms) {
        Booking b;
        b.room = room;
        b.arrival = DTArrive->date();
        b.departure = DTDepart->date();
        b.guest = DB10904->text().trimmed();
        b.phone = DB10905->text().trimmed();
        b.documentType = DB10906->currentText().trimmed();
        b.documentNo = DB10907->text().trimmed();
        b.address = DB10908->text().trimmed();
        // Example: three rooms with a deposit of 500 are written as 500, 0 and 0.
        b.deposit = bookings.isEmpty() ? *deposit : 0; // a party's deposit is on its first room
        b.operatorCode = AppContext().OperatorCode;
        b.madeAt = platform::NowToTheSecond();
        b.note = DB10914->text();
        b.payMethod = CBPay->currentText();
        // A room the list no longer holds keeps Booking's default price.
        if (Q103.locate(QStringLiteral("F103_01"), room))
            b.price = Q103.value(Q103.currentRow(), Q103.fieldIndex(QStringLiteral("F103_05"))).toDouble();
        bookings << b;
    }
    // Either every booking is written or none is. NightTaken means a night was taken meanwhile.
    try {
        MakeBookings(FDM(), bookings);
    } catch (const NightTaken &e) {
        ShowInfo(e.message());
        newEntry(); // the room taken meanwhile leaves the list; nothing is chosen for the operator
        return;
    }
    // Kept only after a successful write, so BRZDClick refuses when there was no write.
    m_made = bookings;
    QStringList numbers;
    for (const Booking &b : bookings)
        numbers << b.number;
    ShowInfo(QStringLiteral("预订成功!"));
    // Opens the bookings whose numbers lie from the first made to the last, for the confirmation.
    // rooms was checked non-empty, so numbers has a first and a last.
    FDM().OpenSql(
        Q109, QStringLiteral("Select * From YDDK Where F109_01>=:first and F109_01<=:last order by F109_01"),
        {{QStringLiteral("first"), numbers.first()}, {QStringLiteral("last"), numbers.last()}});
    // A new entry, so that a second press books nothing twice; the numbers stay shown for "预订单".
    newEntry();
    // Set after newEntry, which clears DB10901.
    DB10901->setText(numbers.join(QLatin1Char(',')));
    BDJ->setEnabled(false); // until a room is chosen
}

// Used after a write, a refused write and on "刷新"; resets the deposit to 0 and both combos to
// their first item.
void TFAdvBook::newEntry() {
    for (QLineEdit *e : {DB10901, DB10902, DB10916, NightsEdit, DB10904, DB10905, DB10907, DB10908, DB10914})
        e->clear();
    DB10909->setText(QStringLiteral("0"));
    DB10906->setCurrentIndex(0);
    CBPay->setCurrentIndex(0);
    relist({}); // the rooms free now, none chosen
}

// Needs a write this session and confirmation rows in Q109; after BSXClick, m_made is empty and
// printing is refused.
void TFAdvBook::BRZDClick() {
    if (m_made.isEmpty() || !Q109.isActive() || Q109.recordCount() == 0) {
        ShowInfo(QStringLiteral("操作无效,请先预订!"));
        return;
    }
    TAdvBookRep report(Q109);
    report.preview(this);
}

void TFAdvBook::BSXClick() {
    m_made.clear();
    BDJ->setEnabled(true);
    newEntry();
}

} // namespace lumvard::bookings
