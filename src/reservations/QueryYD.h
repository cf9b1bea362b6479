#pragma once
// "预定查询": reservations of KRYDK by number, guest, document, reservation days and operator, with grouping,
// filter, printing and export. It changes nothing.
#include "lists/QueryWindow.h"

namespace lumvard::reservations {

class TFQueryYD : public lists::QueryWindow {
    Q_OBJECT
public:
    explicit TFQueryYD(QWidget *parent = nullptr);
    platform::Query &Q106 = query();
};

// The window's description.
const lists::QueryWindowDef &TFQueryYDDef();

} // namespace lumvard::reservations
