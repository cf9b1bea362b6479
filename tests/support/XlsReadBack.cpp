/*
 * Reads an exported .xls back by running a Python script with xlrd that prints the first sheet as
 * JSON rows of [cell type, value, number format]. A cell can then be found by its column title.
 */
#include "support/XlsReadBack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace lumvard::test {

namespace {

const char *const kReadScript = R"PY(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sh = book.sheet_by_index(0)
rows = []
for r in range(sh.nrows):
    row = []
    for c in sh.row(r):
        fmt = book.format_map[book.xf_list[c.xf_index].format_key].format_str
        row.append([c.ctype, c.value, fmt])
    rows.append(row)
json.dump(rows, sys.stdout)
)PY";

} // namespace

std::optional<QVector<QVector<XlsCell>>> ReadXlsFirstSheet(const QString &path, QString *error) {
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QString::fromUtf8(kReadScript), path});
    // A timeout or a nonzero exit gives nullopt, and the script's standard error is passed back
    // when `error` is given.
    if (!py.waitForFinished(60000) || py.exitCode() != 0) {
        if (error) *error = QString::fromUtf8(py.readAllStandardError());
        return std::nullopt;
    }
    QVector<QVector<XlsCell>> rows;
    for (const QJsonValue &r : QJsonDocument::fromJson(py.readAllStandardOutput()).array()) {
        QVector<XlsCell> row;
        for (const QJsonValue &c : r.toArray())
            row.append({XlsCell::Kind(c[0].toInt()), c[1].toVariant(), c[2].toString()});
        rows.append(row);
    }
    return rows;
}

XlsCell XlsCellUnder(const QVector<QVector<XlsCell>> &sheet, const QString &title, int row) {
    if (sheet.isEmpty()) return {};
    for (int c = 0; c < sheet.first().size(); ++c)
        if (sheet.first()[c].value.toString() == title) return sheet.value(row + 1).value(c);
    return {};
}

} // namespace lumvard::test
