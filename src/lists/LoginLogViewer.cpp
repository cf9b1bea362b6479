/*
 * Defines the login-log list: a QueryWindow over the login log table through Q114, built once and
 * shared. Its criteria are a time range, the operator, a result from the fixed login result words,
 * and the workstation as typed. The window opens with the newest records first.
 */
#include "lists/LoginLogViewer.h"

#include "data/SqlCreateTable.h"
#include "data/security/LoginLog.h"
#include "data/security/OperatorRights.h"
#include "lists/JournalLists.h"

namespace lumvard::lists {

const QueryWindowDef &LoginLogViewerDef() {
    // The lambda runs on the first call only; every later call returns the same definition.
    static const QueryWindowDef def = [] {
        QueryWindowDef s;
        s.className = QStringLiteral("TFDlrz");
        s.caption = QStringLiteral("登录日志");
        s.table = kLoginLogTable;
        s.queryName = QStringLiteral("Q114");
        s.designSql = QStringLiteral("select * from DLRZK");
        s.keyField = QStringLiteral("F114_01");
        s.operatorField = QStringLiteral("F114_03");
        // The result drop-down holds exactly the login result constants; ticking it filters
        // F114_05 for equality with the chosen one, and with none chosen the text is empty.
        s.criteria = {
            {QStringLiteral("CKSJ"),
             QStringLiteral("时间:"),
             CriterionControl::DateRange,
             QStringLiteral("F114_02"),
             {},
             {}},
            {QStringLiteral("CKCZY"),
             QStringLiteral("操作员:"),
             CriterionControl::Operator,
             QStringLiteral("F114_03"),
             QStringLiteral("CCZY"),
             {}},
            {QStringLiteral("CKJG"),
             QStringLiteral("结果:"),
             CriterionControl::Words,
             QStringLiteral("F114_05"),
             QStringLiteral("CJG"),
             {kLoginSucceeded, kLoginWrongPassword, kLoginWaiting, kLoginNoPassword, kLoginExit,
              kLoginRightGranted}},
            {QStringLiteral("CKZD"),
             QStringLiteral("工作站:"),
             CriterionControl::Edit,
             QStringLiteral("F114_04"),
             QStringLiteral("EZD"),
             {}},
        };
        s.columns = {
            {QStringLiteral("F114_01"), QStringLiteral("记录号"), 60, QStringLiteral("DBGF114_01")},
            {QStringLiteral("F114_02"), QStringLiteral("时间"), 140, QStringLiteral("DBGF114_02")},
            {QStringLiteral("F114_03"), QStringLiteral("操作员"), 80, QStringLiteral("DBGF114_03")},
            {QStringLiteral("F114_04"), QStringLiteral("工作站"), 160, QStringLiteral("DBGF114_04")},
            {QStringLiteral("F114_05"), QStringLiteral("结果"), 80, QStringLiteral("DBGF114_05")},
            {QStringLiteral("F114_06"), QStringLiteral("说明"), 120, QStringLiteral("DBGF114_06")},
        };
        // The footer counts the records found, counted on F114_02.
        s.summaries = {{QStringLiteral("F114_02"), SummaryOf::Count, QStringLiteral("共0条记录"),
                        QStringLiteral("共0条记录")}};
        s.toolbar = QueryToolbar();
        s.printTitle = QStringLiteral("登录日志表");
        s.excelTitle = QStringLiteral("登录日志表");
        s.designSize = QSize(760, 520);
        return s;
    }();
    return def;
}

// The rows start sorted by record number F114_01, in descending order.
TFDlrz::TFDlrz(QWidget *parent)
    : QueryWindow(LoginLogViewerDef(), parent) {
    // Newest first: the latest tries are what an administrator looks for.
    DBG->setInitialSort(QStringLiteral("F114_01"), Qt::DescendingOrder);
}

} // namespace lumvard::lists
