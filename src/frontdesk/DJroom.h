#pragma once
// "入住登记": checks a guest into a vacant room. The operator picks a room from the vacant list
// (optionally of one category), gives the discount rate, the deposit and the guest's particulars, and
// registers: the RZK row and the room's change from "空房间" to "入住房" are written together, only
// while the room is still vacant. A group is checked in room by room ("刷新" → "仍属于同一团体吗?"
// keeps the guest's particulars); only its first room carries the deposit and the deposit receipt.
#include "data/calendar/AdvanceBookings.h"
#include "sales/CheckInForm.h"

class QComboBox;

namespace lumvard::frontdesk {

class TFDJroom : public sales::CheckInWindow {
    Q_OBJECT
public:
    explicit TFDJroom(QWidget *parent = nullptr);

    QComboBox *DB10602 = nullptr; // 客人类别
    QLineEdit *DB10909 =
        nullptr; // 预订定金: a booking's deposit the stay takes over (checked in from a booking)

    bool groupContinuation() const { return m_group; }

    // The guest of an advance booking arrives: the booking's room is picked (when it is vacant), the
    // guest, the deposit paid, the departure and the booked price (as the standard price, in whichever
    // room is picked) are filled in, and "登记" then closes the booking with the check-in (another
    // vacant room may be picked instead). False when its room is not vacant.
    bool startFromBooking(const Booking &booking);
    const QString &bookingNumber() const { return m_booking; } // the booking being checked in

    void FormShow() override;
    void FJGridDblClick() override;
    void DB10405Exit() override;
    void DB10407Exit() override;
    void BDJClick() override;
    void BSXClick() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    sales::FreeNights nightsToBeFree() const override;

private:
    void clearAll();
    void BSXClickQuietly(); // a fresh form without the group question

    bool m_group = false;
    QString m_booking;
    double m_carry = 0;       // DB10909 as read when the booking was taken up
    double m_bookedPrice = 0; // the booking's price per night (0: booked before prices were kept)
};

} // namespace lumvard::frontdesk
