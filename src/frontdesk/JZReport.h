#pragma once
// The bill of a settlement: the settlement row with the check-in it closed and the settlement's sums
// (the amount settled, everything paid in, what went back and what was collected, when it was
// settled), then a line for the room charge, each charge and each payment in and out, and the net
// that ties them together. Money prints as "￥" and two decimals, the days as "1.50天".
#include "data/stays/Checkout.h"
#include "platform/gui/BandedReport.h"

namespace lumvard::platform {
class Query;
}

namespace lumvard::frontdesk {

class TJZRep : public platform::BandedReport {
public:
    // `settlement` holds the settlement row (the detail band prints it); `checkIn` the check-in row
    // it closed, read at its current row; `bill` the settlement's sums and lines (ReadBill), each line
    // named "BillText<n>" and "BillLine<n>" from 1, the net "NetLine".
    TJZRep(platform::Query &settlement, platform::Query &checkIn, const Bill &bill);
};

} // namespace lumvard::frontdesk
