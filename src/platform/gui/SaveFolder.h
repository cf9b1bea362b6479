#pragma once
// Where a save dialog starts: the folder a file was last saved to in this session, else the user's
// documents. Every save dialog of the program (a PDF from the print preview, a chart picture) starts
// from and updates the same folder, as a user who just saved somewhere expects.
#include <QString>

namespace lumvard::platform {

// The path a save dialog proposes for `fileName`: the file in the folder of the last save.
QString SaveDialogStart(const QString &fileName);
// Remembers the folder of a file just saved (an empty path, a cancelled dialog, changes nothing).
void RememberSaveFolder(const QString &savedPath);
// Forgets the last folder (tests).
void ForgetSaveFolder();

} // namespace lumvard::platform
