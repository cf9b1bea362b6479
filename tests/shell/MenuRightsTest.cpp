/*
 * Tests how an operator's rights, a semicolon-separated list of captions, enable or disable menu
 * items. The first tests use small RightsItem trees passed to applyRightsToTree. The rest use the
 * main window's real menu bar through ApplyRights and the data module's operator table. The tree
 * tests preset some enabled flags first, which shows which items the rights overwrite and which
 * they leave alone. The fixture adds two operators and builds a TMainForm, and its helpers list
 * the enabled governed actions or the governed captions in menu order; later tests compare those
 * lists against expected names, a snapshot, the upgrade's new rights and a demo operators file.
 */
#include "shell/MenuRights.h"

#include "ShellFixture.h"
#include "ToolPaths.h"
#include "data/security/OperatorRights.h"
#include "data/security/RightsTable.h"
#include "shell/Main.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

using namespace lumvard;
using namespace lumvard::test;
using namespace lumvard::shell;

namespace {

// Builds a RightsItem from a caption, its children and a tag. The default tag 0 leaves the item
// governed by rights, while the tests pass AlwaysAvailableTag to exempt a whole group.
RightsItem item(const QString &caption, std::vector<RightsItem> items = {}, int tag = 0) {
    RightsItem i;
    i.caption = caption;
    i.tag = tag;
    i.items = std::move(items);
    return i;
}

TEST(RightsTree, WholeItemRuleSeparatorsThirdLevelAndAlwaysAvailableItems) {
    std::vector<RightsItem> menu = {
        item(QStringLiteral("窗口"), {item(QStringLiteral("平铺"))}, AlwaysAvailableTag),
        item(QStringLiteral("前台收银"),
             {item(QStringLiteral("入住登记")), item(QStringLiteral("-")), item(QStringLiteral("退房登记")),
              item(QStringLiteral("-")),
              item(QStringLiteral("退房登记查询"),
                   {item(QStringLiteral("-")), item(QStringLiteral("明细")),
                    item(QStringLiteral("汇总"), {item(QStringLiteral("深层"))})})}),
        item(QStringLiteral("报表"), {item(QStringLiteral("预定现金日报表"))}),
    };
    // States that the rights must leave alone or overwrite.
    menu[0].enabled = false;
    // This item sits under the always-available group and starts disabled, so the later check
    // shows the rights did not re-enable it.
    menu[0].items[0].enabled = false;
    // 深层 is at the fourth level under the allowed 汇总. It starts disabled and must end disabled,
    // since that level keeps whatever state it had.
    menu[1].items[4].items[2].items[0].enabled = false;
    // 预定现金日报表 starts enabled, so its later false check proves the rights overwrite a state that
    // was true.
    menu[2].items[0].enabled = true;

    // Grants 前台收银, 退房登记查询 and 汇总. Captions match whole, so the longer 退房登记查询 must not grant 退房登记.
    applyRightsToTree(menu, QStringLiteral("前台收银;退房登记查询;汇总;"));

    EXPECT_FALSE(menu[0].enabled) << "tag-1 items are never touched";
    EXPECT_FALSE(menu[0].items[0].enabled);
    const RightsItem &front = menu[1];
    EXPECT_TRUE(front.enabled);
    EXPECT_FALSE(front.items[0].enabled) << "入住登记";
    // A second-level separator takes the state of the item just before it, so both separators here
    // end up disabled.
    EXPECT_FALSE(front.items[1].enabled) << "separator after 入住登记";
    EXPECT_FALSE(front.items[2].enabled) << "退房登记 is not given by 退房登记查询";
    EXPECT_FALSE(front.items[3].enabled) << "separator after 退房登记";
    EXPECT_TRUE(front.items[4].enabled);
    const RightsItem &query = front.items[4];
    // At the third level this separator comes first, so it follows its parent caption 退房登记查询,
    // which is allowed.
    EXPECT_TRUE(query.items[0].enabled) << "third-level separator keeps the caption before it";
    EXPECT_FALSE(query.items[1].enabled) << "明细";
    EXPECT_TRUE(query.items[2].enabled) << "汇总";
    EXPECT_FALSE(query.items[2].items[0].enabled) << "a fourth level keeps its state";
    EXPECT_FALSE(menu[2].enabled);
    EXPECT_FALSE(menu[2].items[0].enabled);
}

TEST(RightsTree, EmptyRightsAllowNothingAndEmptyCaptionsNeverMatch) {
    std::vector<RightsItem> menu = {
        item(QStringLiteral("客房管理"), {item(QString()), item(QStringLiteral("-"))})};
    // An empty rights string grants nothing, so even the top group is disabled.
    applyRightsToTree(menu, QString());
    EXPECT_FALSE(menu[0].enabled);
    applyRightsToTree(menu, QStringLiteral("客房管理;"));
    EXPECT_TRUE(menu[0].enabled);
    // The empty-caption child matches no right, and the separator after it follows it, so both
    // stay disabled though their group is allowed.
    EXPECT_FALSE(menu[0].items[0].enabled);
    EXPECT_FALSE(menu[0].items[1].enabled);
    EXPECT_FALSE(captionAllowed(QString(), QStringLiteral("abc")));
}

// On the main window's real menu, through the data module.
class MenuRightsOnMainMenu : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Each operator row gives a code, a name, a password and a rights string: 1001 holds two
        // front-desk captions, 1002 holds two items without their groups.
        addOperators(
            {{1001, QStringLiteral("前台"), QStringLiteral("a"), QStringLiteral("前台收银;退房登记查询;")},
             {1002, QStringLiteral("散项"), QStringLiteral("b"), QStringLiteral("添加新客房;客房预定;")}});
        AppContext().DbType = QStringLiteral("SQL2000");
        AppContext().ProgramDir = QStringLiteral("/nonexistent/");
        form = std::make_unique<TMainForm>(dm);
    }
    void TearDown() override {
        form.reset();
        ShellFixture::TearDown();
    }
    bool enabled(const char *name) const {
        QAction *a = form->menuItem(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a && a->isEnabled();
    }
    // Lists the object names of enabled top-level actions and their direct children only, skipping
    // groups whose "tag" property is 1. The list keeps menu order, so the EXPECT_EQ comparisons
    // depend on it.
    QStringList enabledGoverned() const {
        QStringList out;
        for (QAction *top : form->MM->actions()) {
            if (top->property("tag").toInt() == 1) continue;
            if (top->isEnabled()) out << top->objectName();
            if (top->menu())
                for (QAction *a : top->menu()->actions())
                    if (a->isEnabled()) out << a->objectName();
        }
        return out;
    }
    // The captions of the governed items (groups and their items, no separators, and the items of an
    // always-available group that take a right of their own), in menu order.
    QStringList governedCaptions() const {
        QStringList out;
        for (QAction *top : form->MM->actions()) {
            // Inside an always-available group, only items for which RightOf gives a non-empty
            // right count; value_or treats an absent right like an empty one.
            if (top->property("tag").toInt() == 1) {
                if (top->menu())
                    for (QAction *a : top->menu()->actions())
                        if (!RightOf(a->objectName()).value_or(QString()).isEmpty()) out << a->text();
                continue;
            }
            out << top->text();
            if (top->menu())
                for (QAction *a : top->menu()->actions())
                    if (!a->isSeparator()) out << a->text();
        }
        return out;
    }
    std::unique_ptr<TMainForm> form;
};

TEST_F(MenuRightsOnMainMenu, CheckoutQueryRightDoesNotEnableCheckout) {
    // Operator 1001 holds 前台收银 and 退房登记查询, and only the group, N45 and the separator after it come
    // out enabled.
    ASSERT_TRUE(ApplyRights(dm, 1001, form->MM));
    // N5 follows 补交押金 and N3 退房登记: both stay disabled; NPoliceSep follows 退房登记查询.
    EXPECT_EQ(enabledGoverned(), QStringList({QStringLiteral("MenuItem16"), QStringLiteral("N45"),
                                              QStringLiteral("NPoliceSep")}));
    // Items of the always-available groups stay enabled whatever the operator holds.
    for (const char *always :
         {"N1", "MenuItem30", "MenuItem31", "N38", "N39", "MenuItem32", "MenuItem33", "MenuItem34"})
        EXPECT_TRUE(enabled(always)) << always;
    // 初始数据's items take rights of their own.
    EXPECT_FALSE(enabled("N49"));
    EXPECT_FALSE(enabled("NXfxm"));
}

TEST_F(MenuRightsOnMainMenu, ItemsWithoutTheirGroupStayUnreachable) {
    // Operator 1002 holds two item captions but not their groups, so each item is enabled by its
    // own caption while its group stays disabled.
    ASSERT_TRUE(ApplyRights(dm, 1002, form->MM));
    EXPECT_FALSE(enabled("MenuItem9"));
    EXPECT_TRUE(enabled("N40"));
    EXPECT_FALSE(enabled("MenuItem12"));
    EXPECT_TRUE(enabled("MenuItem13"));
}

TEST_F(MenuRightsOnMainMenu, AnOperatorWhoseRowIsGoneGetsNothing) {
    // 4711 has no operator row. ApplyRights still succeeds and grants nothing, so no governed
    // action stays enabled.
    ASSERT_TRUE(ApplyRights(dm, 4711, form->MM));
    EXPECT_TRUE(enabledGoverned().isEmpty()) << enabledGoverned().join(QLatin1Char(',')).toStdString();
}

TEST_F(MenuRightsOnMainMenu, AnErrorLeavesTheMenuAsItWas) {
    const QStringList before = enabledGoverned();
    ASSERT_EQ(before.size(), 57) << "seven governed groups with 50 items, all enabled as designed";
    // Dropping CZYK makes the rights lookup fail. ApplyRights must then return false and leave the
    // menu equal to the snapshot, with no partly applied state.
    ASSERT_TRUE(dm.ExecCommand(QStringLiteral("drop table CZYK")));
    EXPECT_FALSE(ApplyRights(dm, 1001, form->MM));
    EXPECT_EQ(enabledGoverned(), before);
}

TEST_F(MenuRightsOnMainMenu, ShowingTheWindowAppliesTheRightsUnlessSuperOper) {
    // Showing a window applies the rights of the operator in the context, here 1001.
    AppContext().OperatorId = 1001;
    AppContext().OperatorName = QStringLiteral("前台");
    TMainForm restricted(dm);
    restricted.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&restricted));
    EXPECT_FALSE(restricted.menuItem(QStringLiteral("MenuItem9"))->isEnabled());
    EXPECT_TRUE(restricted.menuItem(QStringLiteral("N45"))->isEnabled());

    // With the operator name SuperOper no rights are applied. findChildren searches all
    // descendants, so actions at every depth are checked.
    AppContext().OperatorName = QStringLiteral("SuperOper");
    TMainForm super(dm);
    super.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&super));
    for (QAction *a : super.MM->findChildren<QAction *>())
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

// Every window the rights govern is either of the menu the first operators' rights were given for, or a
// new right that an upgraded database gives to the holders of a right of the menu: a window added
// without its row in NewRights() would reach nobody.
TEST_F(MenuRightsOnMainMenu, EveryGovernedWindowIsOfTheFirstMenuOrANewRightOfItsGroup) {
    const QStringList first = {
        "客房管理",         "添加新客房",     "删除旧客房",         "编辑客房",           "客房查询",
        "销售管理",         "客房预定",       "预定转入住",         "取消预定",           "预定查询",
        "前台收银",         "入住登记",       "补交押金",           "退房登记",           "客房登记查询",
        "退房登记查询",     "修改流水",       "修改预定流水",       "修改客房收入流水",   "修改入住流水",
        "经理查询",         "客房状态图",     "客房收入日趋势分析", "客户收入月均势分析", "报表",
        "预定现金日报表",   "入住现金日报表", "客房收入日报表",     "预定现金期间报表",   "入住现金期间报表",
        "客房收入期间报表", "系统维护",       "操作员设置",         "口令设置",           "数据备份"};
    const QStringList governed = governedCaptions();
    QStringList actions; // rights that are no menu item may be given by the upgrade too
    for (const ActionRight &a : ActionRights())
        actions << a.caption;
    QStringList added;
    for (const NewRight &r : NewRights()) {
        added << r.caption;
        // Every new right must name a governed caption or an action right, and it must be held
        // with a caption of the first menu.
        EXPECT_TRUE(governed.contains(r.caption) || actions.contains(r.caption)) << r.caption.toStdString();
        EXPECT_TRUE(first.contains(r.heldWith)) << r.heldWith.toStdString();
    }
    // The != on the two contains results fails when a caption is in both lists or in neither, so
    // each governed caption comes from exactly one source.
    for (const QString &caption : governed)
        EXPECT_TRUE(first.contains(caption) != added.contains(caption)) << caption.toStdString();
}

// The demo's operators (scripts/demo-operators.tsv): the manager "with all rights" reaches every
// window the rights govern, the clerk the front desk's windows old and new and not the manager's;
// both have a password to log in with.
TEST_F(MenuRightsOnMainMenu, TheDemosOperatorsReachTheirWindows) {
    QFile file(QStringLiteral(LUMVARD_SOURCE_DIR "/scripts/demo-operators.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QStringList> demo; // by what the demo says of them
    // Blank lines and lines starting with # are skipped. Every other line must have five
    // tab-separated fields: number, name, password, description, rights.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 5) << line.toStdString();
        // Keyed by description; QMap::insert replaces, so a repeated description keeps only its
        // last line.
        demo.insert(fields[3], fields);
    }
    ASSERT_TRUE(demo.contains(QStringLiteral("all rights")) && demo.contains(QStringLiteral("front desk")));
    // The snapshot is taken before any demo rights are applied, with every governed item enabled
    // as designed.
    const QStringList all = enabledGoverned();
    for (const QStringList &op : demo) {
        SCOPED_TRACE(op[1].toStdString());
        EXPECT_FALSE(op[2].isEmpty()) << "a password";
        const int code = op[0].toInt() + 1000; // beside the fixture's own operators
        addOperators({{code, op[1], op[2], op[4]}});
        ASSERT_TRUE(ApplyRights(dm, code, form->MM));
        // The all-rights operator must reproduce the as-designed menu exactly.
        if (op[3] == QLatin1String("all rights")) {
            EXPECT_EQ(enabledGoverned(), all);
            continue;
        }
        // Any other demo operator must reach all of these windows and none of those in the next
        // list.
        for (const char *window : {"MenuItem13", "MenuItem14", "MenuItem15", "N43", "NAdvBook", "NAdvQuery",
                                   "NArrivals", "NRoomChart", "MenuItem17", "N4", "NCharge", "N2", "N44",
                                   "N45", "NPayDay", "NShift", "N58", "NNightAudit"})
            EXPECT_TRUE(enabled(window)) << window;
        for (const char *window :
             {"N40", "N41", "MenuItem10", "NKpi", "N53", "N57", "N59", "NLoginLog", "PDA1"})
            EXPECT_FALSE(enabled(window)) << window;
    }
}

} // namespace
