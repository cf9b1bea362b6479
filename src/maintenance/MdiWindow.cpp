/*
 * Both helpers act on the window's QMdiSubWindow parent when it has one; closing falls back to the
 * window itself, while centring does nothing outside an MDI area.
 */
#include "maintenance/MdiWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace lumvard::maintenance {

void closeMdiWindow(QWidget *window) {
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

void centreInFrame(QWidget *window) {
    auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    if (!sub || !sub->mdiArea()) return;
    const QRect area = sub->mdiArea()->viewport()->rect();
    // Example: viewport 800 wide and sub-window 300 wide gives x = 250; a sub-window wider than
    // the viewport is clamped to 0.
    sub->move(qMax(0, (area.width() - sub->width()) / 2), qMax(0, (area.height() - sub->height()) / 2));
}

} // namespace lumvard::maintenance
