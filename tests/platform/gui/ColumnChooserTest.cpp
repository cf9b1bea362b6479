// The column chooser of a list belongs to the list's window in the MDI frame: it goes behind with the
// window and comes back with it, instead of floating over the window brought forward.
#include "platform/gui/DataGrid.h"

#include "support/MdiHost.h"

#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace lumvard;
using namespace lumvard::platform;

namespace {

// The grid's window is adopted into an MDI area that also holds another sub-window, so activation
// can move between the two.
TEST(ColumnChooser, FollowsItsWindowInTheFrame) {
    auto window = std::make_unique<QWidget>();
    auto *grid = new DataGrid(window.get());
    grid->setColumns({{QStringLiteral("F103_01"), QStringLiteral("房间号"), 60},
                      {QStringLiteral("F103_02"), QStringLiteral("类别"), 70}});
    (new QVBoxLayout(window.get()))->addWidget(grid);
    window->resize(400, 300);
    test::MdiHost host;
    QMdiSubWindow *sub = host.adopt(window.get());
    ASSERT_NE(sub, nullptr);
    QMdiSubWindow *other = nullptr;
    // Picks whichever sub-window is not the grid's.
    for (QMdiSubWindow *s : host.area()->subWindowList())
        if (s != sub) other = s;
    ASSERT_NE(other, nullptr);

    // The chooser is shown while its window is active. Each step below then changes the frame and
    // checks whether the chooser is visible once events have settled.
    QDialog *chooser = grid->showColumnChooser();
    EXPECT_TRUE(chooser->isVisible());
    struct Step {
        const char *what;
        std::function<void()> act;
        bool shown;
    };
    const Step steps[] = {
        {"another window forward", [&] { host.area()->setActiveSubWindow(other); }, false},
        {"its window forward again", [&] { host.area()->setActiveSubWindow(sub); }, true},
        {"its window minimised", [&] { sub->showMinimized(); }, false},
        {"its window restored",
         [&] {
             sub->showNormal();
             host.area()->setActiveSubWindow(sub);
         },
         true},
        {"closed by the operator", [&] { chooser->close(); }, false},
        {"away and back: stays closed",
         [&] {
             host.area()->setActiveSubWindow(other);
             // Settling between the two activations lets the chooser react to both changes, so the
             // step shows that a closed chooser does not come back.
             test::MdiHost::settle();
             host.area()->setActiveSubWindow(sub);
         },
         false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        test::MdiHost::settle();
        EXPECT_EQ(chooser->isVisible(), s.shown);
    }
    // Asking again returns the same dialog, which shows again even after the operator closed it.
    EXPECT_EQ(grid->showColumnChooser(), chooser);
    EXPECT_TRUE(chooser->isVisible());
}

} // namespace
