/*
 * Defines the change-log viewer: a QueryWindow over table JLXGK through Q108, with its columns,
 * criteria and toolbar. The definition is built on first use and then shared. OpenChangeLog opens
 * the viewer through the main window's registry, or as a window of its own when there is no main
 * window. It then calls showTable, which picks the journal in the CBM drop-down, ticks that
 * criterion and runs the query. A caller therefore sees the log of one journal at once.
 */
#include "lists/ChangeLogViewer.h"

#include "lists/JournalLists.h"
#include "shell/Main.h"

#include <QCheckBox>
#include <QComboBox>

namespace lumvard::lists {

const QueryWindowDef &ChangeLogViewerDef() {
    // The lambda runs once, on the first call; every later call returns the same definition.
    static const QueryWindowDef def = [] {
        QueryWindowDef s;
        s.className = QStringLiteral("TFViewxgls");
        s.caption = QStringLiteral("修改流水记录");
        s.table = QStringLiteral("JLXGK");
        s.queryName = QStringLiteral("Q108");
        s.designSql = QStringLiteral("select * from JLXGK");
        s.keyField = QStringLiteral("F108_01");
        s.operatorField = QStringLiteral("F108_03");
        // CBM offers only the three journal tables; the time criterion filters the modification
        // time F108_02 and the operator criterion filters F108_03.
        s.criteria = {
            {QStringLiteral("CKBM"),
             QStringLiteral("流水表:"),
             CriterionControl::Words,
             QStringLiteral("F108_04"),
             QStringLiteral("CBM"),
             {QStringLiteral("KRYDK"), QStringLiteral("RZK"), QStringLiteral("KRXFK")}},
            {QStringLiteral("CKLS"),
             QStringLiteral("流水号:"),
             CriterionControl::Edit,
             QStringLiteral("F108_05"),
             QStringLiteral("ELS"),
             {}},
            {QStringLiteral("CKSJ"),
             QStringLiteral("修改时间:"),
             CriterionControl::DateRange,
             QStringLiteral("F108_02"),
             {},
             {}},
            {QStringLiteral("CKCZY"),
             QStringLiteral("操作员:"),
             CriterionControl::Operator,
             QStringLiteral("F108_03"),
             QStringLiteral("CCZY"),
             {}},
        };
        s.columns = {
            {QStringLiteral("F108_01"), QStringLiteral("记录号"), 60, QStringLiteral("DBGF108_01")},
            {QStringLiteral("F108_02"), QStringLiteral("修改时间"), 140, QStringLiteral("DBGF108_02")},
            {QStringLiteral("F108_03"), QStringLiteral("操作员"), 70, QStringLiteral("DBGF108_03")},
            {QStringLiteral("F108_04"), QStringLiteral("流水表"), 60, QStringLiteral("DBGF108_04")},
            {QStringLiteral("F108_05"), QStringLiteral("流水号"), 80, QStringLiteral("DBGF108_05")},
            {QStringLiteral("F108_06"), QStringLiteral("修改类别"), 60, QStringLiteral("DBGF108_06")},
            {QStringLiteral("F108_07"), QStringLiteral("字段"), 70, QStringLiteral("DBGF108_07")},
            {QStringLiteral("F108_08"), QStringLiteral("原值"), 220, QStringLiteral("DBGF108_08")},
            {QStringLiteral("F108_09"), QStringLiteral("新值"), 160, QStringLiteral("DBGF108_09")},
        };
        s.summaries = {{QStringLiteral("F108_02"), SummaryOf::Count, QStringLiteral("共0条记录"),
                        QStringLiteral("共0条记录")}};
        s.toolbar = QueryToolbar();
        s.printTitle = QStringLiteral("修改流水记录表");
        s.excelTitle = QStringLiteral("修改流水记录表");
        s.designSize = QSize(1000, 560);
        return s;
    }();
    return def;
}

TFViewxgls::TFViewxgls(QWidget *parent)
    : QueryWindow(ChangeLogViewerDef(), parent) {
    // The rows open sorted by record number F108_01.
    DBG->setInitialSort(QStringLiteral("F108_01"));
}

void TFViewxgls::showTable(const QString &table) {
    auto *combo = findChild<QComboBox *>(QStringLiteral("CBM"));
    // findText gives -1 for a table not in the list, leaving nothing chosen; the ticked criterion
    // then yields an empty text, as CriteriaBox::conditions shows.
    combo->setCurrentIndex(combo->findText(table));
    criteria()->check(QStringLiteral("CKBM"))->setChecked(true);
    BQueryClick();
}

TFViewxgls *OpenChangeLog(const QString &table) {
    TFViewxgls *viewer = nullptr;
    // qobject_cast gives null when the registry returns something other than this viewer, so the
    // case is handled like having no main window.
    if (shell::TMainForm *main = shell::TMainForm::instance())
        viewer = qobject_cast<TFViewxgls *>(main->registry().open(QString::fromLatin1(kChangeLogItem)));
    if (!viewer) {
        // Without the main window (a window opened on its own) the viewer stands alone.
        viewer = new TFViewxgls;
        // A viewer of its own is freed when it is closed, since no registry holds it.
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->show();
    }
    viewer->showTable(table);
    return viewer;
}

} // namespace lumvard::lists
