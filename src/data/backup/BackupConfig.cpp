/*
 * Reads and rewrites the backup configuration, a file of "Key=Value" lines, and checks whether a
 * path can be altered by accounts other than the given one. Loading starts from defaults, refuses
 * any unknown key, and requires Encrypt to be "copy" or "all". If a Key line is present, the four
 * key lines must together form a valid BackupKey. Storing keeps every line except the four key
 * lines, appends the new key if one is given, and writes through QSaveFile with the old file's
 * owner and mode. IsInsideFolder resolves a path the way the system would before testing it
 * against a folder.
 */
#include "data/backup/BackupConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumvard::backup {

namespace {

const QString kKey = QStringLiteral("Key");
const QString kSalt = QStringLiteral("KeySalt");
const QString kOps = QStringLiteral("KeyOpsLimit");
const QString kMem = QStringLiteral("KeyMemLimit");
// The four lines that StoreBackupKey removes and writes again as one set.
const QStringList kKeyNames{kKey, kSalt, kOps, kMem};
// Any key outside this list makes LoadBackupConfig fail.
const QStringList kKnown{QStringLiteral("CopyDir"),
                         QStringLiteral("Database"),
                         QStringLiteral("Encrypt"),
                         kKey,
                         kSalt,
                         kOps,
                         kMem};

// The key of a "Key=Value" line (empty for a remark or a blank line).
QString keyOf(const QString &line) {
    // For example, "  CopyDir = /x " gives "CopyDir", and "# note" gives an empty key. A line
    // without "=" yields its whole trimmed text, which the caller then rejects.
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('#'))) return {};
    return t.section(QLatin1Char('='), 0, 0).trimmed();
}

QString why(const QString &path, const char *what) {
    return QStringLiteral("%1 %2").arg(path, QString::fromUtf8(what));
}

// The reason one file or folder can be changed by others (see ChangeableByOthers).
QString entryChangeableByOthers(const QString &path, uid_t uid) {
    struct stat st {};
    // An entry that cannot be stat'ed gives no reason.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    // Entries owned by root or by the given account pass; any other owner could change the entry.
    if (st.st_uid != 0 && st.st_uid != uid) return why(path, "属于其他账户");
    // A folder with the sticky bit set, such as /tmp at mode 1777, skips the write-bit checks:
    // others may add entries there but cannot replace one they do not own.
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) return {};
    if (st.st_mode & S_IWOTH) return why(path, "所有账户都可以修改");
    if (st.st_mode & S_IWGRP) return why(path, "同组的账户可以修改");
    return {};
}

} // namespace

QString DefaultBackupConfigPath() {
    // The environment variable overrides the default path only when it is set and non-empty.
    const QString own = qEnvironmentVariable("LUMVARD_BACKUP_CONFIG");
    return own.isEmpty() ? QStringLiteral("/etc/lumvard-backup.conf") : own;
}

bool LoadBackupConfig(const QString &path, BackupConfig &config, QString &error) {
    // The config is reset first, so a missing file loads successfully with present left false and
    // every value at its default.
    config = BackupConfig{};
    config.path = path;
    QFile f(path);
    if (!f.exists()) return true;
    config.present = true;
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("无法读取备份配置 %1: %2").arg(path, f.errorString());
        return false;
    }
    QMap<QString, QString> values;
    int lineNo = 0;
    // lineNo counts every line, blank lines and remarks too, so the error message points at the
    // file's own line number.
    for (const QByteArray &raw : f.readAll().split('\n')) {
        ++lineNo;
        const QString line = QString::fromUtf8(raw);
        const QString key = keyOf(line);
        if (key.isEmpty()) continue;
        if (!kKnown.contains(key) || !line.contains(QLatin1Char('='))) {
            error = QStringLiteral("备份配置 %1 第%2行不认识: %3").arg(path).arg(lineNo).arg(line.trimmed());
            return false;
        }
        // Section 1 onward keeps any further "=" in the value, such as base64 padding ("Key=abc=="
        // gives "abc=="). For a repeated key the last line wins, because insert replaces the
        // earlier value.
        values.insert(key, line.section(QLatin1Char('='), 1).trimmed());
    }
    config.copyDir = values.value(QStringLiteral("CopyDir"));
    config.database = values.value(QStringLiteral("Database"));
    // A missing Encrypt line counts as "copy".
    const QString encrypt = values.value(QStringLiteral("Encrypt"), QStringLiteral("copy"));
    if (encrypt != QLatin1String("copy") && encrypt != QLatin1String("all")) {
        error = QStringLiteral("备份配置 %1: Encrypt 只能是 copy 或 all").arg(path);
        return false;
    }
    config.encryptAll = encrypt == QLatin1String("all");
    // An empty Key means no key. Salt and limits that are missing or not numbers become empty or
    // 0, and isValid decides whether that is acceptable.
    if (!values.value(kKey).isEmpty()) {
        BackupKey k;
        k.key = QByteArray::fromBase64(values.value(kKey).toLatin1());
        k.salt = QByteArray::fromBase64(values.value(kSalt).toLatin1());
        k.opsLimit = values.value(kOps).toULongLong();
        k.memLimit = values.value(kMem).toULongLong();
        if (!k.isValid()) {
            error = QStringLiteral("备份配置 %1 中的密钥不完整,请用 lumvard-backup --set-passphrase 重新设置")
                        .arg(path);
            return false;
        }
        config.key = k;
    }
    return true;
}

bool StoreBackupKey(const QString &path, const std::optional<BackupKey> &key, QString &error) {
    QStringList lines;
    struct stat st {};
    const bool existed = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    if (existed) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("无法读取 %1: %2").arg(path, f.errorString());
            return false;
        }
        // All earlier key lines are dropped, whatever their place; remarks and other settings stay
        // in their order.
        for (const QByteArray &raw : f.readAll().split('\n'))
            if (!kKeyNames.contains(keyOf(QString::fromUtf8(raw)))) lines << QString::fromUtf8(raw);
        // Trailing blank lines are trimmed so the appended key lines follow directly and the file
        // does not grow blank lines on each store.
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
    } else {
        lines << QStringLiteral("# Lumvard 备份配置 (只有 root 可以修改, 见使用说明的“安全”一页)");
    }
    // With nullopt, only the removal happens, which clears the key from the file.
    if (key) {
        lines << QStringLiteral("%1=%2").arg(kKey, QString::fromLatin1(key->key.toBase64()))
              << QStringLiteral("%1=%2").arg(kSalt, QString::fromLatin1(key->salt.toBase64()))
              << QStringLiteral("%1=%2").arg(kOps).arg(key->opsLimit)
              << QStringLiteral("%1=%2").arg(kMem).arg(key->memLimit);
    }
    // QSaveFile writes to a temporary file and renames it over the path only on commit, so a
    // failure leaves the old file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("无法写入 %1: %2").arg(path, out.errorString());
        return false;
    }
    // The temporary file gets the owner and mode the file had (a new one: root's, and the backup
    // user's group, 0640) before the key goes into it.
    gid_t group = existed ? st.st_gid : 0;
    if (!existed)
        if (const struct group *g = ::getgrnam("lumvard-backup")) group = g->gr_gid;
    const uid_t owner = existed ? st.st_uid : ::geteuid();
    const mode_t mode = existed ? (st.st_mode & 07777) : 0640;
    // Only root may give the file away, so other accounts skip fchown and keep their own
    // ownership. fchmod is still required to succeed.
    const bool owned = ::geteuid() != 0 || ::fchown(out.handle(), owner, group) == 0;
    if (!owned || ::fchmod(out.handle(), mode) != 0) {
        // The temporary file is discarded; the original was never touched.
        out.cancelWriting();
        error = QStringLiteral("无法设置 %1 的所有者和权限").arg(path);
        return false;
    }
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!out.commit()) {
        error = QStringLiteral("无法写入 %1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}

QString ChangeableByOthers(const QString &path, uid_t uid) {
    QStringList chain;
    // The path as named and as its links lead: a folder on either way could swap the file.
    for (const QString &start : {QFileInfo(path).absoluteFilePath(), QFileInfo(path).canonicalFilePath()}) {
        if (start.isEmpty()) continue;
        // For example, "/etc/lumvard-backup.conf" adds itself, then "/etc", then "/". Entries
        // already in the list are not added again.
        for (QString p = start;; p = QFileInfo(p).absolutePath()) {
            if (!chain.contains(p)) chain << p;
            if (p == QLatin1String("/")) break;
        }
    }
    for (const QString &p : chain)
        if (const QString reason = entryChangeableByOthers(p, uid); !reason.isEmpty()) return reason;
    return {};
}

bool IsInsideFolder(const QString &path, const QString &folder) {
    // The folder must exist; a folder with no canonical path contains nothing.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty()) return false;
    // The longest part of the path that exists, resolved as the system resolves it (links and ".."
    // alike), and the rest as named, which may hold no "..".
    QStringList parts = QFileInfo(path).absoluteFilePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList rest;
    QString resolved;
    // Trailing names are peeled off until a prefix exists. For "/srv/b/new/x.db" where only
    // "/srv/b" exists, resolved is "/srv/b" and rest is ["new", "x.db"].
    while (true) {
        const QString prefix = QLatin1Char('/') + parts.join(QLatin1Char('/'));
        resolved = QFileInfo(prefix).canonicalFilePath();
        if (!resolved.isEmpty() || parts.isEmpty()) break;
        rest.prepend(parts.takeLast());
    }
    for (const QString &name : rest)
        if (name == QLatin1String("..") || name == QLatin1String(".")) return false;
    if (resolved.isEmpty()) return false;
    QString full = resolved;
    if (!rest.isEmpty())
        full +=
            (full.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + rest.join(QLatin1Char('/'));
    // The trailing "/" keeps "/srv/b2" from counting as inside "/srv/b". A root of "/" already
    // ends in "/".
    return full == root || full.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

} // namespace lumvard::backup
