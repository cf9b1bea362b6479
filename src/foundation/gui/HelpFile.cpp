#include "foundation/gui/HelpFile.h"

#include "foundation/XFuncs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace lumvard {
namespace {

HelpViewer g_viewer;

// The desktop's viewer opens the file; it has no way to be told a topic.
bool desktopViewer(const QString &file, qint32) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

} // namespace

QString HelpFilePath() {
    return ProgramDir() + QStringLiteral("Quarn.CHM");
}

bool HelpAvailable() {
    return !ProgramDir().isEmpty() && QFileInfo(HelpFilePath()).isFile();
}

bool OpenHelp(qint32 context) {
    if (!HelpAvailable()) return false;
    return g_viewer ? g_viewer(HelpFilePath(), context) : desktopViewer(HelpFilePath(), context);
}

void setHelpViewer(HelpViewer viewer) {
    g_viewer = std::move(viewer);
}

} // namespace lumvard
