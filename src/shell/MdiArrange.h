#pragma once
// Where the business windows go inside the main window's client area. Everything here keeps the
// windows inside the visible area and never asks the main window to grow: the area offers no
// scrolling, so a window placed past its edge could not be reached.
#include <QRect>
#include <QSize>

class QMdiArea;
class QMdiSubWindow;

namespace lumvard::shell {

// The sub-window's property holding the size it opened at (frame included): cascading goes back to it.
inline constexpr char kDesignedSize[] = "designedSize";

// A new window of `size` (its frame included): bounded to the area and centred in it.
QRect CentredInside(const QRect &area, QSize size);

// "平铺": the open, not minimised windows side by side in rows and columns that fill the area
// (the last row's windows share its whole width). A window that cannot change its size keeps it, at
// the top left of its place; a place smaller than a window's content needs shows part of it (the
// registry keeps every content at least at its layout's minimum).
void TileInside(QMdiArea *area);
// "层叠": the open, not minimised windows one title bar below and to the right of the previous one,
// each bounded to the space left below and right of its corner; the row starts again at the top once
// a window's title would leave the area.
void CascadeInside(QMdiArea *area);

// The size of a sub-window whose content keeps its fixed size, or an invalid size when the content can
// be resized.
QSize FixedFrameSize(const QMdiSubWindow *sub);

} // namespace lumvard::shell
