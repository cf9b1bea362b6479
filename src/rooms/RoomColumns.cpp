/*
 * Builds the five room columns; the floor column sorts by FloorOrderKey, computed on the data
 * module's connection when an ordering is asked for, and price shows two decimals.
 */
#include "rooms/RoomColumns.h"

#include "data/DM.h"
#include "data/rooms/FloorOrder.h"

namespace lumvard::rooms {

QList<platform::GridColumn> RoomColumns(int narrow, int wide) {
    return {{QStringLiteral("F103_01"), QStringLiteral("房间号"), narrow},
            {QStringLiteral("F103_02"), QStringLiteral("类别"), wide},
            {.field = QStringLiteral("F103_03"),
             .title = QStringLiteral("楼层"),
             .width = wide,
             .orderBy = [] { return FloorOrderKey(FDM().DBConn); }},
            {QStringLiteral("F103_04"), QStringLiteral("状态"), narrow},
            {.field = QStringLiteral("F103_05"),
             .title = QStringLiteral("单价"),
             .width = narrow,
             .decimals = 2}};
}

} // namespace lumvard::rooms
