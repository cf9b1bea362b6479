#pragma once
// The database, its backups and exports hold guests' ID numbers: they are the owner's and the lumvard
// group's only. Start-up checks the database it opens.
#include <QString>

namespace lumvard {

// Whether accounts outside the owner and the file's group may read (or write) the file.
bool ReadableByOthers(const QString &path);

// Whether accounts outside the owner and the file's group may write the file or folder (a folder with
// the sticky bit, like /tmp, still lets any account put a file of its own in it: it counts too).
bool WritableByOthers(const QString &path);

// Takes every right of others from the file and from SQLite's companions (-wal, -shm, -journal) that
// exist. False when the file could not be changed (this account does not own it).
bool MakePrivate(const QString &path);

// At start-up, for the local database: a file others can read is made private when this account owns
// it, and the administrator is told once (the next start finds it private); otherwise the warning
// says what to run.
void CheckDatabaseIsPrivate(const QString &path);

} // namespace lumvard
