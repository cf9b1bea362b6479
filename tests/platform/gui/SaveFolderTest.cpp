// Where a save dialog starts: the user's documents until something was saved, then the folder of the
// last save while it exists.
#include "platform/gui/SaveFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumvard::platform;

namespace {

// A user whose documents folder is `documents` (the desktop's user-dirs.dirs names it).
class DocumentsFolder {
public:
    explicit DocumentsFolder(const QString &documents)
        : m_previous(qgetenv("XDG_CONFIG_HOME")) {
        QFile dirs(m_config.filePath(QStringLiteral("user-dirs.dirs")));
        if (dirs.open(QIODevice::WriteOnly)) dirs.write("XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }
    ~DocumentsFolder() {
        if (m_previous.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_previous);
        ForgetSaveFolder();
    }
    DocumentsFolder(const DocumentsFolder &) = delete;
    DocumentsFolder &operator=(const DocumentsFolder &) = delete;

private:
    QTemporaryDir m_config;
    QByteArray m_previous;
};

TEST(SaveFolder, StartsInTheDocumentsThenWhereTheLastFileWasSaved) {
    QTemporaryDir home;
    const QString documents = home.filePath(QStringLiteral("文档"));
    ASSERT_TRUE(QDir().mkpath(documents));
    DocumentsFolder user(documents);
    ForgetSaveFolder();
    EXPECT_EQ(SaveDialogStart(QStringLiteral("入住现金日报表.pdf")),
              QDir(documents).filePath(QStringLiteral("入住现金日报表.pdf")));

    const QString reports = home.filePath(QStringLiteral("报表"));
    ASSERT_TRUE(QDir().mkpath(reports));
    RememberSaveFolder(QDir(reports).filePath(QStringLiteral("入住现金日报表.pdf")));
    EXPECT_EQ(SaveDialogStart(QStringLiteral("预定查询.pdf")),
              QDir(reports).filePath(QStringLiteral("预定查询.pdf")));
    RememberSaveFolder(QString()); // a cancelled dialog
    EXPECT_EQ(SaveDialogStart(QStringLiteral("a.pdf")), QDir(reports).filePath(QStringLiteral("a.pdf")));

    // The last folder was removed meanwhile: back to the documents.
    ASSERT_TRUE(QDir(reports).removeRecursively());
    EXPECT_EQ(SaveDialogStart(QStringLiteral("a.pdf")), QDir(documents).filePath(QStringLiteral("a.pdf")));
}

} // namespace
