#pragma once
// Files that hold guests' data (exports, backups, the copies a restore works on) are readable by their
// owner and the owner's group at most, whatever the umask of whoever writes them: a file is given
// 0640 (or keeps a tighter mode it already has) before anything is written into it.
#include <QFileDevice>
#include <QString>

namespace lumvard {

inline constexpr QFileDevice::Permissions kPrivateFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;

// The permissions a file written at `path` gets: 0640, or less where the file already there has less.
QFileDevice::Permissions PrivateFilePermissions(const QString &path);

// For a file just opened for writing (a QSaveFile's temporary file, a QFile): restricts it as above.
bool RestrictToPrivate(QFileDevice &file, const QString &path);

// Creates `path` empty with the private permissions (or empties the file there and restricts it), so
// that a writer that opens it by name afterwards (SQLite, pg_dump, a PDF writer) writes into a private
// file. False with the reason when it cannot.
bool CreatePrivateFile(const QString &path, QString *error = nullptr);

} // namespace lumvard
