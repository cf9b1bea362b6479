/*
 * Builds the reservation journal editor from one static definition, which is filled on the first
 * call and passed to JournalEditor by the constructor. The definition names the KRYDK table, its
 * query, key and operator fields, five search criteria, the columns and the footer summaries.
 */
#include "journals/Editydls.h"

#include "lists/JournalLists.h"

namespace lumvard::journals {

using namespace lists;

const QueryWindowDef &TFEditydlsDef() {
    static const QueryWindowDef def = [] {
        QueryWindowDef s;
        s.className = QStringLiteral("TFEditydls");
        s.caption = QStringLiteral("修改预定流水");
        s.table = QStringLiteral("KRYDK");
        s.queryName = QStringLiteral("Q106");
        s.designSql = QStringLiteral("Select * From KRYDK");
        s.keyField = QStringLiteral("F106_01");
        s.operatorField = QStringLiteral("F106_10");
        s.criteria = {NumberCriterion(QStringLiteral("预定流水号:"), QStringLiteral("F106_01")),
                      GuestCriterion(QStringLiteral("F106_04")), DocumentCriterion(QStringLiteral("F106_06")),
                      TimeCriterion(QStringLiteral("预定时间:"), QStringLiteral("F106_11")),
                      OperatorCriterion(QStringLiteral("F106_10"))};
        // The reservation columns without F106_13. The loop below finds columns by field, not by
        // position, so the renaming still holds if the list's order changes.
        s.columns = WithoutFields(ReservationColumns(), {QStringLiteral("F106_13")});
        // Two columns keep the names they were designed with.
        for (ListColumnDef &c : s.columns) {
            if (c.field == QLatin1String("F106_10")) c.name = QStringLiteral("DBGColumn10");
            if (c.field == QLatin1String("F106_11")) c.name = QStringLiteral("DBGColumn11");
        }
        // Footer: a row count under the number column and a two-decimal sum under F106_08, each
        // with its display pattern.
        s.summaries = {
            {QStringLiteral("F106_01"), SummaryOf::Count, QStringLiteral("共0条"), {}},
            {QStringLiteral("F106_08"), SummaryOf::Sum, QStringLiteral("小计,0.00"), {}},
        };
        s.toolbar = EditorToolbar(QStringLiteral("TeThemeButton4"));
        // Sets a design size of 1024×578; TFEdittflsDef sets none.
        s.designSize = QSize(1024, 578);
        return s;
    }();
    return def;
}

TFEditydls::TFEditydls(QWidget *parent)
    : JournalEditor(TFEditydlsDef(), parent) {}

} // namespace lumvard::journals
