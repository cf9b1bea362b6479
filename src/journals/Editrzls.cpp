/*
 * Describes the "修改入住流水" editor over the RZK check-in table as data, and TFeditrzls simply hands
 * that description to JournalEditor.
 */
#include "journals/Editrzls.h"

#include "lists/JournalLists.h"

namespace lumvard::journals {

using namespace lists;

const QueryWindowDef &TFeditrzlsDef() {
    // The function-local static is built once, on the first call, and every window then shares the
    // same definition.
    static const QueryWindowDef def = [] {
        QueryWindowDef s;
        s.className = QStringLiteral("TFeditrzls");
        s.caption = QStringLiteral("修改入住流水");
        s.table = QStringLiteral("RZK");
        s.queryName = QStringLiteral("Q104");
        s.designSql = QStringLiteral("select * from RZK");
        s.keyField = QStringLiteral("F104_01");
        s.operatorField = QStringLiteral("F104_14");
        s.criteria = {NumberCriterion(QStringLiteral("入住流水号:"), QStringLiteral("F104_01")),
                      GuestCriterion(QStringLiteral("F104_09")), DocumentCriterion(QStringLiteral("F104_11")),
                      TimeCriterion(QStringLiteral("入住时间:"), QStringLiteral("F104_15")),
                      OperatorCriterion(QStringLiteral("F104_14"))};
        // Shows the usual check-in columns except F104_16.
        s.columns = WithoutFields(CheckInColumns(), {QStringLiteral("F104_16")});
        // The footer counts rows on the key field and sums F104_07 and F104_08, each summary
        // having its own caption text.
        s.summaries = {
            {QStringLiteral("F104_01"), SummaryOf::Count, QStringLiteral("小计0条"), {}},
            {QStringLiteral("F104_07"), SummaryOf::Sum, QStringLiteral("小计,0.00"), {}},
            {QStringLiteral("F104_08"), SummaryOf::Sum, QStringLiteral("小计,0.00"), {}},
        };
        s.toolbar = EditorToolbar(QStringLiteral("Bfilter"));
        s.designSize = QSize(1000, 560);
        return s;
    }();
    return def;
}

TFeditrzls::TFeditrzls(QWidget *parent)
    : JournalEditor(TFeditrzlsDef(), parent) {}

} // namespace lumvard::journals
