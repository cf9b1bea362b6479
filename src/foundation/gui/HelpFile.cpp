/*
 * Finds the program's help file and opens it. HelpFileIn prefers a CHM in the program directory,
 * then the first guide folder holding an index.html; HelpFilePath, HelpAvailable and OpenHelp
 * repeat that search on every call. The folder list and the viewer are process-wide overrides,
 * used while set and dropped again by nullopt or an empty function.
 */
#include "foundation/gui/HelpFile.h"

#include "foundation/XFuncs.h"
#include "foundation/gui/HelpWindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace lumvard {
namespace {

HelpViewer g_viewer;
// Once set, even to an empty list, it replaces every default folder, including the environment
// one.
std::optional<QStringList> g_guideFolders;

// The guide shows in the program's own help window; only a help file in another format (the CHM of an
// older installation) goes to the desktop's viewer. Neither can be told a topic.
bool desktopViewer(const QString &file, qint32) {
    if (TFHelp::showFile(file)) return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

QString chmIn(const QString &programDir) {
    const QDir dir(programDir);
    // Listing and comparing, rather than probing one path, matches any letter case on
    // case-sensitive file systems too; among several spellings the first in name order wins.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name))
        if (name.compare(QLatin1String("Quarn.CHM"), Qt::CaseInsensitive) == 0) return dir.filePath(name);
    return {};
}

QStringList guideFolders() {
    if (g_guideFolders) return *g_guideFolders;
    // Order is priority: the environment folder, then <prefix>/bin/.., then
    // <prefix>/lib/lumvard/.., then the build's source guide; e.g. a program in /opt/x/bin tries
    // /opt/x/bin/../share/lumvard/guide.
    QStringList folders;
    const QString env = qEnvironmentVariable("LUMVARD_GUIDE_DIR");
    if (!env.isEmpty()) folders << env;
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!exeDir.isEmpty()) {
        folders << exeDir + QStringLiteral("/../share/lumvard/guide");    // <prefix>/bin
        folders << exeDir + QStringLiteral("/../../share/lumvard/guide"); // <prefix>/lib/lumvard
    }
#ifdef LUMVARD_SOURCE_GUIDE
    folders << QStringLiteral(LUMVARD_SOURCE_GUIDE);
#endif
    return folders;
}

} // namespace

QString HelpFileIn(const QString &programDir) {
    if (!programDir.isEmpty()) {
        const QString chm = chmIn(programDir);
        if (!chm.isEmpty()) return chm;
    }
    for (const QString &folder : guideFolders()) {
        const QFileInfo index(QDir(folder).filePath(QStringLiteral("index.html")));
        // canonicalFilePath resolves the ".." steps above, so callers get a plain absolute path.
        if (index.isFile()) return index.canonicalFilePath();
    }
    return {};
}

QString HelpFilePath() {
    return HelpFileIn(ProgramDir());
}

bool HelpAvailable() {
    return !HelpFilePath().isEmpty();
}

bool OpenHelp(qint32 context) {
    const QString file = HelpFilePath();
    if (file.isEmpty()) return false;
    return g_viewer ? g_viewer(file, context) : desktopViewer(file, context);
}

void setGuideFolders(std::optional<QStringList> folders) {
    g_guideFolders = std::move(folders);
}

void setHelpViewer(HelpViewer viewer) {
    g_viewer = std::move(viewer);
}

} // namespace lumvard
