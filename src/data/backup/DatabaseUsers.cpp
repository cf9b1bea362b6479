/*
 * Marks a database file as in use through a shared flock on its "-users" file, and asks whether
 * anyone else holds one by trying for an exclusive lock without waiting.
 */
#include "data/backup/DatabaseUsers.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lumvard {

namespace {

int openLockFile(const QString &path) {
    // Mode 0660, before the umask, so that other users of the group can open the same file.
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
}

// Whether an exclusive lock can be had on the descriptor now; left as `restore` afterwards.
bool exclusiveFree(int fd, int restore) {
    // flock may drop a held lock before a conversion fails, so a failed attempt takes the shared
    // lock back when `restore` asks for it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (restore == LOCK_SH) ::flock(fd, LOCK_SH | LOCK_NB);
        return false;
    }
    ::flock(fd, restore);
    return true;
}

} // namespace

DatabaseUseLock::DatabaseUseLock(const QString &databaseFile)
    : m_path(lockFileFor(databaseFile)) {
    m_fd = openLockFile(m_path);
    // Non-blocking: when another process holds the file exclusively, the descriptor is closed and
    // held() is false.
    if (m_fd >= 0 && ::flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

DatabaseUseLock::~DatabaseUseLock() {
    if (m_fd >= 0) ::close(m_fd);
}

QString DatabaseUseLock::lockFileFor(const QString &databaseFile) {
    return databaseFile + QStringLiteral("-users");
}

bool DatabaseUseLock::othersUsing() const {
    // Without a descriptor, the database path is recovered by cutting off the six characters of
    // "-users".
    if (m_fd < 0) return othersUsing(m_path.left(m_path.size() - 6));
    return !exclusiveFree(m_fd, LOCK_SH);
}

bool DatabaseUseLock::othersUsing(const QString &databaseFile) {
    const int fd = openLockFile(lockFileFor(databaseFile));
    if (fd < 0) return false; // nobody could have made it either
    const bool others = !exclusiveFree(fd, LOCK_UN);
    ::close(fd);
    return others;
}

} // namespace lumvard
