/*
 * Builds TMainForm over the shell fixture's database with a temporary program directory and checks
 * the frame around the business windows: the designed menu, the status bar, the background picture
 * show, how registered windows open, arrange and list, leaving and help. Windows are reached
 * through form->registry(), which maps a menu item's object name to a factory and an opening
 * pattern; items are looked up by that name with menuItem(). Closed sub-windows are deleted later,
 * so tests flush DeferredDelete before checking that a reference emptied. Message boxes a trigger
 * raises are answered and checked by ScriptedMessages.
 */
#include "shell/Main.h"

#include "ShellFixture.h"
#include "data/SqlCreateTable.h"
#include "data/audit/NightAudit.h"
#include "data/security/LoginLog.h"
#include "foundation/Clock.h"
#include "foundation/gui/HelpFile.h"
#include "foundation/gui/HelpWindow.h"
#include "shell/SetDCon.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

using namespace lumvard;
using namespace lumvard::test;
using namespace lumvard::shell;

namespace {

// Every test gets a fresh program directory, with an empty MainImg folder and a context naming the
// organisation, the operator and the database type.
class MainFormTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ASSERT_TRUE(programDir.isValid());
        AppContextRecord &ctx = AppContext();
        ctx.ProgramDir = programDir.path() + QLatin1Char('/');
        // SQL2000 keeps the connection item visible; the Access test changes it before create().
        ctx.DbType = QStringLiteral("SQL2000");
        // The organisation name becomes the start of the window title.
        ctx.OrgName = QStringLiteral("东湖宾馆");
        ctx.OperatorCode = QStringLiteral("1001");
        ctx.OperatorName = QStringLiteral("SuperOper");
        QDir(programDir.path()).mkpath(QStringLiteral("MainImg"));
    }
    void TearDown() override {
        form.reset();
        ShellFixture::TearDown();
    }
    // A second call builds the new frame before the old one is destroyed, since unique_ptr
    // assignment deletes only after the new object exists.
    TMainForm &create() {
        form = std::make_unique<TMainForm>(dm);
        return *form;
    }
    // An 8x8 picture of one colour; its name decides its place in the show's order.
    void writePicture(const QString &name, QColor color) {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(color);
        ASSERT_TRUE(img.save(programDir.filePath(QStringLiteral("MainImg/") + name)));
    }
    // Absolute path, matching how pictures() and shownPicture() report files.
    QString picturePath(const QString &name) const {
        return QFileInfo(programDir.filePath(QStringLiteral("MainImg/") + name)).absoluteFilePath();
    }

    QTemporaryDir programDir;
    std::unique_ptr<TMainForm> form;
};

// One row per submenu action in menu order; a row without a handler must be a separator.
struct MenuRow {
    const char *top;
    const char *name;
    const char *caption;
    const char *handler; // nullptr for separators
};

// The designed menu, item by item.
const MenuRow kMenu[] = {
    {"N1", "N49", "设置数据库连接", "N49Click"},
    {"N1", "NXfxm", "消费项目设置", "NXfxmClick"},
    {"MenuItem9", "N40", "添加新客房", "N40Click"},
    {"MenuItem9", "N41", "删除旧客房", "N41Click"},
    {"MenuItem9", "MenuItem10", "编辑客房", "N11Click"},
    {"MenuItem9", "MenuItem11", "-", nullptr},
    {"MenuItem9", "N51", "客房查询", "N51Click"},
    {"MenuItem9", "NRoomChart", "房态日历", "NRoomChartClick"},
    {"MenuItem9", "NClean", "客房清洁", "NCleanClick"},
    {"MenuItem12", "MenuItem13", "客房预定", "MenuItem13Click"},
    {"MenuItem12", "MenuItem14", "预定转入住", "N20Click"},
    {"MenuItem12", "MenuItem15", "取消预定", "N16Click"},
    {"MenuItem12", "N42", "-", nullptr},
    {"MenuItem12", "N43", "预定查询", "N43Click"},
    {"MenuItem12", "NAdvSep", "-", nullptr},
    {"MenuItem12", "NAdvBook", "客房预订", "NAdvBookClick"},
    {"MenuItem12", "NAdvQuery", "预订查询", "NAdvQueryClick"},
    {"MenuItem12", "NArrivals", "今日抵离", "NArrivalsClick"},
    {"MenuItem16", "MenuItem17", "入住登记", "N24Click"},
    {"MenuItem16", "MenuItem18", "-", nullptr},
    {"MenuItem16", "N4", "补交押金", "N4Click"},
    {"MenuItem16", "NCharge", "消费入帐", "NChargeClick"},
    {"MenuItem16", "N5", "-", nullptr},
    {"MenuItem16", "N2", "退房登记", "N2Click"},
    {"MenuItem16", "N3", "-", nullptr},
    {"MenuItem16", "N44", "客房登记查询", "N44Click"},
    {"MenuItem16", "N45", "退房登记查询", "N45Click"},
    {"MenuItem16", "NPoliceSep", "-", nullptr},
    {"MenuItem16", "NPolice", "旅客信息上传", "NPoliceClick"},
    {"MenuItem16", "NAuditSep", "-", nullptr},
    {"MenuItem16", "NNightAudit", "夜审", "NNightAuditClick"},
    {"MenuItem24", "MenuItem25", "修改预定流水", "MenuItem25Click"},
    {"MenuItem24", "N47", "修改客房收入流水", "N47Click"},
    {"MenuItem24", "N46", "修改入住流水", "N46Click"},
    {"N52", "N53", "客房状态图", "N53Click"},
    {"N52", "N54", "客房收入日趋势分析", "N54Click"},
    {"N52", "N55", "客户收入月均势分析", "N55Click"},
    {"N52", "NKpi", "经营指标", "NKpiClick"},
    {"MenuItem19", "PDA1", "预定现金日报表", "PDA1Click"},
    {"MenuItem19", "MenuItem20", "入住现金日报表", "MenuItem20Click"},
    {"MenuItem19", "MenuItem21", "客房收入日报表", "MenuItem21Click"},
    {"MenuItem19", "MenuItem22", "-", nullptr},
    {"MenuItem19", "MenuItem23", "预定现金期间报表", "MenuItem23Click"},
    {"MenuItem19", "N48", "入住现金期间报表", "N48Click"},
    {"MenuItem19", "N50", "客房收入期间报表", "N50Click"},
    {"MenuItem19", "NPayLine", "-", nullptr},
    {"MenuItem19", "NPayDay", "收款日报表", "NPayDayClick"},
    {"MenuItem19", "NShift", "交班报表", "NShiftClick"},
    {"N56", "N57", "操作员设置", "N57Click"},
    {"N56", "N58", "口令设置", "N58Click"},
    {"N56", "N59", "数据备份", "N59Click"},
    {"N56", "NLoginLog", "登录日志", "NLoginLogClick"},
    {"MenuItem30", "MenuItem31", "平铺", "N37Click"},
    {"MenuItem30", "N38", "层叠", "N38Click"},
    {"MenuItem30", "N39", "排列", "N39Click"},
};

// Checks the top-level items by position (name, caption and tag property), the handler property of
// the three items without a submenu, and then every submenu action in order against kMenu.
TEST_F(MainFormTest, MenuIsTheDesignedOne) {
    create();
    const QList<QAction *> tops = form->MM->actions();
    const QStringList topNames = {"N1",         "MenuItem9",  "MenuItem12", "MenuItem16",
                                  "MenuItem24", "N52",        "MenuItem19", "N56",
                                  "MenuItem30", "MenuItem32", "MenuItem33", "MenuItem34"};
    const QStringList topCaptions = {"初始数据", "客房管理", "销售管理", "前台收银", "修改流水", "经理查询",
                                     "报表",     "系统维护", "窗口",     "帮助",     "关于",     "退出系统"};
    const QList<int> topTags = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    ASSERT_EQ(tops.size(), topNames.size());
    for (int i = 0; i < tops.size(); ++i) {
        EXPECT_EQ(tops[i]->objectName(), topNames[i]);
        EXPECT_EQ(tops[i]->text(), topCaptions[i]);
        EXPECT_EQ(tops[i]->property("tag").toInt(), topTags[i]) << topNames[i].toStdString();
    }
    EXPECT_EQ(form->menuItem(QStringLiteral("MenuItem32"))->property("handler").toString(),
              QStringLiteral("MenuItem32Click"));
    EXPECT_EQ(form->menuItem(QStringLiteral("MenuItem33"))->property("handler").toString(),
              QStringLiteral("N31Click"));
    EXPECT_EQ(form->menuItem(QStringLiteral("MenuItem34"))->property("handler").toString(),
              QStringLiteral("N32Click"));

    // Walks all submenus in menu order with one running index, so a missing, extra or moved action
    // shifts every later row and fails.
    QList<const MenuRow *> expected;
    for (const MenuRow &r : kMenu)
        expected << &r;
    int k = 0;
    for (QAction *top : tops) {
        if (!top->menu()) continue;
        for (QAction *a : top->menu()->actions()) {
            // Stops before reading past kMenu when the menu has more actions than rows.
            ASSERT_LT(k, expected.size());
            const MenuRow &r = *expected[k++];
            SCOPED_TRACE(r.name);
            EXPECT_EQ(top->objectName(), QString::fromLatin1(r.top));
            EXPECT_EQ(a->objectName(), QString::fromLatin1(r.name));
            if (r.handler) {
                EXPECT_FALSE(a->isSeparator());
                EXPECT_EQ(a->text(), QString::fromUtf8(r.caption));
                EXPECT_EQ(a->property("handler").toString(), QString::fromLatin1(r.handler));
            } else {
                EXPECT_TRUE(a->isSeparator());
            }
        }
    }
    // Also fails when the menu has fewer actions than rows.
    EXPECT_EQ(k, expected.size());
}

TEST_F(MainFormTest, CaptionStatusBarAndDatabaseTypeFollowTheContext) {
    AppContext().OperatorCode.clear(); // super operator with nobody chosen
    create();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("东湖宾馆-Lumvard"));
    // The label shows "code|name"; with the code cleared, the text starts with the bar, so
    // "|SuperOper".
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("SOper"))->text(), QStringLiteral("|SuperOper"));
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("RSDType"))->text(), QStringLiteral("SQL2000"));
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("Version"))->text(), QStringLiteral("Version 2.0"));
    EXPECT_TRUE(form->menuItem(QStringLiteral("N49"))->isVisible());
    form->show();
    // The RC label gets its text only once the window has been shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_FALSE(form->findChild<QLabel *>(QStringLiteral("RC"))->text().isEmpty());
}

// The business day in the status bar follows a close made here at once, and one made at another
// workstation within the minute.
TEST_F(MainFormTest, TheStatusBarShowsTheBusinessDayAndFollowsACloseHereOrElsewhere) {
    // The tables CloseBusinessDay reads and writes.
    ASSERT_TRUE(CreateTables(dm, platform::Engine::SQLite,
                             {QStringLiteral("YYRK"), QStringLiteral("RZK"), QStringLiteral("YDDK"),
                              QStringLiteral("DLRZK"), QStringLiteral("LKDJK"), QStringLiteral("FJK"),
                              QStringLiteral("KRYDK")}));
    // An evening hour, so the status bar's day is the clock's day before any close.
    ScopedClock clock(QDateTime(QDate(2024, 5, 2), QTime(23, 0)));
    create();
    auto *day = form->findChild<QLabel *>(QStringLiteral("SDay"));
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->text(), QStringLiteral("2024-05-02"));
    // Takes the connection as a parameter so the same close can run through this frame's database
    // or through a second one.
    auto close = [](TFDM &at, const QDate &d) {
        CloseRequest request;
        request.day = d;
        request.operatorCode = QStringLiteral("1001");
        request.backup = false;
        request.eraseRegistrations = false;
        return CloseBusinessDay(at, request).result;
    };
    ASSERT_EQ(close(dm, QDate(2024, 5, 2)), CloseResult::Closed);
    // A close made here advances the label to the next day without waiting for the clock.
    QTRY_COMPARE(day->text(), QStringLiteral("2024-05-03"));

    // Past midnight, before the other workstation closes the day that is now behind.
    clock.set(QDateTime(QDate(2024, 5, 4), QTime(0, 10)));
    // A second TFDM on the same scratch database acts as another workstation, whose close the
    // frame learns only from its own clock ticks.
    TFDM other;
    ASSERT_TRUE(other.OpenConnection(other.DBConn, scratch->settings()));
    ASSERT_EQ(close(other, QDate(2024, 5, 3)), CloseResult::Closed);
    // Within the minute (the clock's ticks made fast here).
    auto *ticks = form->findChild<QTimer *>(QStringLiteral("ClockTimer"));
    ASSERT_NE(ticks, nullptr);
    // One millisecond, so QTRY_COMPARE sees the next tick at once.
    ticks->setInterval(1);
    QTRY_COMPARE(day->text(), QStringLiteral("2024-05-04"));
}

TEST_F(MainFormTest, AccessHidesTheConnectionItemButNotItsGroup) {
    AppContext().DbType = QStringLiteral("Access");
    create();
    // Only the connection item hides; its group stays visible for its other item.
    EXPECT_FALSE(form->menuItem(QStringLiteral("N49"))->isVisible());
    EXPECT_TRUE(form->menuItem(QStringLiteral("N1"))->isVisible());
}

// pictures() lists files in name order and leaves out the subfolder; the first tick shows the
// second picture, and the show wraps back to the first after the last.
TEST_F(MainFormTest, PictureShowRunsFromTheSecondPictureAndSkipsDirectoriesAndBadFiles) {
    writePicture(QStringLiteral("A.png"), Qt::red);
    writePicture(QStringLiteral("B.png"), Qt::green);
    writePicture(QStringLiteral("C.png"), Qt::blue);
    QDir(programDir.path()).mkpath(QStringLiteral("MainImg/Z-sub"));
    create();
    EXPECT_EQ(form->pictures(),
              QStringList({picturePath("A.png"), picturePath("B.png"), picturePath("C.png")}));
    EXPECT_TRUE(form->shownPicture().isEmpty()) << "the gradient only until the first tick";
    // The show changes picture every three seconds.
    EXPECT_EQ(form->Timer2->interval(), 3000);
    QStringList shown;
    for (int i = 0; i < 4; ++i) {
        form->Timer2Timer();
        shown << QFileInfo(form->shownPicture()).fileName();
    }
    // With A, B, C, four ticks give B, C, A, B: the index starts at the first picture and each
    // tick advances before showing.
    EXPECT_EQ(shown, QStringList({"B.png", "C.png", "A.png", "B.png"}));
    EXPECT_FALSE(form->area->picture().isNull());
}

// A file that does not load shows nothing for its tick and does not stop the show: the next tick
// shows the following picture.
TEST_F(MainFormTest, UnreadablePictureLeavesTheBackgroundBareForOneTick) {
    writePicture(QStringLiteral("A.png"), Qt::red);
    QFile bad(programDir.filePath(QStringLiteral("MainImg/B.png")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    create();
    // The first tick goes to B, which holds text instead of an image.
    form->Timer2Timer(); // B: broken
    EXPECT_TRUE(form->shownPicture().isEmpty());
    EXPECT_TRUE(form->area->picture().isNull());
    form->Timer2Timer(); // A
    EXPECT_EQ(form->shownPicture(), picturePath("A.png"));
}

TEST_F(MainFormTest, EmptyPictureDirectoryShowsNothing) {
    create();
    form->Timer2Timer();
    EXPECT_TRUE(form->shownPicture().isEmpty());
    // With no pictures a tick leaves the index at 0.
    EXPECT_EQ(form->pictureIndex(), 0);
}

// A stand-in business window.
class Probe : public QWidget {
public:
    explicit Probe(QWidget *parent)
        : QWidget(parent) {
        // A small size, so a Once window opened with it is clearly not maximised.
        resize(200, 120);
    }
};

// Once opens a framed window and, chosen again, leaves the open one where it is; Front opens
// maximised and, chosen again, brings the open one forward. Neither creates a second window.
TEST_F(MainFormTest, FrontBringsTheOpenWindowForwardOnceLeavesItWhereItIs) {
    create();
    form->registry().add<Probe>(QStringLiteral("MenuItem13"), WindowPattern::Once); // 客房预定
    form->registry().add<Probe>(QStringLiteral("N43"), WindowPattern::Front);       // 预定查询
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QAction *reserve = form->menuItem(QStringLiteral("MenuItem13"));
    QAction *query = form->menuItem(QStringLiteral("N43"));

    reserve->trigger();
    QWidget *once = form->registry().window(QStringLiteral("MenuItem13"));
    ASSERT_NE(once, nullptr);
    EXPECT_FALSE(form->registry().subWindow(QStringLiteral("MenuItem13"))->isMaximized());
    query->trigger();
    QWidget *front = form->registry().window(QStringLiteral("N43"));
    ASSERT_NE(front, nullptr);
    EXPECT_TRUE(form->registry().subWindow(QStringLiteral("N43"))->isMaximized());
    EXPECT_EQ(form->area->activeSubWindow()->widget(), front);

    // The same window comes back from the registry, and the Front window stays active.
    reserve->trigger();
    EXPECT_EQ(form->registry().window(QStringLiteral("MenuItem13")), once);
    EXPECT_EQ(form->area->activeSubWindow()->widget(), front) << "once: the open window stays behind";

    // Moves MenuItem13's window forward, so that choosing N43 again has to raise its own.
    form->area->setActiveSubWindow(form->registry().subWindow(QStringLiteral("MenuItem13")));
    query->trigger();
    EXPECT_EQ(form->registry().window(QStringLiteral("N43")), front);
    EXPECT_EQ(form->area->activeSubWindow()->widget(), front) << "front: the open window comes forward";
    EXPECT_EQ(form->area->subWindowList().size(), 2);

    // Closing frees the window and empties its reference; the next choice creates a new one.
    form->registry().subWindow(QStringLiteral("MenuItem13"))->close();
    // Processes the deferred delete of the closed window; only then does the registry's reference
    // empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->registry().window(QStringLiteral("MenuItem13")), nullptr);
    reserve->trigger();
    EXPECT_NE(form->registry().window(QStringLiteral("MenuItem13")), nullptr);
    EXPECT_EQ(form->area->subWindowList().size(), 2);
}

// Every menu item without a registered window reports that the function is not available and opens
// nothing; registering a factory is enough to make it open. The connection item always opens its
// built-in window, once however often it is chosen.
TEST_F(MainFormTest, UnbuiltWindowsSaySoAndTheConnectionWindowOpensOnce) {
    create();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Every item without a registered window says so; registering one is all it takes.
    form->registry().remove(QStringLiteral("N59"));
    for (const MenuRow &row : kMenu) {
        const QString name = QString::fromLatin1(row.name);
        // Skips separators, the window-menu items, which arrange windows and open none, and every
        // item that has a registered window.
        if (!row.handler || QByteArrayView(row.top) == "MenuItem30" || form->registry().contains(name))
            continue;
        SCOPED_TRACE(row.name);
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("该功能尚未提供"));
        form->menuItem(name)->trigger();
    }
    EXPECT_TRUE(form->area->subWindowList().isEmpty());
    form->registry().add<Probe>(QStringLiteral("N59"), WindowPattern::Once);
    form->menuItem(QStringLiteral("N59"))->trigger();
    EXPECT_EQ(form->area->subWindowList().size(), 1);
    form->area->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form->menuItem(QStringLiteral("N49"))->trigger();
    // Chosen twice, the connection item still yields a single sub-window holding a TFSetCon.
    form->menuItem(QStringLiteral("N49"))->trigger();
    ASSERT_EQ(form->area->subWindowList().size(), 1);
    EXPECT_NE(qobject_cast<TFSetCon *>(form->area->subWindowList().first()->widget()), nullptr);
}

// The exit item asks a yes/no question; declining keeps the frame and its open window, and a close
// answered yes returns true and then removes the sub-windows once their deletion is processed.
TEST_F(MainFormTest, ExitQuestionDefaultsToNoAndKeepsTheProgramOnNo) {
    create();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->menuItem(QStringLiteral("N49"))->trigger();
    {
        ScriptedMessages m;
        m.expect({MessageRequest::Channel::Dialog, KindInfoCancel, BtnYes | BtnNo, 1,
                  QStringLiteral("确定退出Lumvard码?"), false, 2});
        form->menuItem(QStringLiteral("MenuItem34"))->trigger();
    }
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->area->subWindowList().size(), 1);
    {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("确定退出Lumvard码?"), true);
        EXPECT_TRUE(form->close());
    }
    EXPECT_FALSE(form->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form->area->subWindowList().isEmpty());
}

// Leaving is recorded in the login log, under the operator who leaves (the super operator as itself);
// staying is not.
TEST_F(MainFormTest, LeavingIsLogged) {
    // Two rounds, a named operator and the super operator, each with one declined and one accepted
    // close; only the accepted close must leave one row.
    QStringList log;
    ASSERT_TRUE(BuildCreateStatements(kLoginLogTable, platform::Engine::SQLite, log));
    ASSERT_TRUE(dm.ExecScript(log));
    for (const QString &name : {QStringLiteral("张三"), QStringLiteral("SuperOper")}) {
        SCOPED_TRACE(name.toStdString());
        // Emptied each round so the row checked is this round's only one.
        dm.ExecCommand(QStringLiteral("delete from DLRZK"));
        AppContext().OperatorCode = QStringLiteral("1001");
        AppContext().OperatorName = name;
        create();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        {
            ScriptedMessages m;
            m.expectConfirm(QStringLiteral("确定退出Lumvard码?"), false);
            form->close();
        }
        {
            ScriptedMessages m;
            m.expectConfirm(QStringLiteral("确定退出Lumvard码?"), true);
            EXPECT_TRUE(form->close());
        }
        QSqlQuery q = dm.DBConn.run(QStringLiteral("select F114_03, F114_05, F114_04 from DLRZK"));
        ASSERT_TRUE(q.next());
        // The super operator is logged under kSuperOperatorCode instead of the context's code
        // 1001.
        EXPECT_EQ(q.value(0).toString(),
                  name == QLatin1String("SuperOper") ? kSuperOperatorCode : QStringLiteral("1001"));
        EXPECT_EQ(q.value(1).toString(), kLoginExit);
        // Each row also names the workstation it was written on.
        EXPECT_EQ(q.value(2).toString(), WorkstationName());
        EXPECT_FALSE(q.next());
    }
}

// Tiling places two windows side by side without overlap, cascading overlaps them, and arranging
// minimised ones lines them up along the bottom of the area without overlap.
TEST_F(MainFormTest, TileAndCascadeArrangeTheChildren) {
    create();
    form->registry().add<Probe>(QStringLiteral("N40"), WindowPattern::Once);
    form->registry().add<Probe>(QStringLiteral("N41"), WindowPattern::Once);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->menuItem(QStringLiteral("N40"))->trigger();
    form->menuItem(QStringLiteral("N41"))->trigger();
    QMdiSubWindow *a = form->registry().subWindow(QStringLiteral("N40"));
    QMdiSubWindow *b = form->registry().subWindow(QStringLiteral("N41"));
    form->menuItem(QStringLiteral("MenuItem31"))->trigger();
    EXPECT_FALSE(a->geometry().intersects(b->geometry()));
    form->menuItem(QStringLiteral("N38"))->trigger();
    EXPECT_TRUE(a->geometry().intersects(b->geometry()));
    // N39 arranges minimised windows, so both are minimised first.
    a->showMinimized();
    b->showMinimized();
    form->menuItem(QStringLiteral("N39"))->trigger();
    const QRect client = form->area->viewport()->rect();
    EXPECT_EQ(a->geometry().bottom(), client.bottom());
    EXPECT_EQ(b->geometry().bottom(), client.bottom());
    EXPECT_FALSE(a->geometry().intersects(b->geometry()));
}

} // namespace

namespace {

// A stand-in window whose layout needs `least` and that opens at `designed`; a fixed one cannot be
// resized at all.
WindowRegistry::Factory sized(QSize least, QSize designed, bool fixed = false) {
    // Builds a window whose inner widget, through the layout, gives it a minimum size of least,
    // and which opens at designed, or is fixed at designed when fixed is true.
    return [=](QWidget *parent) -> QWidget * {
        auto *w = new QWidget(parent);
        auto *inner = new QWidget(w);
        inner->setMinimumSize(least);
        auto *layout = new QVBoxLayout(w);
        layout->addWidget(inner);
        if (fixed)
            w->setFixedSize(designed);
        else
            w->resize(designed);
        return w;
    };
}

// Both corners inside means the whole rectangle is inside, since both are axis-aligned.
bool inside(const QRect &outer, const QRect &inner) {
    return outer.contains(inner.topLeft()) && outer.contains(inner.bottomRight());
}

// Five items that are registered with the same oversized factory in the arranging test.
const char *const kFive[] = {"N40", "N41", "MenuItem10", "N51", "MenuItem13"};

} // namespace

// Five windows whose layouts want more than a fifth of the area: tiling and cascading keep them
// inside the area, and the main window keeps its size (it used to grow past the screen).
TEST_F(MainFormTest, TileAndCascadeStayInsideTheAreaAndNeverGrowTheMainWindow) {
    create();
    for (const char *item : kFive)
        form->registry().add(QString::fromLatin1(item), WindowPattern::Once, sized({560, 420}, {640, 460}));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QSize before = form->size();
    const QSize available = form->screen()->availableSize();
    EXPECT_LE(before.width(), available.width());
    EXPECT_LE(before.height(), available.height());
    for (const char *item : kFive)
        form->menuItem(QString::fromLatin1(item))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(form->size(), before) << "opening windows";
    // One window maximised before arranging, so each arrangement must also restore it.
    form->registry().subWindow(QStringLiteral("N51"))->showMaximized();

    // Tiling, cascading, then tiling again: the second tiling starts from a cascade rather than
    // from opened windows.
    for (const char *arrange : {"MenuItem31", "N38", "MenuItem31"}) {
        SCOPED_TRACE(arrange);
        form->menuItem(QString::fromLatin1(arrange))->trigger();
        QApplication::processEvents();
        EXPECT_EQ(form->size(), before);
        const QRect client = form->area->viewport()->rect();
        QList<QRect> placed;
        for (QMdiSubWindow *sub : form->area->subWindowList()) {
            EXPECT_FALSE(sub->isMaximized());
            EXPECT_TRUE(inside(client, sub->geometry())) << sub->geometry().x() << "," << sub->geometry().y()
                                                         << " " << sub->width() << "x" << sub->height();
            placed << sub->geometry();
            EXPECT_GE(sub->widget()->width(), 560) << "never squeezed below what its layout needs";
            EXPECT_GE(sub->widget()->height(), 420);
        }
        // Only tiling promises no overlap; cascading overlaps by design.
        if (QByteArrayView(arrange) == "MenuItem31") {
            for (int i = 0; i < placed.size(); ++i)
                for (int j = i + 1; j < placed.size(); ++j)
                    EXPECT_FALSE(placed[i].intersects(placed[j])) << i << " and " << j;
        }
    }
}

// Opened while another window is maximised, a window keeps its frame and its designed size, centred;
// one larger than the area fits it, and its content grows and shrinks with it.
TEST_F(MainFormTest, AWindowOpensFramedCentredAndInsideWhileAnotherIsMaximised) {
    // With a Front window maximised, windows opened after it are framed, active, centred and
    // inside the area at their designed size; a fixed window keeps its size, and one larger than
    // the area is fitted to it with its content following later resizes.
    create();
    // PDA1 is Front, so it opens maximised and stays behind the others.
    form->registry().add<Probe>(QStringLiteral("PDA1"), WindowPattern::Front);
    // A fixed 324x225 window.
    form->registry().add(QStringLiteral("N59"), WindowPattern::Once, sized({100, 80}, {324, 225}, true));
    form->registry().add(QStringLiteral("N53"), WindowPattern::Once, sized({200, 150}, {593, 429}));
    // 1900x1200 is larger than the area, so it has to be fitted.
    form->registry().add(QStringLiteral("MenuItem25"), WindowPattern::Once, sized({300, 200}, {1900, 1200}));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->menuItem(QStringLiteral("PDA1"))->trigger();
    ASSERT_TRUE(form->registry().subWindow(QStringLiteral("PDA1"))->isMaximized());
    const QSize before = form->size();
    const QRect client = form->area->viewport()->rect();

    struct Case {
        const char *item;
        QSize content; // expected size of the window's content
    };
    // The last case has an invalid size, which selects the larger-than-area branch.
    const QList<Case> cases = {{"N59", {324, 225}}, {"N53", {593, 429}}, {"MenuItem25", {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        const QString item = QString::fromLatin1(c.item);
        form->menuItem(item)->trigger();
        QApplication::processEvents();
        QMdiSubWindow *sub = form->registry().subWindow(item);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(form->area->activeSubWindow(), sub);
        EXPECT_FALSE(sub->isMaximized());
        EXPECT_TRUE(inside(client, sub->geometry()));
        if (c.content.isValid()) {
            EXPECT_EQ(sub->widget()->size(), c.content);
            // Centred: as much room on the left as on the right, above as below.
            EXPECT_LE(qAbs(sub->geometry().left() - (client.right() - sub->geometry().right())), 1);
            EXPECT_LE(qAbs(sub->geometry().top() - (client.bottom() - sub->geometry().bottom())), 1);
        } else {
            EXPECT_EQ(sub->size(), client.size()) << "larger than the area: fits it";
            // The frame takes part of the 500 pixels, so the content ends up narrower than 500 but
            // wider than 400.
            sub->resize(500, 400);
            QApplication::processEvents();
            EXPECT_LT(sub->widget()->width(), 500);
            EXPECT_GT(sub->widget()->width(), 400) << "the content follows its window";
        }
    }
    EXPECT_TRUE(form->registry().subWindow(QStringLiteral("PDA1"))->isMaximized())
        << "stays maximised behind";
    EXPECT_EQ(form->size(), before);
}

// The "窗口" menu lists the open windows; choosing one brings it forward, a minimised one restored.
TEST_F(MainFormTest, WindowMenuListsTheOpenWindowsAndBringsOneForward) {
    create();
    form->registry().add<Probe>(QStringLiteral("N40"), WindowPattern::Once);
    form->registry().add<Probe>(QStringLiteral("N41"), WindowPattern::Once);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QMenu *menu = form->findChild<QMenu *>(QStringLiteral("MenuItem30Menu"));
    ASSERT_NE(menu, nullptr);
    // The menu rebuilds its window list when it is about to show, so the signal is emitted by hand
    // before reading the actions.
    auto listed = [&] {
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction *a : menu->actions())
            if (a->objectName().startsWith(QLatin1String("OpenWindow"))) texts << a->text();
        return texts;
    };
    EXPECT_TRUE(listed().isEmpty());
    form->menuItem(QStringLiteral("N40"))->trigger();
    form->menuItem(QStringLiteral("N41"))->trigger();
    form->registry().subWindow(QStringLiteral("N40"))->setWindowTitle(QStringLiteral("添加新客房"));
    form->registry().subWindow(QStringLiteral("N41"))->setWindowTitle(QStringLiteral("删除旧客房"));
    // Entries are numbered in opening order with a mnemonic prefix, followed by each window's
    // title.
    EXPECT_EQ(listed(), QStringList({QStringLiteral("&1 添加新客房"), QStringLiteral("&2 删除旧客房")}));
    // The last opened window is the active one and its entry is checked.
    EXPECT_TRUE(menu->findChild<QAction *>(QStringLiteral("OpenWindow2"))->isChecked()) << "the active one";
    QMdiSubWindow *first = form->registry().subWindow(QStringLiteral("N40"));
    first->showMinimized();
    // Rebuilds the list after minimising, so the entry triggered next belongs to the current list.
    listed();
    menu->findChild<QAction *>(QStringLiteral("OpenWindow1"))->trigger();
    EXPECT_EQ(form->area->activeSubWindow(), first);
    EXPECT_FALSE(first->isMinimized());

    form->registry().subWindow(QStringLiteral("N41"))->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A closed window drops out of the list once its deletion is processed.
    EXPECT_EQ(listed(), QStringList({QStringLiteral("&1 添加新客房")}));
}

// "帮助" shows the guide in a window of the frame; without any guide it says so.
TEST_F(MainFormTest, HelpShowsTheGuideInsideTheProgram) {
    // With a guide folder holding an index, help opens the guide in a sub-window of the frame and
    // raises no message; with a folder lacking one, it reports that and opens nothing.
    QTemporaryDir guide;
    {
        QFile index(QDir(guide.path()).filePath(QStringLiteral("index.html")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        // A minimal index whose body text is checked in the help browser.
        index.write("<html><head><title>使用说明</title></head><body>登录</body></html>");
    }
    setGuideFolders(QStringList{guide.path()});
    create();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    {
        // No message is expected while the guide opens.
        ScriptedMessages none;
        form->menuItem(QStringLiteral("MenuItem32"))->trigger();
    }
    auto *help = qobject_cast<TFHelp *>(form->registry().window(QStringLiteral("MenuItem32")));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(form->area->activeSubWindow()->widget(), help);
    EXPECT_TRUE(help->HelpBrowser->toPlainText().contains(QStringLiteral("登录")));
    form->area->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    setGuideFolders(QStringList{programDir.path()}); // no guide there
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("没有找到帮助文件!"));
        form->menuItem(QStringLiteral("MenuItem32"))->trigger();
    }
    EXPECT_TRUE(form->area->subWindowList().isEmpty());
    // Hands guide lookup back to its default before the test ends.
    setGuideFolders(std::nullopt);
}
