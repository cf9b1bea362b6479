/*
 * Command gathers SQL and named parameters and passes them to its connection's execute with its
 * timeout. run builds a one-off Command from a map.
 */
#include "platform/Command.h"

namespace lumvard::platform {

Command::Command(Connection *connection)
    : m_connection(connection) {}

void Command::bindValue(const QString &name, const QVariant &value) {
    // A leading colon is dropped, so ":id" and "id" name the same parameter; rebinding replaces
    // the value.
    m_params.insert(name.startsWith(QLatin1Char(':')) ? name.mid(1) : name, value);
}

int Command::execute() {
    if (!m_connection) throw DbError(QStringLiteral("命令没有数据库连接"));
    if (m_sql.trimmed().isEmpty()) throw DbError(QStringLiteral("命令的语句为空"));
    return m_connection->execute(m_sql, m_params, m_timeoutSeconds);
}

int Command::run(Connection &connection, const QString &sql, const QVariantMap &params) {
    Command c(&connection);
    c.setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        c.bindValue(it.key(), it.value());
    return c.execute();
}

} // namespace lumvard::platform
