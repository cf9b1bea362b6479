/*
 * Tests how the help file is chosen and how the help window browses it. HelpFileIn prefers a help
 * file in the program directory, then the guide's index.html in the folder named by
 * LUMVARD_GUIDE_DIR, then the guide in the source tree. setGuideFolders replaces the guide folders
 * searched, and std::nullopt lifts that override. HelpFileTest points the variable at an empty
 * temporary guide folder for each test and restores it afterwards. HelpWindowTest fills that
 * folder with two pages and checks OpenHelp and the TFHelp window's navigation.
 */
#include "foundation/gui/HelpFile.h"
#include "foundation/gui/HelpWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

using namespace lumvard;

namespace {

void touch(const QString &path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

class HelpFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps the variable's value before pointing it at this test's empty guide folder, so
        // TearDown can put it back.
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
    // The help file in the program directory is found under its lowercase name and wins over the
    // guide page that also exists.
    EXPECT_EQ(HelpFileIn(program.path()), QDir(program.path()).filePath(QStringLiteral("quarn.chm")));
}

TEST_F(HelpFileTest, WithoutAHelpFileTheGuideOpens) {
    touch(QDir(guide.path()).filePath(QStringLiteral("index.html")));
    // The guide's path is compared in canonical form because HelpFileIn returns it resolved.
    EXPECT_EQ(HelpFileIn(program.path()),
              QFileInfo(QDir(guide.path()).filePath(QStringLiteral("index.html"))).canonicalFilePath());
}

TEST_F(HelpFileTest, NoHelpFileAndNoGuideMeansNoHelp) {
    // Limiting the search to the empty folder leaves no help at all; nullopt afterwards restores
    // the default search for later tests.
    setGuideFolders(QStringList{guide.path()}); // an empty folder
    EXPECT_TRUE(HelpFileIn(program.path()).isEmpty());
    setGuideFolders(std::nullopt);
}

TEST_F(HelpFileTest, AProgramRunFromItsBuildFolderFindsTheGuideOfItsSources) {
    // Nothing in the program directory, nothing in the named folder: the source tree's guide.
    const QString file = HelpFileIn(program.path());
    // With the named folder empty and no override, the search falls through to the guide in the
    // source tree.
    EXPECT_TRUE(file.endsWith(QStringLiteral("docs/guide/index.html"))) << file.toStdString();
    EXPECT_TRUE(QFileInfo(file).isFile());
}

} // namespace

namespace {

void write(const QString &path, const QByteArray &html) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(html);
}

// A guide of two pages: the first links to the second and out of the guide.
class HelpWindowTest : public HelpFileTest {
protected:
    void SetUp() override {
        HelpFileTest::SetUp();
        write(QDir(guide.path()).filePath(QStringLiteral("index.html")),
              "<html><head><title>使用说明</title></head><body><p><a href=\"rooms.html\">客房管理</a> "
              "<a href=\"https://example.org/\">外部</a></p></body></html>");
        write(QDir(guide.path()).filePath(QStringLiteral("rooms.html")),
              "<html><head><title>客房管理</title></head><body><p>添加新客房</p></body></html>");
        // Limits the search to the two-page folder.
        setGuideFolders(QStringList{guide.path()});
    }
    void TearDown() override {
        // OpenHelp leaves its window alive between calls, so every TFHelp top-level window is
        // deleted before the override and the variable are reset.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TFHelp *>(w)) delete w;
        setGuideFolders(std::nullopt);
        HelpFileTest::TearDown();
    }
    // Reduces a page URL to its file name, so the checks do not depend on the temporary path.
    static QString fileOf(const QUrl &url) { return QFileInfo(url.toLocalFile()).fileName(); }
};

TEST_F(HelpWindowTest, HelpShowsTheGuideInTheProgramsOwnWindow) {
    ASSERT_TRUE(OpenHelp());
    TFHelp *help = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *h = qobject_cast<TFHelp *>(w); h && h->isVisible()) help = h;
    ASSERT_NE(help, nullptr) << "no help window";
    EXPECT_EQ(fileOf(help->page()), QStringLiteral("index.html"));
    // The window title is a fixed prefix followed by the page's HTML title.
    EXPECT_EQ(help->windowTitle(), QStringLiteral("帮助 - 使用说明"));
    EXPECT_TRUE(help->HelpBrowser->toPlainText().contains(QStringLiteral("客房管理")));
    // Asked again: the same window.
    ASSERT_TRUE(OpenHelp());
    int windows = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows += qobject_cast<TFHelp *>(w) ? 1 : 0;
    EXPECT_EQ(windows, 1);
}

TEST_F(HelpWindowTest, LinksWithinTheGuideOpenHereAndLinksOutAreNotFollowed) {
    TFHelp help;
    EXPECT_EQ(fileOf(help.page()), QStringLiteral("index.html"));
    EXPECT_FALSE(help.BBack->isEnabled());
    // An external link leaves the page unchanged.
    emit help.HelpBrowser->anchorClicked(QUrl(QStringLiteral("https://example.org/")));
    EXPECT_EQ(fileOf(help.page()), QStringLiteral("index.html"));
    emit help.HelpBrowser->anchorClicked(QUrl(QStringLiteral("rooms.html")));
    EXPECT_EQ(fileOf(help.page()), QStringLiteral("rooms.html"));
    EXPECT_EQ(help.windowTitle(), QStringLiteral("帮助 - 客房管理"));
    // Back is enabled only once a page has been left.
    ASSERT_TRUE(help.BBack->isEnabled());
    help.BBack->click();
    EXPECT_EQ(fileOf(help.page()), QStringLiteral("index.html"));
    // Home returns to index.html from wherever Forward led.
    help.BForward->click();
    help.BHome->click();
    EXPECT_EQ(fileOf(help.page()), QStringLiteral("index.html"));
}

} // namespace
