/*
 * Describes the "客房登记查询" window as a QueryWindowDef over RZK: the search criteria, the columns,
 * the footer sums, the toolbar, and the print and export titles. The constructor only hands this
 * description to QueryWindow, which builds the window from it.
 */
#include "frontdesk/KFDJCX.h"

#include "lists/JournalLists.h"

namespace lumvard::frontdesk {

using namespace lists;

const QueryWindowDef &TFKFDJCXDef() {
    // The description is built once, on the first call, and the same instance is returned
    // afterwards.
    static const QueryWindowDef def = [] {
        QueryWindowDef s;
        s.className = QStringLiteral("TFKFDJCX");
        s.caption = QStringLiteral("客房登记查询");
        s.table = QStringLiteral("RZK");
        s.queryName = QStringLiteral("Q104");
        s.designSql = QStringLiteral("select * from RZK");
        s.keyField = QStringLiteral("F104_01");
        s.operatorField = QStringLiteral("F104_14");
        // The last criterion is a choice of the words 是 or 否 on F104_16; elsewhere an open
        // check-in is the one whose F104_16 is 否.
        s.criteria = {NumberCriterion(QStringLiteral("入住流水号:"), QStringLiteral("F104_01")),
                      GuestCriterion(QStringLiteral("F104_09")),
                      DocumentCriterion(QStringLiteral("F104_11")),
                      TimeCriterion(QStringLiteral("入住时间:"), QStringLiteral("F104_15")),
                      OperatorCriterion(QStringLiteral("F104_14")),
                      {QStringLiteral("CKJZ"),
                       QStringLiteral("是否结帐:"),
                       CriterionControl::Words,
                       QStringLiteral("F104_16"),
                       QStringLiteral("CJZ"),
                       {QStringLiteral("是"), QStringLiteral("否")}}};
        s.columns = CheckInColumns();
        // The footer counts rows on the category column and sums the actual price, the deposit and
        // the total, each with its two zero-valued texts.
        s.summaries = {
            {QStringLiteral("F104_03"), SummaryOf::Count, QStringLiteral("共0条记录"),
             QStringLiteral("共0条记录")},
            {QStringLiteral("F104_06"), SummaryOf::Sum, QStringLiteral("小计,0.00元"),
             QStringLiteral("实际价小计,0.00元")},
            {QStringLiteral("F104_07"), SummaryOf::Sum, QStringLiteral("小计,0.00元"),
             QStringLiteral("押金小计,0.00元")},
            {QStringLiteral("F104_08"), SummaryOf::Sum, QStringLiteral("小计,0.00元"),
             QStringLiteral("总额小计,0.00元")},
        };
        s.toolbar = QueryToolbar();
        s.printTitle = QStringLiteral("客房登记明细表");
        s.excelTitle = QStringLiteral("客房入住信息表");
        // The window's size at design time.
        s.designSize = QSize(1000, 560);
        return s;
    }();
    return def;
}

// All of the window's behaviour comes from the shared QueryWindow and the description above.
TFKFDJCX::TFKFDJCX(QWidget *parent)
    : QueryWindow(TFKFDJCXDef(), parent) {}

} // namespace lumvard::frontdesk
