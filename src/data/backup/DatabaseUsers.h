#pragma once
// Which workstations have the local database open: each running program holds a shared lock on the
// file "<database>-users" beside it for as long as it runs (the operating system drops it when the
// program ends, however it ends). A restore over the file needs it to itself, as the server restore
// needs every other connection gone.
#include <QString>

namespace lumvard {

class DatabaseUseLock {
public:
    DatabaseUseLock() = default;
    explicit DatabaseUseLock(const QString &databaseFile); // takes the shared lock (best effort)
    ~DatabaseUseLock();
    DatabaseUseLock(const DatabaseUseLock &) = delete;
    DatabaseUseLock &operator=(const DatabaseUseLock &) = delete;

    bool held() const { return m_fd >= 0; }
    // Whether another program (or another lock in this one) has the database open. The own lock, if
    // any, does not count.
    bool othersUsing() const;

    static QString lockFileFor(const QString &databaseFile);
    // The same question without a lock of one's own (a tool, a window opened on its own).
    static bool othersUsing(const QString &databaseFile);

private:
    int m_fd = -1;
    QString m_path;
};

} // namespace lumvard
