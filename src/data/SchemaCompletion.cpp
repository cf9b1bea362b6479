#include "data/SchemaCompletion.h"

#include "data/SqlCreateTable.h"
#include "data/backup/Backup.h"
#include "data/calendar/PastStays.h"
#include "data/calendar/RoomNights.h"
#include "data/calendar/RoomRevenue.h"
#include "data/housekeeping/CleanState.h"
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

// The room revenue posted per night (F110_05, F110_06) reaches a calendar made before it. A second
// workstation starting at the same moment may add them first: this one then finds them there.
void addRoomRevenueColumns(platform::Connection &conn) {
    conn.forgetSchemas();
    const TableSchema &calendar = conn.tableSchema(QStringLiteral("FJRQK"));
    const bool hasShare = calendar.indexOf(QStringLiteral("F110_05")) >= 0;
    const bool hasSettlement = calendar.indexOf(QStringLiteral("F110_06")) >= 0;
    if (hasShare && hasSettlement) return;
    const bool postgres = conn.engine() == Engine::PostgreSQL;
    const QString ifAbsent = postgres ? QStringLiteral("IF NOT EXISTS ") : QString();
    try {
        platform::Transaction tx(conn);
        if (postgres) conn.run(QStringLiteral("SET LOCAL lock_timeout = '%1s'").arg(kLockWaitSeconds));
        if (!hasShare)
            conn.run(
                QStringLiteral("ALTER TABLE FJRQK ADD COLUMN %1F110_05 %2 NOT NULL DEFAULT 0")
                    .arg(ifAbsent, postgres ? QStringLiteral("double precision") : QStringLiteral("float")),
                {}, true, postgres ? 0 : kLockWaitSeconds);
        if (!hasSettlement)
            conn.run(QStringLiteral("ALTER TABLE FJRQK ADD COLUMN %1F110_06 varchar(8) NOT NULL DEFAULT ''")
                         .arg(ifAbsent),
                     {}, true, postgres ? 0 : kLockWaitSeconds);
        tx.commit();
    } catch (const std::exception &) {
    }
    conn.forgetSchemas();
}

} // namespace

QStringList PresentSchemaParts(platform::Connection &conn) {
    const QString sql =
        conn.engine() == Engine::SQLite
            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type='index'")
            : QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname=current_schema() "
                             "UNION ALL SELECT c.conname FROM pg_constraint c JOIN pg_namespace n ON "
                             "n.oid=c.connamespace WHERE n.nspname=current_schema()");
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
                // The rooms' clean state starts from their status word: "打扫中" is "脏", the rest "干净".
                if (later == housekeeping::kCleanStateTable) housekeeping::SeedCleanStates(conn);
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
        if (conn.userTables().contains(QStringLiteral("FJRQK"), Qt::CaseInsensitive))
            addRoomRevenueColumns(conn);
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
