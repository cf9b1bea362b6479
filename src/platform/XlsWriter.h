#pragma once
// A small writer of genuine BIFF8 workbooks (".xls" in a Compound File Binary container), readable by
// every spreadsheet program: texts go to the shared string table (Unicode), numbers stay numbers, dates
// become date cells with a date format, columns keep their titles and widths.
//
// A sheet holds at most 65 535 data rows below its title row (the format's limit is 65 536 rows); a
// longer sheet continues on further sheets named "<name> (2)", "<name> (3)", ... each with the title
// row again, so no row is lost. More than 256 columns, or a text longer than the 32 767 characters a
// cell can hold, is refused with lumvard::Error (nothing is written).
#include <QList>
#include <QString>
#include <QVariantList>
#include <vector>

namespace lumvard::platform {

struct XlsColumn {
    QString title;
    int widthChars = 10; // column width in characters; 0 or less leaves the program's default
    int decimals = -1;   // -1: general number form; n >= 0: "#,##0" with n decimals, values rounded to n
};

struct XlsSheet {
    QString name;
    QList<XlsColumn> columns;
    // Cells: invalid/null = empty, QString = text, int/qint64/double = number, QDate/QDateTime = date.
    std::vector<QVariantList> rows;
};

// Writes the sheets to path, replacing an existing file. Throws lumvard::FileError when the file
// cannot be created or written (the message names the file), lumvard::Error when the workbook cannot
// hold the sheets (the message names the refused cell).
void WriteXlsWorkbook(const QString &path, const QList<XlsSheet> &sheets);

// The same workbook as bytes (for tests and for callers that store it elsewhere).
QByteArray XlsWorkbookBytes(const QList<XlsSheet> &sheets);

// Rows of data a sheet holds below its title row before it continues on the next sheet.
inline constexpr int kXlsRowsPerSheet = 65535;

} // namespace lumvard::platform
