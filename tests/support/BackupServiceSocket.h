#pragma once
// The backup service's socket as systemd runs it (lumvard-backup.socket, Accept=yes): each connection
// starts lumvard-backup --serve on the program folder with the connection as its input and output.
// The test's program asks it as it asks the installed service (LUMVARD_BACKUP_SOCKET).
#include <QString>
#include <atomic>
#include <thread>

namespace lumvard::test {

class BackupServiceSocket {
public:
    // Listens at `socketPath`; runs `tool` on `programDir` with the backup configuration `config`.
    BackupServiceSocket(const QString &socketPath, const QString &tool, const QString &programDir,
                        const QString &config);
    ~BackupServiceSocket();
    BackupServiceSocket(const BackupServiceSocket &) = delete;
    BackupServiceSocket &operator=(const BackupServiceSocket &) = delete;

    bool listening() const { return m_fd >= 0; }
    int served() const { return m_served; }

private:
    void serve();
    int m_fd = -1;
    QString m_path;
    QByteArray m_tool, m_programDir, m_config;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_served{0};
    std::thread m_thread;
};

} // namespace lumvard::test
