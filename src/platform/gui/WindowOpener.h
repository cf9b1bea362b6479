#pragma once
// Opening another business window by its menu item from inside a window (the arrivals list opens the
// check-in, the room calendar the booking window) without the window reaching up into the main
// window: the main window installs the opener, a window alone (a test) gets one of its own.
#include <QString>
#include <QWidget>
#include <functional>

namespace lumvard::platform {

using WindowOpenerFn = std::function<QWidget *(const QString &menuItem)>;

// Installed by the main window for its lifetime; an empty function removes it.
void SetWindowOpener(WindowOpenerFn opener);

// Whether a main window has installed its opener.
bool WindowOpenerInstalled();

// The window of the menu item, opened (or brought forward) by the main window; nullptr without one,
// or when the main window refused it (the operator lacks its right and was told).
QWidget *OpenMenuWindow(const QString &menuItem);

// The window of the menu item as W: the main window's (nullptr when it refused: the caller stops),
// or without a main window a new one standing alone (freed when closed).
template <class W> W *OpenWindow(const QString &menuItem) {
    if (WindowOpenerInstalled()) return qobject_cast<W *>(OpenMenuWindow(menuItem));
    auto *w = new W;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

} // namespace lumvard::platform
