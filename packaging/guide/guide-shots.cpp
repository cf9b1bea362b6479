// lumvard-guide-shots OUTDIR — the pictures of the user guide, taken from the program itself: the
// main window on the program directory's database (LUMVARD_PROGRAM_DIR, the demo installation of
// scripts/guide-pictures.sh), logged in as the super operator, with one window of the guest's road
// after another opened from the menu and its first room picked, as an operator would see them. First
// of all the desk's home: the room chart as the login leaves it, at 1366×768, with a stay's menu open.
#include "bookings/RoomChart.h"
#include "bookings/RoomChartModel.h"
#include "data/AppContext.h"
#include "data/DM.h"
#include "foundation/Clock.h"
#include "foundation/XFuncs.h"
#include "shell/Main.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTextStream>

using namespace lumvard;

namespace {

void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(50);
    }
}

// Picks the first room of the window's room list the way the operator does: a double click.
void pickFirstRoom(QWidget *window) {
    auto *grid = window ? window->findChild<QAbstractItemView *>(QStringLiteral("FJGrid")) : nullptr;
    if (!grid || !grid->model() || grid->model()->rowCount() == 0) return;
    const QModelIndex first = grid->model()->index(0, 0);
    grid->setCurrentIndex(first);
    emit grid->doubleClicked(first);
}

// The checkout with the first room of "房间号:" chosen, as the operator chooses it.
void chooseFirstRoom(QWidget *window) {
    auto *rooms = window->findChild<QComboBox *>(QStringLiteral("FJHCombox"));
    if (rooms && rooms->count() > 0) rooms->setCurrentIndex(0);
}

// The figures of last month, scrolled to its last days and the total row under them.
void lastMonth(QWidget *window) {
    const QDate first = QDate(Today().year(), Today().month(), 1).addMonths(-1);
    auto *from = window->findChild<QDateEdit *>(QStringLiteral("DTP1"));
    auto *to = window->findChild<QDateEdit *>(QStringLiteral("DTP2"));
    auto *query = window->findChild<QAbstractButton *>(QStringLiteral("BQuery"));
    auto *grid = window->findChild<QAbstractItemView *>(QStringLiteral("KpiGrid"));
    if (!from || !to || !query || !grid) return;
    from->setDate(first);
    to->setDate(first.addMonths(1).addDays(-1));
    query->click();
    grid->scrollToBottom();
}

// The login's home: the main window at 1366×768 with "房态日历" maximised in it, the first stay of today
// selected and its menu open (painted onto the picture: a menu is a window of its own).
void homeShot(const QDir &out, TFDM &dm) {
    shell::TMainForm main(dm);
    main.resize(1366, 768);
    main.show();
    main.openHome();
    settle();
    auto *chart = qobject_cast<bookings::TFRoomChart *>(main.registry().window(QStringLiteral("NRoomChart")));
    QPixmap picture;
    if (chart) {
        const bookings::RoomChartModel *model = chart->model();
        for (int row = model->firstRoomRow(); row < model->rowCount(); ++row) {
            const QModelIndex today = model->index(row, 0);
            if (today.data(Qt::UserRole).toString() != QStringLiteral("入住")) continue;
            chart->ChartView->setCurrentIndex(today);
            chart->ChartView->scrollTo(today);
            settle();
            std::unique_ptr<QMenu> menu(chart->contextMenuFor({today}));
            const QRect cell = chart->ChartView->visualRect(today);
            const QPoint at = chart->ChartView->viewport()->mapTo(&main, cell.center());
            picture = main.grab();
            if (menu) {
                menu->ensurePolished();
                menu->adjustSize();
                QPainter(&picture).drawPixmap(at, menu->grab());
            }
            break;
        }
    }
    if (picture.isNull()) picture = main.grab();
    picture.save(out.filePath(QStringLiteral("home-chart.png")));
    if (QMdiSubWindow *sub = main.registry().subWindow(QStringLiteral("NRoomChart"))) sub->close();
    settle();
}

// The first guest due noted "保留到明天", as the operator notes a decision before closing the day.
void keepFirstArrival(QWidget *window) {
    auto *due = window->findChild<QAbstractItemView *>(QStringLiteral("ArriveGrid"));
    auto *keep = window->findChild<QAbstractButton *>(QStringLiteral("BKeep"));
    if (!due || !keep || !due->model() || due->model()->rowCount() == 0) return;
    due->selectionModel()->select(due->model()->index(0, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    due->setCurrentIndex(due->model()->index(0, 0));
    keep->click();
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: lumvard-guide-shots OUTDIR" << Qt::endl;
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("."));
    initProgramDir();
    std::unique_ptr<TFDM> dm = TFDM::create({});
    AppContext().OperatorName = QStringLiteral("SuperOper");
    AppContext().LoggedIn = true;

    homeShot(out, *dm);
    AppContext().ChartAtLogin = false; // the other pictures start from the bare main window
    shell::TMainForm main(*dm);
    main.resize(1180, 760);
    main.show();
    settle();
    main.grab().save(out.filePath(QStringLiteral("main.png")));

    // Each window as the operator first meets it: a room picked in the sales windows, "查询" pressed
    // in the lists, reports and charts (on the demo history they all have rows).
    struct Shot {
        const char *item;
        const char *file;
        bool pick;
        const char *press = nullptr;             // object name of the button to press after opening
        void (*then)(QWidget *window) = nullptr; // what the operator does next
    } shots[] = {
        {"N40", "rooms-add.png", false},
        {"MenuItem13", "road-1-reserve.png", true},
        {"MenuItem14", "road-2-takeup.png", true},
        {"MenuItem17", "checkin.png", true},
        {"N4", "road-3-deposit.png", true},
        {"N2", "road-4-checkout.png", false, nullptr, chooseFirstRoom},
        {"N51", "rooms-query.png", false},
        {"MenuItem10", "rooms-edit.png", false},
        {"N43", "query-reservations.png", false, "BQuery"},
        {"NAdvBook", "advance-booking.png", true},
        {"NAdvQuery", "query-bookings.png", false, "BQuery"},
        {"NArrivals", "arrivals.png", false},
        {"NRoomChart", "room-calendar.png", false},
        {"NClean", "housekeeping.png", false},
        {"N44", "query-checkins.png", false, "BQuery"},
        {"N47", "journal-income.png", false, "BQuery"},
        {"PDA1", "report-day-reservations.png", false, "TeThemeButton1"},
        {"N50", "report-period-income.png", false, "TeThemeButton1"},
        {"N53", "chart-rooms.png", false, "TeThemeButton1"},
        {"N54", "chart-days.png", false, "TeThemeButton1"},
        {"N55", "chart-months.png", false, "TeThemeButton1"},
        {"NKpi", "kpi.png", false, nullptr, lastMonth},
        {"NNightAudit", "night-audit.png", false, nullptr, keepFirstArrival},
        {"N57", "operators.png", false},
        {"N59", "backup.png", false},
    };
    int written = 1;
    for (const Shot &shot : shots) {
        QAction *action = main.menuItem(QString::fromLatin1(shot.item));
        if (!action) continue;
        action->trigger();
        settle();
        QMdiSubWindow *sub = main.area->activeSubWindow();
        if (!sub) continue;
        if (!sub->isMaximized()) sub->move(10, 10); // a maximised window fills the area as it is
        if (shot.pick) pickFirstRoom(sub->widget());
        if (shot.press) {
            if (auto *button = sub->widget()->findChild<QAbstractButton *>(QString::fromLatin1(shot.press)))
                button->click();
        }
        if (shot.then) shot.then(sub->widget());
        settle();
        main.grab().save(out.filePath(QString::fromLatin1(shot.file)));
        ++written;
        sub->close();
        settle();
    }
    QTextStream(stdout) << written << " pictures in " << out.absolutePath() << Qt::endl;
    return 0;
}
