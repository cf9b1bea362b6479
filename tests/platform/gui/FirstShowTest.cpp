#include "platform/gui/FirstShow.h"
#include "support/MdiHost.h"

#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>

using namespace lumvard;

namespace {

// Counts the shows the window gets from the frame, so that the test sees the moves really show it
// again.
class CountingWindow : public QWidget {
public:
    int shows = 0;

protected:
    bool event(QEvent *e) override {
        if (e->type() == QEvent::Show && !e->spontaneous()) ++shows;
        return QWidget::event(e);
    }
};

TEST(FirstShow, RunsOnceWhileTheFrameShowsTheWindowAgain) {
    test::MdiHost host;
    auto w = std::make_unique<CountingWindow>();
    int runs = 0;
    auto *guard = new platform::FirstShow(w.get(), [&] { ++runs; });
    EXPECT_EQ(runs, 0); // nothing before the window is shown
    ASSERT_NE(host.adopt(w.get()), nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(guard->done());
    const int before = w->shows;
    host.cycle(w.get());
    host.cycle(w.get());
    EXPECT_GE(w->shows - before, 6); // restore, maximise and the switch back, twice
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(w->property(platform::kFirstShowRuns).toInt(), 1); // what the window tests read
    w->hide();
    w->show();
    EXPECT_EQ(runs, 1);
}

TEST(FirstShow, TopLevelWindowRunsOnItsFirstShow) {
    QWidget w;
    int runs = 0;
    platform::OnFirstShow(&w, [&] { ++runs; });
    ASSERT_TRUE(test::showAndActivate(&w));
    w.showMinimized();
    w.showNormal();
    test::MdiHost::settle();
    EXPECT_EQ(runs, 1);
}

} // namespace
