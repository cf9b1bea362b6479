// Reading a result into the row cache straight from each engine's interface, converting each value
// once, as the column's type wants it.
#include "platform/EngineStatements.h"
#include "platform/RowCache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace lumvard::platform {

using namespace cells;
using namespace engine;

namespace {

ColumnType typeOfOid(Oid oid, bool *native) {
    *native = false;
    switch (oid) {
    case 700:
    case 701:
    case 1700:
        return ColumnType::Float;
    case 20:
    case 21:
    case 23:
        return ColumnType::Integer;
    case 1082:
    case 1114:
    case 1184:
        return ColumnType::DateTime;
    case 25:
        return ColumnType::Memo;
    case 1042:
    case 1043:
        return ColumnType::Text;
    default:
        *native = true;
        return ColumnType::Text;
    }
}

} // namespace

// Rows straight from SQLite: UTF-8 text is copied as it is, without a QString in between.
void Query::Impl::readSqlite(Connection &conn, sqlite3 *db, const QString &sql, const QVariantMap &params) {
    sqlite3_stmt *st = nullptr;
    const QByteArray u = sql.toUtf8();
    if (sqlite3_prepare_v2(db, u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK)
        throw sqliteFailure(conn, db);
    struct Finalize {
        sqlite3_stmt *st;
        ~Finalize() { sqlite3_finalize(st); }
    } guard{st};
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const int index =
            sqlite3_bind_parameter_index(st, (QLatin1Char(':') + it.key()).toUtf8().constData());
        if (index > 0) bindSqlite(st, index, it.value());
    }
    const int n = sqlite3_column_count(st);
    resizeColumns(n);
    for (int c = 0; c < n; ++c) {
        const char *decl = sqlite3_column_decltype(st, c);
        int width = 0;
        const ColumnType t =
            decl ? Connection::columnTypeFromName(QString::fromUtf8(decl), &width) : ColumnType::Text;
        addColumn(c, QString::fromUtf8(sqlite3_column_name(st, c)), t, decl == nullptr);
    }
    std::string buf;
    char num[32];
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) throw sqliteFailure(conn, db);
        buf.clear();
        for (int c = 0; c < n; ++c) {
            const ColumnType type = cols[size_t(c)].type;
            const bool nat = native[size_t(c)];
            const bool text = !nat && (type == ColumnType::Text || type == ColumnType::Memo);
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL:
                buf.push_back(char(TagNull));
                break;
            case SQLITE_INTEGER: {
                const qint64 v = sqlite3_column_int64(st, c);
                if (!nat && type == ColumnType::Float) {
                    putDouble(buf, double(v));
                } else if (text) {
                    const int len = std::snprintf(num, sizeof num, "%lld", static_cast<long long>(v));
                    putText(buf, num, len);
                } else {
                    putInteger(buf, v);
                }
                break;
            }
            case SQLITE_FLOAT:
                if (text) {
                    const QByteArray t = QByteArray::number(sqlite3_column_double(st, c), 'g', 15);
                    putText(buf, t.constData(), t.size());
                } else {
                    putDouble(buf, sqlite3_column_double(st, c));
                }
                break;
            default: {
                const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                const int len = sqlite3_column_bytes(st, c);
                if (!nat && type == ColumnType::DateTime) {
                    qint64 secs;
                    if (parseDateTimeText(p, size_t(len), &secs)) {
                        putDateTimeSecs(buf, secs);
                        break;
                    }
                } else if (!nat && type == ColumnType::Float) {
                    char *end = nullptr;
                    const double d = std::strtod(p, &end);
                    if (len > 0 && end == p + len) {
                        putDouble(buf, d);
                        break;
                    }
                } else if (!nat && type == ColumnType::Integer) {
                    char *end = nullptr;
                    const long long v = std::strtoll(p, &end, 10);
                    if (len > 0 && end == p + len) {
                        putInteger(buf, v);
                        break;
                    }
                }
                putText(buf, p, len);
                break;
            }
            }
        }
        pushRow(buf);
    }
}

namespace {

// A result of libpq, cleared when it goes.
struct PgResult {
    PGresult *r = nullptr;
    explicit PgResult(PGresult *res)
        : r(res) {}
    ~PgResult() { PQclear(r); }
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;
};

// Rows fetched per round trip: the result of one fetch is held once more while it is converted.
constexpr int kFetchRows = 4096;

bool isSelect(const QString &sql) {
    const QString head = sql.trimmed().left(6);
    return head.compare(QLatin1String("select"), Qt::CaseInsensitive) == 0 ||
           head.left(4).compare(QLatin1String("with"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Rows straight from libpq's text results. A SELECT is read through a cursor a few thousand rows at
// a time, so that the process holds the rows once (in the cache) and not a second time as libpq's
// whole result while they are converted.
void Query::Impl::readPostgres(Connection &conn, PGconn *pg, const QString &sql, const QVariantMap &params) {
    QStringList order;
    const QByteArray text = params.isEmpty() ? sql.toUtf8() : pgPositional(sql, params, &order);
    std::vector<QByteArray> values(size_t(order.size()));
    std::vector<const char *> ptrs(size_t(order.size()));
    for (int i = 0; i < order.size(); ++i) {
        bool isNull = false;
        values[size_t(i)] = pgText(params.value(order[i]), &isNull);
        ptrs[size_t(i)] = isNull ? nullptr : values[size_t(i)].constData();
    }
    auto exec = [&](const QByteArray &statement) {
        return PQexecParams(pg, statement.constData(), int(order.size()), nullptr, ptrs.data(), nullptr,
                            nullptr, 0);
    };
    if (!isSelect(sql)) {
        PgResult res(params.isEmpty() ? PQexec(pg, text.constData()) : exec(text));
        const ExecStatusType status = PQresultStatus(res.r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) throw pgFailure(conn, pg, res.r);
        readPostgresRows(res.r, true);
        return;
    }

    // A cursor lives in a transaction: the operation's own, or one of its own around the reading.
    const bool ownTransaction = conn.transactionDepth() == 0;
    auto control = [&](const char *statement) {
        PgResult res(PQexec(pg, statement));
        if (PQresultStatus(res.r) != PGRES_COMMAND_OK) throw pgFailure(conn, pg, res.r);
    };
    if (ownTransaction) control("BEGIN");
    try {
        {
            PgResult res(exec("DECLARE lv_read NO SCROLL CURSOR FOR " + text));
            if (PQresultStatus(res.r) != PGRES_COMMAND_OK) throw pgFailure(conn, pg, res.r);
        }
        const QByteArray fetch = "FETCH FORWARD " + QByteArray::number(kFetchRows) + " FROM lv_read";
        for (bool first = true;; first = false) {
            PgResult res(PQexec(pg, fetch.constData()));
            if (PQresultStatus(res.r) != PGRES_TUPLES_OK) throw pgFailure(conn, pg, res.r);
            readPostgresRows(res.r, first);
            if (PQntuples(res.r) < kFetchRows) break;
        }
        control("CLOSE lv_read");
        if (ownTransaction) control("COMMIT");
    } catch (...) {
        if (ownTransaction) PQclear(PQexec(pg, "ROLLBACK"));
        throw;
    }
}

void Query::Impl::readPostgresRows(const PGresult *res, bool first) {
    const int n = PQnfields(res);
    if (first) {
        resizeColumns(n);
        for (int c = 0; c < n; ++c) {
            bool isNative = false;
            const ColumnType t = typeOfOid(PQftype(res, c), &isNative);
            // Unquoted names come back folded to lower case; the system's names are upper case.
            addColumn(c, QString::fromUtf8(PQfname(res, c)).toUpper(), t, isNative);
        }
    }
    const int count = PQntuples(res);
    if (rows.capacity() < rows.size() + size_t(count))
        rows.reserve(std::max(rows.size() + size_t(count), rows.capacity() * 2));
    std::string buf;
    for (int r = 0; r < count; ++r) {
        buf.clear();
        for (int c = 0; c < n; ++c) {
            if (PQgetisnull(res, r, c)) {
                buf.push_back(char(TagNull));
                continue;
            }
            const char *p = PQgetvalue(res, r, c);
            const int len = PQgetlength(res, r, c);
            switch (native[size_t(c)] ? ColumnType::Text : cols[size_t(c)].type) {
            case ColumnType::Float: {
                char *end = nullptr;
                const double d = std::strtod(p, &end);
                if (end == p + len && len > 0) {
                    putDouble(buf, d);
                    continue;
                }
                break;
            }
            case ColumnType::Integer: {
                char *end = nullptr;
                const long long v = std::strtoll(p, &end, 10);
                if (end == p + len && len > 0) {
                    putInteger(buf, v);
                    continue;
                }
                break;
            }
            case ColumnType::DateTime: {
                qint64 secs;
                if (parseDateTimeText(p, size_t(len), &secs)) {
                    putDateTimeSecs(buf, secs);
                    continue;
                }
                break;
            }
            default:
                break;
            }
            putText(buf, p, len);
        }
        pushRow(buf);
    }
}

} // namespace lumvard::platform
