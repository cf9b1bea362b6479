#pragma once
// What the query windows and the editors of one journal share: its grid columns (titles, widths,
// design names) and its criteria. Each window takes the ones it shows.
#include "lists/QueryWindow.h"

namespace lumvard::lists {

// The columns of the check-in journal RZK, F104_01 to F104_16.
QList<ListColumnDef> CheckInColumns();
// The columns of the room-income journal KRXFK, F105_01 to F105_09.
QList<ListColumnDef> RoomIncomeColumns();
// The columns of the reservation journal KRYDK: F106_01 to F106_11 and F106_13.
QList<ListColumnDef> ReservationColumns();

// Criteria by their parts: the journal number, guest name and document number edits, the date range
// and the operator drop-down.
CriterionDef NumberCriterion(const QString &caption, const QString &column);
CriterionDef GuestCriterion(const QString &column);
CriterionDef DocumentCriterion(const QString &column);
CriterionDef TimeCriterion(const QString &caption, const QString &column);
CriterionDef OperatorCriterion(const QString &column);

// The columns other than these fields, in their order.
QList<ListColumnDef> WithoutFields(QList<ListColumnDef> columns, const QStringList &fields);

// The toolbar of the query windows: 查询, 分组, 过滤, 显示字段, 打印, 导出Excel, 退出.
QList<ToolButtonDef> QueryToolbar();
// The toolbar of the editors: 查询, the filter button (by its name), 修改, 删除 (TeThemeButton2), 确认,
// 取消, 修改记录, 退出.
QList<ToolButtonDef> EditorToolbar(const QString &filterButton);

} // namespace lumvard::lists
