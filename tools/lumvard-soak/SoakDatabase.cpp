/*
 * Sets up the database a soak shares: connection settings for a SQLite file or for a PostgreSQL
 * server read from LUMVARD_TEST_PG, a fresh server database per run and its removal, and the
 * seeded tables. settingsFor relies on serverFromEnvironment for the server case and only then
 * names the database, while createServerDatabase and dropServerDatabase connect to the server with
 * no database named. prepareTables expects an open, empty connection.
 */
#include "SoakDatabase.h"

#include "data/SqlCreateTable.h"
#include "data/rooms/RoomStatus.h"
#include "platform/Command.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace lumvard::soak {

using platform::Engine;

std::optional<platform::ConnectionSettings> serverFromEnvironment() {
    // The variable is split on blanks, so no part may itself hold a blank; words past the fourth
    // are ignored, and a port that is not a number reads as 0.
    const QStringList parts =
        qEnvironmentVariable("LUMVARD_TEST_PG").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 4) return std::nullopt;
    platform::ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = parts[0];
    s.port = parts[1].toInt();
    s.user = parts[2];
    s.password = parts[3];
    s.connectTimeoutSeconds = 10;
    return s;
}

std::optional<platform::ConnectionSettings> settingsFor(Engine engine, const QString &name, QString &error) {
    // A SQLite database needs no environment: `name` is the file path.
    if (engine == Engine::SQLite) {
        platform::ConnectionSettings s;
        s.engine = Engine::SQLite;
        s.filePath = name;
        return s;
    }
    auto s = serverFromEnvironment();
    if (!s) {
        error = QStringLiteral("LUMVARD_TEST_PG is not set (\"host port user password\")");
        return std::nullopt;
    }
    s->database = name;
    return s;
}

bool prepareTables(platform::Connection &db, int rooms, QString &error) {
    try {
        // A statement that throws skips the commit, so a failure leaves none of the tables or rows
        // behind.
        platform::Transaction t(db);
        for (const TableEntry &entry : TableCatalogue()) {
            QStringList statements;
            BuildCreateStatements(entry.table, db.engine(), statements);
            for (const QString &sql : statements)
                platform::Command::run(db, sql);
        }
        // The workstations' shared clock (SoakWorker): rounds played by all of them.
        platform::Command::run(db, QStringLiteral("Create table SOAKTICK (n int not null)"));
        platform::Command::run(db, QStringLiteral("Insert into SOAKTICK (n) values (0)"));
        // The floor and category words inserted here are the ones every room below refers to.
        platform::Command::run(db, QStringLiteral("Insert into LCK (F101_01, F101_02) values ('001', :name)"),
                               {{QStringLiteral("name"), QStringLiteral("一楼")}});
        platform::Command::run(db, QStringLiteral("Insert into LBK (F102_01, F102_02) values ('001', :name)"),
                               {{QStringLiteral("name"), QStringLiteral("标准间")}});
        // Room numbers are "01" then `i` padded to two digits: 1 gives "0101", 12 gives "0112",
        // 100 gives "01100". Prices cycle with i % 4: room 1 costs 130, room 4 costs 120.
        for (int i = 1; i <= rooms; ++i)
            platform::Command::run(
                db,
                QStringLiteral("Insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                               "values (:room, :category, :floor, :status, :price)"),
                {{QStringLiteral("room"), QStringLiteral("01%1").arg(i, 2, 10, QLatin1Char('0'))},
                 {QStringLiteral("category"), QStringLiteral("标准间")},
                 {QStringLiteral("floor"), QStringLiteral("一楼")},
                 {QStringLiteral("status"), RoomStatusWord::Vacant},
                 {QStringLiteral("price"), 120.0 + 10 * (i % 4)}});
        t.commit();
        return true;
    } catch (const std::exception &e) {
        error = QString::fromStdString(e.what());
        return false;
    }
}

namespace {

// Database names are built by the tool itself; refuse anything else before it reaches SQL text.
bool isPlainName(const QString &name) {
    // Lower-case letters, digits and underscores, not starting with a digit: "soak_7" passes,
    // "Soak" and "7soak" fail.
    static const QRegularExpression re(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace

bool createServerDatabase(const QString &name, QString &error) {
    const auto server = serverFromEnvironment();
    if (!server) {
        error = QStringLiteral("LUMVARD_TEST_PG is not set");
        return false;
    }
    if (!isPlainName(name)) {
        error = QStringLiteral("unusable database name %1").arg(name);
        return false;
    }
    platform::Connection admin;
    if (!admin.open(*server)) {
        error = admin.lastError();
        return false;
    }
    QSqlQuery q(admin.database());
    // The name is joined into the SQL text rather than bound, which is why isPlainName is checked
    // first.
    const bool ok = q.exec(QStringLiteral("CREATE DATABASE ") + name);
    if (!ok) error = q.lastError().text();
    q.finish();
    return ok;
}

void dropServerDatabase(const QString &name) {
    const auto server = serverFromEnvironment();
    platform::Connection admin;
    // Removal is best effort: with no server settings, an unusable name or no connection it does
    // nothing and reports nothing.
    if (!server || !isPlainName(name) || !admin.open(*server)) return;
    QSqlQuery q(admin.database());
    // WITH (FORCE) makes PostgreSQL end sessions still attached to the database instead of
    // refusing the drop.
    q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"));
    q.finish();
}

} // namespace lumvard::soak
