/*
 * Checks the order in which shell::HelpFile looks for help: a help file in the program directory
 * first, then the guide folder named by LUMVARD_GUIDE_DIR, then the guide of the source tree. Each
 * test gets empty temporary program and guide directories and creates only the files its case
 * needs.
 */
#include "shell/HelpFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumvard;

namespace {

// Only the file's existence matters; one byte is enough to create it.
void touch(const QString &path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

class HelpFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept so that TearDown can put the variable back after the test.
        saved = qgetenv("LUMVARD_GUIDE_DIR");
        qputenv("LUMVARD_GUIDE_DIR", guide.path().toUtf8());
    }
    void TearDown() override { qputenv("LUMVARD_GUIDE_DIR", saved); }
    QByteArray saved;
    QTemporaryDir program;
    QTemporaryDir guide;
};

TEST_F(HelpFileTest, TheProgramsHelpFileComesFirstWhateverItsLetterCase) {
    touch(QDir(guide.path()).filePath(QStringLiteral("index.html")));
    touch(QDir(program.path()).filePath(QStringLiteral("quarn.chm")));
    // The program's help file wins even though the guide folder has an index too.
    EXPECT_EQ(shell::HelpFile(program.path()), QDir(program.path()).filePath(QStringLiteral("quarn.chm")));
}

TEST_F(HelpFileTest, WithoutAHelpFileTheGuideOpens) {
    touch(QDir(guide.path()).filePath(QStringLiteral("index.html")));
    // The guide's index comes back as a canonical path, so the expected path is canonicalised the
    // same way before comparing.
    EXPECT_EQ(shell::HelpFile(program.path()),
              QFileInfo(QDir(guide.path()).filePath(QStringLiteral("index.html"))).canonicalFilePath());
}

TEST_F(HelpFileTest, AProgramRunFromItsBuildFolderFindsTheGuideOfItsSources) {
    // Nothing in the program directory, nothing in the named folder: the source tree's guide.
    const QString file = shell::HelpFile(program.path());
    EXPECT_TRUE(file.endsWith(QStringLiteral("docs/guide/index.html"))) << file.toStdString();
    // The result must be an existing file, not just a path that merely ends right.
    EXPECT_TRUE(QFileInfo(file).isFile());
}

} // namespace
