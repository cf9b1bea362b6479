#pragma once
// "预定转入住": the guest of a reservation arrives. The operator picks a reserved room; its one open
// reservation gives the guest's particulars and its deposit, shown beside the deposit typed (the
// check-in row keeps the deposit typed; the ledger carries the reservation's into the stay), the
// operator checks the guest's document (the particulars may be corrected at the desk), sets the rate,
// the deposit, the address and the companions, and registers: the check-in
// row, the closing of the reservation, the room's change from "预定房" to "入住房" and the payments
// are written together, only while the reservation is still open and the room still reserved.
#include "data/stays/ReservationTakeUp.h"
#include "sales/CheckInForm.h"

namespace lumvard::reservations {

class TFZRroom : public sales::CheckInWindow {
    Q_OBJECT
public:
    explicit TFZRroom(QWidget *parent = nullptr);

    QLineEdit *DB10416 = nullptr; // 客人类别 (of the reservation, not stored)
    QLineEdit *DB10601 = nullptr; // hidden: the reservation being taken up
    QLineEdit *DB10608 = nullptr; // 预定定金: the reservation's deposit the stay takes over

    void FJGridDblClick() override;
    void DB10405Exit() override;
    void DB10407Exit() override;
    void BDJClick() override;
    void BSXClick() override;

protected:
    // A reserved room's tonight is its reservation's, which the stay takes over: the nights after it
    // must be free.
    sales::FreeNights nightsToBeFree() const override;

private:
    double m_carry = 0; // DB10608 as read when the room was picked
};

} // namespace lumvard::reservations
