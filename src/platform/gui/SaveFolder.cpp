#include "platform/gui/SaveFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace lumvard::platform {
namespace {

QString &lastFolder() {
    static QString folder;
    return folder;
}

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A desktop without a documents folder (a fresh account): the home folder rather than the
    // working directory, which for an installed program is nowhere the user would look.
    return QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace

QString SaveDialogStart(const QString &fileName) {
    const QString folder =
        !lastFolder().isEmpty() && QDir(lastFolder()).exists() ? lastFolder() : documentsFolder();
    return QDir(folder).filePath(fileName);
}

void RememberSaveFolder(const QString &savedPath) {
    if (savedPath.isEmpty()) return;
    lastFolder() = QFileInfo(savedPath).absolutePath();
}

void ForgetSaveFolder() {
    lastFolder().clear();
}

} // namespace lumvard::platform
