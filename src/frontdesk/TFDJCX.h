#pragma once
// "退房登记查询": settlements of KRXFK by number, checkout days and operator. It changes nothing.
#include "lists/QueryWindow.h"

namespace lumvard::frontdesk {

class TFTFDJCX : public lists::QueryWindow {
    Q_OBJECT
public:
    explicit TFTFDJCX(QWidget *parent = nullptr);
    platform::Query &Q105 = query();
};

// The window's description.
const lists::QueryWindowDef &TFTFDJCXDef();

} // namespace lumvard::frontdesk
