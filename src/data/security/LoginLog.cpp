/*
 * Keeps the shared login log DLRZK and derives the password lockout from it. WriteLoginLog takes
 * the next number as MAX+1 inside the INSERT itself and retries a failed insert only in a
 * transaction of its own. LoginWaitSeconds counts wrong-password rows since the operator's last
 * success inside the window, and PromptWaitSeconds and GuardPasswordPrompt combine the two on
 * DatabaseNow, so every workstation reads one clock. The start-up and prompt helpers swallow
 * errors, so an unusable log leaves the password check to run.
 */
#include "data/security/LoginLog.h"

#include "data/SqlCreateTable.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "platform/TextWidths.h"
#include "platform/WriterTurns.h"

#include <QSqlQuery>
#include <QSysInfo>

namespace lumvard {

namespace {

constexpr int kHostWidth = 64;
constexpr int kDetailWidth = 40;
// Tries in all: attempts one to four that raise DbError are retried, and the fifth is raised.
constexpr int kInsertAttempts = 5;
// Seconds the ALTER may wait for a lock another workstation holds: lock_timeout on PostgreSQL, the
// run's own wait otherwise.
constexpr int kLockWaitSeconds = 5;

} // namespace

QString WorkstationName() {
    QString name = QSysInfo::machineHostName();
    // Drops the last character until the name fits 64 GBK bytes; a negative width (a character GBK
    // cannot hold) keeps chopping, so that character and everything after it are lost.
    while (platform::gbkWidth(name) > kHostWidth || platform::gbkWidth(name) < 0)
        name.chop(1);
    return name;
}

bool LoginLogHasDetail(platform::Connection &conn) {
    // Cached schemas are dropped first, so a column another workstation added since is seen.
    conn.forgetSchemas();
    return conn.tableSchema(kLoginLogTable).indexOf(QStringLiteral("F114_06")) >= 0;
}

void AddLoginLogDetail(platform::Connection &conn) {
    try {
        if (!conn.userTables().contains(kLoginLogTable, Qt::CaseInsensitive) || LoginLogHasDetail(conn))
            return;
        const bool postgres = conn.engine() == platform::Engine::PostgreSQL;
        platform::Transaction tx(conn);
        // SET LOCAL ends with this transaction, so the short lock wait applies only to the ALTER.
        if (postgres) conn.run(QStringLiteral("SET LOCAL lock_timeout = '%1s'").arg(kLockWaitSeconds));
        // A second workstation starting at the same moment may add it first.
        conn.run(QStringLiteral("ALTER TABLE DLRZK ADD COLUMN %1F114_06 varchar(%2) NOT NULL DEFAULT ''")
                     .arg(postgres ? QStringLiteral("IF NOT EXISTS ") : QString())
                     .arg(kDetailWidth),
                 {}, true, postgres ? 0 : kLockWaitSeconds);
        tx.commit();
    } catch (const std::exception &) {
    }
    // Forgotten on both outcomes, so the next LoginLogHasDetail reads the table as it now is.
    conn.forgetSchemas();
}

void WriteLoginLog(platform::Connection &conn, const QString &operatorCode, const QString &result,
                   const QDateTime &at, const QString &workstation, const QString &detail) {
    QVariantMap params{{QStringLiteral("at"), at},
                       {QStringLiteral("code"), operatorCode},
                       {QStringLiteral("host"), workstation},
                       {QStringLiteral("result"), result}};
    // The number and the row in one statement; two workstations that take the same number at once
    // meet at the key, and the loser takes the next.
    QString sql =
        QStringLiteral("INSERT INTO DLRZK (F114_01, F114_02, F114_03, F114_04, F114_05) "
                       "SELECT COALESCE(MAX(F114_01), 0) + 1, :at, :code, :host, :result FROM DLRZK");
    // Without a detail the insert names no F114_06, so a log that lacks the column still takes the
    // row.
    if (!detail.isEmpty()) {
        sql = QStringLiteral(
            "INSERT INTO DLRZK (F114_01, F114_02, F114_03, F114_04, F114_05, F114_06) "
            "SELECT COALESCE(MAX(F114_01), 0) + 1, :at, :code, :host, :result, :detail FROM DLRZK");
        params.insert(QStringLiteral("detail"), detail);
    }
    // The operator code (10 bytes), host (64) and detail (40) are checked against these widths
    // before any transaction opens.
    platform::ColumnInfo code, host, about;
    code.name = QStringLiteral("F114_03");
    code.width = 10;
    host.name = QStringLiteral("F114_04");
    host.width = kHostWidth;
    about.name = QStringLiteral("F114_06");
    about.width = kDetailWidth;
    platform::checkTextWidth(code, operatorCode);
    platform::checkTextWidth(host, workstation);
    platform::checkTextWidth(about, detail);
    // Inside a caller's transaction the first DbError goes straight back to the caller; only a
    // transaction this call opened is retried.
    const bool ownTransaction = conn.transactionDepth() == 0;
    for (int attempt = 1;; ++attempt) {
        try {
            platform::Transaction tx(conn);
            // Two workstations reading the same highest number would both take the next one: on the
            // server, inserts into the log take turns (readers are not held up). SQLite writes one at
            // a time anyway.
            platform::TakeWriterTurn(conn, kLoginLogTable);
            conn.run(sql, params);
            tx.commit();
            return;
        } catch (const platform::DbError &) {
            if (!ownTransaction || attempt == kInsertAttempts) throw;
        }
    }
}

int LoginWaitSeconds(platform::Connection &conn, const QString &operatorCode, const QDateTime &now) {
    const QDateTime from = now.addSecs(-kLoginFailureWindowSeconds);
    QSqlQuery last = conn.run(QStringLiteral("SELECT MAX(F114_02) FROM DLRZK WHERE F114_03 = :code AND "
                                             "F114_05 = :ok AND F114_02 > :from"),
                              {{QStringLiteral("code"), operatorCode},
                               {QStringLiteral("ok"), kLoginSucceeded},
                               {QStringLiteral("from"), from}});
    // Example: now 12:00 gives a window from 11:50; a success at 11:55 moves the start to 11:55,
    // so wrong passwords before that login no longer count.
    QDateTime since = from;
    if (last.next() && !last.value(0).isNull())
        since = platform::Connection::dateTimeFromStorage(last.value(0));
    last.finish();
    QSqlQuery q = conn.run(QStringLiteral("SELECT COUNT(*), MAX(F114_02) FROM DLRZK WHERE F114_03 = :code "
                                          "AND F114_05 = :wrong AND F114_02 > :since AND F114_02 <= :now"),
                           {{QStringLiteral("code"), operatorCode},
                            {QStringLiteral("wrong"), kLoginWrongPassword},
                            {QStringLiteral("since"), since},
                            {QStringLiteral("now"), now}});
    int wait = 0;
    // Continuing: five wrong rows after 11:55, the last at 11:59:30, give 12:00:30 minus 12:00, a
    // 30-second wait; a last wrong one at 11:58 gives a negative span, clamped to 0.
    if (q.next() && q.value(0).toInt() >= kLoginFailuresBeforeWait) {
        const QDateTime lastWrong = platform::Connection::dateTimeFromStorage(q.value(1));
        wait = qMax<qint64>(0, now.secsTo(lastWrong.addSecs(kLoginWaitSeconds)));
    }
    q.finish();
    return wait;
}

QDateTime DatabaseNow(platform::Connection &conn) {
    if (conn.engine() != platform::Engine::PostgreSQL) return Now();
    QSqlQuery q =
        conn.run(QStringLiteral("SELECT CAST(FLOOR(EXTRACT(EPOCH FROM CLOCK_TIMESTAMP())) AS bigint)"));
    // CLOCK_TIMESTAMP is the server's current time even inside a long transaction, floored to
    // whole seconds; with no row the workstation's clock is used, and fromSecsSinceEpoch returns
    // local time.
    const qint64 server = q.next() ? q.value(0).toLongLong() : QDateTime::currentSecsSinceEpoch();
    q.finish();
    return QDateTime::fromSecsSinceEpoch(server);
}

QString LoginLogRightRefusal(platform::Connection &conn) {
    if (conn.engine() != platform::Engine::PostgreSQL) return {};
    try {
        // Empty, not a refusal, when the log is missing, the query returns no row, both rights are
        // held or anything raises.
        if (!conn.userTables().contains(kLoginLogTable, Qt::CaseInsensitive)) return {};
        QSqlQuery q =
            conn.run(QStringLiteral("SELECT has_table_privilege(current_user, 'dlrzk', 'SELECT'), "
                                    "has_table_privilege(current_user, 'dlrzk', 'INSERT'), current_user"));
        if (!q.next()) return {};
        QStringList missing;
        if (!q.value(0).toBool()) missing << QStringLiteral("SELECT");
        if (!q.value(1).toBool()) missing << QStringLiteral("INSERT");
        const QString user = q.value(2).toString();
        q.finish();
        if (missing.isEmpty()) return {};
        // The login user and the missing rights, joined by commas (e.g. SELECT, INSERT), fill both
        // the message and the GRANT statement.
        return QStringLiteral("数据库登录 %1 没有登录日志 DLRZK 的 %2 权限,程序不能启动"
                              "(登录和输错的口令都无法记录)。\r\n请管理员在服务器上运行:\r\n"
                              "    GRANT %2 ON DLRZK TO %1;")
            .arg(user, missing.join(QStringLiteral(", ")));
    } catch (const std::exception &) {
        return {};
    }
}

QString LoginWaitMessage(int seconds) {
    return QStringLiteral("口令已连续输错%1次,请等%2秒后再试!").arg(kLoginFailuresBeforeWait).arg(seconds);
}

int PromptWaitSeconds(platform::Connection &conn, const QString &code) {
    // Any error returns 0, so a log that cannot be read or written never holds back the password
    // check.
    try {
        const QDateTime now = DatabaseNow(conn);
        const int wait = LoginWaitSeconds(conn, code, now);
        if (wait <= 0) return 0;
        // One row per wait: none written yet since the wrong password the wait runs from.
        QSqlQuery q = conn.run(
            QStringLiteral(
                "SELECT COUNT(*) FROM DLRZK WHERE F114_03 = :code AND F114_05 = :waiting AND "
                "F114_02 >= (SELECT MAX(F114_02) FROM DLRZK WHERE F114_03 = :code AND F114_05 = :wrong)"),
            {{QStringLiteral("code"), code},
             {QStringLiteral("waiting"), kLoginWaiting},
             {QStringLiteral("wrong"), kLoginWrongPassword}});
        const bool logged = q.next() && q.value(0).toInt() > 0;
        q.finish();
        // The row is stamped with this same DatabaseNow value, no earlier than the last wrong
        // password, so the next press within this wait finds it and writes nothing.
        if (!logged) WriteLoginLog(conn, code, kLoginWaiting, now);
        return wait;
    } catch (const std::exception &) {
        return 0;
    }
}

PromptOutcome GuardPasswordPrompt(platform::Connection &conn, const QString &code,
                                  const std::function<bool()> &check, int *waitSeconds) {
    // The wait is checked first, so during a wait `check` is never called and no wrong password is
    // logged.
    if (const int wait = PromptWaitSeconds(conn, code); wait > 0) {
        if (waitSeconds) *waitSeconds = wait;
        return PromptOutcome::Waiting;
    }
    // A passed check writes nothing here; a failure to log a wrong one is swallowed, so the
    // outcome stays Wrong.
    if (check()) return PromptOutcome::Passed;
    try {
        WriteLoginLog(conn, code, kLoginWrongPassword, DatabaseNow(conn));
    } catch (const std::exception &) {
    }
    return PromptOutcome::Wrong;
}

} // namespace lumvard
