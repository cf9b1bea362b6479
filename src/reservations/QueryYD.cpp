/*
 * Describes the reservation query window and builds it from that description. TFQueryYDDef fills
 * one QueryWindowDef the first time it is called, in a function-local static, and hands the same
 * object to every later caller. TFQueryYD only passes that description to QueryWindow.
 */
#include "reservations/QueryYD.h"

#include "lists/JournalLists.h"

namespace lumvard::reservations {

using namespace lists;

const QueryWindowDef &TFQueryYDDef() {
    static const QueryWindowDef def = [] {
        QueryWindowDef s;
        s.className = QStringLiteral("TFQueryYD");
        s.caption = QStringLiteral("预定查询");
        s.table = QStringLiteral("KRYDK");
        s.queryName = QStringLiteral("Q106");
        s.designSql = QStringLiteral("Select * From KRYDK");
        s.keyField = QStringLiteral("F106_01");
        s.operatorField = QStringLiteral("F106_10");
        s.criteria = {NumberCriterion(QStringLiteral("预定流水号:"), QStringLiteral("F106_01")),
                      GuestCriterion(QStringLiteral("F106_04")), DocumentCriterion(QStringLiteral("F106_06")),
                      TimeCriterion(QStringLiteral("预定时间:"), QStringLiteral("F106_11")),
                      OperatorCriterion(QStringLiteral("F106_10"))};
        s.columns = ReservationColumns();
        // A record count over F106_02 and a deposit sum over F106_08, each given two texts that
        // start at zero.
        s.summaries = {{QStringLiteral("F106_02"), SummaryOf::Count, QStringLiteral("共0条记录"),
                        QStringLiteral("共0条记录")},
                       {QStringLiteral("F106_08"), SummaryOf::Sum, QStringLiteral("小计,0.00元"),
                        QStringLiteral("定金小计,0.00元")}};
        // The buttons as the window lays them out.
        const QList<ToolButtonDef> bar = QueryToolbar();
        // Picked from QueryToolbar in the order of this list; a name the toolbar lacks is skipped.
        for (const char *name : {"Bgroup", "Bfilter", "Bfield", "Bprint", "Bexit", "BQuery", "BExcel"})
            for (const ToolButtonDef &b : bar)
                if (b.name == QLatin1String(name)) s.toolbar.append(b);
        s.printTitle = QStringLiteral("预定房间明细表");
        s.excelTitle = QStringLiteral("客房预定信息表");
        return s;
    }();
    return def;
}

TFQueryYD::TFQueryYD(QWidget *parent)
    : QueryWindow(TFQueryYDDef(), parent) {}

} // namespace lumvard::reservations
