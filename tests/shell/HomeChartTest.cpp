// The desk's home: after the login "房态日历" opens maximised on today, for an operator who has it, unless
// the workstation's configuration switches it off; the main window shows first.
#include "shell/ShellFixture.h"

#include "bookings/RoomChart.h"
#include "data/AppContext.h"
#include "foundation/Clock.h"
#include "shell/Main.h"
#include "support/ShowWindow.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QMdiSubWindow>
#include <QTemporaryDir>

using namespace lumvard;
using namespace lumvard::shell;
using namespace lumvard::test;

namespace {

class HomeChartTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // The room, status, booking and guest tables the chart reads; FJK gets one room so the
        // chart has a row to place.
        ASSERT_TRUE(CreateTables(dm, platform::Engine::SQLite,
                                 {QStringLiteral("FJK"), QStringLiteral("LCK"), QStringLiteral("LBK"),
                                  QStringLiteral("RZK"), QStringLiteral("YDDK"), QStringLiteral("KRYDK")}));
        // Room 0101 is the row whose first cell the test locates on the clock's day.
        ASSERT_TRUE(
            dm.ExecCommand(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                                          "values ('0101', '标准间', '一楼', '空房间', 180)")));
        ASSERT_TRUE(programDir.isValid());
        // The main window reads its background pictures from MainImg, so the folder must exist
        // even if empty.
        QDir(programDir.path()).mkpath(QStringLiteral("MainImg"));
        AppContextRecord &ctx = AppContext();
        ctx.ProgramDir = programDir.path() + QLatin1Char('/');
        ctx.DbType = QStringLiteral("Access");
        ctx.OperatorCode = QStringLiteral("1001");
        ctx.OperatorId = 1001;
    }
    void TearDown() override {
        form.reset();
        ShellFixture::TearDown();
    }
    // Logs in as the main program does; returns the chart's sub-window once the events ran, or nullptr.
    QMdiSubWindow *logIn() {
        form = std::make_unique<TMainForm>(dm);
        form->show();
        // openHome only queues the chart; it opens after the window is shown, which the check
        // below relies on.
        form->openHome();
        EXPECT_EQ(form->registry().subWindow(QStringLiteral("NRoomChart")),
                  nullptr); // not yet: after the show
        // Several passes of the event queue give the queued opening time to run before the
        // registry is asked again.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        return form->registry().subWindow(QStringLiteral("NRoomChart"));
    }
    QTemporaryDir programDir;
    // Fixes the clock, so the chart's first day must equal this day.
    ScopedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    std::unique_ptr<TMainForm> form;
};

TEST_F(HomeChartTest, TheChartOpensMaximisedOnTodayForAnOperatorWhoHasIt) {
    // Rights are a list of window captions separated by semicolons; this one includes the chart's.
    addOperators({{1001, QStringLiteral("张三"), QStringLiteral("x"), QStringLiteral("房态日历;入住登记;")}});
    AppContext().OperatorName = QStringLiteral("张三");
    QMdiSubWindow *home = logIn();
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->isMaximized());
    auto *chart = qobject_cast<bookings::TFRoomChart *>(home->widget());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->DTFrom->date(), QDate(2026, 12, 14));
    // Today's column is the first, in view.
    EXPECT_EQ(chart->ChartView->columnAt(1), 0);
    // Room 0101 on the clock's day sits in column 0, and the view's first visible column is 0, so
    // today is in view.
    EXPECT_EQ(chart->cellOf(QStringLiteral("0101"), QDate(2026, 12, 14)).column(), 0);
}

// Three logins in a row: an operator without the chart's right; the super operator with
// ChartAtLogin off; the super operator with it on. Only the last yields the chart, so the right
// and the workstation switch each block it alone.
TEST_F(HomeChartTest, NoChartWithoutItsRightOrWhenTheWorkstationSwitchesItOff) {
    addOperators({{1001, QStringLiteral("张三"), QStringLiteral("x"), QStringLiteral("入住登记;")}});
    AppContext().OperatorName = QStringLiteral("张三");
    EXPECT_EQ(logIn(), nullptr);
    // Each login builds a new main window, so the previous one is destroyed first.
    form.reset();
    AppContext().OperatorName = QStringLiteral("SuperOper");
    AppContext().ChartAtLogin = false;
    EXPECT_EQ(logIn(), nullptr);
    form.reset();
    AppContext().ChartAtLogin = true;
    EXPECT_NE(logIn(), nullptr);
}

} // namespace
