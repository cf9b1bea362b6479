#pragma once
// Qt's own dialogs (the file dialog, the buttons of a message box, the print preview) speak the
// program's language: the Chinese catalogues Debian ships in qt6-translations-l10n, loaded once at
// start-up from Qt's translations folder.
class QCoreApplication;

namespace lumvard::shell {

// Installs the Chinese catalogues of Qt on the application. False when none could be loaded (the
// package is missing): the dialogs stay English, the program runs on.
bool installQtTranslations(QCoreApplication &app);

} // namespace lumvard::shell
