#pragma once
// The toolbar services of the list windows, written once; each window gives only its parameters
// (print title, spreadsheet file title, table title and key column).
//
//   Bgroup "分组"      grouping panel on/off          Bfilter "过滤"    column filter on/off
//   Bfield "显示字段"  column chooser                  Bprint  "打印"    print preview with title
//   BExcel "导出Excel" spreadsheet export              BExport "导出"    table export to a file
//   BImport "导入"     table import (editing on first) BEdit "修改", BAdd "增加", BOk "确认",
//   BCan "取消", BDel "删除": the window's own handlers  Bexit "退出"      closes the window
//
// Print and spreadsheet export do nothing on an empty grid; print does nothing while a preview is
// open. Messages go through the message operations; file dialogs through a seam tests answer.
#include "platform/Query.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QHBoxLayout;
class QToolButton;
class QWidget;

namespace lumvard::platform {

class BandedReport;
class DataGrid;

// ---- File dialogs -------------------------------------------------------------------------------

struct FileDialogRequest {
    bool save = false;
    QString title;         // empty: the platform's own title
    QString path;          // the file proposed: its directory and name
    QString filter;        // Qt filter list, ";;" between entries
    QString defaultSuffix; // added when the chosen name has none
};
// Returns the chosen path, or an empty text when the operator cancels.
using FileDialogHandler = std::function<QString(const FileDialogRequest &)>;
QString AskFileName(const FileDialogRequest &request, QWidget *parent = nullptr);

// Tests: while one exists, dialogs are answered from its list (cancel when it runs out) and recorded.
class ScopedFileDialogs {
public:
    ScopedFileDialogs();
    ~ScopedFileDialogs();
    ScopedFileDialogs(const ScopedFileDialogs &) = delete;
    ScopedFileDialogs &operator=(const ScopedFileDialogs &) = delete;
    ScopedFileDialogs &answer(const QString &path); // an empty path cancels
    const QList<FileDialogRequest> &requests() const { return m_requests; }

private:
    FileDialogHandler m_previous;
    QStringList m_answers;
    QList<FileDialogRequest> m_requests;
};

// ---- Services -----------------------------------------------------------------------------------

// Print preview of the grid, titled organisation name + CR LF + title + CR LF. False when nothing was
// shown (no rows, or a preview already open).
// A list of kLongPrint lines or more shows LongPrintNotice() (a modeless notice) until the preview
// holds its pages.
bool PrintGrid(DataGrid *grid, const QString &title, QWidget *parent = nullptr);
inline constexpr int kLongPrint = 2000;
QString LongPrintNotice(); // "正在准备打印预览,请稍候..."
// The print preview of any report, as PrintGrid shows a list's: false when a preview is already open;
// a long one (`longWork`) shows LongPrintNotice() until the preview holds its pages.
bool PreviewReport(BandedReport &report, bool longWork, QWidget *parent = nullptr);
bool IsPrintPreviewOpen();

// Every row the grid holds (not only the selected ones), one per record, under every column the list
// shows (grouped ones first, then the visible ones), to ExcelDir + title +
// ".xls", replacing the file; then "导出成功!\r\n" + path. False when the grid is empty. A file that
// cannot be written raises lumvard::Error.
bool ExportGridToExcel(DataGrid *grid, const QString &fileTitle);
QString ExcelPath(const QString &fileTitle);

// Editing in the grid: white and editable, or read-only in the tooltip colour.
void SetGridEditing(DataGrid *grid, bool on);
// The OK/cancel pair, enabled or disabled together.
void EnablePair(QWidget *ok, QWidget *cancel, bool enabled);

// Deletes from the dataset (its batch) the rows selected in the grid, found by the key field; group
// rows are skipped. The number deleted, or -1 when any row failed.
int DeleteSelected(DataGrid *grid, Query *dataset, const QString &keyField);
// Asks "删除所选数据吗?" (default "不是") when the grid holds rows, then deletes the selection. 0 when
// the grid is empty or the operator declines.
int ConfirmDeleteSelected(DataGrid *grid, Query *dataset, const QString &keyField);

// 0 when the dataset is closed; `firstCode` when it is empty; else the key of its last row + 1.
int NextCode(Query *dataset, const QString &keyField, int firstCode);
// Assigns the field of the current row: starting an edit and posting it when the dataset is browsing,
// only assigning while it is already editing. 1, or -1 on any error.
int SetFieldValue(Query *dataset, const QString &field, const QVariant &value);

// Table files: the default file (TransDir + "/" + title + "_" + OrgName), and the dialogs' filters.
QString TableFileDefaultPath(const QString &tableTitle);
QString TableFileFilter();
// Writes every column and row of the dataset to a chosen file. False when cancelled or failed
// ("导出失败!"); "成功完成导出..." on success. The private fields are left out of the file.
bool ExportTable(Query *dataset, const QString &tableTitle, const QString &keyField,
                 QWidget *parent = nullptr, const QStringList &privateFields = {});
// Merges a chosen file into the dataset by the key (rows stay in the batch until the window sends
// it). A file whose path lacks the table title is refused; any failed row gives "导入失败!". The
// private fields are never taken from the file: a merged row keeps its own, a new row gets none.
bool ImportTable(Query *dataset, const QString &tableTitle, const QString &keyField,
                 QWidget *parent = nullptr, const QStringList &privateFields = {});

// ---- The toolbar --------------------------------------------------------------------------------

enum class GridButton {
    Group,
    Filter,
    Field,
    Print,
    Excel,
    Export,
    Import,
    Edit,
    Add,
    Ok,
    Cancel,
    Delete,
    Exit
};

struct GridToolbarParams {
    QString printTitle;       // second title line of the print
    QString excelTitle;       // spreadsheet file title
    QString tableTitle;       // table export/import title
    QString keyField;         // table export/import key
    Query *dataset = nullptr; // of the table services; the grid's dataset when null
    // Columns never written to nor read from table files (passwords).
    QStringList privateFields = {};
};

// Creates the standard buttons by name and caption in a row and wires those whose service is the
// same in every window (group, filter, field, print, Excel, export, import, exit). The window connects
// its own handlers to edit, add, OK, cancel and delete.
class GridToolbar : public QObject {
    Q_OBJECT
public:
    GridToolbar(QWidget *window, DataGrid *grid, GridToolbarParams params);

    QHBoxLayout *row() const { return m_row; } // the window places it
    // Adds the button; the name and caption default to the standard ones ("BPrint" in one window).
    QToolButton *add(GridButton which, const QString &objectName = {}, const QString &caption = {});
    QToolButton *button(GridButton which) const { return m_buttons.value(int(which)); }
    static QString standardName(GridButton which);
    static QString standardCaption(GridButton which);

    // Runs before an import: by default editing on and the OK/cancel pair enabled.
    std::function<void()> beforeImport;

    // The standard handlers, also for windows that call them from elsewhere.
    void groupClick();
    void filterClick();
    void fieldClick();
    void printClick();
    void excelClick();
    void exportClick();
    void importClick();
    void exitClick();

private:
    QWidget *m_window;
    DataGrid *m_grid;
    GridToolbarParams m_params;
    QHBoxLayout *m_row;
    QHash<int, QToolButton *> m_buttons;
};

// Closes a window, through its MDI sub-window when it has one.
void CloseListWindow(QWidget *window);

} // namespace lumvard::platform
