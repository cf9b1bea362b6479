/*
 * Builds the room-income journal editor from one definition. The definition names the KRXFK table,
 * its query, key and operator fields, the search criteria, the columns, the footer count and sum,
 * and the toolbar. The constructor passes that definition to JournalEditor.
 */
#include "journals/Edittfls.h"

#include "lists/JournalLists.h"

namespace lumvard::journals {

using namespace lists;

const QueryWindowDef &TFEdittflsDef() {
    // The lambda runs once, on the first call. Every later call returns the same object, so every
    // window of this class shares one definition.
    static const QueryWindowDef def = [] {
        QueryWindowDef s;
        s.className = QStringLiteral("TFEdittfls");
        s.caption = QStringLiteral("修改客房收入流水");
        s.table = QStringLiteral("KRXFK");
        s.queryName = QStringLiteral("Q105");
        s.designSql = QStringLiteral("select * from KRXFK");
        s.keyField = QStringLiteral("F105_01");
        s.operatorField = QStringLiteral("F105_08");
        s.criteria = {NumberCriterion(QStringLiteral("退房流水号:"), QStringLiteral("F105_01")),
                      TimeCriterion(QStringLiteral("退房时间:"), QStringLiteral("F105_09")),
                      OperatorCriterion(QStringLiteral("F105_08"))};
        s.columns = RoomIncomeColumns();
        s.summaries = {
            {QStringLiteral("F105_01"), SummaryOf::Count, QStringLiteral("共0条"), {}},
            {QStringLiteral("F105_07"), SummaryOf::Sum, QStringLiteral("小计,0.00"), {}},
        };
        s.toolbar = EditorToolbar(QStringLiteral("TeThemeButton4"));
        return s;
    }();
    return def;
}

TFEdittfls::TFEdittfls(QWidget *parent)
    : JournalEditor(TFEdittflsDef(), parent) {}

} // namespace lumvard::journals
