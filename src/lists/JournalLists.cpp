/*
 * Gives the column lists of the three journals and the criterion and toolbar definitions that the
 * query windows and editors put together. columnsOf turns each field/title pair into a
 * ListColumnDef. Each column gets a width from the journal's own table or a default, the design
 * name "DBG" plus the field, a money flag, and a flag from registration::IsDocumentNumberColumn.
 * The criterion helpers fix the object names of each criterion's check box and input, so every
 * window using one has the same names.
 */
#include "lists/JournalLists.h"

#include "data/registration/DocumentMask.h"

namespace lumvard::lists {

namespace {

// Amounts of money, shown to the cent (wide enough for their footer sums).
const QStringList money = {QStringLiteral("F104_04"), QStringLiteral("F104_06"), QStringLiteral("F104_07"),
                           QStringLiteral("F104_08"), QStringLiteral("F105_05"), QStringLiteral("F105_07"),
                           QStringLiteral("F106_08")};

QList<ListColumnDef> columnsOf(const QList<std::pair<const char *, const char *>> &fieldsAndTitles,
                               const QHash<QString, int> &widths) {
    QList<ListColumnDef> out;
    for (const auto &[field, title] : fieldsAndTitles) {
        // Field names are plain ASCII; the titles are Chinese and are therefore read as UTF-8.
        const QString f = QString::fromLatin1(field);
        // A width from the table wins; otherwise money gets 100 and others 72. For example,
        // F104_11 gets 140, F104_04 gets 100 as money, and F104_09 gets 72; the design name of
        // F104_11 is DBGF104_11.
        out.append({f, QString::fromUtf8(title), widths.value(f, money.contains(f) ? 100 : 72),
                    QStringLiteral("DBG") + f, money.contains(f), registration::IsDocumentNumberColumn(f)});
    }
    return out;
}

} // namespace

QList<ListColumnDef> CheckInColumns() {
    // Only four check-in columns have their own widths; all the others fall back to the defaults.
    return columnsOf({{"F104_01", "入住流水号"},
                      {"F104_02", "房间号"},
                      {"F104_03", "房间类别"},
                      {"F104_04", "标准价"},
                      {"F104_05", "折价率"},
                      {"F104_06", "实际价"},
                      {"F104_07", "押金"},
                      {"F104_08", "总额"},
                      {"F104_09", "客人姓名"},
                      {"F104_10", "证件名称"},
                      {"F104_11", "证件号码"},
                      {"F104_12", "证件地址"},
                      {"F104_13", "随行人数"},
                      {"F104_14", "操作员"},
                      {"F104_15", "入住时间"},
                      {"F104_16", "是否结帐"}},
                     {{QStringLiteral("F104_01"), 80},
                      {QStringLiteral("F104_11"), 140},
                      {QStringLiteral("F104_12"), 160},
                      {QStringLiteral("F104_15"), 140}});
}

QList<ListColumnDef> RoomIncomeColumns() {
    return columnsOf({{"F105_01", "退房流水号"},
                      {"F105_02", "房间号"},
                      {"F105_03", "房间类别"},
                      {"F105_04", "项目名称"},
                      {"F105_05", "实际单价"},
                      {"F105_06", "住宿天数"},
                      {"F105_07", "住宿金额"},
                      {"F105_08", "操作员"},
                      {"F105_09", "退房时间"}},
                     {{QStringLiteral("F105_01"), 80}, {QStringLiteral("F105_09"), 140}});
}

QList<ListColumnDef> ReservationColumns() {
    // F106_12 is not among the reservation columns.
    return columnsOf({{"F106_01", "预定流水号"},
                      {"F106_02", "客人类别"},
                      {"F106_03", "房间号"},
                      {"F106_04", "客人姓名"},
                      {"F106_05", "证件名称"},
                      {"F106_06", "证件号码"},
                      {"F106_07", "证件地址"},
                      {"F106_08", "定金"},
                      {"F106_09", "联系电话"},
                      {"F106_10", "操作员"},
                      {"F106_11", "预定时间"},
                      {"F106_13", "是否入住或取消"}},
                     {{QStringLiteral("F106_01"), 80},
                      {QStringLiteral("F106_06"), 140},
                      {QStringLiteral("F106_07"), 160},
                      {QStringLiteral("F106_09"), 100},
                      {QStringLiteral("F106_11"), 140},
                      {QStringLiteral("F106_13"), 100}});
}

CriterionDef NumberCriterion(const QString &caption, const QString &column) {
    // The names CKLS and ELS are fixed whatever the caption, so the number criterion has the same
    // names in every window that uses it.
    return {QStringLiteral("CKLS"), caption, CriterionControl::Edit, column, QStringLiteral("ELS"), {}};
}

CriterionDef GuestCriterion(const QString &column) {
    return {QStringLiteral("CKXM"), QStringLiteral("客人姓名:"),
            CriterionControl::Edit, column,
            QStringLiteral("EXM"),  {}};
}

CriterionDef DocumentCriterion(const QString &column) {
    return {QStringLiteral("CKHM"), QStringLiteral("证件号码:"),
            CriterionControl::Edit, column,
            QStringLiteral("EHM"),  {}};
}

CriterionDef TimeCriterion(const QString &caption, const QString &column) {
    // A date range names no input; its pickers are always SD and ED.
    return {QStringLiteral("CKSJ"), caption, CriterionControl::DateRange, column, {}, {}};
}

CriterionDef OperatorCriterion(const QString &column) {
    return {QStringLiteral("CKCZY"),    QStringLiteral("操作员:"),
            CriterionControl::Operator, column,
            QStringLiteral("CCZY"),     {}};
}

QList<ListColumnDef> WithoutFields(QList<ListColumnDef> columns, const QStringList &fields) {
    // Matching is by field name, and the columns kept keep their order.
    columns.removeIf([&](const ListColumnDef &c) { return fields.contains(c.field); });
    return columns;
}

// The seven query-window buttons, in toolbar order; each is tied to its action through ListAction.
QList<ToolButtonDef> QueryToolbar() {
    return {
        {QStringLiteral("BQuery"), QStringLiteral("查询"), ListAction::Query},
        {QStringLiteral("Bgroup"), QStringLiteral("分组"), ListAction::Group},
        {QStringLiteral("Bfilter"), QStringLiteral("过滤"), ListAction::Filter},
        {QStringLiteral("Bfield"), QStringLiteral("显示字段"), ListAction::Field},
        {QStringLiteral("Bprint"), QStringLiteral("打印"), ListAction::Print},
        {QStringLiteral("BExcel"), QStringLiteral("导出Excel"), ListAction::Excel},
        {QStringLiteral("Bexit"), QStringLiteral("退出"), ListAction::Exit},
    };
}

// Only the filter button's name varies between editors. The delete button is named TeThemeButton2,
// the right that JournalEditor::DeleteClick checks.
QList<ToolButtonDef> EditorToolbar(const QString &filterButton) {
    return {
        {QStringLiteral("BQuery"), QStringLiteral("查询"), ListAction::Query},
        {filterButton, QStringLiteral("过滤"), ListAction::Filter},
        {QStringLiteral("BEdit"), QStringLiteral("修改"), ListAction::Edit},
        {QStringLiteral("TeThemeButton2"), QStringLiteral("删除"), ListAction::Delete},
        {QStringLiteral("BOk"), QStringLiteral("确认"), ListAction::Ok},
        {QStringLiteral("BCan"), QStringLiteral("取消"), ListAction::Cancel},
        {QStringLiteral("BLog"), QStringLiteral("修改记录"), ListAction::ChangeLog},
        {QStringLiteral("Bexit"), QStringLiteral("退出"), ListAction::Exit},
    };
}

} // namespace lumvard::lists
