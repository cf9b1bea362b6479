// Reading a result into the row cache straight from each engine's interface, converting each value
// once, as the column's type wants it.
#include "platform/EngineStatements.h"
#include "platform/RowCache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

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
                    double d;
                    if (parseNumberText(p, size_t(len), &d)) {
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

// Takes and drops what results of the connection are still to come.
void discardResults(PGconn *pg) {
    while (PGresult *r = PQgetResult(pg))
        PQclear(r);
}

} // namespace

// Rows straight from libpq's text results, streamed a row at a time (single-row mode): the process
// holds the rows once, in the cache, and not a second time as libpq's whole result while they are
// converted. Unlike a cursor this needs no transaction and no round trip per chunk, and the server
// may still plan the statement in parallel.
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
    // A forward-only query of the database's own interface may still be streaming rows nobody reads
    // any more (a caller took the first row and kept the query): take them now, as PQexec would, for
    // PQsend* refuses to start while they come.
    discardResults(pg);
    const int sent = params.isEmpty() ? PQsendQuery(pg, text.constData())
                                      : PQsendQueryParams(pg, text.constData(), int(order.size()), nullptr,
                                                          ptrs.data(), nullptr, nullptr, 0);
    if (!sent) throw pgFailure(conn, pg, nullptr);
    PQsetSingleRowMode(pg); // if refused, the rows simply come as one result

    // Every result is taken, also after a failure, so that the connection is free for the next statement.
    struct Drain {
        PGconn *pg;
        ~Drain() { discardResults(pg); }
    } drain{pg};
    std::unique_ptr<DbError> failure; // the first, kept while the rest is taken
    bool inSet = false; // rows of a result set are coming; a later set replaces it, as PQexec would
    while (PGresult *raw = PQgetResult(pg)) {
        PgResult res(raw);
        switch (PQresultStatus(raw)) {
        case PGRES_SINGLE_TUPLE:
        case PGRES_TUPLES_OK:
            if (failure) break;
            if (!inSet && !rows.empty()) {
                rows.clear();
                nextSeq = 0;
            }
            readPostgresRows(raw, !inSet);
            inSet = PQresultStatus(raw) == PGRES_SINGLE_TUPLE;
            break;
        case PGRES_COMMAND_OK:
        case PGRES_EMPTY_QUERY:
            break;
        default:
            if (!failure) failure = std::make_unique<DbError>(pgFailure(conn, pg, raw));
            break;
        }
    }
    if (failure) throw *failure;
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
    std::string &buf = scratch;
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
                double d;
                if (parseNumberText(p, size_t(len), &d)) {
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
