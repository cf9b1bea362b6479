#pragma once
// The program's help: the file "Quarn.CHM" in the program directory, shown by the desktop's viewer
// for it. The main window's "帮助" and the message window's help button open the same file.
#include <QString>
#include <functional>

namespace lumvard {

QString HelpFilePath(); // ProgramDir() + "Quarn.CHM"
bool HelpAvailable();   // the file exists
// Opens the help file, at the topic when context is not 0 and the viewer can take one. False when
// there is no help file or the viewer could not be started.
bool OpenHelp(qint32 context = 0);

// The viewer that OpenHelp starts (tests record the calls); an empty one restores the desktop's.
using HelpViewer = std::function<bool(const QString &file, qint32 context)>;
void setHelpViewer(HelpViewer viewer);

} // namespace lumvard
