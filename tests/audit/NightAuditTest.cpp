// "夜审" on both engines, driven by its buttons: what each list holds, every button on the highlighted
// row (and the message without one), the decisions noted and written by the close, the refusals
// (undecided rows, the right taken away, a day closed elsewhere meanwhile), the windows it opens on a
// stay, the close's report and the report of any day.
#include "audit/NightAudit.h"

#include "bookings/BookingsFixture.h"
#include "data/audit/BusinessDay.h"
#include "data/backup/BackupService.h"
#include "data/ledger/AdvanceDeposits.h"
#include "data/ledger/Ledger.h"
#include "data/security/LoginLog.h"
#include "data/stays/FrontDesk.h"
#include "frontdesk/SetYJBJ.h"
#include "frontdesk/TFroom.h"
#include "platform/gui/BandedReport.h"
#include "registration/Police.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace lumvard;
using audit::TFNightAudit;

namespace {

// Runs the night-audit window against a database holding two unmet bookings, one stay due out and
// one stay short of tonight's charge.
class NightAuditTest : public test::WindowFixture<test::BookingsFixture, TFNightAudit> {
protected:
    void SetUp() override {
        startAt = QDateTime(today(), QTime(22, 0));
        WindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(
            test::CreateTables(*dm, engine(),
                               {QStringLiteral("YYRK"), QStringLiteral("CZYK"), QStringLiteral("DLRZK"),
                                QStringLiteral("LKDJK"), QStringLiteral("XFXMK")}));
        AppContextRecord &ctx = AppContext();
        // Operator 1001 is logged in with a semicolon-separated rights string that holds 夜审. One
        // test later rewrites this string without 夜审.
        ctx.OperatorId = 1001;
        ctx.OperatorName = QStringLiteral("张三");
        ctx.LoggedIn = true;
        run(QStringLiteral("insert into CZYK (F107_01, F107_02, F107_04) values "
                           "(1001, '张三', '夜审;退房登记;补交押金;旅客信息上传;')"));
        // Reads the operator table after the insert, so the row and its rights are loaded.
        ASSERT_TRUE(dm->OpenOperatorTable());
        backupsGoTo(dir.path());

        // Due and not come: a booking of today holding a deposit, one of yesterday holding none.
        dueToday = book("0101", today(), 2, "王五", 200);
        dueYesterday = book("0103", today().addDays(-1), 3, "李四", 0);
        // In the house: 0301 due out today, 0302 in since this afternoon with less than tonight's charge.
        leaving = checkIn("0301", QDateTime(today().addDays(-2), QTime(14, 0)), 150, 500, today());
        short_ = checkIn("0302", QDateTime(today(), QTime(15, 0)), 168, 50, today().addDays(2));
        // book() and checkIn() moved the clock to their own moments, so it goes back to 22:00
        // today before the day is opened.
        clock->set(startAt);
        // Today is the first business day, as start-up opens it on a database upgraded today.
        platform::Transaction t(dm->DBConn);
        // Opened and committed before any window reads the day.
        OpenFirstBusinessDay(dm->DBConn, today());
        t.commit();
    }

    // Backups of the close go to a folder of the test, made by the program itself (no service).
    void backupsGoTo(const QString &folder) {
        AppContextRecord &ctx = AppContext();
        // On PostgreSQL the context gets DbType SQL2000 and the database name; otherwise it gets
        // Access and the file's base name without extension.
        if (isPostgres()) {
            ctx.DbType = QStringLiteral("SQL2000");
            ctx.DbName = scratch->settings().database;
        } else {
            ctx.DbType = QStringLiteral("Access");
            ctx.DbName = QFileInfo(scratch->settings().filePath).completeBaseName();
        }
        ctx.ProgramDir = folder + QLatin1Char('/');
        ctx.BackupDir = folder + QStringLiteral("/Backup/");
        QDir().mkpath(ctx.BackupDir);
        // The socket and config point at files in the temporary folder that the test never
        // creates.
        qputenv("LUMVARD_BACKUP_SOCKET",
                QDir(folder).filePath(QStringLiteral("no-service.sock")).toLocal8Bit());
        qputenv("LUMVARD_BACKUP_CONFIG",
                QDir(folder).filePath(QStringLiteral("no-backup.conf")).toLocal8Bit());
    }

    QString book(const char *room, const QDate &arrival, int nights, const char *guest, double deposit) {
        // Bookings are made at 09:00 three days before the earlier of arrival and today. For
        // example, arrival 2026-12-13 gives 2026-12-10 09:00.
        clock->set(QDateTime(std::min(arrival, today()).addDays(-3), QTime(9, 0)));
        Booking b;
        b.room = QString::fromLatin1(room);
        b.arrival = arrival;
        b.departure = arrival.addDays(nights);
        b.guest = QString::fromUtf8(guest);
        b.phone = QStringLiteral("13900000000");
        b.deposit = deposit;
        b.operatorCode = QStringLiteral("1001");
        b.madeAt = Now();
        b.price = 180;
        QList<Booking> party{b};
        MakeBookings(*dm, party);
        // MakeBookings sets the booking's number in the list passed in.
        return party.first().number;
    }

    QString checkIn(const char *room, const QDateTime &at, double price, double deposit,
                    const QDate &leaves) {
        clock->set(at);
        CheckIn c;
        c.number = NextCheckInNumber(*dm);
        c.room = QString::fromLatin1(room);
        c.category = QStringLiteral("标准间");
        c.standardPrice = price;
        c.actualPrice = price;
        c.deposit = deposit;
        // The total is price plus deposit: 150 + 500 = 650 for 0301.
        c.total = price + deposit;
        c.guest = QStringLiteral("赵六");
        c.operatorCode = QStringLiteral("1001");
        c.checkedInAt = at;
        c.plannedDeparture = leaves;
        // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions
        // returning void.
        EXPECT_TRUE(RegisterCheckIn(*dm, c));
        return c.number;
    }

    // The keys of a list's rows (a booking's kind and number, a stay's check-in number).
    static QStringList keys(QTableWidget *t) {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r)
            out << t->item(r, 0)->data(Qt::UserRole).toString();
        return out;
    }
    static QString cell(QTableWidget *t, const QString &key, int column) {
        const int row = keys(t).indexOf(key);
        // A missing row yields a text that names the case in the failure instead of dereferencing
        // a null item.
        return row < 0 ? QStringLiteral("<not listed>") : t->item(row, column)->text();
    }
    static void highlight(QTableWidget *t, const QString &key) {
        const int row = keys(t).indexOf(key);
        ASSERT_GE(row, 0) << key.toStdString();
        // The grid takes focus before its row is selected, as a click on it would give.
        t->setFocus();
        t->selectRow(row);
    }
    static QString booking(const QString &number) { return LedgerDocument::Booking + number; }

    QString state(const QDate &day) {
        // The day's row in YYRK is keyed by NightText of the date, and F116_02 is compared with
        // BusinessDayState values.
        return scalarOf(QStringLiteral("select F116_02 from YYRK where F116_01=:d"), {{"d", NightText(day)}})
            .toString();
    }

    QTemporaryDir dir;
    QString dueToday, dueYesterday, leaving, short_;
};

TEST_P(NightAuditTest, TheListsHoldWhatIsDueAndEachButtonNeedsAHighlightedRow) {
    openWindow();
    EXPECT_EQ(w->LDay->text(), QStringLiteral("当前营业日: 2026-12-14"));
    // Both bookings are listed: today's and the overdue one from the 13th.
    EXPECT_EQ(keys(w->ArriveGrid).size(), 2);
    EXPECT_EQ(cell(w->ArriveGrid, booking(dueToday), 6), QStringLiteral("200.00"));
    EXPECT_EQ(cell(w->ArriveGrid, booking(dueYesterday), 5), QStringLiteral("2026-12-13"));
    EXPECT_EQ(keys(w->LeaveGrid), QStringList{leaving});
    EXPECT_EQ(keys(w->DepositGrid), QStringList{short_});
    EXPECT_EQ(cell(w->DepositGrid, short_, 4), QStringLiteral("118.00")); // tonight's 168 less 50 paid
    EXPECT_EQ(w->LPolice->text(), QStringLiteral("未上传的旅客登记: 0条"));
    EXPECT_EQ(w->LOthers->text(), QStringLiteral("没有其他工作站登录。"));
    for (const QString &key : keys(w->ArriveGrid))
        EXPECT_EQ(cell(w->ArriveGrid, key, 7), QStringLiteral("未处理"));
    // The report of the day before opens the date choice; today's is the last one offered.
    EXPECT_EQ(w->DTDay->date(), today().addDays(-1));
    EXPECT_EQ(w->DTDay->maximumDate(), today());

    // Each button is clicked with no row highlighted and must give its message. The two arrival
    // buttons share one message, as do the two leave buttons.
    const struct {
        QToolButton *button;
        const char *message;
    } none[] = {
        {w->BNoShow, "请先选中一位应到未到的客人!"},  {w->BKeep, "请先选中一位应到未到的客人!"},
        {w->BExtend, "请先选中一位应离未离的住客!"},  {w->BCheckOut, "请先选中一位应离未离的住客!"},
        {w->BDeposit, "请先选中一间押金不足的客房!"},
    };
    for (const auto &c : none) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        clickExpectingInfo(c.button, QString::fromUtf8(c.message));
    }
}

TEST_P(NightAuditTest, EachDecisionIsNotedOnItsRowAndTheCloseWritesThemAllAndPrintsTheDaysReport) {
    openWindow();
    // Nothing is closed while a row is undecided: the first one left is highlighted.
    {
        test::ScriptedMessages m;
        m.expect({.text = QStringLiteral("请先处理应到未到的客人"), .contains = true});
        w->BYS->click();
    }
    EXPECT_EQ(state(today()), BusinessDayState::Open);
    // The refusal leaves a row current in the arrivals grid.
    EXPECT_GE(w->ArriveGrid->currentRow(), 0);

    highlight(w->ArriveGrid, booking(dueToday));
    {
        test::ScriptedMessages m;
        // Two questions come in turn: mark as no-show, then refund the 200.00 deposit. Yes to both
        // is noted as 未到,退还定金.
        m.expectConfirm(QStringLiteral("预订单%1(0101 王五)记为未到吗?").arg(dueToday), true);
        m.expectConfirm(DepositQuestion(LedgerDocument::Booking).arg(dueToday, QStringLiteral("200.00")),
                        true);
        w->BNoShow->click();
    }
    EXPECT_EQ(cell(w->ArriveGrid, booking(dueToday), 7), QStringLiteral("未到,退还定金"));
    // Said no to the question: nothing noted.
    highlight(w->ArriveGrid, booking(dueYesterday));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("预订单%1(0103 李四)记为未到吗?").arg(dueYesterday), false);
        // Declining the first question leaves the row undecided and asks nothing more.
        w->BNoShow->click();
    }
    EXPECT_EQ(cell(w->ArriveGrid, booking(dueYesterday), 7), QStringLiteral("未处理"));
    // Keep then notes 保留到明天 on the same row.
    w->BKeep->click();
    EXPECT_EQ(cell(w->ArriveGrid, booking(dueYesterday), 7), QStringLiteral("保留到明天"));
    {
        test::ScriptedMessages m;
        // With both arrivals decided, the refusal now names the first undecided stay due out.
        m.expectInfo(QStringLiteral("请先处理应离未离的住客(房间0301 赵六)!"));
        w->BYS->click();
    }
    highlight(w->LeaveGrid, leaving);
    w->BExtend->click();
    EXPECT_EQ(cell(w->LeaveGrid, leaving, 5), QStringLiteral("续住一晚"));

    // Collects every report sent to preview while it is in scope.
    platform::ScopedPreviewCapture capture;
    {
        test::ScriptedMessages m;
        m.expectConfirm(
            QStringLiteral("确定结束营业日2026-12-14吗?\r\n夜审后该日的收款、消费和结帐都不能再修改。"),
            true);
        m.expectNotice(QStringLiteral("正在夜审,请稍候..."));
        // Checks the expected summary: two nights charged, one no-show, one kept, one extension
        // and two rooms set dirty. The backup line is matched only up to its label.
        m.expect(
            {.text =
                 kAuditClosedMessage.arg(QStringLiteral("2026-12-14"), QStringLiteral("2026-12-15")) +
                 QStringLiteral("\r\n房费入帐2晚;未到1个,保留到明天1个,续住1间。\r\n客房置脏: 2\r\n备份: "),
             .contains = true});
        w->BYS->click();
    }
    EXPECT_EQ(state(today()), BusinessDayState::Closed);
    EXPECT_EQ(state(today().addDays(1)), BusinessDayState::Open);
    // The close wrote the noted decisions: one no-show, the kept booking still open, the deposit
    // refunded to zero, and 0301's departure moved to tomorrow.
    EXPECT_EQ(yddk(dueToday, "F109_11").toString(), BookingStatus::NoShow);
    EXPECT_EQ(yddk(dueYesterday, "F109_11").toString(), BookingStatus::Open);
    EXPECT_EQ(DocumentBalanceCents(db, LedgerDocument::Booking, dueToday), 0); // paid back
    EXPECT_EQ(PlannedDeparture(db, leaving), today().addDays(1));
    // The window is on the next day, with nothing noted.
    EXPECT_EQ(w->LDay->text(), QStringLiteral("当前营业日: 2026-12-15"));
    for (const QString &key : keys(w->ArriveGrid))
        EXPECT_EQ(cell(w->ArriveGrid, key, 7), QStringLiteral("未处理"));

    // The day's report of the day closed.
    ASSERT_EQ(capture.count(), 1);
    const platform::LaidOutReport &r = capture.last();
    EXPECT_EQ(r.title, QStringLiteral("营业日报"));
    ASSERT_NE(r.byName(QStringLiteral("DAY")), nullptr);
    EXPECT_TRUE(r.byName(QStringLiteral("DAY"))
                    ->text.startsWith(QStringLiteral("营业日: 2026-12-14  已夜审  夜审: ")))
        << r.byName(QStringLiteral("DAY"))->text.toStdString();
    EXPECT_TRUE(r.byName(QStringLiteral("DAY"))->text.endsWith(QStringLiteral("张三")));
    // Sold: the two stays in the house tonight (0301 extended, 0302).
    EXPECT_NE(r.byText(QStringLiteral("2间夜")), nullptr) << r.texts().join(u'|').toStdString();
    EXPECT_NE(r.byText(QStringLiteral("未到")), nullptr);
}

// Every row is decided first, so only the other workstation's close can stop this one.
TEST_P(NightAuditTest, ADayClosedElsewhereMeanwhileIsToldAndTheListsReadAgain) {
    openWindow();
    highlight(w->ArriveGrid, booking(dueToday));
    w->BKeep->click();
    highlight(w->ArriveGrid, booking(dueYesterday));
    w->BKeep->click();
    highlight(w->LeaveGrid, leaving);
    w->BExtend->click();
    // Another workstation closes the day first, with the same safe choices.
    {
        // A second TFDM on its own connection to the same database plays the other workstation. It
        // closes as operator 1002 from PC2, without a backup.
        TFDM other;
        ASSERT_TRUE(other.OpenConnection(other.DBConn, scratch->settings()));
        CloseRequest request =
            AutomaticRequest(ReadAuditChecks(other.DBConn, QStringLiteral("PC2")), QStringLiteral("1002"));
        request.backup = false;
        ASSERT_EQ(CloseBusinessDay(other, request).result, CloseResult::Closed);
    }
    // The three tables are compared whole before and after, so the refused close must write
    // nothing.
    const QString before =
        rowsOf({"select * from YYRK order by F116_01", "select * from SKLSK order by F111_01",
                "select * from XFRZK order by F112_01"});
    {
        test::ScriptedMessages m;
        m.expect({.text = QStringLiteral("确定结束营业日2026-12-14吗?"), .contains = true, .answer = 1});
        m.expectNotice(QStringLiteral("正在夜审,请稍候..."));
        m.expectInfo(kDayClosedElsewhereMessage);
        w->BYS->click();
    }
    EXPECT_EQ(rowsOf({"select * from YYRK order by F116_01", "select * from SKLSK order by F111_01",
                      "select * from XFRZK order by F112_01"}),
              before);
    // The window read the day again and now stands on the next one.
    EXPECT_EQ(w->LDay->text(), QStringLiteral("当前营业日: 2026-12-15"));
}

// The right is read afresh where the window opens and where the day is closed.
TEST_P(NightAuditTest, WithoutTheRightTheWindowClosesAndTheDayStaysOpen) {
    openWindow();
    highlight(w->ArriveGrid, booking(dueToday));
    w->BKeep->click();
    highlight(w->ArriveGrid, booking(dueYesterday));
    w->BKeep->click();
    highlight(w->LeaveGrid, leaving);
    w->BExtend->click();
    // Removes 夜审 from the operator's rights while the window stays open; the close reads the
    // rights afresh.
    run(QStringLiteral("update CZYK set F107_04='退房登记;' where F107_01=1001"));
    {
        test::ScriptedMessages m;
        m.expectWarning(QStringLiteral("您没有夜审的权限!"));
        w->BYS->click();
    }
    EXPECT_EQ(state(today()), BusinessDayState::Open);

    // Opened again: told, and gone (it closes itself once its show is over, so nothing waits on it).
    auto *again = new TFNightAudit;
    again->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<TFNightAudit> alive(again);
    {
        test::ScriptedMessages m;
        m.expectWarning(QStringLiteral("您没有夜审的权限!"));
        again->show();
    }
    // Polls until the window is deleted or hidden, then frees it if it still exists.
    QTRY_VERIFY(!alive || !alive->isVisible());
    if (alive) delete alive.data();
}

TEST_P(NightAuditTest, ItSendsTheOperatorToTheCheckoutTheSupplementAndTheUploadOnTheHighlightedStay) {
    openWindow();
    highlight(w->LeaveGrid, leaving);
    // Each button opens a top-level window, found by type among all top-levels; the last one of
    // that type found is checked.
    w->BCheckOut->click();
    frontdesk::TFTFDJ *checkout = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<frontdesk::TFTFDJ *>(top)) checkout = c;
    ASSERT_NE(checkout, nullptr);
    // The checkout opens set to the highlighted stay: room 0301 at 150.
    EXPECT_EQ(checkout->FJHCombox->currentText(), QStringLiteral("0301"));
    EXPECT_EQ(checkout->FJ->text(), QStringLiteral("150"));
    checkout->close();

    highlight(w->DepositGrid, short_);
    w->BDeposit->click();
    frontdesk::TFBJYJ *supplement = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<frontdesk::TFBJYJ *>(top)) supplement = s;
    ASSERT_NE(supplement, nullptr);
    // The supplement carries the stay's check-in number and room 0302.
    EXPECT_EQ(supplement->DB10601->text(), short_);
    EXPECT_EQ(supplement->DB10603->text(), QStringLiteral("0302"));
    supplement->close();

    w->BPolice->click();
    registration::TFPolice *police = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<registration::TFPolice *>(top)) police = p;
    ASSERT_NE(police, nullptr);
    police->close();
    // Runs the deletions queued by deleteLater now, before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(NightAuditTest, AnotherWorkstationLoggedInIsAWarningNotABlock) {
    // A successful login of 1002 at 18:00 today from 前台二 counts as another workstation in use.
    WriteLoginLog(db, QStringLiteral("1002"), kLoginSucceeded, QDateTime(today(), QTime(18, 0)),
                  QStringLiteral("前台二"));
    openWindow();
    EXPECT_EQ(w->LOthers->text(),
              QStringLiteral("注意:其他工作站仍在使用本系统: 前台二(1002,2026-12-14 18:00:00登录)"));
    highlight(w->ArriveGrid, booking(dueToday));
    w->BKeep->click();
    highlight(w->ArriveGrid, booking(dueYesterday));
    w->BKeep->click();
    highlight(w->LeaveGrid, leaving);
    w->BExtend->click();
    platform::ScopedPreviewCapture capture;
    {
        test::ScriptedMessages m;
        // The question gains a line counting the other workstations, and the close still goes
        // through.
        m.expectConfirm(
            QStringLiteral("确定结束营业日2026-12-14吗?\r\n夜审后该日的收款、消费和结帐都不能再修改。"
                           "\r\n注意:还有1个其他工作站在使用本系统。"),
            true);
        m.expectNotice(QStringLiteral("正在夜审,请稍候..."));
        m.expect({.text = QStringLiteral("夜审完成"), .contains = true});
        w->BYS->click();
    }
    EXPECT_EQ(state(today()), BusinessDayState::Closed);
}

TEST_P(NightAuditTest, TheReportOfAnyDayHeldPrintsAndADayNotHeldIsSaid) {
    openWindow();
    // Thirty days back, 2026-11-14, has no day record, so only a message shows.
    w->DTDay->setDate(today().addDays(-30));
    clickExpectingInfo(w->BReport, QStringLiteral("营业日2026-11-14没有营业记录!"));
    // The open day's, as it stands now.
    w->DTDay->setDate(today());
    platform::ScopedPreviewCapture capture;
    w->BReport->click();
    ASSERT_EQ(capture.count(), 1);
    // Today's report prints with the day still open, marked as standing at printing time.
    EXPECT_EQ(capture.last().byName(QStringLiteral("DAY"))->text,
              QStringLiteral("营业日: 2026-12-14  营业中(截至打印时)"));
}

// Instantiates every test above once per database engine.
LUMVARD_ON_BOTH_ENGINES(NightAuditTest);

} // namespace
