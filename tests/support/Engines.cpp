/*
 * Gives each engine-parameterised test a database of its own: an empty SQLite file in a temporary
 * directory, or a uniquely named PostgreSQL database created over an administrative connection to
 * the server from LUMVARD_TEST_PG and dropped with the ScratchDatabase. EngineTest::SetUp creates
 * it and opens `db` on it, and TearDown closes `db` before the database goes. DatabasePlace and
 * PlaceSettings carry it to a child process as one word.
 */
#include "support/Engines.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace lumvard::test {

using platform::Connection;
using platform::ConnectionSettings;
using platform::Engine;

std::string engineName(const ::testing::TestParamInfo<Engine> &info) {
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

std::optional<ConnectionSettings> testServerSettings() {
    // Split on spaces with empty parts dropped, "h 5432 u p" gives host h, port 5432, user u and
    // password p; fewer than four parts means no server, and parts past the fourth are ignored.
    const QStringList parts =
        qEnvironmentVariable("LUMVARD_TEST_PG").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 4) return std::nullopt;
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = parts[0];
    s.port = parts[1].toInt();
    s.user = parts[2];
    s.password = parts[3];
    s.connectTimeoutSeconds = 10;
    return s;
}

QString DatabasePlace(const ScratchDatabase &scratch) {
    const ConnectionSettings &s = scratch.settings();
    return s.engine == Engine::PostgreSQL ? QStringLiteral("pg|") + s.database
                                          : QStringLiteral("sqlite|") + s.filePath;
}

std::optional<ConnectionSettings> PlaceSettings(const QString &place) {
    // With no bar, indexOf gives -1, so the engine and the name are both the whole place, and it
    // is read as a SQLite file path.
    const qsizetype bar = place.indexOf(QLatin1Char('|'));
    const QString engine = place.left(bar), name = place.mid(bar + 1);
    ConnectionSettings s;
    if (engine == QLatin1String("pg")) {
        const std::optional<ConnectionSettings> server = testServerSettings();
        if (!server) return std::nullopt;
        s = *server;
        s.database = name;
    } else {
        s.filePath = name;
    }
    s.commandTimeoutSeconds = 60;
    return s;
}

ScratchDatabase::ScratchDatabase(Engine engine) {
    if (engine == Engine::SQLite) {
        m_settings.engine = Engine::SQLite;
        m_settings.filePath = m_dir.filePath(QStringLiteral("test.mdb"));
        QFile f(m_settings.filePath);
        m_ok = f.open(QIODevice::WriteOnly); // an empty file is an empty SQLite database
        if (!m_ok) m_error = f.errorString();
        return;
    }
    const auto server = testServerSettings();
    if (!server) {
        m_error = QStringLiteral("LUMVARD_TEST_PG is not set");
        return;
    }
    // Twenty lowercase hex digits of a fresh UUID after "t_" keep the name unique and usable
    // unquoted in CREATE DATABASE.
    m_dbName = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(20);
    Connection admin;
    if (!admin.open(*server)) {
        m_error = admin.lastError();
        return;
    }
    QSqlQuery q(admin.database());
    if (!q.exec(QStringLiteral("CREATE DATABASE ") + m_dbName)) {
        m_error = q.lastError().text();
        return;
    }
    m_settings = *server;
    m_settings.database = m_dbName;
    m_ok = true;
}

ScratchDatabase::~ScratchDatabase() {
    // Only a PostgreSQL database this object created is dropped; the SQLite file goes with the
    // temporary directory. FORCE drops the database even while connections to it are still open.
    if (m_dbName.isEmpty() || !m_ok) return;
    const auto server = testServerSettings();
    Connection admin;
    if (server && admin.open(*server)) {
        QSqlQuery q(admin.database());
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_dbName + QStringLiteral(" WITH (FORCE)"));
    }
}

std::optional<ConnectionSettings> requiredTestServer() {
    std::optional<ConnectionSettings> server = testServerSettings();
    if (!server) {
        // GTEST_MESSAGE_ with kSkip marks the test skipped without returning from it, which is why
        // the caller must return on nullopt.
        if (!qEnvironmentVariableIsEmpty("LUMVARD_REQUIRE_PG"))
            ADD_FAILURE() << "PostgreSQL is required but LUMVARD_TEST_PG is not set";
        else
            GTEST_MESSAGE_("no test PostgreSQL (LUMVARD_TEST_PG)", ::testing::TestPartResult::kSkip);
    }
    return server;
}

void EngineTest::SetUp() {
    // On a skip no scratch database is made, and gtest does not run the test body.
    if (isPostgres() && !requiredTestServer()) return;
    scratch = std::make_unique<ScratchDatabase>(engine());
    ASSERT_TRUE(scratch->ok()) << scratch->error().toStdString();
    ASSERT_TRUE(db.open(scratch->settings())) << db.lastError().toStdString();
}

void EngineTest::TearDown() {
    db.close();
    scratch.reset();
}

void EngineTest::exec(const QString &sql) {
    QSqlQuery q(db.database());
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

void EngineTest::execScript(const QString &sql) {
    // Cutting at ";\n" turns "A;\nB;\n" into A and B; chunks holding only whitespace are dropped.
    for (const QString &s : sql.split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
        if (!s.trimmed().isEmpty()) exec(s);
}

QVariant EngineTest::scalar(const QString &sql) {
    QSqlQuery q(db.database());
    if (!q.exec(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    return q.next() ? q.value(0) : QVariant();
}

} // namespace lumvard::test
