#pragma once
// What "帮助" opens: the help file "Quarn.CHM" of the program directory when there is one (whatever
// the letter case of its name), otherwise the user guide (HTML) that comes with the program.
#include <QString>

namespace lumvard::shell {

// The file to open, or the empty text when there is no help at all. The guide is looked for in
// $LUMVARD_GUIDE_DIR, beside an installed program (<prefix>/share/lumvard/guide) and in the source
// tree the program was built from.
QString HelpFile(const QString &programDir);

// Opens HelpFile() with the desktop's viewer; false when there is nothing to open.
bool OpenHelp(const QString &programDir);

} // namespace lumvard::shell
