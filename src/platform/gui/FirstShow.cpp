#include "platform/gui/FirstShow.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace lumvard::platform {

FirstShow::FirstShow(QWidget *window, std::function<void()> work)
    : QObject(window)
    , m_work(std::move(work)) {
    window->installEventFilter(this);
}

bool FirstShow::eventFilter(QObject *watched, QEvent *event) {
    // Spontaneous shows come from the window system (a top-level window uncovered or restored).
    if (!m_done && watched == parent() && event->type() == QEvent::Show && !event->spontaneous()) {
        m_done = true;
        watched->removeEventFilter(this);
        // Counted on the window, so that a test can see the work ran once whatever moved it since.
        watched->setProperty(kFirstShowRuns, watched->property(kFirstShowRuns).toInt() + 1);
        m_work();
    }
    return QObject::eventFilter(watched, event);
}

void OnFirstShow(QWidget *window, std::function<void()> work) {
    new FirstShow(window, std::move(work));
}

} // namespace lumvard::platform
