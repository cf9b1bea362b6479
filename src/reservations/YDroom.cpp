/*
 * Enters room reservations. A double-click on a vacant room takes the next KRYDK serial number,
 * appends a row to Q106 and fills the room, price, operator and time fields, and leaving the rate
 * field works out the actual price. BDJClick checks the fields and copies them into Q106. Once the
 * operator confirms, writeReservation posts the row and, in one transaction, marks the room
 * reserved, holds tonight, writes the row and records the deposit. m_saved tells whether Q106's
 * row was written and m_group whether the guest continues a group. BRZDClick previews the receipt
 * from Q1061.
 */
#include "reservations/YDroom.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/SqlCreateTable.h"
#include "data/calendar/RoomNights.h"
#include "data/ledger/Ledger.h"
#include "data/rooms/RoomStatus.h"
#include "data/security/RightsTable.h"
#include "data/stays/FrontDesk.h"
#include "foundation/Clock.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "platform/Command.h"
#include "platform/gui/FormParts.h"
#include "reservations/YDDJReport.h"
#include "sales/EntryFields.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace lumvard::reservations {

namespace {

// Used both to write the reservation time into DB10611 and to read it back in BDJClick; changing
// one side alone makes every save fail the time check.
const QString kDateTimeForm = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// Attempts at a free reservation number when other workstations keep taking the one we hold.
constexpr int kNumberAttempts = 20;

// Whether KRYDK already has a row with this number; a failed query throws Error with the
// connection's last error. writeReservation uses it to tell a clash on the number from any other
// unique violation.
bool numberTaken(const QString &number) {
    TFDM &dm = FDM();
    if (!dm.OpenSql(dm.QADOT, QStringLiteral("Select count(*) as N from KRYDK Where F106_01=:no"),
                    {{QStringLiteral("no"), number}}))
        throw Error(dm.lastError());
    return dm.QADOT.fieldByName(QStringLiteral("N")).asInteger() > 0;
}

} // namespace

TFYDroom::TFYDroom(QWidget *parent)
    : SalesWindow({.objectName = QStringLiteral("TFYDroom"),
                   .title = QStringLiteral("客房预定"),
                   .action = {QStringLiteral("预定"), {}},
                   .receipt = {QStringLiteral("定金单"), {}},
                   .refreshHint = {},
                   .listTitle = QStringLiteral("房间状态"),
                   .list = sales::VacantRoomList(),
                   .size = {760, 480}},
                  parent) {
    TFDM &dm = FDM();
    for (platform::Query *q : {&Q106, &Q1061})
        q->setConnection(&dm.DBConn);
    Q106.setSql(QStringLiteral("select * From KRYDK"));
    Q1061.setSql(QStringLiteral("select * From KRYDK"));

    DB10601 = addField(QStringLiteral("预定流水号:"), QStringLiteral("DB10601"), false);
    DB10603 = addField(QStringLiteral("房间号:"), QStringLiteral("DB10603"), false);
    DB10614 = addField(QStringLiteral("类别:"), QStringLiteral("DB10614"), false);
    DB10615 = addField(QStringLiteral("标准价:"), QStringLiteral("DB10615"), false);
    DB10616 = addField(QStringLiteral("折价率:"), QStringLiteral("DB10616"), true);
    DB10617 = addField(QStringLiteral("实际价:"), QStringLiteral("DB10617"), false);
    DB10608 = addField(QStringLiteral("定金:"), QStringLiteral("DB10608"), true);
    addPayMethod();
    DB10602 = sales::GuestTypeBox(QStringLiteral("DB10602"));
    addRow(QStringLiteral("客人类别:"), DB10602);
    DB10604 = addField(QStringLiteral("客人姓名:"), QStringLiteral("DB10604"), true);
    DB10605 = sales::DocumentTypeBox(QStringLiteral("DB10605"));
    addRow(QStringLiteral("证件名称:"), DB10605);
    DB10606 = addField(QStringLiteral("证件号码:"), QStringLiteral("DB10606"), true);
    DB10607 = addField(QStringLiteral("证件地址:"), QStringLiteral("DB10607"), true);
    DB10609 = addField(QStringLiteral("联系电话:"), QStringLiteral("DB10609"), true);
    DB10611 = addField(QStringLiteral("预定时间:"), QStringLiteral("DB10611"), false);
    DB10610 = addField(QStringLiteral("操作员:"), QStringLiteral("DB10610"), false);

    auto *keys = new platform::EntryKeys(this);
    keys->onExit(DB10616, [this] { DB10616Exit(); });
    keys->onExit(DB10608, [this] { DB10608Exit(); });
    keys->setChain({DB10616, DB10608, DB10602, DB10604, DB10605, DB10606, DB10607, DB10609});

    // FormCreate
    dm.OpenSql(Q106, Q106.sql());
}

void TFYDroom::closeEvent(QCloseEvent *event) {
    // An unsaved reservation is dropped: nothing of it was written.
    runGuarded([this] {
        if (!m_saved && Q106.isActive()) Q106.cancelUpdates();
    });
    SalesWindow::closeEvent(event);
}

// hasPendingUpdates keeps this true after post until applyUpdates, so a row posted in a save that
// failed still counts as being entered.
bool TFYDroom::entering() const {
    return Q106.isActive() && (Q106.state() == platform::DatasetState::Edit ||
                               Q106.state() == platform::DatasetState::Insert || Q106.hasPendingUpdates());
}

void TFYDroom::FormShow() {
    // Each showing starts with no row written and no group.
    m_saved = false;
    m_group = false;
    SalesWindow::FormShow();
}

sales::FreeNights TFYDroom::nightsToBeFree() const {
    return sales::FreeNights(Today(), Today().addDays(1));
}

void TFYDroom::FJGridDblClick() {
    const int row = Q103.isActive() ? Q103.currentRow() : -1;
    if (row < 0) return;

    // The rate starts at 1 and the actual price is cleared, so BDJClick refuses to save until the
    // rate field has been left and DB10616Exit has worked the price out.
    DB10616->setText(QStringLiteral("1"));
    DB10617->clear();
    DB10616->setFocus();
    // A row from an earlier pick that was not yet written is dropped, so one Q106 row is entered
    // at a time.
    if (entering() && !m_saved) Q106.cancelUpdates();
    m_saved = true;
    try {
        const QString number = NextSerialNo(FDM(), QStringLiteral("KRYDK"), QStringLiteral("F106_01"), 8,
                                            !Q106.isActive() || Q106.isEmpty());
        if (!entering()) {
            Q106.append();
            m_saved = false;
        }
        auto cell = [&](const char *name) {
            return Q103.displayText(row, Q103.fieldIndex(QLatin1String(name)));
        };
        DB10601->setText(number);
        DB10603->setText(cell("F103_01"));
        DB10614->setText(cell("F103_02"));
        DB10615->setText(cell("F103_05"));
        DB10610->setText(AppContext().OperatorCode);
        DB10611->setText(Now().toString(kDateTimeForm));
    } catch (...) {
        // The row being entered is dropped; the reason is shown by the caller's error box.
        if (Q106.isActive()) Q106.cancelUpdates();
        m_saved = false;
        throw;
    }
}

void TFYDroom::DB10616Exit() {
    const std::optional<double> rate = sales::LeaveRateField(DB10616);
    if (!rate) return;
    // Only while a row is entered; for example, a standard price of 200 and a rate of 0.8 show
    // ActualPrice(200, 0.8) in general number form.
    if (entering()) DB10617->setText(formatGeneral(ActualPrice(platform::NumberOf(DB10615->text()), *rate)));
}

void TFYDroom::DB10608Exit() {
    // A blank deposit becomes 0, and in a group continuation any deposit does.
    if (DB10608->text().isEmpty() || m_group) DB10608->setText(QStringLiteral("0"));
}

void TFYDroom::BDJClick() {
    if (!MayRun(this, "BDJ")) return;
    struct Check {
        bool failed;
        const char *message;
        QWidget *focus;
    };
    const QString actual = DB10617->text();
    // Checked in this order: the first failing one shows its message and moves the focus to its
    // field. Only the exact text "0" counts as a zero price here.
    const Check checks[] = {
        {actual.isEmpty() || actual == QLatin1String("0"), "实际价不能为零!", DB10617},
        {DB10602->currentText().isEmpty(), "客人类别不能为空!", DB10602},
        {DB10604->text().isEmpty(), "客人姓名不能为空!", DB10604},
        {DB10605->currentText().isEmpty(), "证件名称不能为空!", DB10605},
        {DB10606->text().isEmpty(), "证件号码不能为空!", DB10606},
        {DB10607->text().isEmpty(), "证件地址不能为空!", DB10607},
        {DB10609->text().isEmpty(), "联系电话不能为空!", DB10609},
    };
    for (const Check &c : checks)
        if (c.failed) {
            ShowInfo(QString::fromUtf8(c.message));
            c.focus->setFocus();
            return;
        }
    // Without a picked room's row nothing happens and no message is shown.
    if (!entering()) return;

    // Only the first room of a group carries the deposit, also when the field was never left.
    if (m_group) DB10608->setText(QStringLiteral("0"));
    // Converted before anything is assigned: a deposit that is no number stops here, with its reason;
    // one taken is stored to the cent.
    const std::optional<double> deposit = sales::ReadMoney(DB10608, {kAdvanceDepositRule, true});
    if (!deposit) return;
    const QDateTime reservedAt = QDateTime::fromString(DB10611->text(), kDateTimeForm);
    // A time that does not parse in kDateTimeForm stops the save with an Error before any field is
    // assigned.
    if (!reservedAt.isValid())
        throw Error(QStringLiteral("预定时间\"%1\"不是有效的日期时间!").arg(DB10611->text()));

    if (Q106.state() == platform::DatasetState::Browse) Q106.edit(); // a save that failed before
    auto set = [this](const char *name, const QString &value) {
        Q106.fieldByName(QLatin1String(name)).setAsString(value);
    };
    set("F106_01", DB10601->text());
    set("F106_02", DB10602->currentText());
    set("F106_03", DB10603->text());
    set("F106_04", DB10604->text());
    set("F106_05", DB10605->currentText());
    set("F106_06", DB10606->text());
    set("F106_07", DB10607->text());
    Q106.fieldByName(QStringLiteral("F106_08")).setAsFloat(*deposit);
    set("F106_09", DB10609->text());
    set("F106_10", DB10610->text());
    // F106_13 "否" marks the reservation open; the cancel window looks for exactly that value.
    Q106.fieldByName(QStringLiteral("F106_11")).setAsDateTime(reservedAt);
    set("F106_13", QStringLiteral("否"));

    if (!AskConfirm(QStringLiteral("客房预定信息正确吗?"))) return;

    writeReservation(DB10603->text());
}

void TFYDroom::writeReservation(const QString &room) {
    TFDM &dm = FDM();
    Q106.post(); // a text too wide for its column stops here, nothing written
    // Each attempt opens a new transaction. The loop ends on commit, on a room or night that is
    // taken, or on a throw that is not a number clash.
    for (int attempt = 1;; ++attempt) {
        try {
            platform::Transaction t(dm.DBConn);
            // Carried first (see CarryNightsForward): a guest still in the room holds tonight.
            CarryNightsForward(dm.DBConn, Today());
            // False when the room is no longer in the vacant status.
            if (!ChangeRoomStatus(dm.DBConn, room, RoomStatusWord::Vacant, RoomStatusWord::Reserved)) {
                // Another workstation took the room since it was picked.
                t.rollback();
                ShowInfo(kRoomStatusChangedMessage);
                return;
            }
            // The reservation holds tonight: a room booked in advance for tonight is not reserved again.
            HoldNights(dm.DBConn, room, Today(), Today().addDays(1), NightKind::Reservation, DB10601->text());
            // Writes the posted row inside the transaction; a unique violation raised here is
            // handled below.
            Q106.applyUpdates();
            // The deposit is read back from the posted field, so the ledger gets the value stored
            // in the row.
            RecordAdvanceDeposit(dm.DBConn, LedgerDocument::Reservation, DB10601->text(),
                                 Q106.fieldByName(QStringLiteral("F106_08")).asFloat(), CBPay->currentText(),
                                 room, DB10604->text(), DB10610->text());
            t.commit();
            break;
        } catch (const NightTaken &e) {
            // Nothing was written; the row being entered waits for another room.
            const HeldNight held = e.held().kind.isEmpty()
                                       ? DescribeNight(dm.DBConn, e.held().room, e.held().night, e.rangeEnd())
                                       : e.held();
            ShowInfo(NightTakenMessage(held));
            return;
        } catch (const platform::DbError &e) {
            // The number was taken by another workstation since the pick: take the next free one.
            const QString number = DB10601->text();
            // Retried only for a unique violation whose number really is in KRYDK, and at most
            // until the 20th attempt, which rethrows.
            if (!e.isUniqueViolation() || attempt >= kNumberAttempts || !numberTaken(number)) throw;
            const QString next =
                NextSerialNo(dm, QStringLiteral("KRYDK"), QStringLiteral("F106_01"), 8, false);
            DB10601->setText(next);
            // The new number goes into the row and is posted again, so the next attempt writes it.
            Q106.edit();
            Q106.fieldByName(QStringLiteral("F106_01")).setAsString(next);
            Q106.post();
        }
    }
    // From here closing keeps the row and BRZDClick may print the receipt.
    m_saved = true;
    ShowInfo(QStringLiteral("客房预定成功!"));
    // Reopened on the saved number; the receipt needs exactly one row here.
    dm.OpenSql(Q1061, QStringLiteral("Select * From KRYDK Where F106_01=:no"),
               {{QStringLiteral("no"), DB10601->text().trimmed()}});
    BDJ->setEnabled(false);
}

// Clears every line edit and sets guest type 散客 and document 身份证. The document's edit text is set
// too, so it shows even when findText finds no item and the index becomes -1.
void TFYDroom::fullReset() {
    for (QLineEdit *e : {DB10601, DB10603, DB10607, DB10604, DB10606, DB10608, DB10609, DB10610, DB10611,
                         DB10614, DB10615, DB10616, DB10617})
        e->clear();
    DB10602->setCurrentIndex(DB10602->findText(QStringLiteral("散客")));
    DB10605->setCurrentIndex(DB10605->findText(QStringLiteral("身份证")));
    DB10605->setEditText(QStringLiteral("身份证"));
    m_group = false;
    BRZD->setEnabled(true);
}

void TFYDroom::BSXClick() {
    if (entering()) Q106.cancelUpdates();
    BDJ->setEnabled(true);
    // A 散客 guest always starts over; any other type asks whether the next room belongs to the same
    // group.
    if (DB10602->currentText() == QStringLiteral("散客")) {
        fullReset();
    } else if (AskConfirm(QStringLiteral("仍属于同一团体吗?"))) {
        // Keeps the guest's name, document, address and phone for the group's next room; number,
        // room, prices, deposit, operator and time are cleared.
        for (QLineEdit *e : {DB10601, DB10603, DB10608, DB10610, DB10611, DB10614, DB10615, DB10616, DB10617})
            e->clear();
        DB10602->setCurrentIndex(DB10602->findText(QStringLiteral("团体")));
        m_group = true;
        BRZD->setEnabled(false); // the deposit receipt belongs to the group's first room
    } else {
        fullReset();
    }
    LBComboxChange();
}

void TFYDroom::BRZDClick() {
    // The receipt needs a written reservation and exactly one saved row.
    if (m_saved && Q1061.isActive() && Q1061.recordCount() == 1) {
        // The saved row gives the printed fields, and Q106 gives the deposit.
        TYddjRep report(Q1061, Q106);
        report.preview(this);
        return;
    }
    ShowInfo(QStringLiteral("操作无效,请先预定!"));
}

} // namespace lumvard::reservations
