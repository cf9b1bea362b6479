#pragma once
// Reads a written .xls back through an independent BIFF8 reader (xlrd 1.2 under Debian's python3),
// so a test sees the cells as a spreadsheet program does: their kind, value and number format.
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

namespace lumvard::test {

struct XlsCell {
    enum Kind { Empty = 0, Text = 1, Number = 2, Date = 3 } kind = Empty;
    QVariant value; // text, or the number as xlrd holds it (a double)
    QString format; // the cell's number format ("General", "#,##0.00"...)
};

// The first sheet's rows (the title row first); nullopt, with the reader's complaint in *error,
// when the file cannot be read.
std::optional<QVector<QVector<XlsCell>>> ReadXlsFirstSheet(const QString &path, QString *error = nullptr);

// The cell under the column titled `title` in data row `row` (0 = the first row below the titles).
XlsCell XlsCellUnder(const QVector<QVector<XlsCell>> &sheet, const QString &title, int row);

} // namespace lumvard::test
