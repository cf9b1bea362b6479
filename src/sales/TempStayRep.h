#pragma once
// "境外人员临时住宿登记表": the form a foreign guest's stay is registered on with the police within 24
// hours, printed from the guest's registration as a banded report. The document number prints as the
// operator may see it (DocumentMask.h).
#include "data/registration/Registration.h"
#include "platform/gui/BandedReport.h"

namespace lumvard::sales {

class TLSZSRep : public platform::BandedReport {
public:
    using Guest = registration::Guest;
    // `house`: the house's name (DanWeiMingCheng); `room`: the stay's room.
    TLSZSRep(const Guest &guest, const QString &room, const QString &house, bool mayViewNumbers);
};

} // namespace lumvard::sales
