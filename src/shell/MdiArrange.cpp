/*
 * Places the MDI sub-windows inside the area's viewport. Tiling and cascading both start from the
 * visible, not minimised windows in creation order, with maximised ones restored first. Both keep
 * fixed-size content at its own size through FixedFrameSize. Cascading otherwise restores the size
 * stored under kDesignedSize.
 */
#include "shell/MdiArrange.h"

#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QVariant>
#include <cmath>

namespace lumvard::shell {
namespace {

QList<QMdiSubWindow *> arrangeable(QMdiArea *area) {
    QList<QMdiSubWindow *> out;
    for (QMdiSubWindow *sub : area->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isVisible() || sub->isMinimized()) continue;
        // A maximised window first comes back to its frame, or it would cover the arrangement.
        if (sub->isMaximized()) sub->showNormal();
        out << sub;
    }
    return out;
}

// The window in `cell`: its whole place, or its fixed size at the place's top left.
void place(QMdiSubWindow *sub, const QRect &cell) {
    const QSize fixed = FixedFrameSize(sub);
    sub->setGeometry(fixed.isValid() ? QRect(cell.topLeft(), fixed.boundedTo(cell.size())) : cell);
}

} // namespace

QRect CentredInside(const QRect &area, QSize size) {
    // Bounding first keeps both offsets non-negative, so the result never starts left of or above
    // the area.
    size = size.boundedTo(area.size());
    return {area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2,
            size.width(), size.height()};
}

QSize FixedFrameSize(const QMdiSubWindow *sub) {
    const QWidget *w = sub->widget();
    // No content, or content whose minimum and maximum differ, can be resized: an invalid size is
    // returned.
    if (!w || w->minimumSize() != w->maximumSize()) return {};
    // The frame's extra (title bar and borders) is the sub-window's size minus its content's size.
    return w->maximumSize() + (sub->size() - w->size());
}

void TileInside(QMdiArea *area) {
    const QList<QMdiSubWindow *> subs = arrangeable(area);
    if (subs.isEmpty()) return;
    const QRect r = area->viewport()->rect();
    const int n = int(subs.size());
    // For n=5: columns=3 and rows=2, so the last row holds 2 windows that split its full width.
    const int columns = int(std::ceil(std::sqrt(double(n))));
    const int rows = (n + columns - 1) / columns;
    int i = 0;
    for (int row = 0; row < rows; ++row) {
        const int inRow = row == rows - 1 ? n - i : columns;
        // Multiplying before dividing makes each row's bottom exactly the next row's top, so
        // rounding leaves no gaps.
        const int top = r.top() + r.height() * row / rows;
        const int bottom = r.top() + r.height() * (row + 1) / rows;
        for (int col = 0; col < inRow; ++col, ++i) {
            const int left = r.left() + r.width() * col / inRow;
            const int right = r.left() + r.width() * (col + 1) / inRow;
            place(subs[i], QRect(left, top, right - left, bottom - top));
        }
    }
}

void CascadeInside(QMdiArea *area) {
    const QList<QMdiSubWindow *> subs = arrangeable(area);
    if (subs.isEmpty()) return;
    const QRect r = area->viewport()->rect();
    QStyleOptionTitleBar option;
    option.initFrom(subs.first());
    const int step = qMax(16, area->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, subs.first()));
    // A window keeps at least this much beside and below its corner.
    const QSize least(qMin(r.width(), 320), qMin(r.height(), 200));
    int k = 0;
    for (QMdiSubWindow *sub : subs) {
        QPoint corner(r.left() + k * step, r.top() + k * step);
        // With area height 600, a step of 24 and a least height of 200, k=17 gives y=408 and
        // 608>600, so placement restarts at the top left.
        if (corner.x() + least.width() > r.right() + 1 || corner.y() + least.height() > r.bottom() + 1) {
            k = 0;
            corner = r.topLeft();
        }
        ++k;
        const QSize room(r.right() + 1 - corner.x(), r.bottom() + 1 - corner.y());
        const QSize fixed = FixedFrameSize(sub);
        const QSize designed = sub->property(kDesignedSize).toSize();
        QSize size =
            fixed.isValid() ? fixed : (designed.isValid() ? designed : sub->size()).expandedTo(least);
        sub->setGeometry(QRect(corner, size.boundedTo(room)));
        sub->raise();
    }
}

} // namespace lumvard::shell
