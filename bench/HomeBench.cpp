// The room chart as the desk's home, on the calendar figures' house (200 rooms, five years of stays):
//  - login_to_chart_ms: from the main window's creation after the login to the chart of 31 days painted
//    inside it, maximised (TMainForm::openHome);
//  - main_window_ms: the same main window, empty, painted;
//  - chart_read_ms: the chart's own read of those 31 days (the rooms' nights, the marks, the clean
//    states) put into its model;
//  - login_to_chart_ratio: login_to_chart_ms ÷ (main_window_ms + chart_read_ms); opening the chart
//    after the main window must add little beyond its read.
// On SQLite, with the clock on the 31st night before the last.
#include "bookings/RoomChartModel.h"
#include "data/AppContext.h"
#include "data/DM.h"
#include "data/SqlCreateTable.h"
#include "data/calendar/ChartMarks.h"
#include "data/calendar/RoomChart.h"
#include "data/housekeeping/CleanState.h"
#include "foundation/Clock.h"
#include "platform/Command.h"
#include "shell/Main.h"

#include "Bench.h"
#include "BenchTools.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMdiArea>
#include <QTemporaryDir>
#include <memory>

using namespace lumvard;
using namespace lumvard::bench;

namespace {

const QDate kToday(2026, 12, 1); // the five years end on 2026-12-31

// Watches for the first paint of a widget whose parent has the given object name (the chart's or the
// main window's client area's viewport).
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QString parentName)
        : m_parentName(std::move(parentName)) {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->parent() &&
            watched->parent()->objectName() == m_parentName)
            m_painted = true;
        return false;
    }

private:
    QString m_parentName;
    bool m_painted = false;
};

// Runs the event loop until the watch saw its paint; ends the program after ten seconds without.
void waitForPaint(const PaintWatch &watch, const char *what) {
    QElapsedTimer limit;
    limit.start();
    while (!watch.painted()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (limit.elapsed() > 10000) fail("home", std::string(what) + " never painted");
    }
}

// The main window from its creation to its first paint, with the chart as its home or without.
double mainWindowUntilPainted(TFDM &dm, bool chart) {
    AppContext().ChartAtLogin = chart;
    QElapsedTimer t;
    t.start();
    PaintWatch watch(chart ? QStringLiteral("ChartView") : QStringLiteral("MdiArea"));
    auto form = std::make_unique<shell::TMainForm>(dm);
    form->area->setObjectName(QStringLiteral("MdiArea"));
    form->resize(1366, 768);
    form->show();
    form->openHome();
    waitForPaint(watch, chart ? "the chart" : "the main window");
    const double ms = msOf(t);
    if (chart) {
        QWidget *home = form->registry().window(QStringLiteral("NRoomChart"));
        auto *view = home ? home->findChild<QAbstractItemView *>(QStringLiteral("ChartView")) : nullptr;
        if (!view || view->model()->rowCount() < 201 || view->model()->columnCount() != 31)
            fail("home", "the chart is not the house's 200 rooms by 31 days");
    }
    form.reset();
    QApplication::processEvents();
    return ms;
}

double chartRead(platform::Connection &conn) {
    QElapsedTimer t;
    t.start();
    bookings::RoomChartModel model;
    model.setChart(ReadRoomChart(conn, kToday, 31), kToday, ReadChartMarks(conn, kToday),
                   housekeeping::CleanStates(conn));
    const double ms = msOf(t);
    if (model.chart().rooms.size() != 200) fail("home", "the read found no 200 rooms");
    return ms;
}

} // namespace

void lumvard::bench::runHomeBench() {
    QTemporaryDir dir;
    if (!dir.isValid()) fail("home", "no temporary folder");
    TFDM dm;
    openNewSqlite(dm.DBConn, dir.filePath(QStringLiteral("home.db")));
    fillFiveYearsOfStays(dm.DBConn);
    for (const char *table : {"LBK", "QJZTK", "SKLSK", "XFRZK"}) {
        QStringList statements;
        BuildCreateStatements(QString::fromLatin1(table), dm.DBConn.engine(), statements);
        for (const QString &sql : statements)
            platform::Command::run(dm.DBConn, sql);
    }
    platform::Command::run(dm.DBConn,
                           QStringLiteral("insert into LBK (F102_01, F102_02) values ('01', '标准间')"));
    AppContextRecord &ctx = AppContext();
    ctx.ProgramDir = dir.path() + QLatin1Char('/');
    ctx.DbType = QStringLiteral("Access");
    ctx.OperatorName = QStringLiteral("SuperOper");
    ScopedClock clock(QDateTime(kToday, QTime(9, 0)));

    // A first round warms the caches (fonts, styles, statements); the best of three counts.
    mainWindowUntilPainted(dm, true);
    const double main = bestOf(3, [&] { return mainWindowUntilPainted(dm, false); });
    const double read = bestOf(3, [&] { return chartRead(dm.DBConn); });
    const double home = bestOf(3, [&] { return mainWindowUntilPainted(dm, true); });
    figure("main_window_ms", main);
    figure("chart_read_ms", read);
    figure("login_to_chart_ms", home);
    figure("login_to_chart_ratio", home / (main + read));
}
