/*
 * Watches every input event of the application to keep the time of the last keyboard or mouse
 * action, while a 15-second timer compares it with the idle time. When that time has passed,
 * lock() hides the visible MDI windows, clears the logged-in state and runs the login hook
 * modally. The outcome decides whether the program exits, the hidden windows come back, or all
 * windows are deleted for a new operator.
 */
#include "shell/IdleLock.h"

#include "data/AppContext.h"
#include "foundation/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace lumvard::shell {

IdleLock::IdleLock(QMdiArea *area, int minutes, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_area(area)
    , m_minutes(minutes)
    , m_hooks(std::move(hooks))
    , m_lastInput(Now()) {
    // With no idle time neither the filter nor the timer exists, and timer() returns null.
    if (m_minutes <= 0) return;
    QCoreApplication::instance()->installEventFilter(this);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("IdleTimer"));
    // The check runs every 15 s, so a lock comes up to 15 s after the idle time has passed.
    m_timer->setInterval(15 * 1000);
    connect(m_timer, &QTimer::timeout, this, [this] { check(); });
    m_timer->start();
}

IdleLock::~IdleLock() {
    if (m_minutes > 0) QCoreApplication::instance()->removeEventFilter(this);
}

bool IdleLock::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        m_lastInput = Now();
        break;
    default:
        break;
    }
    // The filter only notes the time; every event still goes on to its target.
    return QObject::eventFilter(watched, event);
}

void IdleLock::check() {
    if (m_minutes <= 0 || m_locked) return;
    // E.g. 5 minutes means 300 s since the last input.
    if (m_lastInput.secsTo(Now()) < qint64(m_minutes) * 60) return;
    lock();
}

void IdleLock::lock() {
    // Stays true while the login runs modally: the timer still fires then, and check returns at
    // once.
    m_locked = true;
    // Guarded pointers, since a window may be gone by the time the login returns.
    QList<QPointer<QMdiSubWindow>> hidden;
    for (QMdiSubWindow *sub : m_area->subWindowList()) {
        if (!sub->isVisible()) continue;
        hidden << sub;
        sub->hide();
    }
    AppContextRecord &ctx = AppContext();
    const QString before = ctx.OperatorCode;
    const QString beforeName = ctx.OperatorName;
    ctx.LoggedIn = false;
    // Without a login hook this counts as a failed login and the program exits.
    const bool in = m_hooks.login && m_hooks.login();
    m_locked = false;
    // The idle clock restarts so the timer does not lock again straight away.
    m_lastInput = Now();
    if (!in) {
        if (m_hooks.exit) m_hooks.exit();
        return;
    }
    if (ctx.OperatorCode == before && ctx.OperatorName == beforeName) {
        for (const QPointer<QMdiSubWindow> &sub : hidden)
            if (sub) sub->show();
        return;
    }
    // Another operator: the previous one's windows go, entries and all, without their questions.
    for (QMdiSubWindow *sub : m_area->subWindowList())
        delete sub;
    if (m_hooks.operatorChanged) m_hooks.operatorChanged();
}

} // namespace lumvard::shell
