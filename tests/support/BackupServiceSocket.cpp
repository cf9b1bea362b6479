/*
 * Binds a Unix stream socket at the given path and, on its own thread, accepts one connection at a
 * time. For each connection it spawns the tool with "--serve" and the program folder, gives it the
 * connection as standard input and output, and waits for it to exit before accepting again. If the
 * path does not fit or the socket cannot be set up, m_fd stays -1 and no thread starts. The
 * destructor sets m_stop, which the thread notices within one 50 ms poll, then joins it, closes
 * the socket and removes the socket file.
 */
#include "support/BackupServiceSocket.h"

#include <QFile>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace lumvard::test {

BackupServiceSocket::BackupServiceSocket(const QString &socketPath, const QString &tool,
                                         const QString &programDir, const QString &config)
    : m_path(socketPath)
    , m_tool(QFile::encodeName(tool))
    , m_programDir(QFile::encodeName(programDir))
    , m_config("LUMVARD_BACKUP_CONFIG=" + QFile::encodeName(config)) {
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The zeroed addr supplies the terminating zero, so the path must be at least one byte shorter
    // than sun_path.
    if (size_t(path.size()) >= sizeof addr.sun_path) return;
    memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return;
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_fd, 4) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_thread = std::thread([this] { serve(); });
}

BackupServiceSocket::~BackupServiceSocket() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
    QFile::remove(m_path);
}

void BackupServiceSocket::serve() {
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        // The timeout lets the loop recheck m_stop; a timeout or an error just retries.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int conn = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) continue;
        // The tool's environment is the test's, with the backup configuration named.
        QList<QByteArray> env;
        for (char **e = environ; *e; ++e)
            if (strncmp(*e, "LUMVARD_BACKUP_CONFIG=", 22) != 0) env << QByteArray(*e);
        env << m_config;
        QList<char *> envp;
        // envp points into env's buffers, so env must outlive posix_spawn.
        for (QByteArray &e : env)
            envp << e.data();
        envp << nullptr;
        char serveArg[] = "--serve";
        char *argv[] = {m_tool.data(), serveArg, m_programDir.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, conn, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, conn, STDOUT_FILENO);
        pid_t pid = 0;
        if (posix_spawn(&pid, m_tool.constData(), &actions, nullptr, argv, envp.data()) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            ++m_served;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(conn);
    }
}

} // namespace lumvard::test
