#include "shell/WindowRegistry.h"

#include "data/security/RightsTable.h"
#include "shell/MdiArrange.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace lumvard::shell {

WindowRegistry::WindowRegistry(QMdiArea *area)
    : m_area(area) {
    // A window opened or chosen while another is maximised shows as it is (a fixed-size window cannot
    // fill the area; maximised it would lose its frame and sit in the corner).
    if (m_area) m_area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
}

void WindowRegistry::add(const QString &itemName, WindowPattern pattern, Factory factory) {
    Entry &e = m_entries[itemName];
    e.pattern = pattern;
    e.factory = std::move(factory);
}

QStringList WindowRegistry::items() const {
    QStringList names = m_entries.keys();
    names.sort();
    return names;
}

WindowPattern WindowRegistry::pattern(const QString &itemName) const {
    return m_entries.value(itemName).pattern;
}

QWidget *WindowRegistry::window(const QString &itemName) const {
    auto it = m_entries.constFind(itemName);
    return it == m_entries.constEnd() ? nullptr : it->widget.data();
}

QMdiSubWindow *WindowRegistry::subWindow(const QString &itemName) const {
    QWidget *w = window(itemName);
    return w ? qobject_cast<QMdiSubWindow *>(w->parentWidget()) : nullptr;
}

QWidget *WindowRegistry::open(const QString &itemName) {
    auto it = m_entries.find(itemName);
    if (it == m_entries.end() || !it->factory) return nullptr;
    // The right is read now, whoever asks: the menu, or another window handing work over.
    if (!MayRun(itemName)) return nullptr;
    Entry &e = *it;
    if (e.widget) {
        if (e.pattern == WindowPattern::Front) {
            if (QMdiSubWindow *sub = subWindow(itemName)) {
                if (sub->isMinimized()) sub->showNormal();
                m_area->setActiveSubWindow(sub);
                sub->raise();
            }
        }
        return e.widget;
    }
    QWidget *w = e.factory(m_area);
    const QSize designed = w->size().expandedTo(w->minimumSizeHint());
    // Never squeezed below what its layout needs (fields would slide over each other): a sub-window
    // made smaller, by tiling or by the operator, shows part of the window instead.
    if (w->minimumSize().isNull()) w->setMinimumSize(w->minimumSizeHint());
    // The window frees itself on close; the QPointer then empties the reference.
    w->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = m_area->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(w->windowTitle());
    sub->setWindowIcon(w->windowIcon());
    e.widget = w;
    if (e.pattern == WindowPattern::Front) {
        sub->showMaximized();
    } else {
        // At its designed size (the frame comes around the content), never larger than the area,
        // centred in it: also while another window is maximised, which stays so behind it.
        sub->show();
        const QSize size = designed + (sub->size() - w->size());
        sub->setProperty(kDesignedSize, size);
        sub->setGeometry(CentredInside(m_area->viewport()->rect(), size));
    }
    m_area->setActiveSubWindow(sub);
    return w;
}

} // namespace lumvard::shell
