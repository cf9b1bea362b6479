// The services that write and read files: the spreadsheet export of a grid and the table files.
#include "platform/gui/GridServices.h"

#include "data/AppContext.h"
#include "foundation/Errors.h"
#include "foundation/XDias.h"
#include "platform/TableFile.h"
#include "platform/XlsWriter.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridModel.h"
#include "platform/gui/GridSummary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumvard::platform {

namespace {

// Decimals a column's footer or group format shows (money: 2), -1 when none.
int decimalsOf(const QList<GridSummary> &summaries, const QString &field) {
    // Only the first Sum summary of the field (matched case-insensitively) counts. Its decimals
    // are the run of '0' or '#' right after the first point, so "#,##0.00" gives 2, "0.0%" gives
    // 1, and a format with no point gives 0.
    for (const GridSummary &s : summaries)
        if (s.field.compare(field, Qt::CaseInsensitive) == 0 && s.kind == SummaryKind::Sum) {
            const int point = s.format.indexOf(u'.');
            if (point < 0) return 0;
            int n = 0;
            for (int i = point + 1; i < s.format.size() && (s.format[i] == u'0' || s.format[i] == u'#'); ++i)
                ++n;
            return n;
        }
    return -1;
}

// Rounds half away from zero on whole millionths. With 19.995 and 2 decimals: m = 19995000 and
// step = 10000, giving (19995000 + 5000) / 10000 = 2000, then 20000000, which is 20.0. Decimals of
// 6 or more, or negative, keep the millionths as they are.
QVariant roundTo(double value, int decimals) {
    // Through whole millionths, so a cell holds the decimal it shows (19.99, not 19.989999...).
    qint64 m = ToMillionths(value);
    if (decimals >= 0 && decimals < 6) {
        qint64 step = 1;
        // step = 10^(6 - decimals), so 2 decimals round to steps of 10000 millionths and 0
        // decimals to steps of 1000000.
        for (int i = decimals; i < 6; ++i)
            step *= 10;
        // Negative values are rounded on their magnitude, so -1.005 at 2 decimals gives -((1005000
        // + 5000) / 10000) * 10000 = -1010000, which is -1.01, mirroring the positive case.
        m = (m >= 0 ? (m + step / 2) / step : -((-m + step / 2) / step)) * step;
    }
    // Printing with 15 significant digits and reading the result back drops the binary noise of
    // the division by 1e6.
    return QString::number(double(m) / 1e6, 'g', 15).toDouble();
}

// Builds one sheet from the grid's listed columns, with one row per record in grid order. cols and
// sheet.columns are appended together, so they stay paired by index.
XlsSheet sheetOf(DataGrid *grid, const QString &name) {
    XlsSheet sheet;
    // Excel sheet names hold at most 31 characters.
    sheet.name = name.left(31);
    Query *q = grid->query();
    struct Col {
        int column;
        int field;
        QString fieldName;
        bool shownAsText;
        int decimals;
        ColumnType type;
    };
    QList<Col> cols;
    for (int column : grid->listedColumns()) {
        const int field = grid->queryModel()->fieldOfColumn(column);
        // A listed column with no query field gets no sheet column at all.
        if (field < 0) continue;
        Col c{column, field, q->fieldName(field), false, -1, q->columnInfo(field).type};
        // Grid column settings exist only below columns().size(). Without them the field name is
        // the title and no display function or decimals apply.
        const GridColumn *own = column < grid->columns().size() ? &grid->columns()[column] : nullptr;
        // A display function puts a text in the value's place (an operator's name): the sheet gets
        // that text. Decimals only shape a number, which stays a number cell.
        c.shownAsText = own && bool(own->display);
        XlsColumn x;
        x.title = own ? own->title : c.fieldName;
        // A grouped column is hidden in the grid (no width there): its own width.
        const int px = grid->isColumnHidden(column) ? (own && own->width > 0 ? own->width : 80)
                                                    : grid->columnWidth(column);
        // About 7 pixels per character, never under 4: an 80-pixel column is 11 characters wide.
        x.widthChars = qMax(4, px / 7);
        // Only Float columns get decimals: the column's own, else the footer's Sum format, else
        // the group's Sum format. When all are -1, roundTo only passes the value through
        // millionths.
        if (c.type == ColumnType::Float) {
            c.decimals = own ? own->decimals : -1;
            if (c.decimals < 0) c.decimals = decimalsOf(grid->footerSummaries(), c.fieldName);
            if (c.decimals < 0) c.decimals = decimalsOf(grid->groupSummaries(), c.fieldName);
            x.decimals = c.decimals;
        }
        sheet.columns << x;
        cols << c;
    }
    const QList<int> records = grid->recordsInGridOrder();
    sheet.rows.reserve(size_t(records.size()));
    for (int r : records) {
        QVariantList row;
        for (const Col &c : cols) {
            const QVariant v = q->value(r, c.field);
            // The display text is checked before null, so a column with a display function always
            // gets its text, even for a null value.
            if (c.shownAsText)
                row << grid->recordText(r, c.fieldName);
            else if (v.isNull() || !v.isValid())
                row << QVariant();
            else if (c.type == ColumnType::Float)
                row << roundTo(v.toDouble(), c.decimals);
            else if (c.type == ColumnType::Integer)
                row << v.toLongLong();
            else if (c.type == ColumnType::DateTime)
                row << Connection::dateTimeFromStorage(v);
            else
                row << q->displayText(r, c.field);
        }
        sheet.rows.push_back(row);
    }
    return sheet;
}

} // namespace

// Returns false and writes nothing when there is no grid or when either the grid's row count or
// its filtered data row count is zero. Otherwise it writes a single sheet named after fileTitle.
bool ExportGridToExcel(DataGrid *grid, const QString &fileTitle) {
    if (!grid || grid->gridRowCount() == 0 || grid->gridModel()->dataRowCount() == 0) return false;
    const QString path = ExcelPath(fileTitle);
    // Creates any missing folders of the export path before the workbook is written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteXlsWorkbook(path, {sheetOf(grid, fileTitle)});
    ShowInfo(QStringLiteral("导出成功!\r\n") + path);
    return true;
}

bool ExportTable(Query *dataset, const QString &tableTitle, const QString &, QWidget *parent,
                 const QStringList &privateFields) {
    FileDialogRequest request;
    request.save = true;
    request.path = TableFileDefaultPath(tableTitle);
    request.filter = TableFileFilter();
    request.defaultSuffix = QStringLiteral("XA1");
    QString path = AskFileName(request, parent);
    if (path.isEmpty()) return false;
    // A name chosen with no suffix gets ".XA1".
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".XA1");
    // The dataset is checked only after the dialog, so an inactive dataset shows the warning after
    // a name was chosen.
    if (!dataset || !dataset->isActive()) {
        ShowWarning(QStringLiteral("导出失败!"));
        return false;
    }
    // Written beside the chosen name first: a failed export leaves an existing file as it was.
    const QString temporary =
        path + QStringLiteral(".part") +
        (path.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive) ? QStringLiteral(".xml") : QString());
    // Removes a temporary left by an earlier attempt.
    QFile::remove(temporary);
    try {
        WriteTableFile(temporary, TableFileFromQuery(*dataset, privateFields));
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    // QFile::rename does not replace an existing file, so the old one is removed first.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        throw FileError(FileError::Kind::Create, QStringLiteral("无法写入文件 %1").arg(path));
    }
    ShowInfo(QStringLiteral("成功完成导出..."));
    return true;
}

// Returns false on a cancelled dialog, or on a path that does not contain tableTitle. Throws if
// the dataset is editing or inserting, or if the file has no key column. Each file row is located
// by key, appended with that key when missing, then edited with the mapped columns. Any failed row
// makes the result a warning and false.
bool ImportTable(Query *dataset, const QString &tableTitle, const QString &keyField, QWidget *parent,
                 const QStringList &privateFields) {
    FileDialogRequest request;
    request.save = false;
    request.path = TableFileDefaultPath(tableTitle);
    request.title = QStringLiteral("打开") + request.path;
    request.filter = TableFileFilter();
    request.defaultSuffix = QStringLiteral("XA1");
    const QString path = AskFileName(request, parent);
    if (path.isEmpty()) return false;
    // The test is case-sensitive and runs over the whole path, folders included.
    if (!path.contains(tableTitle)) {
        ShowWarning(QStringLiteral("请选择正确的文件...\r\n应该是“") + tableTitle + QStringLiteral("”文件"));
        return false;
    }
    int result = 0;
    // With a null or inactive dataset, result stays 0 and the success message is shown with
    // nothing read.
    if (dataset && dataset->isActive()) {
        if (dataset->state() == DatasetState::Edit || dataset->state() == DatasetState::Insert)
            throw Error(QStringLiteral("DataSet's State can't be [dsEdit] or [dsInsert]"));
        // Read whole before anything changes: a file that cannot be read leaves the dataset as it was.
        const TableFileData file = ReadTableFile(path);
        int keyColumn = -1;
        for (int c = 0; c < file.columns.size(); ++c)
            if (file.columns[c].name.compare(keyField, Qt::CaseInsensitive) == 0) keyColumn = c;
        if (keyColumn < 0) throw Error(QStringLiteral("导入失败!文件中没有列 %1").arg(keyField));
        // The key field and the private fields are never written. When file columns repeat a name,
        // insert keeps the last match.
        QHash<int, int> fileColumnOf; // dataset field → file column
        for (int f = 0; f < dataset->fieldCount(); ++f) {
            if (dataset->fieldName(f).compare(keyField, Qt::CaseInsensitive) == 0) continue;
            if (privateFields.contains(dataset->fieldName(f), Qt::CaseInsensitive)) continue;
            for (int c = 0; c < file.columns.size(); ++c)
                if (file.columns[c].name.compare(dataset->fieldName(f), Qt::CaseInsensitive) == 0)
                    fileColumnOf.insert(f, c);
        }
        int failed = 0;
        dataset->disableControls();
        for (const QVariantList &row : file.rows) {
            try {
                const QString key = row.value(keyColumn).toString();
                // An empty key ends the row with an Error before the dataset is touched.
                if (key.isEmpty()) throw Error(QStringLiteral("no key"));
                // A missing key is posted at once as a new record holding only the key. That
                // record stays even if setting the row's other values fails later.
                if (!dataset->locate(keyField, key)) {
                    dataset->append();
                    dataset->fieldByName(keyField).setValue(key);
                    dataset->post();
                }
                dataset->edit();
                for (auto it = fileColumnOf.cbegin(); it != fileColumnOf.cend(); ++it) {
                    const QVariant value = row.value(it.value());
                    Field field = dataset->field(it.key());
                    // Only values that differ are set, so fields the file leaves unchanged are not
                    // modified.
                    if (field.value() != value) field.setValue(value);
                }
                dataset->post();
            } catch (const std::exception &) {
                // cancel undoes only this row's pending edit; rows posted before it stay.
                if (dataset->state() != DatasetState::Browse) dataset->cancel();
                ++failed;
            }
        }
        dataset->enableControls();
        // On success, result is the number of file rows; otherwise it is minus the failure count,
        // so 3 rows with 1 failure give -1.
        result = failed > 0 ? -failed : int(file.rows.size());
    }
    if (result < 0) {
        ShowWarning(QStringLiteral("导入失败!"));
        return false;
    }
    ShowInfo(QStringLiteral("成功完成导入..."));
    return true;
}

} // namespace lumvard::platform
