#pragma once
// The program's help: the file "Quarn.CHM" of the program directory (whatever the letter case of its
// name) when there is one, otherwise the user guide (HTML) that comes with the program. The main
// window's "帮助" and the message window's help button open the same file; the guide shows in the
// program's own help window (HelpWindow.h), never in a web browser.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace lumvard {

// The help of this program directory, or the empty text when there is none at all. The guide is
// looked for in $LUMVARD_GUIDE_DIR, beside an installed program (<prefix>/share/lumvard/guide) and in
// the source tree the program was built from.
QString HelpFileIn(const QString &programDir);
QString HelpFilePath(); // HelpFileIn(ProgramDir())
bool HelpAvailable();   // HelpFilePath() names a file
// Opens the help, at the topic when context is not 0 and the viewer can take one. False when there is
// no help or the viewer could not be started.
bool OpenHelp(qint32 context = 0);

// Where the guide is looked for instead of the folders above (tests); nullopt restores them.
void setGuideFolders(std::optional<QStringList> folders);

// The viewer that OpenHelp starts (tests record the calls); an empty one restores the program's: the
// help window for the guide, the desktop's viewer for a help file of another kind.
using HelpViewer = std::function<bool(const QString &file, qint32 context)>;
void setHelpViewer(HelpViewer viewer);

} // namespace lumvard
