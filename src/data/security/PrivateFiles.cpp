/*
 * Checks the permission bits that accounts outside the owner and the file's group hold on a file,
 * using stat, and strips them from the database and its SQLite companion files.
 * CheckDatabaseIsPrivate ties the two together at start-up: it tries MakePrivate only when others
 * can read, and warns either way.
 */
#include "data/security/PrivateFiles.h"

#include "foundation/XDias.h"

#include <QFile>
#include <sys/stat.h>

namespace lumvard {

bool WritableByOthers(const QString &path) {
    struct stat st {};
    // A path that stat cannot read counts as not writable by others.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return (st.st_mode & S_IWOTH) != 0;
}

bool ReadableByOthers(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    // S_IRWXO: any one of read, write or execute for others counts.
    return (st.st_mode & S_IRWXO) != 0;
}

bool MakePrivate(const QString &path) {
    bool ok = true;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QByteArray file = QFile::encodeName(path + QLatin1String(suffix));
        struct stat st {};
        // A companion that does not exist is skipped and does not turn the result false.
        if (::stat(file.constData(), &st) != 0) continue;
        // The mask keeps the special bits, the owner's and the group's rights and clears only
        // others': 0644 becomes 0640, 0666 becomes 0660.
        if (::chmod(file.constData(), st.st_mode & 07770) != 0) ok = false;
    }
    return ok;
}

void CheckDatabaseIsPrivate(const QString &path) {
    if (!ReadableByOthers(path)) return;
    if (MakePrivate(path)) {
        ShowWarning(QStringLiteral("数据库文件 %1 本机的其他用户也能读取(含客人证件号码)!\r\n"
                                   "已改为只有本人和 lumvard 组可以读写。")
                        .arg(path));
    } else {
        ShowWarning(QStringLiteral("数据库文件 %1 本机的其他用户也能读取(含客人证件号码)!\r\n"
                                   "请管理员执行: chmod o-rwx %1")
                        .arg(path));
    }
}

} // namespace lumvard
