/*
 * Describes each room list as a RoomList value and turns it into a statement and a grid.
 * VacantRoomList and ReservedRoomList build on FJK rows of one status; OpenCheckInList reads RZK.
 * OpenRoomList adds the bound category condition, an optional free-nights condition and the order,
 * then opens the rows through the data module. FillCategoryFilter and ReloadCategoryFilter fill
 * the combo from the category query. OpenRoomList reads the combo's current index, so the filter
 * must be filled first.
 */
#include "sales/RoomPicker.h"

#include "data/calendar/RoomNights.h"

#include "data/DM.h"
#include "data/rooms/FloorOrder.h"
#include "data/rooms/RoomStatus.h"
#include "platform/Query.h"
#include "platform/gui/FormParts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace lumvard::sales {

namespace {

using platform::Named;

// The "类别:" row above a room list; returns its combo, named LBCombox.
QComboBox *AddCategoryFilter(QVBoxLayout *layout) {
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("类别:")));
    auto *combo = Named(new QComboBox, QStringLiteral("LBCombox"));
    // Stretch 1 lets the combo take the row's remaining width.
    row->addWidget(combo, 1);
    layout->addLayout(row);
    return combo;
}

// The floor column sorts by FloorOrderKey. That key is computed only when the column is ordered,
// not when the list is built.
QList<platform::GridColumn> roomColumns() {
    return {{QStringLiteral("F103_01"), QStringLiteral("房间号"), 0},
            {.field = QStringLiteral("F103_03"),
             .title = QStringLiteral("楼层"),
             .width = 0,
             .orderBy = [] { return FloorOrderKey(FDM().DBConn); }},
            {.field = QStringLiteral("F103_05"), .title = QStringLiteral("单价"), .width = 0, .decimals = 2},
            {QStringLiteral("F103_02"), QStringLiteral("类别"), 0}};
}

RoomList roomsOfStatus(const QString &status) {
    RoomList list;
    // The statement ends in its Where, so OpenRoomList can append " and ..." conditions. The
    // status is bound as :status, never spliced in.
    list.select = QStringLiteral("Select * from FJK Where F103_04=:status");
    list.params = {{QStringLiteral("status"), status}};
    list.categoryColumn = QStringLiteral("F103_02");
    list.firstItem = kAllCategories;
    list.columns = roomColumns();
    list.keyField = QStringLiteral("F103_01");
    return list;
}

} // namespace

RoomList VacantRoomList() {
    return roomsOfStatus(RoomStatusWord::Vacant);
}

RoomList OpenCheckInList() {
    RoomList list;
    list.select = QStringLiteral("Select * from RZK where F104_16=:open");
    // Only rows whose F104_16 reads "否" are listed, which are the open check-ins.
    list.params = {{QStringLiteral("open"), QStringLiteral("否")}};
    list.categoryColumn = QStringLiteral("F104_03");
    list.orderBy = QStringLiteral("F104_01");
    list.firstItem = QStringLiteral("所有入住房");
    list.columns = {
        {QStringLiteral("F104_02"), QStringLiteral("房间号"), 0},
        {QStringLiteral("F104_09"), QStringLiteral("客人姓名"), 0},
        {.field = QStringLiteral("F104_04"), .title = QStringLiteral("单价"), .width = 0, .decimals = 2},
        {QStringLiteral("F104_03"), QStringLiteral("类别"), 0}};
    list.keyField = QStringLiteral("F104_01");
    return list;
}

RoomList ReservedRoomList(bool ordered) {
    RoomList list = roomsOfStatus(RoomStatusWord::Reserved);
    // The guest of the room's open reservation beside the room (a room has one at most).
    list.select =
        QStringLiteral("Select FJK.*, (Select max(F106_04) from KRYDK Where F106_03=FJK.F103_01 and "
                       "F106_13=:unsettled) as F106_04 from FJK Where F103_04=:status");
    list.params.insert(QStringLiteral("unsettled"), QStringLiteral("否"));
    // Inserted at 1, the guest name sits right after the room number.
    list.columns.insert(1, {QStringLiteral("F106_04"), QStringLiteral("客人姓名"), 0});
    list.firstItem = QStringLiteral("所有预定房");
    // When unordered, orderBy stays empty and no "order by" is appended.
    if (ordered) list.orderBy = QStringLiteral("F103_01");
    return list;
}

void FillCategoryFilter(QComboBox *filter, platform::Query &categories) {
    // Blocked so that clearing and refilling fire no currentIndexChanged, which would reopen the
    // room list.
    const QSignalBlocker block(filter);
    filter->clear();
    filter->addItem(kAllCategories);
    // An inactive query leaves only the first item.
    if (categories.isActive()) {
        const int column = categories.fieldIndex(QStringLiteral("F102_02"));
        for (int r = 0; r < categories.recordCount(); ++r)
            filter->addItem(categories.displayText(r, column).trimmed());
    }
    filter->setCurrentIndex(0);
}

void ReloadCategoryFilter(QComboBox *filter, platform::Query &categories, const QString &firstItem) {
    // The query is reopened with its own statement only when it was open. A closed query stays
    // closed, and the filter keeps only its first item.
    if (categories.isActive()) {
        categories.close();
        FDM().OpenSql(categories, categories.sql());
    }
    FillCategoryFilter(filter, categories);
    // Only the text changes, for example to "所有预定房". Index 0 still means every category, because
    // OpenRoomList tests the index, not the text.
    filter->setItemText(0, firstItem);
}

bool OpenRoomList(platform::Query &rows, const QComboBox *filter, const RoomList &list,
                  const FreeNights &nights) {
    QString sql = list.select;
    QVariantMap params = list.params;
    // For example, with a category chosen, "...Where F103_04=:status" becomes "...Where
    // F103_04=:status and F103_02=:category", with the combo's text bound as category.
    if (filter->currentIndex() > 0) {
        sql += QStringLiteral(" and %1=:category").arg(list.categoryColumn);
        params.insert(QStringLiteral("category"), filter->currentText());
    }
    // An invalid start, or an end not after the start, skips the night condition and lists every
    // room.
    if (nights.from.isValid() && nights.to > nights.from) {
        KeepNightsCurrent(FDM().DBConn); // the open stays and reservations hold tonight before it is read
        const SqlFilter free = FreeForNights(list.keyField, QStringLiteral("free"), nights.from, nights.to,
                                             nights.exceptKind, nights.exceptHolder);
        sql += QStringLiteral(" and ") + free.sql;
        params.insert(free.params);
    }
    // The order comes last, after every condition has been appended.
    if (!list.orderBy.isEmpty()) sql += QStringLiteral(" order by ") + list.orderBy;
    return FDM().OpenSql(rows, sql, params);
}

void ShowRoomList(platform::DataGrid *grid, platform::Query &rows, const RoomList &list) {
    grid->setColumns(list.columns);
    grid->setKeyField(list.keyField);
    grid->setQuery(&rows);
    grid->setToolTip(QStringLiteral("双击选择..."));
}

QGroupBox *AddRoomListBox(const QString &title, platform::Query &rows, const RoomList &list,
                          QComboBox *&filter, platform::DataGrid *&grid) {
    auto *box = Named(new QGroupBox(title), QStringLiteral("TeGroupBox1"));
    auto *layout = new QVBoxLayout(box);
    filter = AddCategoryFilter(layout);
    grid = Named(new platform::DataGrid, QStringLiteral("FJGrid"));
    // The grid is bound to the query before it is opened, and it shows the rows once they open.
    ShowRoomList(grid, rows, list);
    layout->addWidget(grid);
    return box;
}

} // namespace lumvard::sales
