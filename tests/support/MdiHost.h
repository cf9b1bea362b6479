#pragma once
// An MDI frame for window tests, shown and active like the main window's client area: the window
// under test goes into one sub-window beside a plain sibling, and `cycle` moves it the ways an
// operator does while an entry is half done. Each of those moves shows the window again. Header
// only: the support library itself has no widgets.
#include "support/ShowWindow.h"

#include <QApplication>
#include <QLabel>
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <memory>

namespace lumvard::test {

class MdiHost {
public:
    MdiHost()
        : m_area(std::make_unique<QMdiArea>()) {
        m_area->resize(1000, 700);
        m_sibling = m_area->addSubWindow(new QLabel(QStringLiteral("sibling")));
        m_sibling->show();
    }
    // The windows under test belong to their tests: they leave the frame, not die with it.
    ~MdiHost() {
        for (const QPointer<QWidget> &w : m_adopted)
            if (w) w->setParent(nullptr);
    }
    MdiHost(const MdiHost &) = delete;
    MdiHost &operator=(const MdiHost &) = delete;

    QMdiArea *area() const { return m_area.get(); }

    // Shows `w` (not shown before) in a sub-window of the frame and makes it the active one.
    [[nodiscard]] QMdiSubWindow *adopt(QWidget *w) {
        if (!m_area->isVisible() && !showAndActivate(m_area.get())) return nullptr;
        QMdiSubWindow *sub = m_area->addSubWindow(w);
        m_adopted << w;
        sub->show();
        m_area->setActiveSubWindow(sub);
        settle();
        return sub;
    }

    // Minimises and restores the window's sub-window, maximises it, switches to the sibling and
    // back while maximised, and restores it: the window is active again at the end.
    void cycle(QWidget *w) {
        auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
        if (!sub) return;
        sub->showMinimized();
        settle();
        sub->showNormal();
        settle();
        sub->showMaximized();
        settle();
        m_area->setActiveSubWindow(m_sibling);
        settle();
        m_area->setActiveSubWindow(sub);
        settle();
        sub->showNormal();
        m_area->setActiveSubWindow(sub);
        settle();
    }

    static void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }

private:
    std::unique_ptr<QMdiArea> m_area;
    QMdiSubWindow *m_sibling = nullptr;
    QList<QPointer<QWidget>> m_adopted;
};

} // namespace lumvard::test
