#include "frontdesk/DJroom.h"

#include "data/DM.h"
#include "data/calendar/RoomNights.h"
#include "data/ledger/Ledger.h"
#include "data/rooms/RoomStatus.h"
#include "data/security/RightsTable.h"
#include "data/stays/FrontDesk.h"
#include "foundation/Clock.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "platform/gui/FormParts.h"
#include "sales/CleanRoomQuestion.h"
#include "sales/GuestRegistration.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace lumvard::frontdesk {

using platform::NumberOf;
using sales::LeaveRateField;

TFDJroom::TFDJroom(QWidget *parent)
    : CheckInWindow({QStringLiteral("TFDJroom"), QStringLiteral("入住登记"), QStringLiteral("房间状态"),
                     sales::VacantRoomList(), true},
                    parent) {
    DB10602 = sales::GuestTypeBox(QStringLiteral("DB10602"));
    layOutForm(DB10602, 8, {DB10405, DB10407, DB10602, DB10409, DB10410, DB10411, DB10412});
    DB10909 = platform::EntryField(QStringLiteral("DB10909"), false, true);
    addRowAfter(DB10407, QStringLiteral("预订定金:"), DB10909);
}

void TFDJroom::closeEvent(QCloseEvent *event) {
    m_registered = true; // nothing of a closed window may print
    CheckInWindow::closeEvent(event);
}

void TFDJroom::FormShow() {
    m_group = false;
    CheckInWindow::FormShow();
}

sales::FreeNights TFDJroom::nightsToBeFree() const {
    sales::FreeNights nights = CheckInWindow::nightsToBeFree();
    if (!m_booking.isEmpty()) {
        nights.exceptKind = NightKind::Booking;
        nights.exceptHolder = m_booking;
    }
    return nights;
}

bool TFDJroom::startFromBooking(const Booking &b) {
    BSXClickQuietly();
    m_booking = b.number;
    m_bookedPrice = b.price; // the price the guest was given holds, in whichever room is picked
    m_carry = BookingCarry(FDM().DBConn, b.number); // paid with the booking: carried, not paid again
    DB10909->setText(formatGeneral(m_carry));
    {
        const QSignalBlocker quiet(DTLeave);
        DTLeave->setDate(std::max(b.departure, EarliestDeparture(Today())));
    }
    LBCombox->setCurrentIndex(0);
    LBComboxChange();
    const bool listed = Q103.locate(QStringLiteral("F103_01"), b.room);
    if (listed) FJGridDblClick();
    DB10409->setText(b.guest);
    GBLKDJ->setMainKindFromWord(b.documentType);
    DB10411->setText(b.documentNo);
    DB10412->setText(b.address);
    GBLKDJ->fillMainQuietly();
    DB10407->setText(QStringLiteral("0")); // a further deposit, if the guest pays one now
    if (listed) {
        // The price at the rate 1 and the total, as leaving the two fields computes them.
        DB10405Exit();
        DB10407Exit();
    }
    return listed;
}

void TFDJroom::FJGridDblClick() {
    const int row = Q103.isActive() ? Q103.currentRow() : -1;
    if (row < 0) return;

    startPick();
    const QString number = NextCheckInNumber(FDM()); // a failure leaves no row prepared
    m_registered = false;
    m_prepared = true;
    fillPicked(row, number);
    if (!m_booking.isEmpty() && ToCents(m_bookedPrice) != 0) {
        m_standardPrice = m_bookedPrice;
        DB10404->setText(formatGeneral(m_bookedPrice));
    }
}

void TFDJroom::DB10405Exit() {
    const std::optional<double> rate = LeaveRateField(DB10405);
    if (!rate) return;
    if (!m_prepared) return;
    DB10406->setText(formatGeneral(ActualPrice(m_standardPrice, *rate)));
    followTotal(); // so that the total stored is always price + deposit
}

void TFDJroom::DB10407Exit() {
    // Only the group's first room carries a deposit: the total is the price alone.
    if (DB10407->text().trimmed().isEmpty() || m_group) DB10407->setText(QStringLiteral("0"));
    const std::optional<double> deposit = sales::ReadMoney(DB10407, {kDepositRule, true});
    if (!deposit) {
        DB10408->clear(); // no total without a deposit the house takes
        return;
    }
    if (m_prepared) DB10408->setText(formatGeneral(CheckInTotal(NumberOf(DB10406->text()), *deposit)));
}

void TFDJroom::BDJClick() {
    if (!MayRun(this, "BDJ")) return;
    if (!amountsGiven()) return;
    struct Check {
        bool failed;
        const char *message;
        QWidget *focus;
    };
    const Check checks[] = {
        {DB10409->text().isEmpty(), "客人姓名不能为空!", DB10409},
        {DB10411->text().isEmpty(), "证件号码不能为空!", DB10411},
        {DB10412->text().isEmpty(), "证件地址不能为空!", DB10412},
    };
    for (const Check &c : checks)
        if (c.failed) {
            ShowInfo(QString::fromUtf8(c.message));
            c.focus->setFocus();
            return;
        }
    if (!m_prepared) return;

    // Read before the question: a text that is no number stops here with its reason.
    std::optional<ToWrite> w = checkInToWrite(m_group);
    if (!w) return;
    CheckIn *c = &w->checkIn;

    if (!sales::ConfirmRoomNotClean(c->room)) return;
    if (!AskConfirm(QStringLiteral("入住信息正确吗?"))) return;

    if (!m_booking.isEmpty()) c->carried = m_carry;
    bool written = false;
    try {
        written = m_booking.isEmpty() ? RegisterCheckIn(FDM(), *c, RoomStatusWord::Vacant, registering(*w))
                                      : CheckInBooking(FDM(), m_booking, *c, registering(*w));
    } catch (const NightTaken &e) {
        // A night of the stay is booked or closed: another room or an earlier departure.
        ShowInfo(e.message());
        return;
    }
    if (!written) {
        // Another workstation took the room since it was picked.
        ShowInfo(kRoomStatusChangedMessage);
        return;
    }
    finishRegistration(*c);
}

void TFDJroom::clearAll() {
    for (QLineEdit *e : {DB10401, DB10402, DB10403, DB10404, DB10405, DB10406, DB10407, DB10408, DB10409,
                         DB10411, DB10412, DB10413, DB10414, DB10415})
        e->clear();
    DB10410->setCurrentIndex(0);
    GBLKDJ->clear();
    DB10602->setCurrentIndex(DB10602->findText(QStringLiteral("散客")));
    m_group = false;
    BRZD->setEnabled(true);
}

void TFDJroom::BSXClickQuietly() {
    m_prepared = false;
    m_booking.clear();
    m_bookedPrice = 0;
    m_carry = 0;
    DB10909->clear();
    BDJ->setEnabled(true);
    clearAll();
}

void TFDJroom::BSXClick() {
    m_booking.clear();
    m_bookedPrice = 0;
    m_carry = 0;
    DB10909->clear();
    m_prepared = false;
    BDJ->setEnabled(true);
    if (DB10602->currentText() == QStringLiteral("散客")) {
        clearAll();
    } else if (AskConfirm(QStringLiteral("仍属于同一团体吗?"))) {
        m_group = true;
        BRZD->setEnabled(false); // the deposit receipt belongs to the group's first room
        for (QLineEdit *e : {DB10401, DB10402, DB10403, DB10404, DB10405, DB10406, DB10407, DB10408})
            e->clear();
        // The group's contact stays the rooms' main guest; each room registers its own companions.
        GBLKDJ->clearCompanions();
        DB10602->setCurrentIndex(DB10602->findText(QStringLiteral("团体")));
    } else {
        clearAll();
    }
    LBComboxChange();
}

} // namespace lumvard::frontdesk
