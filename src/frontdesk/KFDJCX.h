#pragma once
// "客房登记查询": check-ins of RZK, open or checked out, by number, guest, document, check-in days, operator
// and the checked-out word. It changes nothing.
#include "lists/QueryWindow.h"

namespace lumvard::frontdesk {

class TFKFDJCX : public lists::QueryWindow {
    Q_OBJECT
public:
    explicit TFKFDJCX(QWidget *parent = nullptr);
    platform::Query &Q104 = query();
};

// The window's description.
const lists::QueryWindowDef &TFKFDJCXDef();

} // namespace lumvard::frontdesk
