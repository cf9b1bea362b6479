#pragma once
// The dataset's row cache: the columns of the result, the rows as read (packed, see RowCells.h) with
// their pending changes, and the rows deleted but not yet sent. Used by the dataset only.
#include "platform/Query.h"
#include "platform/RowCells.h"

#include <QHash>
#include <libpq-fe.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace lumvard::platform {

// What one batch sent inside an operation's transaction, marked as sent when that commits.
struct Query::SentBatch {
    quint64 generation = 0;
    std::vector<quint32> deleted;        // seq of the rows deleted
    std::map<quint32, std::string> rows; // seq -> the values sent
};

struct Query::Row {
    std::string data;                  // current values, packed
    std::unique_ptr<std::string> orig; // the values as last read or sent, once the row changed
    quint32 seq = 0;                   // order of reading, to put cancelled deletes back in place
    enum Status : quint8 { Unchanged, Modified, Inserted } status = Unchanged;
};

struct Query::Impl {
    std::vector<ColumnInfo> cols;
    std::vector<char> updatable; // per column: belongs to the update table
    std::vector<char> native;    // per column: type unknown, cells keep the engine's types
    QHash<QString, int> byName;  // lower-case name -> column
    bool hasSchema = false;
    TableSchema schema;

    std::vector<Row> rows;
    std::vector<Row> deleted;
    quint32 nextSeq = 0;
    quint64 generation = 0; // counts the openings, so that a late notice finds the rows it means
    int cursor = -1;
    int cursorBeforeInsert = -1;
    std::vector<QVariant> buffer; // values of the row being edited or inserted

    void clear();
    std::string encode(const std::vector<QVariant> &values) const;
    void addColumn(int c, const QString &name, ColumnType type, bool isNative);
    void resizeColumns(int n);
    void pushRow(const std::string &buf) {
        Row r;
        r.data = buf;
        r.seq = nextSeq++;
        rows.push_back(std::move(r));
    }

    // Reading a result into the cache, straight from each engine's interface (EngineReaders.cpp).
    void readSqlite(Connection &conn, sqlite3 *db, const QString &sql, const QVariantMap &params);
    void readPostgres(Connection &conn, PGconn *pg, const QString &sql, const QVariantMap &params);
    void readPostgresRows(const PGresult *res, bool first);
    std::string scratch; // the row being packed while reading

    // The cells as they are bound for writing: date-times as 'yyyy-MM-dd hh:mm:ss' text, built without
    // QDateTime (whose local-time conversions cost more than the statement).
    std::vector<QVariant> storageValues(const std::string &data) const;
    // Refuses a row the table cannot take (a missing required value, text beyond its column's width),
    // reading the packed cells; the same rules as Query::validate.
    void checkCells(const std::string &data) const;
    // The cells as the fields hand them out.
    std::vector<QVariant> decode(const std::string &data) const;
};

} // namespace lumvard::platform
