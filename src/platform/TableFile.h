#pragma once
// The table file (".XA1"): a dataset's every column, by name, type and width, and every row, written
// by the table export and read by the table import. Two forms of the same content: a checked binary
// form, and an XML form for file names ending in ".xml" (see docs/table-file-format.md). The reader
// tells the form from the content, and refuses a corrupt, truncated or foreign file with
// lumvard::Error, returning nothing.
#include "platform/Connection.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace lumvard::platform {

class Query;

struct TableFileColumn {
    QString name;
    ColumnType type = ColumnType::Text;
    int width = 0; // Text: width in GBK bytes as the table defines it; 0 otherwise or unbounded
};

// Values: null = QVariant(); Text/Memo = QString, Float = double, Integer = qint64, DateTime = QDateTime.
struct TableFileData {
    QList<TableFileColumn> columns;
    std::vector<QVariantList> rows;
};

// Every column and every cached row of an open query (pending changes included), but the columns
// named in leftOut (letter case ignored). Throws lumvard::Error when the query is not open.
TableFileData TableFileFromQuery(const Query &query, const QStringList &leftOut = {});

// Writes the data to path, replacing an existing file; a name ending in ".xml" (any letter case) gets
// the XML form. Throws lumvard::Error when a value does not fit its column's type or the file cannot
// be written.
void WriteTableFile(const QString &path, const TableFileData &data);
// Throws lumvard::Error on a file that cannot be read, is corrupt, truncated or of another kind.
TableFileData ReadTableFile(const QString &path);

// The two forms as bytes, for the reader's checks and the fuzz target.
QByteArray TableFileBytes(const TableFileData &data, bool xml);
TableFileData TableFileFromBytes(const QByteArray &bytes); // throws lumvard::Error

} // namespace lumvard::platform
