// Every window of the main menu, moved about in the MDI frame while an entry is half done: minimised,
// restored, maximised, switched away from and back to while maximised, and restored. Each of those
// shows the window again; none may throw away what was entered, ask or tell anything, or run the
// window's first-show work a second time.
#include "data/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/gui/HelpFile.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/FirstShow.h"
#include "shell/Main.h"
#include "support/DataModuleTest.h"
#include "support/Login.h"
#include "support/MdiHost.h"
#include "support/ScriptedMessages.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace lumvard;

namespace {

// What the operator left half done in a window, and whether it is still there.
struct HalfDone {
    QString what;
    std::function<bool()> survived;
};

template <class W> QList<W *> usable(QWidget *window) {
    QList<W *> out;
    for (W *w : window->findChildren<W *>())
        if (w->isVisible() && w->isEnabled()) out << w;
    return out;
}

// Types into the first field open for typing; else ticks the first box; else moves the selection of
// the first grid, list or table with rows to choose from.
HalfDone leaveHalfDone(QWidget *window) {
    for (QLineEdit *e : usable<QLineEdit>(window)) {
        QWidget *owner = e->parentWidget();
        if (e->isReadOnly() || qobject_cast<QComboBox *>(owner) || qobject_cast<QAbstractSpinBox *>(owner))
            continue;
        e->setFocus();
        QTest::keyClicks(e, QStringLiteral("1")); // passes as a number, a rate, a name or a code
        const QString text = e->text();
        const QPointer<QLineEdit> field(e);
        return {QStringLiteral("typed into ") + e->objectName(),
                [field, text] { return field && field->text() == text; }};
    }
    for (QCheckBox *b : usable<QCheckBox>(window)) {
        b->click();
        const bool checked = b->isChecked();
        const QPointer<QCheckBox> box(b);
        return {QStringLiteral("ticked ") + b->text(),
                [box, checked] { return box && box->isChecked() == checked; }};
    }
    for (platform::DataGrid *g : usable<platform::DataGrid>(window)) {
        if (g->gridRowCount() < 2) continue;
        const int row = g->gridRowCount() - 1;
        g->setCurrentIndex(g->model()->index(row, 0));
        const QPointer<platform::DataGrid> grid(g);
        return {QStringLiteral("moved the grid ") + g->objectName(),
                [grid, row] { return grid && grid->currentIndex().row() == row; }};
    }
    for (QListWidget *l : usable<QListWidget>(window)) {
        if (l->count() < 2) continue;
        const int row = l->count() - 1;
        l->setCurrentRow(row);
        const QPointer<QListWidget> list(l);
        return {QStringLiteral("moved the list ") + l->objectName(),
                [list, row] { return list && list->currentRow() == row; }};
    }
    for (QTableWidget *t : usable<QTableWidget>(window)) {
        if (t->rowCount() < 2) continue;
        const int row = t->rowCount() - 1;
        t->selectRow(row);
        const QPointer<QTableWidget> table(t);
        return {QStringLiteral("highlighted a row of ") + t->objectName(),
                [table, row] { return table && table->currentRow() == row; }};
    }
    return {QStringLiteral("nothing to enter"), [] { return true; }};
}

// A small hotel of every table: floors, categories, rooms free, occupied and reserved, one open
// check-in, one open reservation, a settlement and the logged-in operator with every right (a window
// that reads its right when it opens, "夜审", finds it).
class WindowCycleTest : public test::DataModuleTest {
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
        ctx.OperatorCode = QStringLiteral("1001");
        ctx.OperatorId = 1001;
        ctx.OperatorName = QStringLiteral("张三");
        ctx.LoggedIn = true;
        clock = std::make_unique<ScopedClock>(QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
        openWith({QStringLiteral("CZYK"), QStringLiteral("LCK"), QStringLiteral("LBK"), QStringLiteral("FJK"),
                  QStringLiteral("RZK"), QStringLiteral("KRXFK"), QStringLiteral("KRYDK"),
                  QStringLiteral("JLXGK"), QStringLiteral("YDDK"), QStringLiteral("DLRZK"),
                  QStringLiteral("XFXMK"), QStringLiteral("JBJLK"), QStringLiteral("LKDJK"),
                  QStringLiteral("YYRK")});
        if (HasFatalFailure()) return;
        run(QStringLiteral("insert into XFXMK (F113_01, F113_02, F113_03) values ('001', '洗衣', 30)"));
        run(QStringLiteral("insert into CZYK (F107_01, F107_02, F107_03, F107_04) values "
                           "(1001, '张三', 'pw', :all), (1002, '李四', '', '')"),
            {{QStringLiteral("all"), test::EveryRight()}});
        run(QStringLiteral("insert into LCK (F101_01, F101_02) values ('001', '一楼'), ('002', '二楼')"));
        run(QStringLiteral("insert into LBK (F102_01, F102_02) values ('001', '标准间'), ('002', '套房')"));
        run(QStringLiteral(
            "insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) values "
            "('0101', '标准间', '一楼', '空房间', 180), ('0102', '标准间', '一楼', '入住房', 180), "
            "('0201', '套房', '二楼', '预定房', 380), ('0202', '套房', '二楼', '空房间', 380)"));
        run(QStringLiteral(
            "insert into RZK (F104_01, F104_02, F104_03, F104_04, F104_05, F104_06, F104_07, "
            "F104_08, F104_09, F104_14, F104_15, F104_16) values ('00000001', '0102', '标准间', "
            "180, 1, 180, 100, 280, '王五', '1001', '2024-05-19 09:00:00', '否')"));
        run(QStringLiteral(
            "insert into KRYDK (F106_01, F106_02, F106_03, F106_04, F106_08, F106_10, F106_11, "
            "F106_13) values ('00000001', '散客', '0201', '赵六', 50, '1001', "
            "'2024-05-19 11:00:00', '否')"));
        run(QStringLiteral(
            "insert into KRXFK (F105_01, F105_02, F105_03, F105_05, F105_06, F105_07, F105_08, "
            "F105_09, F105_10, F105_11) values ('00000001', '0101', '标准间', 180, 1, 180, '1001', "
            "'2024-05-18 12:00:00', '2024-05-18 00:00:00', '2024-05')"));
        // Two bookings of 0202 due (one yesterday, not arrived; one today), the arrivals list has rows to
        // move between and 0101 stays free tonight; the open stay's night and the reservation's.
        run(QStringLiteral("insert into YDDK (F109_01, F109_02, F109_03, F109_04, F109_10, F109_11, F109_13) "
                           "values ('00000001', '0202', '2024-05-19', '孙八', '2024-05-20', '预订', "
                           "'2024-05-10 09:00:00'), ('00000002', '0202', '2024-05-20', '周九', '2024-05-21', "
                           "'预订', '2024-05-11 09:00:00')"));
        run(QStringLiteral(
            "insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values "
            "('0202', '2024-05-19', '预订', '00000001'), ('0202', '2024-05-20', '预订', '00000002'), "
            "('0102', '2024-05-19', '入住', '00000001'), ('0201', '2024-05-20', '预定', '00000001')"));
        main = std::make_unique<shell::TMainForm>(*dm); // the menu the rights tree is built from
    }
    void TearDown() override {
        host.reset();
        main.reset();
        clock.reset();
        resetAppContext();
        DataModuleTest::TearDown();
    }

    QTemporaryDir dir;
    std::unique_ptr<ScopedClock> clock;
    std::unique_ptr<shell::TMainForm> main;
    std::unique_ptr<test::MdiHost> host;
};

TEST_P(WindowCycleTest, EveryMenuWindowKeepsAHalfDoneEntryThroughMinimiseRestoreMaximiseAndSwitch) {
    host = std::make_unique<test::MdiHost>();
    ASSERT_TRUE(test::showAndActivate(host->area()));
    shell::WindowRegistry registry(host->area());
    shell::registerBusinessWindows(registry);
    const QStringList items = registry.items();
    ASSERT_FALSE(items.isEmpty());
    for (const QString &item : items) {
        test::ScriptedMessages none; // any question or message fails the window
        QWidget *window = registry.open(item);
        ASSERT_NE(window, nullptr) << item.toStdString();
        SCOPED_TRACE((item + QLatin1Char(' ') + window->objectName()).toStdString());
        test::MdiHost::settle();
        const HalfDone entry = leaveHalfDone(window);
        SCOPED_TRACE(entry.what.toStdString());
        host->cycle(window);
        EXPECT_TRUE(entry.survived());
        EXPECT_EQ(host->area()->activeSubWindow(), registry.subWindow(item));
        const QVariant firstShows = window->property(platform::kFirstShowRuns);
        if (firstShows.isValid()) {
            EXPECT_EQ(firstShows.toInt(), 1);
        }
        if (HasFailure()) break; // one window's fault at a time
        // Freed without closing: closing may rightly ask about the entry left half done.
        delete registry.subWindow(item);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Every button the user guide tells the operator to press ("按“登记”") is a button of some window.
TEST_P(WindowCycleTest, TheGuideNamesOnlyButtonsThatExist) {
    host = std::make_unique<test::MdiHost>();
    ASSERT_TRUE(test::showAndActivate(host->area()));
    shell::WindowRegistry registry(host->area());
    shell::registerBusinessWindows(registry);
    QSet<QString> captions;
    for (const QString &item : registry.items()) {
        test::ScriptedMessages none;
        QWidget *window = registry.open(item);
        ASSERT_NE(window, nullptr) << item.toStdString();
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            captions << QString(b->text()).remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
        delete registry.subWindow(item);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const QString index = HelpFilePath();
    ASSERT_TRUE(index.endsWith(QLatin1String("index.html"))) << index.toStdString();
    const QDir guide = QFileInfo(index).dir();
    int named = 0;
    for (const QString &page : guide.entryList({QStringLiteral("*.html")})) {
        QFile f(guide.filePath(page));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QRegularExpressionMatchIterator it =
            QRegularExpression(QStringLiteral("按“([^”]+)”")).globalMatch(text);
        while (it.hasNext()) {
            const QString button = it.next().captured(1);
            ++named;
            EXPECT_TRUE(captions.contains(button))
                << page.toStdString() << ": 按“" << button.toStdString() << "”";
        }
    }
    EXPECT_GT(named, 10);
}

// Money shown in any grid of any window shows its cents (268.50, not 268.5).
TEST_P(WindowCycleTest, EveryGridShowsMoneyToTheCent) {
    for (const char *sql : {"update FJK set F103_05=268.5",
                            "update RZK set F104_04=268.5, F104_06=268.5, "
                            "F104_07=268.5, F104_08=537",
                            "update KRYDK set F106_08=268.5", "update KRXFK set F105_05=268.5, F105_07=268.5",
                            "update YDDK set F109_09=268.5, F109_16=268.5"})
        run(QString::fromLatin1(sql));
    const QStringList money = {"F103_05", "F104_04", "F104_06", "F104_07", "F104_08",
                               "F105_05", "F105_07", "F106_08", "F109_09", "F109_16"};
    const QRegularExpression cents(QStringLiteral("^-?\\d+\\.\\d\\d$"));
    host = std::make_unique<test::MdiHost>();
    ASSERT_TRUE(test::showAndActivate(host->area()));
    shell::WindowRegistry registry(host->area());
    shell::registerBusinessWindows(registry);
    QStringList checked;
    for (const QString &item : registry.items()) {
        test::ScriptedMessages none;
        QWidget *window = registry.open(item);
        ASSERT_NE(window, nullptr) << item.toStdString();
        test::MdiHost::settle();
        if (auto *query = window->findChild<QAbstractButton *>(QStringLiteral("BQuery"))) query->click();
        for (platform::DataGrid *g : window->findChildren<platform::DataGrid *>())
            for (const QString &field : money) {
                if (g->columnOfField(field) < 0) continue;
                for (int r = 0; r < g->gridRowCount(); ++r) {
                    if (g->isGroupRow(r)) continue;
                    const QString text = g->cellText(r, field);
                    EXPECT_TRUE(text.isEmpty() || cents.match(text).hasMatch())
                        << window->objectName().toStdString() << " " << field.toStdString() << " "
                        << text.toStdString();
                    if (!text.isEmpty() && !checked.contains(window->objectName()))
                        checked << window->objectName();
                }
            }
        delete registry.subWindow(item);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The room lists, the sales windows' lists, the queries and the journal editors all took part.
    for (const char *w : {"TFqueryroom", "TFdelroom", "TFeditroom", "TFDJroom", "TFBJYJ", "TFKFDJCX",
                          "TFeditrzls", "TFEdittfls", "TFEditydls", "TFAdvBook", "TFAdvQuery", "TFArrivals"})
        EXPECT_TRUE(checked.contains(QString::fromLatin1(w))) << w << " " << checked.join(u' ').toStdString();
}

// On a 1366×768 screen, the main window maximised (its title bar takes 30 pixels), every window of the
// menu opens wholly inside the client area, another window maximised behind it: no field, grid or
// button lies beyond its sub-window's edge where the operator could not reach it.
TEST_P(WindowCycleTest, EveryMenuWindowShowsWhollyOnA1366x768Screen) {
    main->resize(1366, 768 - 30);
    ASSERT_TRUE(test::showAndActivate(main.get()));
    shell::WindowRegistry &registry = main->registry();
    QWidget *behind = registry.open(QStringLiteral("NPayDay"));
    ASSERT_NE(behind, nullptr);
    ASSERT_TRUE(registry.subWindow(QStringLiteral("NPayDay"))->isMaximized());
    QWidget *viewport = main->area->viewport();
    for (const QString &item : registry.items()) {
        if (item == QLatin1String("NPayDay")) continue;
        test::ScriptedMessages none;
        QWidget *window = registry.open(item);
        if (!window) continue; // a window the menu does not offer here ("设置数据库连接" on the local file)
        test::MdiHost::settle();
        QMdiSubWindow *sub = registry.subWindow(item);
        ASSERT_NE(sub, nullptr) << item.toStdString();
        if (!sub->isMaximized()) {
            const QRect content = sub->contentsRect();
            EXPECT_TRUE(content.contains(window->geometry()))
                << item.toStdString() << " " << window->objectName().toStdString() << ": content "
                << window->width() << "x" << window->height() << " in a frame of " << content.width() << "x"
                << content.height();
            EXPECT_TRUE(viewport->rect().contains(sub->geometry())) << item.toStdString();
        }
        delete sub;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

LUMVARD_ON_BOTH_ENGINES(WindowCycleTest);

} // namespace
