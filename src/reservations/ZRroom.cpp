#include "reservations/ZRroom.h"

#include "data/DM.h"
#include "data/calendar/RoomNights.h"
#include "data/rooms/RoomStatus.h"
#include "data/security/RightsTable.h"
#include "data/stays/FrontDesk.h"
#include "foundation/Clock.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "platform/gui/FormParts.h"
#include "sales/CleanRoomQuestion.h"
#include "sales/GuestRegistration.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QToolButton>

namespace lumvard::reservations {

using platform::EntryField;
using platform::NumberOf;

TFZRroom::TFZRroom(QWidget *parent)
    : CheckInWindow({QStringLiteral("TFZRroom"), QStringLiteral("预定转入住"), QStringLiteral("预定房间清单"),
                     sales::ReservedRoomList(true), true},
                    parent) {
    DB10416 = EntryField(QStringLiteral("DB10416"), false);
    DB10601 = EntryField(QStringLiteral("DB10601"), false);
    DB10601->setParent(this);
    DB10601->setVisible(false);
    layOutForm(DB10416, 1, {DB10405, DB10407, DB10409, DB10410, DB10411, DB10412});
    DB10608 = EntryField(QStringLiteral("DB10608"), false, true);
    addRowAfter(DB10407, QStringLiteral("预定定金:"), DB10608);
}

sales::FreeNights TFZRroom::nightsToBeFree() const {
    return sales::FreeNights(Today().addDays(1), DTLeave->date());
}

void TFZRroom::FJGridDblClick() {
    const int row = Q103.isActive() ? Q103.currentRow() : -1;
    if (row < 0) return;

    // The total belonged to the previous room's price; it is computed again when the deposit is left.
    DB10408->clear();
    startPick();

    const QString room = Q103.displayText(row, Q103.fieldIndex(QStringLiteral("F103_01"))).trimmed();
    TFDM &dm = FDM();
    // A reserved room with no open reservation (cancelled or taken up elsewhere) cannot be picked.
    const std::optional<OpenReservation> r = FindOpenReservation(dm.DBConn, room);
    if (!r) return;
    const QString number = NextCheckInNumber(dm); // a failure leaves no check-in prepared
    m_registered = false;
    m_prepared = true;

    fillPicked(row, number);
    DB10416->setText(r->guestType);
    GBLKDJ->clear();
    DB10409->setText(r->guest);
    GBLKDJ->setMainKindFromWord(r->documentType);
    DB10411->setText(r->documentNo);
    DB10412->setText(r->address);
    GBLKDJ->fillMainQuietly();
    DB10601->setText(r->number);
    m_carry = r->carry;
    DB10608->setText(formatGeneral(m_carry));
}

void TFZRroom::DB10405Exit() {
    const std::optional<double> rate = sales::LeaveRateField(DB10405);
    if (!rate) return;
    if (!m_prepared) return;
    const double actual = ActualPrice(m_standardPrice, *rate);
    DB10406->setText(formatGeneral(actual));
    followTotal(); // so that the total stored is always price + deposit
}

void TFZRroom::DB10407Exit() {
    if (DB10407->text().trimmed().isEmpty()) DB10407->setText(QStringLiteral("0"));
    const std::optional<double> deposit = sales::ReadMoney(DB10407, {kDepositRule, true});
    if (!deposit) {
        DB10408->clear(); // no total without a deposit the house takes
        return;
    }
    if (!m_prepared) return;
    // Without an actual price (the rate was refused or never left) there is no total yet; the
    // registration then asks for the price.
    if (DB10406->text().isEmpty()) {
        DB10408->clear();
        return;
    }
    DB10408->setText(formatGeneral(CheckInTotal(NumberOf(DB10406->text()), *deposit)));
}

void TFZRroom::BDJClick() {
    if (!MayRun(this, "BDJ")) return;
    if (DB10601->text().isEmpty()) return; // no reservation picked
    if (!amountsGiven()) return;
    if (!m_prepared) return;

    // Read before the question: a text that is no number stops here with its reason.
    std::optional<ToWrite> w = checkInToWrite(false);
    if (!w) return;
    CheckIn *c = &w->checkIn;
    c->carried = m_carry;

    if (!sales::ConfirmRoomNotClean(c->room)) return;
    if (!AskConfirm(QStringLiteral("入住信息正确吗?"))) return;

    bool written = false;
    try {
        written = TakeUpReservation(FDM(), DB10601->text(), *c, registering(*w));
    } catch (const NightTaken &e) {
        // A later night of the stay is booked or closed: an earlier departure.
        ShowInfo(e.message());
        return;
    }
    if (!written) {
        // Cancelled, taken up or the room changed at another workstation since the pick.
        m_prepared = false;
        ShowInfo(kRoomStatusChangedMessage);
        return;
    }
    finishRegistration(*c);
}

void TFZRroom::BSXClick() {
    m_prepared = false;
    BDJ->setEnabled(true);
    for (QLineEdit *e : {DB10401, DB10402, DB10403, DB10404, DB10405, DB10406, DB10407, DB10408, DB10409,
                         DB10411, DB10412, DB10413, DB10414, DB10415, DB10416, DB10608})
        e->clear();
    DB10410->setCurrentIndex(0);
    GBLKDJ->clear();
    LBComboxChange(); // the room just taken up leaves the list; the category filter stays
}

} // namespace lumvard::reservations
