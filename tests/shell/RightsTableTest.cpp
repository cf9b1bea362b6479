// The one table of windows, actions and rights, tested as a table: for every window and every action,
// an operator holding every right but that one is refused with the message the menu implies, and an
// operator holding only that one is not. The refusals are seen where the action runs (a window opened
// through the main window's registry, a button clicked, the chart's own paths), not at the menu.
#include "data/security/RightsTable.h"
#include "bookings/RoomChart.h"
#include "data/AppContext.h"
#include "data/security/OperatorRights.h"
#include "foundation/Clock.h"
#include "platform/gui/WindowOpener.h"
#include "shell/Main.h"
#include "support/DataModuleTest.h"
#include "support/Login.h"
#include "support/MdiHost.h"
#include "support/ScriptedMessages.h"

#include <QAbstractButton>
#include <QMdiSubWindow>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using namespace lumvard;

namespace {

// Every right of the table but `right`, as an operator's rights string.
QString everyRightBut(const QString &right) {
    QString out;
    for (const QString &item : test::EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (item != right) out += item + QLatin1Char(';');
    return out;
}

class RightsTableTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        resetAppContext();
        ASSERT_TRUE(dir.isValid());
        AppContextRecord &ctx = AppContext();
        ctx.OrgName = QStringLiteral("测试宾馆");
        ctx.TransDir = dir.path() + QStringLiteral("/Trans");
        ctx.BackupDir = dir.path() + QStringLiteral("/Backup/");
        ctx.ExcelDir = dir.path() + QStringLiteral("/Excel/");
        test::LogInSuperOperator();
        clock = std::make_unique<ScopedClock>(QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
        openWith({QStringLiteral("CZYK"), QStringLiteral("LCK"), QStringLiteral("LBK"), QStringLiteral("FJK"),
                  QStringLiteral("RZK"), QStringLiteral("KRXFK"), QStringLiteral("KRYDK"),
                  QStringLiteral("JLXGK"), QStringLiteral("YDDK"), QStringLiteral("DLRZK"),
                  QStringLiteral("XFXMK"), QStringLiteral("JBJLK"), QStringLiteral("LKDJK")});
        if (HasFatalFailure()) return;
        run(QStringLiteral("insert into CZYK (F107_01, F107_02, F107_03, F107_04) values "
                           "(1001, '张三', '', ''), (1002, '李四', '', '')"));
        run(QStringLiteral("insert into LCK (F101_01, F101_02) values ('001', '一楼')"));
        run(QStringLiteral("insert into LBK (F102_01, F102_02) values ('001', '标准间')"));
        run(QStringLiteral(
            "insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) values "
            "('0101', '标准间', '一楼', '空房间', 180), ('0102', '标准间', '一楼', '空房间', 180)"));
        run(QStringLiteral("insert into YDDK (F109_01, F109_02, F109_03, F109_04, F109_10, F109_11, F109_13) "
                           "values ('00000001', '0102', '2024-05-21', '孙八', '2024-05-23', '预订', "
                           "'2024-05-10 09:00:00')"));
        run(QStringLiteral(
            "insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values "
            "('0102', '2024-05-21', '预订', '00000001'), ('0102', '2024-05-22', '预订', '00000001')"));
    }
    void TearDown() override {
        host.reset();
        clock.reset();
        resetAppContext();
        DataModuleTest::TearDown();
    }

    // Operator 1001 logged in with the rights given (the super operator logged out).
    void logInWith(const QString &rights) {
        run(QStringLiteral("update CZYK set F107_04=:r where F107_01=1001"), {{QStringLiteral("r"), rights}});
        AppContextRecord &ctx = AppContext();
        ctx.OperatorCode = QStringLiteral("1001");
        ctx.OperatorId = 1001;
        ctx.OperatorName = QStringLiteral("张三");
        ctx.LoggedIn = true;
    }

    QTemporaryDir dir;
    std::unique_ptr<ScopedClock> clock;
    std::unique_ptr<test::MdiHost> host;
};

TEST_P(RightsTableTest, EachRightIsHeldAsAWholeItemOnly) {
    QSet<QString> rights;
    for (const GuardedAction &a : GuardedActions())
        if (!a.right.isEmpty()) rights.insert(a.right);
    ASSERT_TRUE(rights.contains(QStringLiteral("消费项目设置")));
    ASSERT_TRUE(rights.contains(QStringLiteral("设置数据库连接")));
    for (const GuardedAction &a : GuardedActions()) {
        SCOPED_TRACE(a.name.toStdString());
        if (a.right.isEmpty()) {
            logInWith(QString());
            EXPECT_EQ(ActionRefusal(dm->DBConn, AppContext(), a.name), QString());
            continue;
        }
        // Every other right, among them any whose caption holds this one ("退房登记查询").
        logInWith(everyRightBut(a.right));
        EXPECT_EQ(ActionRefusal(dm->DBConn, AppContext(), a.name), RightRefusalText(a.right));
        logInWith(a.right + QLatin1Char(';'));
        EXPECT_EQ(ActionRefusal(dm->DBConn, AppContext(), a.name), QString());
    }
    // The super operator runs everything; an action the table forgot runs for nobody.
    test::LogInSuperOperator();
    EXPECT_EQ(ActionRefusal(dm->DBConn, AppContext(), QStringLiteral("TFXfxm.BAdd")), QString());
    EXPECT_FALSE(ActionRefusal(dm->DBConn, AppContext(), QStringLiteral("TFXfxm.BForgotten")).isEmpty());
}

// Every window of the table refuses to open without its right, whoever asks the main window's
// registry (the menu, or another window handing work over), and opens with it.
TEST_P(RightsTableTest, EveryWindowRefusesToOpenWithoutItsRight) {
    host = std::make_unique<test::MdiHost>();
    ASSERT_TRUE(test::showAndActivate(host->area()));
    shell::WindowRegistry registry(host->area());
    shell::registerBusinessWindows(registry);
    for (const QString &item : registry.items()) {
        SCOPED_TRACE(item.toStdString());
        const std::optional<QString> right = RightOf(item);
        ASSERT_TRUE(right.has_value()) << "a window without its row in the table";
        if (right->isEmpty()) continue;
        logInWith(everyRightBut(*right));
        {
            test::ScriptedMessages refused;
            refused.expectWarning(RightRefusalText(*right));
            EXPECT_EQ(registry.open(item), nullptr);
        }
        logInWith(*right + QLatin1Char(';'));
        test::ScriptedMessages none;
        QWidget *window = registry.open(item);
        EXPECT_NE(window, nullptr);
        test::MdiHost::settle();
        delete registry.subWindow(item);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Every action of the table, run in its window by an operator who opened the window with every right
// and then lost the action's (taken away meanwhile at another workstation): refused where it runs.
TEST_P(RightsTableTest, EveryActionRefusesToRunWithoutItsRight) {
    host = std::make_unique<test::MdiHost>();
    ASSERT_TRUE(test::showAndActivate(host->area()));
    shell::WindowRegistry registry(host->area());
    shell::registerBusinessWindows(registry);
    const QDate today = Today();
    // Actions that are no button of their window: the chart's menus, double-click and drag.
    const QHash<QString, std::function<void(QWidget *)>> byCall = {
        {QStringLiteral("TFRoomChart.ACancel"),
         [&](QWidget *w) {
             auto *c = qobject_cast<bookings::TFRoomChart *>(w);
             c->cancelBookingAt(c->cellOf(QStringLiteral("0102"), today.addDays(1)));
         }},
        {QStringLiteral("TFRoomChart.AMove"),
         [&](QWidget *w) {
             auto *c = qobject_cast<bookings::TFRoomChart *>(w);
             c->bookingDropped(c->cellOf(QStringLiteral("0102"), today.addDays(1)),
                               c->cellOf(QStringLiteral("0101"), today.addDays(1)));
         }},
        {QStringLiteral("TFRoomChart.AChangeRoom"),
         [&](QWidget *w) {
             auto *c = qobject_cast<bookings::TFRoomChart *>(w);
             c->changeStayRoom(c->cellOf(QStringLiteral("0101"), today), QStringLiteral("0102"), false);
         }},
        {QStringLiteral("TFRoomChart.ACloseRepair"),
         [&](QWidget *w) {
             auto *c = qobject_cast<bookings::TFRoomChart *>(w);
             c->closeForRepair({c->cellOf(QStringLiteral("0101"), today)});
         }},
        {QStringLiteral("TFRoomChart.AReopen"),
         [&](QWidget *w) {
             auto *c = qobject_cast<bookings::TFRoomChart *>(w);
             c->reopenAfterRepair({c->cellOf(QStringLiteral("0101"), today)});
         }},
    };
    QHash<QString, QString> itemOfWindow; // window object name → menu item
    for (const QString &item : registry.items()) {
        test::ScriptedMessages none;
        QWidget *w = registry.open(item);
        ASSERT_NE(w, nullptr) << item.toStdString();
        itemOfWindow.insert(w->objectName(), item);
        delete registry.subWindow(item);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    int actions = 0;
    for (const GuardedAction &a : GuardedActions()) {
        const qsizetype dot = a.name.indexOf(QLatin1Char('.'));
        if (dot < 0) continue; // a window
        ++actions;
        SCOPED_TRACE(a.name.toStdString());
        const QString windowName = a.name.left(dot), control = a.name.mid(dot + 1);
        ASSERT_TRUE(itemOfWindow.contains(windowName)) << "no window of that name";
        test::LogInSuperOperator();
        QWidget *window = nullptr;
        {
            test::ScriptedMessages none;
            window = registry.open(itemOfWindow.value(windowName));
            ASSERT_NE(window, nullptr);
            test::MdiHost::settle();
        }
        logInWith(everyRightBut(a.right));
        {
            test::ScriptedMessages refused;
            refused.expectWarning(RightRefusalText(a.right));
            if (byCall.contains(a.name)) {
                byCall.value(a.name)(window);
            } else {
                auto *button = window->findChild<QAbstractButton *>(control);
                ASSERT_NE(button, nullptr) << "no button of that name";
                button->setEnabled(true); // the right is checked whatever the button's state
                button->click();
            }
            test::MdiHost::settle();
        }
        delete registry.subWindow(itemOfWindow.value(windowName));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (HasFailure()) break; // one action's fault at a time
    }
    EXPECT_GT(actions, 0);
}

// The attacks that got through the menu-only check: an operator with only 房态日历 booking a free
// night by double-clicking it, and checking a booking in from the chart's menu.
TEST_P(RightsTableTest, TheChartHandsNoWorkToAWindowTheOperatorMayNotOpen) {
    host = std::make_unique<test::MdiHost>();
    ASSERT_TRUE(test::showAndActivate(host->area()));
    shell::WindowRegistry registry(host->area());
    shell::registerBusinessWindows(registry);
    platform::SetWindowOpener([&](const QString &item) { return registry.open(item); });
    logInWith(QStringLiteral("销售管理;房态日历;"));
    QWidget *w = nullptr;
    {
        test::ScriptedMessages none;
        w = registry.open(QStringLiteral("NRoomChart"));
        ASSERT_NE(w, nullptr);
        test::MdiHost::settle();
    }
    auto *chart = qobject_cast<bookings::TFRoomChart *>(w);
    ASSERT_NE(chart, nullptr);
    {
        test::ScriptedMessages refused;
        refused.expectWarning(RightRefusalText(QStringLiteral("客房预订")));
        chart->ChartViewDblClick(chart->cellOf(QStringLiteral("0101"), Today()));
    }
    EXPECT_EQ(registry.subWindow(QStringLiteral("NAdvBook")), nullptr);
    {
        test::ScriptedMessages refused;
        refused.expectWarning(RightRefusalText(QStringLiteral("预订查询")));
        chart->ChartViewDblClick(chart->cellOf(QStringLiteral("0102"), Today().addDays(1)));
    }
    EXPECT_EQ(registry.subWindow(QStringLiteral("NAdvQuery")), nullptr);
    {
        test::ScriptedMessages refused;
        refused.expectWarning(RightRefusalText(QStringLiteral("预订查询")));
        chart->cancelBookingAt(chart->cellOf(QStringLiteral("0102"), Today().addDays(1)));
    }
    EXPECT_EQ(scalarOf(QStringLiteral("select F109_11 from YDDK where F109_01='00000001'")).toString(),
              QStringLiteral("预订"));
    platform::SetWindowOpener({});
}

LUMVARD_ON_BOTH_ENGINES(RightsTableTest);

} // namespace
