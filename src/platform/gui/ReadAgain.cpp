/*
 * Rereads a window's list after commits it has not yet seen: noteRead stores the commit count, and
 * each commit signal schedules one deferred read that runs only if the count has moved since then.
 */
#include "platform/gui/ReadAgain.h"

#include "foundation/XDias.h"

#include <QTimer>
#include <QWidget>

namespace lumvard::platform {

ReadAgain::ReadAgain(QWidget *window, Connection &conn, std::function<void()> read)
    : QObject(window)
    , m_commits(&conn.commits())
    , m_read(std::move(read)) {
    connect(m_commits.data(), &CommitNotifier::committed, this, [this] { commitSeen(); });
}

void ReadAgain::noteRead() {
    if (m_commits) m_seen = m_commits->count();
}

void ReadAgain::commitSeen() {
    // Before the first noteRead nothing is scheduled, and m_due merges a burst of commits into one
    // read.
    if (m_due || !m_seen) return;
    m_due = true;
    // After the operation that committed: its own messages and reads come first.
    QTimer::singleShot(0, this, [this] {
        m_due = false;
        if (m_commits && m_seen && *m_seen != m_commits->count()) runGuarded(m_read);
    });
}

} // namespace lumvard::platform
