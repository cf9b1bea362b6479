/*
 * Builds the description of the guest registration upload list and the window on it. PoliceDef
 * assembles the query, criteria, columns, summary and toolbar once. The constructor shows three
 * code columns by name and reads the due rows on first show. Toolbar actions reach the three click
 * handlers through runOwn by name, each reading the current row's guest through the data module's
 * connection.
 */
#include "registration/Police.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/registration/DocumentMask.h"
#include "data/registration/UploadExport.h"
#include "data/security/RightsTable.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/XDias.h"
#include "lists/JournalLists.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/GridServices.h"
#include "platform/gui/SaveFolder.h"
#include "sales/TempStayRep.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace lumvard::registration {

namespace {

// Falls back to the code itself when the lookup finds no name, so an unknown code still shows.
QString nameOr(const QString &name, const QString &code) {
    return name.isEmpty() ? code : name;
}

} // namespace

const lists::QueryWindowDef &PoliceDef() {
    using lists::CriterionControl;
    using lists::ListAction;
    // Built on the first call only; the constructor and showDue both use this one object
    // afterwards.
    static const lists::QueryWindowDef def = [] {
        lists::QueryWindowDef s;
        s.className = QStringLiteral("TFPolice");
        s.caption = QStringLiteral("旅客信息上传");
        s.table = kRegistrationTable;
        s.queryName = QStringLiteral("Q117");
        // Only rows whose state differs from the bound :sent value, lowest registration number
        // first.
        s.designSql = QStringLiteral("select * from LKDJK where F117_19<>:sent order by F117_01");
        s.keyField = QStringLiteral("F117_01");
        s.operatorField = QStringLiteral("F117_24");
        // The state criterion offers the three upload states as its words; the others filter by a
        // date range or typed text.
        s.criteria = {
            {QStringLiteral("CKZT"),
             QStringLiteral("状态:"),
             CriterionControl::Words,
             QStringLiteral("F117_19"),
             QStringLiteral("CZT"),
             {UploadStatus::Pending, UploadStatus::Failed, UploadStatus::Sent}},
            {QStringLiteral("CKSJ"),
             QStringLiteral("入住时间:"),
             CriterionControl::DateRange,
             QStringLiteral("F117_16"),
             {},
             {}},
            {QStringLiteral("CKXM"),
             QStringLiteral("姓名:"),
             CriterionControl::Edit,
             QStringLiteral("F117_04"),
             QStringLiteral("EXM"),
             {}},
            {QStringLiteral("CKRZ"),
             QStringLiteral("入住流水号:"),
             CriterionControl::Edit,
             QStringLiteral("F117_02"),
             QStringLiteral("ERZ"),
             {}},
            {QStringLiteral("CKZJ"),
             QStringLiteral("证件号码:"),
             CriterionControl::Edit,
             QStringLiteral("F117_09"),
             QStringLiteral("EZJ"),
             {}},
        };
        // Each column's grid name is DBG followed by its field (F117_09 gives DBGF117_09);
        // document number columns are flagged by IsDocumentNumberColumn.
        const auto col = [](const char *field, const char *title, int width) {
            const QString f = QString::fromLatin1(field);
            return lists::ListColumnDef{f,     QString::fromUtf8(title), width, QStringLiteral("DBG") + f,
                                        false, IsDocumentNumberColumn(f)};
        };
        s.columns = {
            col("F117_01", "登记号", 70),    col("F117_02", "入住流水号", 80),
            col("F117_04", "姓名", 80),      col("F117_05", "性别", 40),
            col("F117_11", "国籍", 70),      col("F117_08", "证件类型", 110),
            col("F117_09", "证件号码", 150), col("F117_16", "入住时间", 130),
            col("F117_17", "离店时间", 130), col("F117_18", "上传记录", 70),
            col("F117_19", "状态", 60),      col("F117_20", "次数", 40),
            col("F117_21", "错误", 200),     col("F117_23", "上传文件", 200),
            col("F117_24", "操作员", 70),
        };
        s.summaries = {{QStringLiteral("F117_04"), lists::SummaryOf::Count, QStringLiteral("共0人"),
                        QStringLiteral("共0人")}};
        s.toolbar = lists::QueryToolbar();
        // Each insert goes before the toolbar's final entry, so the three buttons keep this order
        // just ahead of it: [A, Z] becomes [A, BExport, Z], then [A, BExport, BForm, Z].
        s.toolbar.insert(s.toolbar.size() - 1,
                         {QStringLiteral("BExport"), QStringLiteral("导出"), ListAction::Own});
        s.toolbar.insert(s.toolbar.size() - 1,
                         {QStringLiteral("BForm"), QStringLiteral("临时住宿登记表"), ListAction::Own});
        s.toolbar.insert(s.toolbar.size() - 1,
                         {QStringLiteral("BSelf"), QStringLiteral("导出本人资料"), ListAction::Own});
        s.printTitle = QStringLiteral("旅客登记表");
        s.excelTitle = QStringLiteral("旅客登记表");
        s.designSize = QSize(1000, 560);
        return s;
    }();
    return def;
}

TFPolice::TFPolice(QWidget *parent)
    : QueryWindow(PoliceDef(), parent) {
    // Codes show by their names, in the grid, its print and its spreadsheet alike.
    QList<platform::GridColumn> columns = DBG->columns();
    // The columns are edited as a local list and handed back through setColumns; editing the list
    // alone leaves the grid unchanged.
    for (platform::GridColumn &c : columns) {
        if (c.field == QLatin1String("F117_05"))
            c.display = [](const QVariant &, const QString &t) { return nameOr(NameOf(Sexes(), t), t); };
        else if (c.field == QLatin1String("F117_11"))
            c.display = [](const QVariant &, const QString &t) {
                return nameOr(NameOf(Nationalities(), t), t);
            };
        else if (c.field == QLatin1String("F117_08"))
            c.display = [](const QVariant &, const QString &t) {
                const DocumentKind *k = FindDocumentKind(t);
                return k ? k->name : t;
            };
    }
    DBG->setColumns(columns);
    // The due rows are read when the window first shows, not in the constructor.
    platform::OnFirstShow(this, [this] { showDue(); });
}

void TFPolice::showDue() {
    TFDM &dm = FDM();
    readViewingRight();
    if (!dm.OpenSql(query(), PoliceDef().designSql,
                    QVariantMap{{QStringLiteral("sent"), UploadStatus::Sent}}))
        ShowErrorBox(dm.lastError());
}

void TFPolice::runOwn(const QString &name) {
    if (name == QLatin1String("BExport")) return BExportClick();
    if (name == QLatin1String("BForm")) return BFormClick();
    if (name == QLatin1String("BSelf")) return BSelfClick();
}

void TFPolice::BExportClick() {
    TFDM &dm = FDM();
    if (!MayRun(this, "BExport")) return;
    UploadOutcome outcome;
    try {
        // An Error thrown by the export ends with its message and no re-read.
        outcome = ExportDueRegistrations(dm.DBConn, ConfiguredUploadSettings(), Now());
    } catch (const Error &e) {
        ShowWarning(e.message());
        return;
    }
    // The list is read again before any message, a partial failure included, so rows the export
    // marked already show their new state.
    showDue();
    // A failure to write the upload file is reported alone, with the failed count and the error.
    if (!outcome.error.isEmpty()) {
        ShowWarning(QStringLiteral("上传文件写入失败,%1条登记标记为失败:\r\n%2")
                        .arg(outcome.failed)
                        .arg(outcome.error));
        return;
    }
    if (outcome.sent == 0 && outcome.failed == 0) {
        ShowInfo(QStringLiteral("没有待上传的旅客登记!"));
        return;
    }
    QString text = QStringLiteral("导出成功!共%1条登记\r\n%2").arg(outcome.sent).arg(outcome.file);
    // For example sent 3 and failed 1: the text names 3 and the file, then adds 1 with that row's
    // error, each error on its own line.
    if (outcome.failed > 0)
        text += QStringLiteral("\r\n%1条登记无法导出,已标记为失败:\r\n%2")
                    .arg(outcome.failed)
                    .arg(outcome.rowErrors.join(QStringLiteral("\r\n")));
    ShowInfo(text);
}

void TFPolice::BFormClick() {
    TFDM &dm = FDM();
    // No current row gives an invalid key, which leads to the same prompt as a guest ReadGuest
    // cannot find.
    const QVariant key = DBG->currentKeyValue();
    const std::optional<Guest> g = key.isValid() ? ReadGuest(dm.DBConn, key.toString()) : std::nullopt;
    if (!g) {
        ShowInfo(QStringLiteral("请选择要打印的旅客!"));
        return;
    }
    if (!g->isForeign()) {
        ShowInfo(QStringLiteral("临时住宿登记表只为境外旅客填写!"));
        return;
    }
    QString room;
    // The room of the guest's stay; it stays empty when no row matches the check-in number.
    QSqlQuery q = dm.DBConn.run(QStringLiteral("select F104_02 from RZK where F104_01=:no"),
                                {{QStringLiteral("no"), g->checkInNo}});
    if (q.next()) room = q.value(0).toString();
    q.finish();
    // The operator's document number right is passed to the report along with the guest, room and
    // organisation name.
    sales::TLSZSRep report(*g, room, AppContext().OrgName, MayViewDocumentNumbers(dm.DBConn));
    report.preview(this);
}

void TFPolice::BSelfClick() {
    TFDM &dm = FDM();
    // The file holds the numbers in full: only for those who may see them.
    if (!MayViewDocumentNumbers(dm.DBConn)) {
        ShowWarning(QStringLiteral("您没有查看证件号码的权限,不能导出本人资料!"));
        return;
    }
    const QVariant key = DBG->currentKeyValue();
    const std::optional<Guest> g = key.isValid() ? ReadGuest(dm.DBConn, key.toString()) : std::nullopt;
    if (!g) {
        ShowInfo(QStringLiteral("请选择要导出资料的旅客!"));
        return;
    }
    platform::FileDialogRequest request;
    request.save = true;
    request.title = QStringLiteral("导出本人资料");
    // The proposed file is the guest's name plus a fixed suffix, in the folder of the last save or
    // else the documents folder.
    request.path = platform::SaveDialogStart(g->name + QStringLiteral("-登记资料.xls"));
    request.filter = QStringLiteral("Excel 文件 (*.xls)");
    request.defaultSuffix = QStringLiteral("xls");
    const QString path = platform::AskFileName(request, this);
    // An empty path is a cancelled dialog: nothing is written and the save folder stays as it was.
    if (path.isEmpty()) return;
    // The records are gathered by the guest's document number, not by the selected registration
    // key.
    WritePersonRecords(path, PersonRegistrations(dm.DBConn, g->documentNo));
    // The folder is remembered only once the file has been written, so the next save dialog starts
    // there.
    platform::RememberSaveFolder(path);
    ShowInfo(QStringLiteral("导出成功!\r\n") + path);
}

} // namespace lumvard::registration
