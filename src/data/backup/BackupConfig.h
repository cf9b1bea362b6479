#pragma once
// The backup's own configuration, /etc/lumvard-backup.conf (LUMVARD_BACKUP_CONFIG names another): lines
// "Key=Value", "#" for a remark. Only root can change it, so what it names is what root configured:
//   CopyDir=      the second folder (a USB disk, a network share), also outside the program's folders
//   Database=     the local database file, where it is not the program folder's <XDBName>.mdb
//   Encrypt=      "copy" (the second folder's copies, the default) or "all" (every backup)
//   Key, KeySalt, KeyOpsLimit, KeyMemLimit    the key drawn from the passphrase (lumvard-backup
//                 --set-passphrase writes them; the passphrase itself is kept nowhere)
// A configuration that others can change is refused, and a value from the program folder's
// configuration (which the lumvard group can change) is taken only inside the program's folders.
#include "data/backup/BackupCrypto.h"

#include <QString>
#include <optional>
#include <sys/types.h>

namespace lumvard::backup {

QString DefaultBackupConfigPath();

struct BackupConfig {
    QString path;
    bool present = false; // the file exists (absent: nothing configured)
    QString copyDir;
    QString database;
    bool encryptAll = false;
    std::optional<BackupKey> key;
};

// Reads the configuration at `path`; a missing file is an empty configuration. False with the reason
// when it cannot be read or holds a line it does not understand.
bool LoadBackupConfig(const QString &path, BackupConfig &config, QString &error);

// Writes the passphrase's key into the configuration at `path` (or, with no key, takes it out),
// keeping every other line and the file's owner and mode. A new file is root's, readable by the group
// lumvard-backup where that exists, 0640.
bool StoreBackupKey(const QString &path, const std::optional<BackupKey> &key, QString &error);

// Why the file (or a folder above it) can be changed by an account other than root and `uid`: its
// owner is another, or its group or everybody may write it (a folder with the sticky bit excepted).
// Empty when only root and `uid` can change it.
QString ChangeableByOthers(const QString &path, uid_t uid);

// Whether `path` (which need not exist yet) lies in `folder` or below it, symbolic links followed.
bool IsInsideFolder(const QString &path, const QString &folder);

} // namespace lumvard::backup
