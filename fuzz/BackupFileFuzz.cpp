// The local backup a restore reads: any bytes are either refused by the check (with a reason) or are
// a database that opens, passes its integrity check and holds the operator table; never a crash.
#include "FuzzEntry.h"
#include "data/backup/Backup.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace lumvard::fuzz {

int backupFile(const uint8_t *data, size_t size) {
    static QTemporaryDir dir; // one folder for the whole run; each input overwrites the file
    const QString path = dir.filePath(QStringLiteral("backup.mdb"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail("cannot write the input file");
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const backup::Outcome checked = backup::checkLocalBackup(path);
    if (!checked.ok) {
        if (checked.error.isEmpty()) fail("a refused backup without a reason");
        return 0;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        fail("an accepted backup does not open");
    }
    const int rc = sqlite3_exec(db, "SELECT COUNT(*) FROM CZYK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (rc != SQLITE_OK) fail("an accepted backup has no readable operator table");
    return 0;
}

LUMVARD_FUZZ_ENTRY(backupFile)

} // namespace lumvard::fuzz
