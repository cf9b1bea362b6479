#pragma once
// The bill of a settlement: the settlement row with the check-in it closed, then a line for the room
// charge, each charge and each payment in and out. Money prints as "￥" and two decimals, the days as
// "1.50天".
#include "data/stays/Checkout.h"
#include "platform/gui/BandedReport.h"

namespace lumvard::platform {
class Query;
}

namespace lumvard::frontdesk {

class TJZRep : public platform::BandedReport {
public:
    // `settlement` holds the settlement row (the detail band prints it); `checkIn` the check-in row
    // it closed, read at its current row; `refund` the deposit to refund as prepared by the checkout;
    // `lines` the stay's charges and payments (BillLines), each named "BillLine<n>" from 1.
    TJZRep(platform::Query &settlement, platform::Query &checkIn, const QString &refund,
           const QList<BillLine> &lines = {});
};

} // namespace lumvard::frontdesk
