#pragma once
// A list window reads its rows again after this workstation wrote something (a check-in from another
// window, a cancellation, a move), once the operation that wrote it has finished: the operator never
// acts on a row this workstation has already changed. The window notes each read of its own, so a
// list it read right after its own write is not read twice.
#include "platform/Connection.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QWidget;

namespace lumvard::platform {

class ReadAgain : public QObject {
public:
    // Watches the commits of `conn` for `window` (and is freed with it); `read` reads the window's
    // list and calls noteRead(). Nothing is read before the window's first noteRead().
    ReadAgain(QWidget *window, Connection &conn, std::function<void()> read);

    // The window has just read its list: what was committed until now is in it.
    void noteRead();

private:
    void commitSeen();
    QPointer<CommitNotifier> m_commits;
    std::function<void()> m_read;
    std::optional<quint64> m_seen; // the commits the last read saw
    bool m_due = false;            // a read is waiting for the operation to finish
};

} // namespace lumvard::platform
