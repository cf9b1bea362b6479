/*
 * Finds the help to open: a CHM file in the program directory first, otherwise an index.html in
 * the first guide folder that has one. The file found is then opened through the desktop.
 */
#include "shell/HelpFile.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace lumvard::shell {

namespace {

QString helpFileIn(const QString &programDir) {
    const QDir dir(programDir);
    // Only readable files are listed, sorted by name; the match ignores letter case and returns
    // the name as it is on disk, e.g. "quarn.chm".
    for (const QString &name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name))
        if (name.compare(QLatin1String("Quarn.CHM"), Qt::CaseInsensitive) == 0) return dir.filePath(name);
    return {};
}

QStringList guideFolders() {
    QStringList folders;
    const QString env = qEnvironmentVariable("LUMVARD_GUIDE_DIR");
    // The environment's folder is tried first, so it takes precedence over an installed guide.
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

QString HelpFile(const QString &programDir) {
    const QString chm = helpFileIn(programDir);
    if (!chm.isEmpty()) return chm;
    for (const QString &folder : guideFolders()) {
        const QFileInfo index(QDir(folder).filePath(QStringLiteral("index.html")));
        // The canonical path resolves the ".." steps of the relative folders; the first folder
        // with an index wins.
        if (index.isFile()) return index.canonicalFilePath();
    }
    return {};
}

bool OpenHelp(const QString &programDir) {
    const QString file = HelpFile(programDir);
    // The viewer is not asked when nothing was found.
    return !file.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

} // namespace lumvard::shell
