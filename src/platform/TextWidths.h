#pragma once
// Text columns hold GBK bytes (a Chinese character takes two), whatever the engine counts: every
// write is checked here before it runs, so that no workstation stores what others cannot read back.
#include "platform/Connection.h"

#include <QVariantMap>
#include <memory>

namespace lumvard::platform {

// GBK bytes of the text; -1 when a character has no GBK form.
qsizetype gbkWidth(const QString &text);
// The same for UTF-8 text.
qsizetype gbkWidth(const char *utf8, qsizetype size);

// Raises DbError when the value cannot be stored in the column: a character without a GBK form, or
// more bytes than a bounded text column holds. Null values and other column types pass.
void checkTextWidth(const ColumnInfo &column, const QVariant &value);

// A value a statement writes into a column: a bound parameter (its name) or a literal.
struct WrittenValue {
    QString column;
    QString param;
    QString literal;
};

// The table an INSERT or UPDATE writes and the values it gives its columns, read from its text alone
// (so that a connection works it out once per text); null for any other statement.
struct WritePlan {
    QString table;
    QList<WrittenValue> values;
};
std::shared_ptr<const WritePlan> planWrite(const QString &sql);
// Raises DbError when a value of `params` or a literal of the plan cannot be stored in its column.
void checkWrite(Connection &connection, const WritePlan &plan, const QVariantMap &params);

// The same for a statement about to run: an INSERT INTO t (columns) VALUES (...) or an UPDATE t SET
// column=..., whose values are bound parameters (":name") or quoted literals, is checked against the
// columns of t. Other statements, expressions and tables the database does not know pass unchecked.
void checkStatementWidths(Connection &connection, const QString &sql, const QVariantMap &params);

} // namespace lumvard::platform
