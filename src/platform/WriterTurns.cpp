#include "platform/WriterTurns.h"

#include "foundation/Errors.h"

namespace lumvard::platform {

QVariantMap WriterTurnKeys(const QString &table) {
    // FNV-1a of the table's name: a hash of Qt's own may differ between the workstations' versions.
    quint32 key = 2166136261u;
    for (const char c : table.trimmed().toUpper().toLatin1())
        key = (key ^ quint8(c)) * 16777619u;
    return {{QStringLiteral("lspace"), 0x4C4D5644 /* 'LMVD' */}, {QStringLiteral("lkey"), qint32(key >> 1)}};
}

void TakeWriterTurn(Connection &conn, const QString &table) {
    if (conn.engine() != Engine::PostgreSQL) return;
    if (conn.transactionDepth() == 0) throw Error(QStringLiteral("编号只能在写入的事务中取得!"));
    conn.readRows(QStringLiteral("Select pg_advisory_xact_lock(:lspace, :lkey)"), WriterTurnKeys(table),
                  [](const char *const *, int) {});
}

} // namespace lumvard::platform
