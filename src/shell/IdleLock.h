#pragma once
// The idle lock of the main window: after a set time without keyboard or mouse input anywhere in the
// program, the business windows hide (their half-done entries stay in them) and the login asks again,
// through its lockout and log like every password prompt. The same operator gets the windows back as
// they were; another operator's login closes them and the rights become the new operator's.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QTimer;

namespace lumvard::shell {

class IdleLock : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> login;           // shows the login modally; true when someone logged in
        std::function<void()> operatorChanged; // another operator took over: status bar, rights
        std::function<void()> exit;            // the login was left by "退出": the program ends
    };
    // minutes: the idle time (0: never locks). Watches the application's input from now on.
    IdleLock(QMdiArea *area, int minutes, Hooks hooks, QObject *parent = nullptr);
    ~IdleLock() override;

    // Locks when the idle time has passed by Now() (the timer calls it every few seconds).
    void check();
    bool locked() const { return m_locked; }
    QTimer *timer() const { return m_timer; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lock();

    QMdiArea *m_area;
    int m_minutes;
    Hooks m_hooks;
    QDateTime m_lastInput;
    bool m_locked = false;
    QTimer *m_timer = nullptr;
};

} // namespace lumvard::shell
