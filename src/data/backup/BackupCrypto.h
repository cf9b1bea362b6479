#pragma once
// Encrypted backups (docs/backup-format.md): the file is cut into chunks sealed one after the other
// with libsodium's secretstream (XChaCha20-Poly1305), under a key drawn from the administrator's
// passphrase with Argon2id and a salt that the file's header carries with the costs, so a restore
// needs nothing but the file and the passphrase. A chunk changed, taken out, moved or cut off, and a
// header changed, all fail to decrypt; nothing is written from a file that fails.
#include "data/backup/Backup.h"

#include <QByteArray>
#include <QString>

namespace lumvard::backup {

// What encrypted backups are named by: "<backup name>.enc".
inline const QString kEncryptedSuffix = QStringLiteral(".enc");

// A passphrase shorter than this is refused.
constexpr int kMinPassphraseLength = 10;

struct BackupKey {
    QByteArray key;  // 32 bytes
    QByteArray salt; // 16 bytes
    quint64 opsLimit = 0;
    quint64 memLimit = 0;
    bool isValid() const;
    ~BackupKey();
};

// A key from a new passphrase, with a salt of its own and Argon2id's moderate costs (libsodium's
// minimum in tests, see UseMinimumHashCostForTests). Raises lumvard::Error when the memory cannot be
// had.
BackupKey NewBackupKey(const QString &passphrase);

// The key of `passphrase` under the salt and costs given. Raises lumvard::Error when the memory cannot
// be had.
BackupKey DeriveBackupKey(const QString &passphrase, const QByteArray &salt, quint64 opsLimit,
                          quint64 memLimit);

// Whether the file begins like an encrypted backup.
bool IsEncryptedBackup(const QString &file);

// Writes `plainFile` encrypted into `target` (through a temporary file beside it, private from its
// creation, renamed into place when complete).
Outcome EncryptBackupFile(const QString &plainFile, const QString &target, const BackupKey &key);

// Decrypts `file` into `target` (an existing private file, emptied first). A wrong passphrase and a
// damaged file are told apart as far as the file allows; `target` is emptied again on failure.
Outcome DecryptBackupFile(const QString &file, const QString &passphrase, const QString &target);

} // namespace lumvard::backup
