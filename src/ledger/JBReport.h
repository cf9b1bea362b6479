#pragma once
// The handover slip: who handed over when, the shift's sums by method and kind, the cash due, the cash
// counted and the difference, with the two signatures.
#include "data/ledger/PaymentReports.h"
#include "platform/gui/BandedReport.h"

namespace lumvard::ledger {

class TJBRep : public platform::BandedReport {
public:
    TJBRep(const Handover &handover, const QString &operatorName, const PaymentSums &sums);
};

} // namespace lumvard::ledger
