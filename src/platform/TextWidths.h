#pragma once
// Text columns hold GBK bytes (a Chinese character takes two), whatever the engine counts: every
// write is checked here before it runs, so that no workstation stores what others cannot read back.
#include "platform/Connection.h"

#include <QVariantMap>

namespace lumvard::platform {

// GBK bytes of the text; -1 when a character has no GBK form.
qsizetype gbkWidth(const QString &text);
// The same for UTF-8 text.
qsizetype gbkWidth(const char *utf8, qsizetype size);

// Raises DbError when the value cannot be stored in the column: a character without a GBK form, or
// more bytes than a bounded text column holds. Null values and other column types pass.
void checkTextWidth(const ColumnInfo &column, const QVariant &value);

// The same for a statement about to run: an INSERT INTO t (columns) VALUES (...) or an UPDATE t SET
// column=..., whose values are bound parameters (":name") or quoted literals, is checked against the
// columns of t. Other statements, expressions and tables the database does not know pass unchecked.
void checkStatementWidths(Connection &connection, const QString &sql, const QVariantMap &params);

} // namespace lumvard::platform
