/*
 * Keeps one process-wide opener function; opening a menu window calls it, or gives nullptr while
 * none is installed.
 */
#include "platform/gui/WindowOpener.h"

namespace lumvard::platform {

namespace {

WindowOpenerFn &opener() {
    static WindowOpenerFn fn;
    return fn;
}

} // namespace

void SetWindowOpener(WindowOpenerFn fn) {
    opener() = std::move(fn);
}

bool WindowOpenerInstalled() {
    return bool(opener());
}

QWidget *OpenMenuWindow(const QString &menuItem) {
    return opener() ? opener()(menuItem) : nullptr;
}

} // namespace lumvard::platform
