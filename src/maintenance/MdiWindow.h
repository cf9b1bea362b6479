#pragma once
// Small helpers the maintenance windows share as MDI children.
class QWidget;

namespace lumvard::maintenance {

// Closes the window; inside the MDI frame its sub-window is what closes (and frees it).
void closeMdiWindow(QWidget *window);
// Centres the window (its sub-window inside the MDI frame) in the area around it.
void centreInFrame(QWidget *window);

} // namespace lumvard::maintenance
