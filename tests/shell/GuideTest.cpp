// The guide (docs/guide/) against the main menu: every menu path it names ("系统维护 → 登录日志",
// "“初始数据”→“消费项目设置”") is one the menu has, and its index names every window of each menu.
#include "ShellFixture.h"
#include "ToolPaths.h"
#include "shell/Main.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

using namespace lumvard;
using namespace lumvard::test;
using namespace lumvard::shell;

namespace {

class GuideTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        AppContext().DbType = QStringLiteral("SQL2000");
        AppContext().ProgramDir = QStringLiteral("/nonexistent/");
        form = std::make_unique<TMainForm>(dm);
        for (QAction *top : form->MM->actions()) {
            QStringList items;
            if (top->menu())
                for (QAction *a : top->menu()->actions())
                    if (!a->isSeparator()) items << a->text();
            menu.insert(top->text(), items);
        }
    }
    void TearDown() override {
        form.reset();
        ShellFixture::TearDown();
    }
    static QString page(const QString &name) {
        QFile f(QDir(QStringLiteral(LUMVARD_SOURCE_DIR "/docs/guide")).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return QString::fromUtf8(f.readAll());
    }
    std::unique_ptr<TMainForm> form;
    QMap<QString, QStringList> menu; // each top-level caption with its items' captions
};

TEST_F(GuideTest, EveryMenuPathItNamesIsInTheMenu) {
    const QStringList pages = QDir(QStringLiteral(LUMVARD_SOURCE_DIR "/docs/guide"))
                                  .entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(pages.isEmpty());
    QStringList captions;
    for (const QStringList &items : menu)
        captions << items;
    int paths = 0;
    for (const QString &name : pages) {
        const QString text = page(name);
        // "A → B", "“A”→“B”": the group just before an arrow, the item just after it.
        static const QRegularExpression arrow(
            QStringLiteral("([^\\s“”\"<>:：(),，。]+)”?\\s*→\\s*“?([^\\s“”\"<>,，。)]+)"));
        for (auto it = arrow.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString group = m.captured(1);
            if (!menu.contains(group)) continue; // an arrow that is no menu path
            QString item;
            for (const QString &c : captions) // the longest caption the text after the arrow starts with
                if (m.captured(2).startsWith(c) && c.size() > item.size()) item = c;
            ++paths;
            EXPECT_TRUE(menu.value(group).contains(item))
                << name.toStdString() << ": " << m.captured(0).toStdString();
        }
    }
    EXPECT_GE(paths, 5);
}

TEST_F(GuideTest, TheIndexNamesEveryWindowOfEachMenu) {
    const QString index = page(QStringLiteral("index.html"));
    for (auto it = menu.cbegin(); it != menu.cend(); ++it) {
        if (it.value().isEmpty() || it.key() == QStringLiteral("窗口")) continue;
        // The index's row of the menu: its caption in the first cell, its windows after it.
        const QRegularExpression row(QStringLiteral("<tr><td><a [^>]*>%1</a></td>(.*?)</tr>")
                                         .arg(QRegularExpression::escape(it.key())));
        const QRegularExpressionMatch m = row.match(index);
        ASSERT_TRUE(m.hasMatch()) << it.key().toStdString();
        for (const QString &item : it.value())
            EXPECT_TRUE(m.captured(1).contains(item))
                << it.key().toStdString() << " lacks " << item.toStdString();
    }
}

} // namespace
