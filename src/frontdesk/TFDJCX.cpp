/*
 * Describes the "退房登记查询" window as a QueryWindowDef over the KRXFK settlements: criteria on
 * number, checkout time and operator, the room-income columns, a count and a sum of the amount,
 * and the print and export titles, all handed unchanged to QueryWindow.
 */
#include "frontdesk/TFDJCX.h"

#include "lists/JournalLists.h"

namespace lumvard::frontdesk {

using namespace lists;

// Built once, on the first call, and returned as the same instance afterwards.
const QueryWindowDef &TFTFDJCXDef() {
    static const QueryWindowDef def = [] {
        QueryWindowDef s;
        s.className = QStringLiteral("TFTFDJCX");
        s.caption = QStringLiteral("退房登记查询");
        s.table = QStringLiteral("KRXFK");
        s.queryName = QStringLiteral("Q105");
        s.designSql = QStringLiteral("select * from KRXFK");
        s.keyField = QStringLiteral("F105_01");
        s.operatorField = QStringLiteral("F105_08");
        s.criteria = {NumberCriterion(QStringLiteral("退房流水号:"), QStringLiteral("F105_01")),
                      TimeCriterion(QStringLiteral("退房时间:"), QStringLiteral("F105_09")),
                      OperatorCriterion(QStringLiteral("F105_08"))};
        s.columns = RoomIncomeColumns();
        // Rows are counted on the category column, and the stay amounts F105_07 are summed.
        s.summaries = {
            {QStringLiteral("F105_03"), SummaryOf::Count, QStringLiteral("共0条记录"),
             QStringLiteral("共0条记录")},
            {QStringLiteral("F105_07"), SummaryOf::Sum, QStringLiteral("小计,0.00元"),
             QStringLiteral("住宿金额小计,0.00元")},
        };
        s.toolbar = QueryToolbar();
        // The settlements print under the reservation query's title, as the checkout query always has.
        s.printTitle = QStringLiteral("预定房间明细表");
        s.excelTitle = QStringLiteral("客房收入信息表");
        return s;
    }();
    return def;
}

// All of the window's behaviour comes from QueryWindow and the description above.
TFTFDJCX::TFTFDJCX(QWidget *parent)
    : QueryWindow(TFTFDJCXDef(), parent) {}

} // namespace lumvard::frontdesk
