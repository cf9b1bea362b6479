/*
 * Runs the PostgreSQL client programs as child processes and issues the database-level statements
 * that a server backup or restore needs, on an admin connection without a database. clientProgram
 * finds pg_dump or pg_restore, and RunClient and ListArchive start it and wait, calling progress
 * meanwhile. The statement helpers catch the connection's exceptions and return false with the
 * reason. DropDatabase and RenameDatabase build on ServerStatement and DatabaseExists.
 */
#include "data/backup/ServerTools.h"

#include <QCollator>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <algorithm>

namespace lumvard::backup {

namespace {

// Waits for a client program to end, letting `progress` keep the screen painted meanwhile.
void waitFor(QProcess &p, const Progress &progress) {
    // Without a progress callback, the wait blocks until the process ends, with no timeout.
    if (!progress) {
        p.waitForFinished(-1);
        return;
    }
    // Waits in 100 ms slices, calling progress(0, 0) between them, until the process is no longer
    // running.
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(100))
        progress(0, 0);
}

QString missingProgram(const QString &name) {
    return QStringLiteral("找不到 %1 程序,请安装 PostgreSQL 客户端程序 (postgresql-client)").arg(name);
}

} // namespace

QString clientProgram(const QString &name) {
    const QString own = qEnvironmentVariable("LUMVARD_PG_BINDIR");
    // When the variable is set, only that folder is searched; an empty result there is not
    // followed by a search of PATH.
    if (!own.isEmpty()) return QStandardPaths::findExecutable(name, {own});
    QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) return found;
    // Folder names under /usr/lib/postgresql are sorted numerically, so "16" comes after "9", and
    // are searched from the highest down.
    QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*it)});
        if (!found.isEmpty()) return found;
    }
    return {};
}

bool IsPlainDatabaseName(const QString &name) {
    // A letter or underscore, then up to 58 letters, digits or underscores: at most 59 characters,
    // which with "_rst" or "_old" stays within PostgreSQL's 63-character identifiers.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,58}$"));
    return re.match(name).hasMatch();
}

Outcome RunClient(const QString &name, const QStringList &args, const platform::ConnectionSettings &s,
                  const Progress &progress) {
    const QString program = clientProgram(name);
    if (program.isEmpty()) return Outcome::failure(missingProgram(name));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password travels in PGPASSWORD rather than on the command line, and --no-password below
    // keeps the program from prompting.
    env.insert(QStringLiteral("PGPASSWORD"), s.password);
    // The timeout is at least 1 second; a setting of 0 or less becomes 1.
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(qMax(1, s.connectTimeoutSeconds)));
    env.insert(QStringLiteral("PGSSLMODE"), s.sslMode);
    p.setProcessEnvironment(env);
    QStringList all{QStringLiteral("--no-password")};
    // Host and user are passed only when set, leaving the client's defaults otherwise; the port is
    // always passed.
    if (!s.host.isEmpty()) all << QStringLiteral("--host=") + s.host;
    all << QStringLiteral("--port=") + QString::number(s.port);
    if (!s.user.isEmpty()) all << QStringLiteral("--username=") + s.user;
    all << args;
    p.start(program, all);
    // Starting is given 30 seconds; the run itself has no time limit.
    if (!p.waitForStarted(30000)) return Outcome::failure(QStringLiteral("无法启动 ") + program);
    waitFor(p, progress);
    // A crash or a non-zero exit fails with up to 400 characters of the program's error output.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return Outcome::failure(name + QStringLiteral(": ") +
                                (err.isEmpty() ? QStringLiteral("失败") : err.left(400)));
    }
    return Outcome::success();
}

Outcome ListArchive(const QString &file, QString &listing, const Progress &progress) {
    const QString program = clientProgram(QStringLiteral("pg_restore"));
    if (program.isEmpty()) return Outcome::failure(missingProgram(QStringLiteral("pg_restore")));
    QProcess p;
    // --list only reads the file, so no server settings or password are passed.
    p.start(program, {QStringLiteral("--list"), file});
    if (!p.waitForStarted(30000)) return Outcome::failure(QStringLiteral("无法启动 ") + program);
    waitFor(p, progress);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return Outcome::failure(QStringLiteral("备份文件无法读取: ") +
                                QString::fromLocal8Bit(p.readAllStandardError()).trimmed().left(400));
    listing = QString::fromUtf8(p.readAllStandardOutput());
    return Outcome::success();
}

QString QuotedName(const QString &name) {
    // Wraps the name in double quotes without escaping; the names used here pass
    // IsPlainDatabaseName.
    return QLatin1Char('"') + name + QLatin1Char('"');
}

bool ServerStatement(platform::Connection &admin, const QString &sql, QString &error) {
    try {
        QSqlQuery q = admin.run(sql);
        q.finish();
        return true;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}

bool DatabaseExists(platform::Connection &admin, const QString &name, bool &exists, QString &error) {
    try {
        QSqlQuery q = admin.run(QStringLiteral("select 1 from pg_database where datname = :n"),
                                {{QStringLiteral("n"), name}});
        exists = q.next();
        q.finish();
        return true;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}

bool DropDatabase(platform::Connection &admin, const QString &name, QString &error) {
    // Asking first keeps the server's notices out of the log.
    bool present = false;
    if (!DatabaseExists(admin, name, present, error)) return false;
    // A database that is not there counts as dropped.
    return !present || ServerStatement(admin, QStringLiteral("DROP DATABASE ") + QuotedName(name), error);
}

bool RenameDatabase(platform::Connection &admin, const QString &from, const QString &to, QString &error) {
    return ServerStatement(
        admin, QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(QuotedName(from), QuotedName(to)), error);
}

} // namespace lumvard::backup
