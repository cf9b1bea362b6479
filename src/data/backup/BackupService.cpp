/*
 * Carries a backup request between a workstation and the backup service, and decides where backups
 * are made. ProgramBackupPlace picks the service when its socket exists; otherwise it fills a
 * KeptSet from the context and the backup configuration. BackUpCurrent and BackUpSafetyCopy then
 * either send the one-line request through RequestServiceBackup or call MakeKeptBackup themselves.
 * The service side uses ParseServiceRequest and ServiceAnswer, and the client uses
 * ServiceRequestLine and ParseServiceAnswer, so both ends share one escaping of values into
 * tab-separated lines.
 */
#include "data/backup/BackupService.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/backup/BackupConfig.h"
#include "foundation/Clock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumvard::backup {

namespace {

// A backup of a large database takes minutes; an answer that does not come within this is given up.
constexpr qint64 kAnswerWaitMs = 60 * 60 * 1000;

// Makes a value fit on one answer line: a backslash is doubled, newline and tab become backslash-n
// and backslash-t, and carriage returns are dropped, so the only raw tab and newline left are the
// separators. It works on UTF-8 bytes, and multibyte sequences never contain these ASCII bytes, so
// they pass through unchanged.
QByteArray escaped(const QString &text) {
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// Undoes escaped: a backslash takes the next byte, turning n and t back into newline and tab and
// any other byte into itself, so a doubled backslash gives one. A lone backslash at the very end
// is kept as it is.
QString unescaped(const QByteArray &text) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char n = text[++i];
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
        } else {
            out += text[i];
        }
    }
    return QString::fromUtf8(out);
}

bool isSocket(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

BackupRun failedRun(const QString &why) {
    BackupRun run;
    run.outcome = Outcome::failure(why);
    return run;
}

} // namespace

// LUMVARD_BACKUP_SOCKET, when set and non-empty, replaces the packaged socket path.
QString ServiceSocketPath() {
    const QString own = qEnvironmentVariable("LUMVARD_BACKUP_SOCKET");
    return own.isEmpty() ? QStringLiteral("/run/lumvard-backup.sock") : own;
}

// Trimming accepts the word with or without its newline or a carriage return; any other word
// yields nullopt.
std::optional<BackupRequest> ParseServiceRequest(const QByteArray &line) {
    const QByteArray word = line.trimmed();
    if (word == "backup") return BackupRequest::Current;
    if (word == "backup-safety") return BackupRequest::SafetyCopy;
    return std::nullopt;
}

QByteArray ServiceRequestLine(BackupRequest request) {
    return request == BackupRequest::Current ? QByteArrayLiteral("backup\n")
                                             : QByteArrayLiteral("backup-safety\n");
}

// A failed run answers with the error line only. The copy line is sent just when a copy was made
// without error: a run with a file and the copy error "full" gives a file line and a copy-error
// line, but no copy line.
QByteArray ServiceAnswer(const BackupRun &run) {
    QByteArray out;
    if (!run.outcome.ok) return "error\t" + escaped(run.outcome.error) + '\n';
    out += "file\t" + escaped(run.file) + '\n';
    if (!run.copy.isEmpty() && run.copyError.isEmpty()) out += "copy\t" + escaped(run.copy) + '\n';
    if (!run.copyError.isEmpty()) out += "copy-error\t" + escaped(run.copyError) + '\n';
    return out;
}

// Starts as a failure, so an empty answer (the service closed without writing) reports that it did
// not answer. A file line makes it a success, and a later error line makes it a failure again.
// Lines without a tab are skipped, such as the empty piece after the last newline.
BackupRun ParseServiceAnswer(const QByteArray &answer) {
    BackupRun run;
    run.outcome =
        Outcome::failure(QStringLiteral("备份服务没有回答 (查看 journalctl -u 'lumvard-backup@*')"));
    for (const QByteArray &line : answer.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0) continue;
        const QByteArray key = line.left(tab);
        const QString value = unescaped(line.mid(tab + 1));
        if (key == "file") {
            run.file = value;
            run.outcome = Outcome::success();
        } else if (key == "copy") {
            run.copy = value;
        } else if (key == "copy-error") {
            run.copyError = value;
        } else if (key == "error") {
            run.outcome = Outcome::failure(value);
        }
    }
    return run;
}

BackupRun RequestServiceBackup(const QString &socketPath, BackupRequest request, const Progress &progress) {
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path needs room for the terminating NUL that the zeroed addr supplies, hence >= rather
    // than >.
    if (size_t(path.size()) >= sizeof addr.sun_path)
        return failedRun(QStringLiteral("备份服务的地址太长: ") + socketPath);
    memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return failedRun(QString::fromLocal8Bit(std::strerror(errno)));
    // Closes the socket on every return below.
    const auto close = qScopeGuard([fd] { ::close(fd); });
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0)
        return failedRun(QStringLiteral("无法连接备份服务 %1: %2 (systemctl status lumvard-backup.socket)")
                             .arg(socketPath, QString::fromLocal8Bit(std::strerror(errno))));
    const QByteArray line = ServiceRequestLine(request);
    // MSG_NOSIGNAL turns a peer that has gone into an EPIPE error instead of a SIGPIPE that would
    // end the program; a short send counts as a failure.
    if (::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL) != line.size())
        return failedRun(QStringLiteral("无法向备份服务发出请求: ") + socketPath);
    ::shutdown(fd, SHUT_WR);
    // The write half was shut down above, so the service sees the end of the request; the answer
    // is then read until the service closes.
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    // Polls in 100 ms steps so that progress(0, 0) runs about ten times a second while a long
    // backup is made. An interrupted poll just loops, and any other poll error leaves the loop and
    // reports the timeout. The wait ends after kAnswerWaitMs, one hour.
    while (waited.elapsed() < kAnswerWaitMs) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            char buf[4096];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // End of stream (0) or a read error ends the exchange. Whatever lines arrived are
            // parsed, and none gives the no-answer failure.
            if (n <= 0) return ParseServiceAnswer(answer);
            answer.append(buf, n);
        }
        if (progress) progress(0, 0);
    }
    return failedRun(QStringLiteral("备份服务没有在规定时间内回答"));
}

// The set's fields are filled from the context first, so they are there even when the service is
// chosen. A socket that is found returns at once, without reading the backup configuration.
BackupPlace ProgramBackupPlace(const AppContextRecord &ctx) {
    BackupPlace place;
    place.set.dir = ctx.BackupDir;
    place.set.dbName = ctx.DbName;
    place.set.extension = BackupExtension(ctx.isServerDb());
    place.set.secondDir = ctx.BackupCopyDir;
    if (const QString socket = ServiceSocketPath(); isSocket(socket)) {
        place.service = socket;
        return place;
    }
    BackupConfig config;
    QString error;
    const QString path = DefaultBackupConfigPath();
    // With no configuration file, the program writes plain backups and copies them into the
    // context's second folder.
    if (!QFile::exists(path)) return place;
    // A configuration that users other than the effective user could change is refused before it
    // is loaded. Its reason, or a load error, falls through to the refusal below.
    if (const QString others = ChangeableByOthers(path, ::geteuid()); !others.isEmpty())
        error = QStringLiteral("备份配置 %1 不可信: %2").arg(path, others);
    else if (LoadBackupConfig(path, config, error)) {
        place.set.key = config.key;
        place.set.encryptAll = config.encryptAll;
        // The configuration's copy folder, when one is given, replaces the context's.
        if (!config.copyDir.isEmpty()) place.set.secondDir = config.copyDir;
        return place;
    }
    // A configuration that may ask for encrypted copies and cannot be read: no plain copy leaves.
    if (!place.set.secondDir.isEmpty()) {
        place.secondDirRefusal = error + QStringLiteral("\n没有复制到第二个备份目录");
        place.set.secondDir.clear();
    }
    return place;
}

BackupRun BackUpCurrent(TFDM &dm, const BackupPlace &place, const Progress &progress) {
    // A backup carries the database's identity, so that it is never taken for another house's.
    try {
        DatabaseIdentity(dm.DBConn);
    } catch (const std::exception &) {
        // A server login that does not own the tables cannot give it one.
    }
    if (!place.service.isEmpty())
        return RequestServiceBackup(place.service, BackupRequest::Current, progress);
    // PostgreSQL databases are dumped from the connection's settings by backupServer; other
    // engines go through the open connection to backupLocal.
    const bool server = dm.DBConn.engine() == platform::Engine::PostgreSQL;
    const auto make = [&](const QString &target) {
        return server ? backupServer(dm.DBConn.settings(), target, progress)
                      : backupLocal(dm.DBConn, target, progress);
    };
    BackupRun run = MakeKeptBackup(make, place.set, Now());
    // The refusal is reported as a copy error only on a successful run.
    if (run.outcome.ok && !place.secondDirRefusal.isEmpty()) run.copyError = place.secondDirRefusal;
    return run;
}

BackupRun BackUpSafetyCopy(const platform::ConnectionSettings &safety, const BackupPlace &place,
                           const Progress &progress) {
    if (!place.service.isEmpty())
        return RequestServiceBackup(place.service, BackupRequest::SafetyCopy, progress);
    // Always a server dump of the set-aside database, but named by place.set.dbName, so its
    // backups fall under the configured database's retention.
    BackupRun run = MakeKeptBackup(
        [&](const QString &target) { return backupServer(safety, target, progress); }, place.set, Now());
    if (run.outcome.ok && !place.secondDirRefusal.isEmpty()) run.copyError = place.secondDirRefusal;
    return run;
}

} // namespace lumvard::backup
