/*
 * Helpers that run before and during a row insert: CheckWidths measures each text value in GBK
 * bytes against the width the connection's table schema gives its column. InsertSql builds an
 * INSERT whose named placeholders match the map's keys, and NumberTaken counts rows already
 * holding a key value.
 */
#include "data/RowWrites.h"

#include "foundation/Errors.h"
#include "foundation/TextFormats.h"

#include <QSqlQuery>
#include <QStringList>

namespace lumvard {

void CheckWidths(platform::Connection &conn, const QString &table, const QVariantMap &values) {
    const platform::TableSchema &schema = conn.tableSchema(table);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int column = schema.indexOf(it.key());
        // Keys that are not columns of the table are not checked here.
        if (column < 0) continue;
        const platform::ColumnInfo &info = schema.columns.at(column);
        if (info.type != platform::ColumnType::Text || info.width <= 0) continue;
        const QString text = it.value().toString();
        // A negative length means a character GBK cannot encode. Otherwise the byte count, not the
        // character count, is held to the column's width.
        const qsizetype bytes = gbkLength(text);
        if (bytes < 0) throw Error(QStringLiteral("\"%1\"含有无法保存的字符!").arg(text));
        if (bytes > info.width)
            throw Error(
                QStringLiteral("\"%1\"超过了%2的宽度(%3个字节)!").arg(text, info.name).arg(info.width));
    }
}

QString InsertSql(const QString &table, const QVariantMap &values) {
    QStringList columns, params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Columns and placeholders come from the same ordered pass over the map, so they line up;
        // keys go into the SQL text as written.
        columns << it.key();
        params << QLatin1Char(':') + it.key();
    }
    return QStringLiteral("Insert into %1 (%2) values (%3)")
        .arg(table, columns.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

bool NumberTaken(platform::Connection &conn, const QString &table, const QString &key,
                 const QString &number) {
    // Table and key column are spliced into the statement text; only the number is bound.
    QSqlQuery q = conn.run(QStringLiteral("Select count(*) from %1 Where %2=:no").arg(table, key),
                           {{QStringLiteral("no"), number}});
    const bool taken = q.next() && q.value(0).toInt() > 0;
    q.finish();
    return taken;
}

} // namespace lumvard
