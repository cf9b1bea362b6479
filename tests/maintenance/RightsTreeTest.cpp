// The rights tree built from the main menu: its roots and items, loading a rights string without
// cascading, the standard tri-state clicks, the rights string written from it, and clicks refused
// while the window is not editing.
#include "maintenance/RightsTree.h"

#include "data/DM.h"
#include "shell/Main.h"

#include <QMenuBar>
#include <gtest/gtest.h>
#include <memory>

namespace lumvard::test {
namespace {

using maintenance::RightsTree;

class RightsTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        main = std::make_unique<shell::TMainForm>(dm);
        tree.buildFrom(main->MM);
        tree.setChangeAllowed([this] { return editing; });
    }
    Qt::CheckState state(const QString &caption) {
        QTreeWidgetItem *n = tree.node(caption);
        EXPECT_NE(n, nullptr) << caption.toStdString();
        return n ? n->checkState(0) : Qt::Unchecked;
    }
    void click(const QString &caption) { tree.clickNode(tree.node(caption)); }

    TFDM dm; // not connected: the main window is only asked for its menu
    std::unique_ptr<shell::TMainForm> main;
    RightsTree tree;
    bool editing = true;
};

TEST_F(RightsTreeTest, HasTheGovernedMenusAndTheirItemsInMenuOrder) {
    QStringList roots;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        roots << tree.topLevelItem(i)->text(0);
    EXPECT_EQ(roots,
              (QStringList{QStringLiteral("初始数据"), QStringLiteral("客房管理"), QStringLiteral("销售管理"),
                           QStringLiteral("前台收银"), QStringLiteral("修改流水"), QStringLiteral("经理查询"),
                           QStringLiteral("报表"), QStringLiteral("系统维护")}));
    QStringList items;
    QTreeWidgetItem *frontDesk = tree.node(QStringLiteral("前台收银"));
    ASSERT_NE(frontDesk, nullptr);
    for (int i = 0; i < frontDesk->childCount(); ++i)
        items << frontDesk->child(i)->text(0);
    // Separators carry no right of their own; a right that is no menu item follows the group's items.
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("入住登记"), QStringLiteral("补交押金"), QStringLiteral("消费入帐"),
                           QStringLiteral("退房登记"), QStringLiteral("客房登记查询"),
                           QStringLiteral("退房登记查询"), QStringLiteral("旅客信息上传"),
                           QStringLiteral("夜审"), QStringLiteral("查看证件号码")}));
    QTreeWidgetItem *maintenance = tree.node(QStringLiteral("系统维护"));
    ASSERT_NE(maintenance, nullptr);
    EXPECT_EQ(maintenance->childCount(), 4);
    // Of the always-available menus only the items that take a right of their own are in the tree.
    QTreeWidgetItem *initial = tree.node(QStringLiteral("初始数据"));
    ASSERT_NE(initial, nullptr);
    ASSERT_EQ(initial->childCount(), 2);
    EXPECT_EQ(initial->child(0)->text(0), QStringLiteral("设置数据库连接"));
    EXPECT_EQ(initial->child(1)->text(0), QStringLiteral("消费项目设置"));
    for (const QString &c :
         {QStringLiteral("窗口"), QStringLiteral("帮助"), QStringLiteral("关于"), QStringLiteral("退出系统")})
        EXPECT_EQ(tree.node(c), nullptr) << c.toStdString();
    EXPECT_TRUE(tree.node(QStringLiteral("前台收银"))->isExpanded());
    EXPECT_TRUE(tree.rightsString().isEmpty());
}

TEST_F(RightsTreeTest, CheckingAnItemWritesItWithItsPartlyCheckedRoot) {
    click(QStringLiteral("入住登记"));
    EXPECT_EQ(state(QStringLiteral("前台收银")), Qt::PartiallyChecked);
    EXPECT_EQ(tree.rightsString(), QStringLiteral("前台收银;入住登记;"));
}

TEST_F(RightsTreeTest, ARootChecksAndClearsAllItsItems) {
    click(QStringLiteral("客房管理"));
    EXPECT_EQ(tree.rightsString(),
              QStringLiteral("客房管理;添加新客房;删除旧客房;编辑客房;客房查询;房态日历;客房清洁;"));
    click(QStringLiteral("删除旧客房"));
    EXPECT_EQ(state(QStringLiteral("客房管理")), Qt::PartiallyChecked);
    click(QStringLiteral("删除旧客房"));
    EXPECT_EQ(state(QStringLiteral("客房管理")), Qt::Checked);
    click(QStringLiteral("客房管理"));
    EXPECT_EQ(state(QStringLiteral("编辑客房")), Qt::Unchecked);
    EXPECT_TRUE(tree.rightsString().isEmpty());
    // Clicking a partly checked root checks everything under it.
    click(QStringLiteral("客房查询"));
    click(QStringLiteral("客房管理"));
    EXPECT_EQ(state(QStringLiteral("添加新客房")), Qt::Checked);
}

TEST_F(RightsTreeTest, LoadingMarksEveryNodeByItsCaptionWithoutCascading) {
    struct Case {
        QString rights;
        QStringList checked; // every other node unchecked
    };
    const QList<Case> cases = {
        {QStringLiteral("前台收银;入住登记;"), {QStringLiteral("前台收银"), QStringLiteral("入住登记")}},
        // A caption inside a longer one is not given by it.
        {QStringLiteral("前台收银;退房登记查询;"),
         {QStringLiteral("前台收银"), QStringLiteral("退房登记查询")}},
        {QStringLiteral("客房查询;"), {QStringLiteral("客房查询")}},
        // A right of its own reads and writes like a menu item's.
        {QStringLiteral("前台收银;查看证件号码;"),
         {QStringLiteral("前台收银"), QStringLiteral("查看证件号码")}},
        {QString(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rights.toStdString());
        tree.loadRights(c.rights);
        QStringList checked;
        QTreeWidgetItemIterator it(&tree);
        for (; *it; ++it) {
            if ((*it)->checkState(0) == Qt::Checked) checked << (*it)->text(0);
            EXPECT_NE((*it)->checkState(0), Qt::PartiallyChecked);
        }
        EXPECT_EQ(checked, c.checked);
        // Saved again unchanged, the string comes back as it was loaded (in tree order).
        EXPECT_EQ(tree.rightsString(),
                  c.checked.isEmpty() ? QString() : c.checked.join(QLatin1Char(';')) + QLatin1Char(';'));
    }
}

TEST_F(RightsTreeTest, ClicksWhileNotEditingChangeNothing) {
    tree.loadRights(QStringLiteral("系统维护;口令设置;"));
    editing = false;
    click(QStringLiteral("系统维护"));
    click(QStringLiteral("数据备份"));
    EXPECT_EQ(state(QStringLiteral("系统维护")), Qt::Checked);
    EXPECT_EQ(state(QStringLiteral("数据备份")), Qt::Unchecked);
    EXPECT_EQ(tree.rightsString(), QStringLiteral("系统维护;口令设置;"));
    editing = true;
    click(QStringLiteral("数据备份"));
    EXPECT_EQ(tree.rightsString(), QStringLiteral("系统维护;口令设置;数据备份;"));
}

} // namespace
} // namespace lumvard::test
