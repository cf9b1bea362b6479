#pragma once
// Who writes a backup. In the package the backup folder belongs to the backup service's own user
// (lumvard-backup): the lumvard group may read the backups but neither write nor delete them. A
// workstation's "备份", and the backup a restore makes first, then ask the service over its socket
// (/run/lumvard-backup.sock, the group's; LUMVARD_BACKUP_SOCKET names another), and the service makes
// the backup as its timer run does. Without the socket (a program folder of one's own) the program
// writes the backup itself.
//
// The request is one line, "backup" (the configured database) or "backup-safety" (on a server, the
// copy of the database a restore has just set aside, <name>_old); the answer is lines of
// "file\t<path>", "copy\t<path>", "copy-error\t<why>" or "error\t<why>".
#include "data/backup/BackupSet.h"
#include "platform/Connection.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace lumvard {
class TFDM;
struct AppContextRecord;
} // namespace lumvard

namespace lumvard::backup {

QString ServiceSocketPath();

enum class BackupRequest { Current, SafetyCopy };

std::optional<BackupRequest> ParseServiceRequest(const QByteArray &line);
QByteArray ServiceRequestLine(BackupRequest request);
QByteArray ServiceAnswer(const BackupRun &run);
BackupRun ParseServiceAnswer(const QByteArray &answer);

// Asks the service at `socket` for a backup and waits for its answer, calling progress(0, 0) now and
// then meanwhile.
BackupRun RequestServiceBackup(const QString &socket, BackupRequest request, const Progress &progress);

// Where the program's backups go.
struct BackupPlace {
    KeptSet set;
    QString service;          // the service's socket; empty: the program writes the backups itself
    QString secondDirRefusal; // why the second folder gets no copy (the backup itself is made)
};

// The place of the configured database (AppContext): the service when its socket is there; else the
// program itself, encrypting as the backup configuration says when it can read it (and copying
// nothing into the second folder when a configuration it cannot read may ask for encryption).
BackupPlace ProgramBackupPlace(const AppContextRecord &ctx);

// A kept backup of the data module's database as it is now ("备份", and the first step of a restore).
BackupRun BackUpCurrent(TFDM &dm, const BackupPlace &place, const Progress &progress);

// A kept backup of the server database a restore set aside (`safety` names it), under the configured
// database's name.
BackupRun BackUpSafetyCopy(const platform::ConnectionSettings &safety, const BackupPlace &place,
                           const Progress &progress);

} // namespace lumvard::backup
