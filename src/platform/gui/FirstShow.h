#pragma once
// A window's first-show work, run once. A QMdiArea shows its child again when it is restored from
// minimised, when it is maximised and on every activation while the children are maximised; work
// that prepares the window (lists, flags, the first selection) must not run again then, or it throws
// away what the operator has entered so far.
#include <QObject>
#include <functional>

class QWidget;

namespace lumvard::platform {

class FirstShow : public QObject {
public:
    // Watches `window` (and is freed with it); `work` runs on its first non-spontaneous show.
    FirstShow(QWidget *window, std::function<void()> work);

    bool done() const { return m_done; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_work;
    bool m_done = false;
};

// The window's dynamic property counting how often first-show work ran on it.
inline constexpr char kFirstShowRuns[] = "firstShowRuns";

// Runs `work` once, when `window` is first shown.
void OnFirstShow(QWidget *window, std::function<void()> work);

} // namespace lumvard::platform
