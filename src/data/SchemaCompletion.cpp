#include "data/SchemaCompletion.h"

#include "data/SqlCreateTable.h"
#include "data/audit/BusinessDay.h"
#include "data/backup/Backup.h"
#include "data/calendar/PastStays.h"
#include "data/calendar/RoomNights.h"
#include "data/calendar/RoomRevenue.h"
#include "data/registration/Registration.h"
#include "data/rooms/RoomHistory.h"
#include "data/security/LoginLog.h"
#include "data/security/OperatorPasswords.h"
#include "data/security/OperatorRights.h"
#include "foundation/Clock.h"

#include <QSqlQuery>

namespace lumvard {

using platform::Engine;
using platform::TableSchema;

namespace {

// How long an addition waits for a table another workstation is using; start-up does not hang on it.
constexpr int kLockWaitSeconds = 5;

// A column a table made by an earlier version lacks: its name and its declaration on each engine.
struct LaterColumn {
    QString name;
    QString sqlite;
    QString postgres;
};

// Adds the columns `table` lacks, then runs `fill` (the rows written before them), in one transaction.
// A second workstation starting at the same moment may add them first: this one then finds them
// there. A lock held past a short wait leaves them for a later start.
void addColumns(platform::Connection &conn, const QString &table, const QList<LaterColumn> &columns,
                const QStringList &fill = {}) {
    conn.forgetSchemas();
    const TableSchema &schema = conn.tableSchema(table);
    QList<LaterColumn> missing;
    for (const LaterColumn &c : columns)
        if (schema.indexOf(c.name) < 0) missing << c;
    if (missing.isEmpty()) return;
    const bool postgres = conn.engine() == Engine::PostgreSQL;
    try {
        platform::Transaction tx(conn);
        if (postgres) conn.run(QStringLiteral("SET LOCAL lock_timeout = '%1s'").arg(kLockWaitSeconds));
        for (const LaterColumn &c : missing)
            conn.run(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2%3 %4")
                         .arg(table, postgres ? QStringLiteral("IF NOT EXISTS ") : QString(), c.name,
                              postgres ? c.postgres : c.sqlite),
                     {}, true, postgres ? 0 : kLockWaitSeconds);
        for (const QString &sql : fill)
            conn.run(sql, {}, true, postgres ? 0 : kLockWaitSeconds);
        tx.commit();
    } catch (const std::exception &) {
    }
    conn.forgetSchemas();
}

// The room revenue posted per night (F110_05, F110_06), the carried mark (F110_07) and what a settlement
// charged beyond the nights the night audit charged (F110_08) reach a calendar made before them.
void addRoomRevenueColumns(platform::Connection &conn) {
    addColumns(conn, QStringLiteral("FJRQK"),
               {{QStringLiteral("F110_05"), QStringLiteral("float NOT NULL DEFAULT 0"),
                 QStringLiteral("double precision NOT NULL DEFAULT 0")},
                {QStringLiteral("F110_06"), QStringLiteral("varchar(8) NOT NULL DEFAULT ''"),
                 QStringLiteral("varchar(8) NOT NULL DEFAULT ''")},
                {QStringLiteral("F110_07"), QStringLiteral("int NOT NULL DEFAULT 0"),
                 QStringLiteral("integer NOT NULL DEFAULT 0")},
                {QStringLiteral("F110_08"), QStringLiteral("float NOT NULL DEFAULT 0"),
                 QStringLiteral("double precision NOT NULL DEFAULT 0")}});
}

// The business day of the ledger's rows and of the charges, and the charges' night and kind, reach
// tables made before them; the rows written before them take the day they were written on. Nothing
// in the past is locked by it: no day before the upgrade is closed.
void addBusinessDayColumns(platform::Connection &conn, const QStringList &tables) {
    const bool postgres = conn.engine() == Engine::PostgreSQL;
    auto dayOf = [postgres](const QString &column) {
        return postgres ? QStringLiteral("cast(%1 as date)").arg(column)
                        : QStringLiteral("date(%1)").arg(column);
    };
    const QString date = QStringLiteral("date NULL CHECK (%1=date(%1))");
    if (tables.contains(QStringLiteral("SKLSK"), Qt::CaseInsensitive))
        addColumns(
            conn, QStringLiteral("SKLSK"),
            {{QStringLiteral("F111_14"), date.arg(QStringLiteral("F111_14")), QStringLiteral("date NULL")}},
            {QStringLiteral("Update SKLSK set F111_14=%1 Where F111_14 is null").arg(dayOf("F111_02"))});
    if (tables.contains(QStringLiteral("XFRZK"), Qt::CaseInsensitive))
        addColumns(
            conn, QStringLiteral("XFRZK"),
            {{QStringLiteral("F112_12"), date.arg(QStringLiteral("F112_12")), QStringLiteral("date NULL")},
             {QStringLiteral("F112_13"), date.arg(QStringLiteral("F112_13")), QStringLiteral("date NULL")},
             {QStringLiteral("F112_14"), QStringLiteral("varchar(4) NOT NULL DEFAULT '消费'"),
              QStringLiteral("varchar(4) NOT NULL DEFAULT '消费'")}},
            {QStringLiteral("Update XFRZK set F112_12=%1 Where F112_12 is null").arg(dayOf("F112_08"))});
}

} // namespace

QStringList PresentSchemaParts(platform::Connection &conn) {
    const QString sql =
        conn.engine() == Engine::SQLite
            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('index', 'trigger')")
            : QStringLiteral(
                  "SELECT indexname FROM pg_indexes WHERE schemaname=current_schema() "
                  "UNION ALL SELECT c.conname FROM pg_constraint c JOIN pg_namespace n ON "
                  "n.oid=c.connamespace WHERE n.nspname=current_schema() "
                  "UNION ALL SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid=t.tgrelid "
                  "JOIN pg_namespace n ON n.oid=c.relnamespace WHERE n.nspname=current_schema() AND "
                  "NOT t.tgisinternal "
                  "UNION ALL SELECT p.proname FROM pg_proc p JOIN pg_namespace n ON "
                  "n.oid=p.pronamespace WHERE n.nspname=current_schema()");
    QSqlQuery q = conn.run(sql);
    QStringList names;
    while (q.next())
        names << q.value(0).toString().toLower();
    return names;
}

QStringList CompleteSchema(platform::Connection &conn) {
    QStringList added;
    QStringList tables, present;
    try {
        tables = conn.userTables();
        present = PresentSchemaParts(conn);
    } catch (const std::exception &) {
        return added;
    }
    const bool postgres = conn.engine() == Engine::PostgreSQL;
    for (const SchemaPart &part : SchemaAdditions(conn.engine())) {
        if (!tables.contains(part.table, Qt::CaseInsensitive) || present.contains(part.name.toLower()))
            continue;
        try {
            platform::Transaction tx(conn);
            if (postgres) conn.run(QStringLiteral("SET LOCAL lock_timeout = '%1s'").arg(kLockWaitSeconds));
            conn.run(part.statement, {}, true, postgres ? 0 : kLockWaitSeconds);
            tx.commit();
            added << part.name;
        } catch (const std::exception &) {
        }
    }
    return added;
}

void CompleteDatabase(platform::Connection &conn) {
    try {
        const QStringList tables = conn.userTables();
        if (!tables.contains(QStringLiteral("CZYK"), Qt::CaseInsensitive)) return;
        for (const QString &later : LaterTables()) {
            if (tables.contains(later, Qt::CaseInsensitive)) continue;
            // Each table with what it starts with, in one transaction: a failure leaves neither, and
            // the next table is still tried.
            try {
                QStringList statements;
                BuildCreateStatements(later, conn.engine(), statements);
                platform::Transaction tx(conn);
                for (const QString &sql : statements)
                    conn.run(sql);
                if (later == QLatin1String("FJRQK")) SeedRoomNights(conn, Today());
                // Each check-in made before the registration gets its main guest's row.
                if (later == registration::kRegistrationTable &&
                    tables.contains(QStringLiteral("RZK"), Qt::CaseInsensitive))
                    registration::SeedRegistrationsFromCheckIns(conn);
                if (later == kRoomHistoryTable) {
                    // The history before it was kept, once: the nights of the stays settled before
                    // the calendar, then the rooms (those gone found by those nights).
                    HoldPastStaysNights(conn);
                    SeedRoomHistory(conn);
                }
                tx.commit();
            } catch (const std::exception &) {
            }
        }
        conn.forgetSchemas();
    } catch (const std::exception &) {
    }
    // Passwords kept as typed become hashes; a second workstation starting at the same moment may
    // add the hash column first, and then this one only moves what is left.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            MovePasswordsToHashes(conn);
            break;
        } catch (const std::exception &) {
        }
    }
    try {
        const QStringList tables = conn.userTables();
        if (tables.contains(QStringLiteral("FJRQK"), Qt::CaseInsensitive)) addRoomRevenueColumns(conn);
        addBusinessDayColumns(conn, tables);
        // A database without business days starts with today open.
        if (tables.contains(kBusinessDayTable, Qt::CaseInsensitive)) {
            platform::Transaction tx(conn);
            OpenFirstBusinessDay(conn, Today());
            tx.commit();
        }
    } catch (const std::exception &) {
    }
    // Windows added since the rights were given go to the operators holding their menu group, once.
    AddLoginLogDetail(conn);
    try {
        GrantNewRights(conn, Now());
    } catch (const std::exception &) {
    }
    CompleteSchema(conn);
    // Settlements written without posting their room revenue (an older workstation, an import) post it.
    try {
        const QStringList tables = conn.userTables();
        if (tables.contains(QStringLiteral("FJRQK"), Qt::CaseInsensitive) &&
            tables.contains(QStringLiteral("KRXFK"), Qt::CaseInsensitive) &&
            conn.tableSchema(QStringLiteral("FJRQK")).indexOf(QStringLiteral("F110_06")) >= 0)
            PostUnpostedRoomRevenue(conn);
    } catch (const std::exception &) {
    }
    try {
        backup::DatabaseIdentity(conn); // so that its backups carry it
    } catch (const std::exception &) {
        // A server login that does not own the tables cannot comment them: its backups carry none.
    }
}

} // namespace lumvard
