/*
 * Check-in variant of SalesWindow: its entry fields, departure date, guest registration group and
 * temporary-stay print button make up the form. When a room is picked, startPick resets the rate
 * and actual price, and fillPicked copies the room's number, category and standard price and
 * stamps the time. checkInToWrite checks the rate, deposit and guests and computes the actual
 * price and total. Once written, finishRegistration reopens Q1041 on the new row. Both printouts
 * need m_registered and exactly one row in Q1041.
 */
#include "sales/CheckInForm.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/registration/CheckInGuests.h"
#include "data/registration/DocumentMask.h"
#include "foundation/Clock.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "platform/gui/FormParts.h"
#include "sales/GuestRegistration.h"
#include "sales/Rzdjrep.h"
#include "sales/TempStayRep.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace lumvard::sales {

using platform::EntryField;

CheckInWindow::CheckInWindow(const Kind &kind, QWidget *parent)
    : SalesWindow({.objectName = kind.objectName,
                   .title = kind.title,
                   .action = {QStringLiteral("登记"), {}},
                   .receipt = {QStringLiteral("入住单"), {}},
                   .refreshHint = {},
                   .listTitle = kind.roomsTitle,
                   .list = kind.rooms,
                   .size = {900, 760}},
                  parent) {
    Q1041.setConnection(&FDM().DBConn);
    DB10401 = EntryField(QStringLiteral("DB10401"), false);
    DB10402 = EntryField(QStringLiteral("DB10402"), false);
    DB10403 = EntryField(QStringLiteral("DB10403"), false);
    DB10404 = EntryField(QStringLiteral("DB10404"), false, true);
    DB10405 = EntryField(QStringLiteral("DB10405"), true, true);
    DB10406 = EntryField(QStringLiteral("DB10406"), false, true);
    DB10407 = EntryField(QStringLiteral("DB10407"), true, true);
    DB10408 = EntryField(QStringLiteral("DB10408"), false, true);
    DB10409 = EntryField(QStringLiteral("DB10409"), kind.guestEditable);
    DB10410 = RegistrationDocumentBox(QStringLiteral("DB10410"));
    DB10411 = EntryField(QStringLiteral("DB10411"), kind.guestEditable);
    DB10412 = EntryField(QStringLiteral("DB10412"), true);
    DB10413 = EntryField(QStringLiteral("DB10413"), false, true);
    DB10415 = EntryField(QStringLiteral("DB10415"), false);
    DB10414 = EntryField(QStringLiteral("DB10414"), false);
    DTLeave = platform::Named(new QDateEdit, QStringLiteral("DTLeave"));
    DTLeave->setCalendarPopup(true);
    DTLeave->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The free rooms depend on the departure date through nightsToBeFree, so each change of it
    // lists them again.
    connect(DTLeave, &QDateEdit::dateChanged, this, [this] { runGuarded([this] { relistKeepingPick(); }); });

    // The name, document type, number, address and companions fields are handed to the
    // registration group.
    GBLKDJ = new GuestRegistration({DB10409, DB10410, DB10411, DB10412, DB10413});
    addBelow(GBLKDJ);
    BLSZS = addToolButton(QStringLiteral("BLSZS"), QStringLiteral("临时住宿登记表"),
                          QStringLiteral("打印本次入住境外旅客的临时住宿登记表"));
    connect(BLSZS, &QToolButton::clicked, this, platform::Guarded(this, &CheckInWindow::BLSZSClick));

    m_keys = new platform::EntryKeys(this);
    m_keys->onExit(DB10405, [this] { DB10405Exit(); });
    m_keys->onExit(DB10407, [this] { DB10407Exit(); });
    // Leaving the document-number field is handled by the guest registration group.
    m_keys->onExit(DB10411, [this] { GBLKDJ->mainNumberLeft(); });
}

CheckInWindow::~CheckInWindow() {
    // The fields lose the focus as they go: no exit handler may run on a window half destroyed.
    delete m_keys;
}

// The guest-type row goes in just before the row at guestTypeRow: 8 places "客人类别:" right above
// "客人姓名:". An index outside 0–15 never adds it. The pay method follows the deposit row.
void CheckInWindow::layOutForm(QWidget *guestType, int guestTypeRow, const QList<QWidget *> &chain) {
    QWidget *documentType = DB10410;
    const QList<QPair<const char *, QWidget *>> rows = {
        {"入住流水号:", DB10401}, {"房间号:", DB10402},        {"类别:", DB10403},     {"标准价:", DB10404},
        {"折价率:", DB10405},     {"实际价:", DB10406},        {"押金:", DB10407},     {"总额:", DB10408},
        {"客人姓名:", DB10409},   {"证件名称:", documentType}, {"证件号码:", DB10411}, {"证件地址:", DB10412},
        {"随行人数:", DB10413},   {"入住时间:", DB10415},      {"预离日期:", DTLeave}, {"操作员:", DB10414},
    };
    for (int i = 0; i < rows.size(); ++i) {
        if (i == guestTypeRow) addRow(QStringLiteral("客人类别:"), guestType);
        addRow(QString::fromUtf8(rows[i].first), rows[i].second);
        if (rows[i].second == DB10407) addPayMethod();
    }
    m_keys->setChain(chain);
}

void CheckInWindow::closeEvent(QCloseEvent *event) {
    // A prepared check-in lives only in the fields: closing drops it, nothing is written.
    m_prepared = false;
    SalesWindow::closeEvent(event);
}

void CheckInWindow::FormShow() {
    m_registered = false;
    {
        // The list is read once below, for the stay this sets.
        const QSignalBlocker quiet(DTLeave);
        // Today's earliest departure is both the minimum and the starting date.
        DTLeave->setMinimumDate(EarliestDeparture(Today()));
        DTLeave->setDate(EarliestDeparture(Today()));
    }
    SalesWindow::FormShow();
}

FreeNights CheckInWindow::nightsToBeFree() const {
    return FreeNights(Today(), DTLeave->date());
}

// The rate starts at "1" and the actual price is emptied, so the price is worked out again for the
// new room.
void CheckInWindow::startPick() {
    DB10405->setText(QStringLiteral("1"));
    DB10406->clear();
    DB10405->setFocus();
    m_prepared = false; // the previous, unregistered check-in is dropped
    m_registered = true;
}

void CheckInWindow::fillPicked(int row, const QString &number) {
    // Kept for ReadCheckIn, which takes the standard price and time as values, not from the shown
    // text.
    m_standardPrice = Q103.value(row, Q103.fieldIndex(QStringLiteral("F103_05"))).toDouble();
    m_checkInTime = platform::NowToTheSecond();
    DB10401->setText(number);
    DB10402->setText(Q103.displayText(row, Q103.fieldIndex(QStringLiteral("F103_01"))).trimmed());
    DB10403->setText(Q103.displayText(row, Q103.fieldIndex(QStringLiteral("F103_02"))).trimmed());
    DB10404->setText(formatGeneral(m_standardPrice));
    DB10414->setText(AppContext().OperatorCode);
    DB10415->setText(formatDateTime(m_checkInTime));
}

bool CheckInWindow::amountsGiven() {
    const QString actual = DB10406->text();
    const QString total = DB10408->text();
    // Only an empty text or exactly "0" is refused: "0.00" passes. The actual price is checked
    // first, so the focus goes to the earlier field.
    if (actual.isEmpty() || actual == QLatin1String("0")) {
        ShowInfo(QStringLiteral("实际价不能为零!"));
        DB10406->setFocus();
        return false;
    }
    if (total.isEmpty() || total == QLatin1String("0")) {
        ShowInfo(QStringLiteral("总额不能为零!"));
        DB10408->setFocus();
        return false;
    }
    return true;
}

// Passed by position, so the order must follow CheckInFields.
CheckInFields CheckInWindow::fields() const {
    return {DB10401, DB10402, DB10403, DB10405, DB10406, DB10407, DB10408, DB10409, DB10410->currentText(),
            DB10411, DB10412, DB10413, DB10414};
}

std::function<bool()> CheckInWindow::registering(ToWrite &w) {
    // Captures `w` by reference: the ToWrite must still exist when the returned function runs.
    return [&w] {
        registration::RegisterGuests(FDM().DBConn, w.checkIn.number, w.checkIn.checkedInAt, w.people,
                                     w.checkIn.operatorCode);
        return true;
    };
}

// Stops at the first failed check, in this order: rate, deposit, guests. The actual price and
// total are already written back when the guest check refuses.
std::optional<CheckInWindow::ToWrite> CheckInWindow::checkInToWrite(bool laterGroupRoom) {
    // A later room of a group is written with a zero deposit.
    if (laterGroupRoom) DB10407->setText(QStringLiteral("0"));
    CheckIn c = ReadCheckIn(fields(), m_standardPrice, m_checkInTime);
    if (!IsValidRate(c.rate)) {
        ShowInfo(QStringLiteral("折价率录入不规范!"));
        DB10405->setFocus();
        return std::nullopt;
    }
    const std::optional<double> deposit = ReadMoney(DB10407, {kDepositRule, true});
    if (!deposit) return std::nullopt;
    c.deposit = *deposit;
    c.actualPrice = ActualPrice(c.standardPrice, c.rate);
    c.total = CheckInTotal(c.actualPrice, c.deposit);
    c.payMethod = CBPay->currentText();
    c.plannedDeparture = DTLeave->date();
    DB10406->setText(formatGeneral(c.actualPrice));
    DB10408->setText(formatGeneral(c.total));
    std::optional<QList<registration::Guest>> people = GBLKDJ->peopleToRegister(Today());
    if (!people) return std::nullopt;
    registration::ApplyMainGuest(c, *people);
    DB10411->setText(c.documentNo); // as checked: a final "x" as "X"
    return ToWrite{c, *people};
}

void CheckInWindow::followTotal() {
    // Works only while a total is shown; if the actual price or deposit can't be parsed, the total
    // is emptied instead of left stale.
    if (DB10408->text().isEmpty()) return;
    bool priceOk = false, depositOk = false;
    const double actual = parseNumber(DB10406->text().trimmed(), &priceOk);
    const double deposit = parseNumber(DB10407->text().trimmed(), &depositOk);
    if (priceOk && depositOk)
        DB10408->setText(formatGeneral(CheckInTotal(actual, deposit)));
    else
        DB10408->clear();
}

void CheckInWindow::finishRegistration(const CheckIn &c) {
    DB10401->setText(c.number); // the next free number when ours was taken meanwhile
    m_prepared = false;
    m_registered = true;
    ShowInfo(QStringLiteral("入住登记成功!"));
    BDJ->setEnabled(false);
    // Reloads the new check-in by its number, so the receipt and temporary-stay buttons find
    // exactly one row.
    FDM().OpenSql(Q1041, QStringLiteral("Select * From RZK Where F104_01=:no"),
                  {{QStringLiteral("no"), c.number}});
}

void CheckInWindow::BRZDClick() {
    if (m_registered && Q1041.isActive() && Q1041.recordCount() == 1) {
        // The report gets Q1041 with 0.
        TYJRep report(Q1041, 0); // the whole deposit of the new check-in
        report.preview(this);
        return;
    }
    ShowInfo(QStringLiteral("操作无效,请先登记!"));
}

void CheckInWindow::BLSZSClick() {
    if (!m_registered || !Q1041.isActive() || Q1041.recordCount() != 1) {
        ShowInfo(QStringLiteral("操作无效,请先登记!"));
        return;
    }
    TFDM &dm = FDM();
    QList<registration::Guest> foreign;
    // The guests are read back from the database for the check-in number just shown.
    for (const registration::Guest &g : registration::StayGuests(dm.DBConn, DB10401->text()))
        if (g.isForeign()) foreign << g;
    if (foreign.isEmpty()) {
        ShowInfo(QStringLiteral("本次入住没有境外旅客,无需填写临时住宿登记表!"));
        return;
    }
    // Read once for all the reports; each foreign guest gets a report of their own, previewed one
    // after another.
    const bool mayView = registration::MayViewDocumentNumbers(dm.DBConn);
    for (const registration::Guest &g : foreign) {
        TLSZSRep report(g, DB10402->text(), AppContext().OrgName, mayView);
        report.preview(this);
    }
}

} // namespace lumvard::sales
