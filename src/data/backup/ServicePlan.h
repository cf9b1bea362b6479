#pragma once
// What lumvard-backup backs up and where. The program folder's configuration (Quarn.XIX: the database
// and the second folder) can be changed by the lumvard group; the backup's own configuration
// (BackupConfig.h) only by root. A value from the first is followed only where that cannot take the
// backup outside the program's folders, unless the file is one that only root and the account running
// the backup can change (a program folder of one's own): a database or a second folder elsewhere must
// be configured by root.
#include "data/backup/BackupConfig.h"
#include "data/backup/BackupSet.h"
#include "platform/Connection.h"

#include <QString>
#include <sys/types.h>

namespace lumvard::backup {

struct ServicePlan {
    bool server = false;
    platform::ConnectionSettings database; // the local file, or the server database and its login
    KeptSet set;
    // The second folder the program folder's configuration names, refused (the backup is made, no copy).
    QString copyRefusal;
};

// Plans the backup of the database configured in `programDir` by the account `uid`, with the backup
// configuration at `configPath`. False with the reason when no backup can be made.
bool PlanServiceBackup(const QString &programDir, const QString &configPath, uid_t uid, ServicePlan &plan,
                       QString &error);

} // namespace lumvard::backup
