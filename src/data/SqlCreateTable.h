#pragma once
// The seven tables of the system: the catalogue, their CREATE statements on each engine, the
// creation of missing tables, key numbering and the date filters of the journal queries.
#include "platform/Connection.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace lumvard {

class TFDM;

namespace platform {
class Query;
class Command;
} // namespace platform

struct TableEntry {
    QString table;       // "CZYK"
    QString description; // "操作员定义表"
};

// In the order in which tables are checked and created.
const QList<TableEntry> &TableCatalogue();

// The change log's table, the last of the catalogue. It came after the system's seven tables: a
// database made before it gets it at start-up.
inline const QString kChangeLogTable = QStringLiteral("JLXGK");
// The login log's table (see LoginLog.h), made at start-up for an older database like the change log.
inline const QString kLoginLogTable = QStringLiteral("DLRZK");
// The money ledger.
inline const QString kLedgerTable = QStringLiteral("SKLSK");
// The tables that came after the system's seven: a database (or a backup) made before one of them
// lacks it and gets it at start-up or at the restore.
// They are the catalogue's tables from the change log on, in catalogue order.
const QStringList &LaterTables();

// A table that came after the system's seven (the change log, the money ledger and its companions):
// a database made before it gets it at start-up and after a restore.
bool IsLaterTable(const QString &table);

// The GBK width a text column of the catalogue is created with (the configuration tool checks values
// bound for it without a database); 0 for a column that is no bounded text or is unknown.
int DeclaredTextWidth(const QString &table, const QString &column);

// The statements that create one table on the engine: the CREATE TABLE, followed by the indexes
// created with it. False (and nothing appended) for a name outside the catalogue (letter case
// ignored).
bool BuildCreateStatements(const QString &table, platform::Engine engine, QStringList &out);

// What a table holds besides its columns and key, as a statement that adds it to the existing table:
// the indexes (CREATE INDEX IF NOT EXISTS) and, on PostgreSQL, the checks that hold texts to their
// GBK widths (ALTER TABLE ... ADD CONSTRAINT ... NOT VALID). The same names as the tables are
// created with, so that a database can be asked which it lacks.
struct SchemaPart {
    QString table;     // "RZK"
    QString name;      // "IX_RZK_F104_15", "CK_FJK_F103_04"
    QString statement; // adds it
};
QList<SchemaPart> SchemaAdditions(platform::Engine engine);

// The tables whose rows are only ever added on the server whose roles `lumvard-config server-roles`
// set up: the money ledger, the login log and the change log.
const QStringList &AppendOnlyTables();

// The server's guards of those tables (functions, then triggers on the tables): a change or deletion
// of a row is refused, whoever asks, except filling in a ledger row's business day that an older
// workstation left NULL (the close and start-up date such rows), nothing else of the row changed. Made
// by the server roles' setup (data/security/ServerRoles), never at start-up: a database made the old
// way keeps its one login's rights over its tables.
QList<SchemaPart> AppendOnlyGuards();

// The columns a table of the catalogue is created with today, in order; empty for a name outside it.
QStringList CatalogueColumns(const QString &table);

// Creates, in catalogue order, every table the connected database lacks (names compared ignoring
// letter case). A failed table shows "创建…失败!" and stops: later tables are not attempted; tables
// created so far remain. An error reading the table list shows "创建数据表失败!请与管理员联系...".
bool CreateMissingTables(TFDM &dm);

// The next key of a journal or lookup table, zero-padded to the width: 1 when the caller's dataset
// is empty (no query runs), else the table's highest key + 1 (read through dm.QADOT). A stored "-1"
// (the column default) is ignored. Raises lumvard::Error when the maximum cannot be read or the
// next number does not fit the width.
QString NextSerialNo(TFDM &dm, const QString &table, const QString &keyColumn, int width, bool datasetEmpty);

// The same next key taken inside an insert, as an expression for its VALUES (one round trip less):
// the highest 8-digit key + 1 when the statement runs. Nine digits do not fit the column, and the
// server refuses the row; on SQLite the caller checks the width it gets back.
QString NextSerialNoInInsert(platform::Engine engine, const QString &table, const QString &keyColumn);

// A piece of a WHERE clause with its bound values (names without the colon).
struct SqlFilter {
    QString sql;
    QVariantMap params;

    void bindTo(platform::Query &query) const;
    void bindTo(platform::Command &command) const;
};

// The same fragments serve both engines: dates are bound as 'yyyy-MM-dd' text, which both compare
// correctly against the stored date-times, and the ranges are half-open, so a time of 23:59:59
// belongs to its day. `param` is the parameter name stem (without the colon); the fragment binds
// param + "_from" and param + "_to", or param itself.

// column within the day.
SqlFilter DayFilter(const QString &column, const QString &param, const QDate &day);
// column within the days first..last, both included.
SqlFilter DayRangeFilter(const QString &column, const QString &param, const QDate &first, const QDate &last);
// column (a date-time) within the month of `month` (its day is ignored).
SqlFilter MonthFilter(const QString &column, const QString &param, const QDate &month);
// column (month text "yyyy-mm", like F105_11) within the year.
SqlFilter YearOfMonthTextFilter(const QString &column, const QString &param, int year);

} // namespace lumvard
