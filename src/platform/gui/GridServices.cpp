/*
 * Shared services for list windows. File dialogs go through a replaceable handler;
 * ScopedFileDialogs installs one that records each request and answers from a queue, then restores
 * the previous handler when it is destroyed. A process-wide flag, set by PreviewReport while a
 * preview runs, makes PrintGrid and any further preview refuse to start. The dataset helpers
 * delete, number and assign through Query, and catch std::exception to return an error code.
 * GridToolbar builds buttons from the textOf table, keeps one per GridButton kind, and connects
 * the shared handlers through runGuarded.
 */
#include "platform/gui/GridServices.h"

#include "data/AppContext.h"
#include "foundation/Errors.h"
#include "foundation/XDias.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridPrint.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QToolButton>
#include <optional>

namespace lumvard::platform {

namespace {

FileDialogHandler &dialogSlot() {
    // The handler is created on first use and starts out empty, which means a real QFileDialog is
    // used.
    static FileDialogHandler handler;
    return handler;
}

bool &previewOpen() {
    static bool open = false;
    return open;
}

struct ButtonText {
    const char16_t *name;
    const char16_t *caption;
    const char16_t *hint;
};

// Gives the object name, caption and tooltip for each kind; only Export and Import have a tooltip.
// The final return is reached only for a value outside the enumeration.
ButtonText textOf(GridButton which) {
    switch (which) {
    case GridButton::Group:
        return {u"Bgroup", u"分组", u""};
    case GridButton::Filter:
        return {u"Bfilter", u"过滤", u""};
    case GridButton::Field:
        return {u"Bfield", u"显示字段", u""};
    case GridButton::Print:
        return {u"Bprint", u"打印", u""};
    case GridButton::Excel:
        return {u"BExcel", u"导出Excel", u""};
    case GridButton::Export:
        return {u"BExport", u"导出", u"导出..."};
    case GridButton::Import:
        return {u"BImport", u"导入", u"导入..."};
    case GridButton::Edit:
        return {u"BEdit", u"修改", u""};
    case GridButton::Add:
        return {u"BAdd", u"增加", u""};
    case GridButton::Ok:
        return {u"BOk", u"确认", u""};
    case GridButton::Cancel:
        return {u"BCan", u"取消", u""};
    case GridButton::Delete:
        return {u"BDel", u"删除", u""};
    case GridButton::Exit:
        return {u"Bexit", u"退出", u""};
    }
    return {u"", u"", u""};
}

} // namespace

// ---- File dialogs ----

QString AskFileName(const FileDialogRequest &request, QWidget *parent) {
    // When a handler is installed, it answers instead of a dialog, and `parent` is not used.
    if (const FileDialogHandler &handler = dialogSlot()) return handler(request);
    QFileDialog dialog(parent, request.title, request.path, request.filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save dialog accepts any name, while an open dialog only accepts an existing file.
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.selectFile(request.path);
    // Cancelling, or accepting with no file selected, gives an empty string, the same as a
    // handler's cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

ScopedFileDialogs::ScopedFileDialogs()
    : m_previous(dialogSlot()) {
    dialogSlot() = [this](const FileDialogRequest &r) {
        m_requests << r;
        // Example: after answer("a").answer(""), the first dialog gets "a", the second is
        // cancelled by "", and the third is cancelled because the queue is empty.
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    };
}

ScopedFileDialogs::~ScopedFileDialogs() {
    dialogSlot() = m_previous;
}

ScopedFileDialogs &ScopedFileDialogs::answer(const QString &path) {
    m_answers << path;
    return *this;
}

// ---- Services ----

bool PrintGrid(DataGrid *grid, const QString &title, QWidget *parent) {
    // Returns before building any report when there are no rows or a preview is already open.
    if (!grid || grid->gridRowCount() == 0 || previewOpen()) return false;
    std::unique_ptr<BandedReport> report = GridReport(grid, {AppContext().OrgName, title});
    // Example: 2000 rows counts as long work and 1999 does not. Without a parent, the grid's
    // window is used.
    return PreviewReport(*report, grid->gridRowCount() >= kLongPrint, parent ? parent : grid->window());
}

bool PreviewReport(BandedReport &report, bool longWork, QWidget *parent) {
    if (previewOpen()) return false;
    previewOpen() = true;
    struct Reset {
        // The guard's destructor clears the flag even when preview throws, so a failed preview
        // does not block later ones.
        ~Reset() { previewOpen() = false; }
    } reset;
    // A long report takes seconds to lay out and draw: the notice of long work stays up until the
    // preview holds its pages, and the windows keep being painted meanwhile.
    std::optional<WaitNotice> notice;
    if (longWork) notice.emplace(LongPrintNotice());
    // Repaints keep going during layout, but user input is held back, so the operator cannot start
    // other actions mid-report.
    report.onProgress = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    // The lambda refers to the local notice; both callbacks are cleared right after preview
    // returns.
    report.onPreviewReady = [&notice] { notice.reset(); };
    report.preview(parent);
    report.onProgress = nullptr;
    report.onPreviewReady = nullptr;
    return true;
}

QString LongPrintNotice() {
    return QStringLiteral("正在准备打印预览,请稍候...");
}

bool IsPrintPreviewOpen() {
    return previewOpen();
}

QString ExcelPath(const QString &fileTitle) {
    QString dir = AppContext().ExcelDir;
    // A separator is added only when one is missing. Example: "C:\out" and "List" give
    // "C:\out/List.xls". An empty ExcelDir gives just "List.xls".
    if (!dir.isEmpty() && !dir.endsWith(u'/') && !dir.endsWith(u'\\')) dir += u'/';
    return dir + fileTitle + QStringLiteral(".xls");
}

void SetGridEditing(DataGrid *grid, bool on) {
    // setEditable is called only when the state actually changes.
    if (grid && grid->isEditable() != on) grid->setEditable(on);
}

void EnablePair(QWidget *ok, QWidget *cancel, bool enabled) {
    if (ok) ok->setEnabled(enabled);
    if (cancel) cancel->setEnabled(enabled);
}

int DeleteSelected(DataGrid *grid, Query *dataset, const QString &keyField) {
    if (!grid || !dataset || !dataset->isActive()) return 0;
    const int keyIndex = dataset->fieldIndex(keyField);
    // An unknown key field gives -1, while a missing grid or a closed dataset gives 0.
    if (keyIndex < 0) return -1;
    // The keys first: deleting moves rows under the selection.
    QStringList keys;
    for (const QModelIndex &i : grid->selectionModel()->selectedRows()) {
        // Group rows map to a negative record and are skipped.
        const int record = grid->recordOfGridRow(i.row());
        if (record >= 0) keys << dataset->displayText(record, keyIndex);
    }
    int result = 0;
    // Exceptions are caught inside the loop, so enableControls is still reached after a
    // std::exception.
    dataset->disableControls();
    for (const QString &key : keys) {
        try {
            // A key that can no longer be located is skipped without counting.
            if (!dataset->locate(keyField, key)) continue;
            dataset->deleteRecord();
            // Once a row fails, the result stays -1, but the remaining keys are still deleted.
            // Example: with three keys and the second throwing, the first and third are deleted
            // and the result is -1.
            if (result >= 0) ++result;
        } catch (const std::exception &) {
            result = -1;
        }
    }
    dataset->enableControls();
    return result;
}

int ConfirmDeleteSelected(DataGrid *grid, Query *dataset, const QString &keyField) {
    if (!grid || grid->gridRowCount() == 0) return 0;
    if (!AskConfirm(QStringLiteral("删除所选数据吗?"))) return 0;
    return DeleteSelected(grid, dataset, keyField);
}

int NextCode(Query *dataset, const QString &keyField, int firstCode) {
    try {
        if (!dataset || !dataset->isActive()) return 0;
        if (dataset->isEmpty()) return firstCode;
        const int column = dataset->fieldIndex(keyField);
        if (column < 0) return 0;
        bool ok = false;
        // The key is read from the last record in dataset order. Example: "0042 " trims and parses
        // to 42, so the result is 43; a key that is not a number gives 0.
        const int last = dataset->displayText(dataset->recordCount() - 1, column).trimmed().toInt(&ok);
        return ok ? last + 1 : 0;
    } catch (const std::exception &) {
        return 0;
    }
}

int SetFieldValue(Query *dataset, const QString &field, const QVariant &value) {
    try {
        if (!dataset || !dataset->isActive()) return -1;
        // While already editing or inserting, the value is only assigned; posting is left to the
        // caller.
        if (dataset->state() == DatasetState::Edit || dataset->state() == DatasetState::Insert) {
            dataset->fieldByName(field).setValue(value);
            return 1;
        }
        dataset->edit();
        try {
            dataset->fieldByName(field).setValue(value);
            dataset->post();
        } catch (...) {
            // Cancel undoes the edit this call started before the error reaches the outer catch
            // and becomes -1.
            dataset->cancel();
            throw;
        }
        return 1;
    } catch (const std::exception &) {
        return -1;
    }
}

QString TableFileDefaultPath(const QString &tableTitle) {
    QString dir = AppContext().TransDir;
    // Every trailing separator is removed before exactly one '/' is added. Example: "D:\trans\\"
    // with "Goods" and organisation "North" gives "D:\trans/Goods_North".
    while (dir.endsWith(u'/') || dir.endsWith(u'\\'))
        dir.chop(1);
    return dir + u'/' + tableTitle + u'_' + AppContext().OrgName;
}

QString TableFileFilter() {
    return QStringLiteral("*.XA1(XA1文件) (*.XA1);;*.*(所有文件) (*)");
}

// ---- The toolbar ----

void CloseListWindow(QWidget *window) {
    // An MDI child closes its sub-window frame; any other window closes itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

GridToolbar::GridToolbar(QWidget *window, DataGrid *grid, GridToolbarParams params)
    : QObject(window)
    , m_window(window)
    , m_grid(grid)
    , m_params(std::move(params))
    , m_row(new QHBoxLayout) {
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(2);
    // This is the default action; a window may replace it or set it to null.
    beforeImport = [this] {
        SetGridEditing(m_grid, true);
        EnablePair(button(GridButton::Ok), button(GridButton::Cancel), true);
    };
}

QString GridToolbar::standardName(GridButton which) {
    return QString::fromUtf16(textOf(which).name);
}

QString GridToolbar::standardCaption(GridButton which) {
    return QString::fromUtf16(textOf(which).caption);
}

QToolButton *GridToolbar::add(GridButton which, const QString &objectName, const QString &caption) {
    const ButtonText t = textOf(which);
    auto *b = new QToolButton(m_window);
    b->setObjectName(objectName.isEmpty() ? QString::fromUtf16(t.name) : objectName);
    b->setText(caption.isEmpty() ? QString::fromUtf16(t.caption) : caption);
    b->setToolTip(QString::fromUtf16(t.hint));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setMinimumWidth(56);
    m_row->addWidget(b);
    // Adding the same kind twice puts both buttons in the row, but only the later one is returned
    // by button().
    m_buttons.insert(int(which), b);
    // Edit, Add, Ok, Cancel and Delete get no handler here; the window connects its own.
    void (GridToolbar::*handler)() = nullptr;
    switch (which) {
    case GridButton::Group:
        handler = &GridToolbar::groupClick;
        break;
    case GridButton::Filter:
        handler = &GridToolbar::filterClick;
        break;
    case GridButton::Field:
        handler = &GridToolbar::fieldClick;
        break;
    case GridButton::Print:
        handler = &GridToolbar::printClick;
        break;
    case GridButton::Excel:
        handler = &GridToolbar::excelClick;
        break;
    case GridButton::Export:
        handler = &GridToolbar::exportClick;
        break;
    case GridButton::Import:
        handler = &GridToolbar::importClick;
        break;
    case GridButton::Exit:
        handler = &GridToolbar::exitClick;
        break;
    default:
        break;
    }
    if (handler)
        connect(b, &QToolButton::clicked, this, [this, handler] { runGuarded([&] { (this->*handler)(); }); });
    return b;
}

void GridToolbar::groupClick() {
    m_grid->setGroupPanelVisible(!m_grid->isGroupPanelVisible());
}

void GridToolbar::filterClick() {
    m_grid->setFilterActive(!m_grid->isFilterActive());
}

void GridToolbar::fieldClick() {
    m_grid->showColumnChooser();
}

void GridToolbar::printClick() {
    PrintGrid(m_grid, m_params.printTitle, m_window);
}

void GridToolbar::excelClick() {
    ExportGridToExcel(m_grid, m_params.excelTitle);
}

void GridToolbar::exportClick() {
    // The windows test the grid first: nothing to export, no dialog.
    if (m_grid->gridRowCount() == 0) return;
    // The dataset from the parameters takes precedence over the grid's own query.
    ExportTable(m_params.dataset ? m_params.dataset : m_grid->query(), m_params.tableTitle, m_params.keyField,
                m_window, m_params.privateFields);
}

void GridToolbar::importClick() {
    // A null beforeImport is skipped.
    if (beforeImport) beforeImport();
    ImportTable(m_params.dataset ? m_params.dataset : m_grid->query(), m_params.tableTitle, m_params.keyField,
                m_window, m_params.privateFields);
}

void GridToolbar::exitClick() {
    CloseListWindow(m_window);
}

} // namespace lumvard::platform
