#pragma once
// The room windows' grid of rooms: number, category, floor (in the floors' own order), status and price
// to the cent, one definition for them all.
#include "platform/gui/DataGrid.h"

namespace lumvard::rooms {

// `narrow` for the number, status and price columns, `wide` for category and floor.
QList<platform::GridColumn> RoomColumns(int narrow = 64, int wide = 76);

} // namespace lumvard::rooms
