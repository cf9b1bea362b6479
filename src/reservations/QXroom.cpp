/*
 * Cancels a room's open reservation. Double-clicking a reserved room in Q103 looks up its one open
 * KRYDK row and fills the fields from it and from the room list. BDJClick reads the reservation
 * number from those fields, settles the deposit with the operator and hands the cancellation to
 * CancelReservation. BSXClick clears the fields and rereads the list for the next room; fields()
 * is the list it clears them through.
 */
#include "reservations/QXroom.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/rooms/RoomStatus.h"
#include "data/security/RightsTable.h"
#include "data/stays/ReservationCancel.h"
#include "foundation/XDias.h"

#include <QLineEdit>
#include <QToolButton>

namespace lumvard::reservations {

TFQXroom::TFQXroom(QWidget *parent)
    : SalesWindow({.objectName = QStringLiteral("TFQXroom"),
                   .title = QStringLiteral("取消预定"),
                   .action = {QStringLiteral("取消"), {}},
                   .receipt = {},
                   .refreshHint = {},
                   .listTitle = QStringLiteral("预定房间清单"),
                   .list = sales::ReservedRoomList(false),
                   .size = {720, 460}},
                  parent) {
    DB10601 = addField(QStringLiteral("预定流水号:"), QStringLiteral("DB10601"), false);
    DB10602 = addField(QStringLiteral("客人类别:"), QStringLiteral("DB10602"), false);
    DB10603 = addField(QStringLiteral("房间号:"), QStringLiteral("DB10603"), false);
    DB10614 = addField(QStringLiteral("类别:"), QStringLiteral("DB10614"), false);
    DB10615 = addField(QStringLiteral("标准价:"), QStringLiteral("DB10615"), false);
    DB10608 = addField(QStringLiteral("定金:"), QStringLiteral("DB10608"), false);
    DB10604 = addField(QStringLiteral("客人姓名:"), QStringLiteral("DB10604"), false);
    DB10605 = addField(QStringLiteral("证件名称:"), QStringLiteral("DB10605"), false);
    DB10606 = addField(QStringLiteral("证件号码:"), QStringLiteral("DB10606"), false);
    DB10607 = addField(QStringLiteral("证件地址:"), QStringLiteral("DB10607"), false);
    DB10609 = addField(QStringLiteral("联系电话:"), QStringLiteral("DB10609"), false);
    DB10611 = addField(QStringLiteral("预定时间:"), QStringLiteral("DB10611"), false);
    DB10610 = addField(QStringLiteral("操作员:"), QStringLiteral("DB10610"), false);
}

// Same order as the constructor; a field added there must be added here too, or BSXClick leaves
// its text behind.
QList<QLineEdit *> TFQXroom::fields() const {
    return {DB10601, DB10602, DB10603, DB10614, DB10615, DB10608, DB10604,
            DB10605, DB10606, DB10607, DB10609, DB10611, DB10610};
}

void TFQXroom::FJGridDblClick() {
    // An inactive list or no current row does nothing.
    const int row = Q103.isActive() ? Q103.currentRow() : -1;
    if (row < 0) return;
    auto cell = [&](const char *name) { return Q103.displayText(row, Q103.fieldIndex(QLatin1String(name))); };
    const QString room = cell("F103_01");

    TFDM &dm = FDM();
    platform::Query &q = dm.QADO;
    // Closed before being reopened with the new statement and parameters.
    q.close();
    // A reserved room with no open reservation, or with several, shows nothing.
    if (!dm.OpenSql(q, QStringLiteral("Select * From KRYDK Where F106_03=:room and F106_13=:open"),
                    {{QStringLiteral("room"), room}, {QStringLiteral("open"), QStringLiteral("否")}}) ||
        q.recordCount() != 1)
        return;
    auto text = [&](const char *name) { return q.displayText(0, q.fieldIndex(QLatin1String(name))); };
    DB10601->setText(text("F106_01"));
    DB10602->setText(text("F106_02"));
    DB10603->setText(room);
    // Type and standard price are taken from the picked row of the room list, not from KRYDK.
    DB10614->setText(cell("F103_02"));
    DB10615->setText(cell("F103_05"));
    DB10608->setText(text("F106_08"));
    DB10604->setText(text("F106_04"));
    DB10605->setText(text("F106_05"));
    DB10606->setText(text("F106_06"));
    DB10607->setText(text("F106_07"));
    DB10609->setText(text("F106_09"));
    DB10611->setText(text("F106_11"));
    DB10610->setText(text("F106_10"));
}

void TFQXroom::BDJClick() {
    // Nothing happens unless MayRun allows BDJ for this window.
    if (!MayRun(this, "BDJ")) return;
    const QString number = DB10601->text();
    // Empty until a room has been double-clicked and its reservation found, so cancelling needs a
    // picked reservation.
    if (number.isEmpty()) return;
    if (!AskConfirm(QStringLiteral("取消此客房预定吗?"))) return;

    TFDM &dm = FDM();
    // The deposit as the operator is told it now: paid back by its methods, or kept as income.
    DepositOutcome deposit{ReservationCarry(dm.DBConn, number), AppContext().OperatorCode, true};
    // When ToCents gives zero or less, nothing is asked and keep stays true. Otherwise answering
    // yes pays the deposit back (keep false) and no keeps it. For example, a deposit of 200 is
    // shown as 200.00.
    if (ToCents(deposit.seen) > 0)
        deposit.keep = !AskConfirm(
            DepositQuestion(LedgerDocument::Reservation).arg(number, QString::number(deposit.seen, 'f', 2)));
    // On failure the fields stay filled and BDJ stays enabled.
    if (!CancelReservation(dm.DBConn, number, DB10603->text(), deposit)) {
        ShowInfo(kRoomStatusChangedMessage);
        return;
    }
    ShowInfo(QStringLiteral("取消客房预定成功!"));
    // Stays disabled until BSXClick, so the same reservation is not cancelled twice from these
    // fields.
    BDJ->setEnabled(false);
}

void TFQXroom::BSXClick() {
    // Readies the window for the next room: list focused, BDJ enabled again, fields emptied and
    // the list reread through LBComboxChange.
    FJGrid->setFocus();
    BDJ->setEnabled(true);
    for (QLineEdit *e : fields())
        e->clear();
    LBComboxChange();
}

} // namespace lumvard::reservations
