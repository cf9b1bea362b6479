/*
 * Works out a private mode for a file from the one it already has, and applies it either to an
 * open QFileDevice or, through the POSIX open call, to a newly created path.
 */
#include "foundation/PrivateFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumvard {

namespace {

// Maps only the owner and group flags to POSIX bits, so the resulting mode never grants anything
// to others.
mode_t modeOf(QFileDevice::Permissions p) {
    mode_t m = 0;
    if (p & QFileDevice::ReadOwner) m |= S_IRUSR;
    if (p & QFileDevice::WriteOwner) m |= S_IWUSR;
    if (p & QFileDevice::ExeOwner) m |= S_IXUSR;
    if (p & QFileDevice::ReadGroup) m |= S_IRGRP;
    if (p & QFileDevice::WriteGroup) m |= S_IWGRP;
    if (p & QFileDevice::ExeGroup) m |= S_IXGRP;
    return m;
}

} // namespace

QFileDevice::Permissions PrivateFilePermissions(const QString &path) {
    struct stat st {};
    // A missing path, or one that is not a regular file, gets the full 0640.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return kPrivateFilePermissions;
    QFileDevice::Permissions p;
    if (st.st_mode & S_IRUSR) p |= QFileDevice::ReadOwner;
    if (st.st_mode & S_IWUSR) p |= QFileDevice::WriteOwner;
    if (st.st_mode & S_IRGRP) p |= QFileDevice::ReadGroup;
    // The owner keeps the right to write what it writes.
    return (p & kPrivateFilePermissions) | QFileDevice::WriteOwner;
}

bool RestrictToPrivate(QFileDevice &file, const QString &path) {
    return file.setPermissions(PrivateFilePermissions(path));
}

bool CreatePrivateFile(const QString &path, QString *error) {
    const mode_t mode = modeOf(PrivateFilePermissions(path));
    const QByteArray name = QFile::encodeName(path);
    // With O_NOFOLLOW, the open fails on a symbolic link at the path instead of writing through
    // it.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // open() took the umask off the mode of a new file, and leaves the mode of one that was there.
    const bool ok = ::fchmod(fd, mode) == 0;
    if (!ok && error) *error = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return ok;
}

} // namespace lumvard
