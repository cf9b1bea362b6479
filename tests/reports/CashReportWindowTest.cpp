/*
 * Drives the cash report windows of three journals through their buttons and checks what the grid,
 * its footers, the spreadsheet export and the print preview show. Each test writes rows with the
 * fixture's addRow, opens a window through makeWindow, clicks TeThemeButton1 to run the query and
 * reads the grid back. The ScopedClock fixed in SetUp decides which rows count as today and which
 * days the period filter starts on. ScriptedMessages answers the message boxes a step is expected
 * to raise. Loops over kJournalCases empty the three tables and drop the window before the next
 * journal, so one journal's rows never reach the next.
 */
#include "reports/Rzxjqjbb.h"
#include "reports/Rzxjrbb.h"
#include "reports/Tfxjqjbb.h"
#include "reports/Tfxjrbb.h"
#include "reports/Ydxjqjbb.h"
#include "reports/Ydxjrbb.h"

#include "data/AppContext.h"
#include "foundation/Clock.h"
#include "platform/gui/BandedReport.h"
#include "platform/gui/DataGrid.h"
#include "reports/ReportsFixture.h"
#include "support/ScriptedMessages.h"
#include "support/ShowWindow.h"
#include "support/XlsReadBack.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>

using namespace lumvard;
using reports::CashReportWindow;
using test::at;

namespace {

// The money columns each journal totals, and the column its group rows count.
struct JournalCase {
    // Picks the window pair in makeWindow and the table JournalTable reports for the trace and the
    // column names.
    CashJournal journal;
    // Grid fields whose footer must read the money subtotal; the period test checks only the last
    // one.
    QStringList moneyFields;
    // Grid field whose footer shows the row count, as "共103条记录".
    QString countedField;
};

// CheckIns has three money columns and the other two journals one each; the daily test expects the
// same 69.97 under each of the three, so addRow writes its amount into every money column of the
// journal.
const JournalCase kJournalCases[] = {
    {CashJournal::Reservations, {"F106_08"}, "F106_02"},
    {CashJournal::CheckIns, {"F104_06", "F104_07", "F104_08"}, "F104_03"},
    {CashJournal::Settlements, {"F105_07"}, "F105_03"},
};

// ReportFilter::Today gives the daily window and any other filter the period window; Settlements
// and Payments both leave the switch and reach the last pair, the windows the Settlements tests
// open.
std::unique_ptr<CashReportWindow> makeWindow(CashJournal journal, reports::ReportFilter filter) {
    using reports::ReportFilter;
    switch (journal) {
    case CashJournal::Reservations:
        if (filter == ReportFilter::Today) return std::make_unique<reports::TFydxjrbb>();
        return std::make_unique<reports::TFydxjqjbb>();
    case CashJournal::CheckIns:
        if (filter == ReportFilter::Today) return std::make_unique<reports::TFrzxjrbb>();
        return std::make_unique<reports::TFrzxjqjbb>();
    case CashJournal::Settlements:
    case CashJournal::Payments: // the ledger's windows have tests of their own
        break;
    }
    if (filter == ReportFilter::Today) return std::make_unique<reports::TFtfxjrbb>();
    return std::make_unique<reports::TFtfxjqjbb>();
}

// Fixture holding one open window at a time in w and a clock fixed to 2026-03-10 09:30, which is
// "today" for the daily reports and the end of the period reports' default range.
class CashReportWindowTest : public test::ReportsFixture {
protected:
    // The base SetUp may skip the test or fail fatally; returning then leaves the clock unset and
    // adds no operators.
    void SetUp() override {
        test::ReportsFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        clock = std::make_unique<ScopedClock>(at(2026, 3, 10, 9, 30));
        // The trailing blanks are kept on purpose: the daily test expects the grid to show this
        // operator as "张经理", trimmed.
        addOperator(1001, QStringLiteral("张经理  "));
        addOperator(1002, QStringLiteral("李前台"));
        ASSERT_TRUE(dm->OpenOperatorTable());
    }
    // Releases the window first, then the clock, in the reverse order of their creation, before
    // the base tear-down runs.
    void TearDown() override {
        w.reset();
        clock.reset();
        test::ReportsFixture::TearDown();
    }
    // Assigning to w destroys any window opened earlier, so a test reopens freely; a window that
    // fails to show is recorded as a failure but still returned.
    CashReportWindow *open(CashJournal journal, reports::ReportFilter filter) {
        w = makeWindow(journal, filter);
        EXPECT_TRUE(test::showAndActivate(w.get()));
        return w.get();
    }
    // Texts of one field over all grid rows, sorted so comparisons ignore the order the grid
    // chose.
    QStringList shown(const QString &field) const {
        QStringList texts;
        for (int r = 0; r < w->YDGrid->gridRowCount(); ++r)
            texts << w->YDGrid->cellText(r, field);
        texts.sort();
        return texts;
    }
    // Zero-padded to eight digits: serial(2) gives "00000002", serial(100) gives "00000100".
    QString serial(int n) const { return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')); }

    std::unique_ptr<ScopedClock> clock;
    std::unique_ptr<CashReportWindow> w;
};

// Today's rows sum to 100 × 0.1 + 3 × 19.99 = 69.97; adding 0.1 a hundred times in doubles does
// not land exactly on 10, so the footer must round to the cent to read "小计69.97元".
TEST_P(CashReportWindowTest, DailyReportsListTodaysRowsWithExactTotalsAndOperatorNames) {
    for (const JournalCase &c : kJournalCases) {
        SCOPED_TRACE(JournalTable(c.journal).table.toStdString());
        // 100 × 0.1 and 19.99 × 3 today, written by three operators; rows either side of today.
        for (int i = 0; i < 100; ++i)
            addRow(c.journal, serial(100 + i), at(2026, 3, 10, 0, 0, 0).addSecs(i * 60), 0.1);
        // One second before midnight is still today; operator "1002" is expected to show as the
        // name added in SetUp.
        addRow(c.journal, serial(1), at(2026, 3, 10, 23, 59, 59), 19.99, QStringLiteral("1002"));
        // An operator code with no matching operator is expected to show as "42", without its
        // leading zeros.
        addRow(c.journal, serial(2), at(2026, 3, 10, 12), 19.99, QStringLiteral("0042"));
        // A non-numeric operator code is expected to show as it is.
        addRow(c.journal, serial(3), at(2026, 3, 10, 13), 19.99, QStringLiteral("王"));
        // These two rows sit one second either side of today and must be left out, which leaves
        // 100 + 3 = 103 rows.
        addRow(c.journal, serial(4), at(2026, 3, 9, 23, 59, 59), 1000);
        addRow(c.journal, serial(5), at(2026, 3, 11, 0, 0, 0), 1000);

        CashReportWindow *win = open(c.journal, reports::ReportFilter::Today);
        EXPECT_EQ(win->YDGrid->gridRowCount(), 0); // nothing before "查询"
        win->TeThemeButton1->click();
        ASSERT_EQ(win->YDGrid->gridRowCount(), 103);
        EXPECT_EQ(win->YDGrid->footerText(c.countedField), QStringLiteral("共103条记录"));
        for (const QString &money : c.moneyFields) {
            EXPECT_EQ(win->YDGrid->footerText(money), QStringLiteral("小计69.97元")) << money.toStdString();
            // Each 0.1 cell shows two decimals, so exactly the hundred small rows read "0.10".
            EXPECT_EQ(shown(money).count(QStringLiteral("0.10")), 100) << money.toStdString(); // to the cent
        }

        const QString op = JournalTable(c.journal).operatorColumn;
        const QStringList names = shown(op);
        // The hundred rows written without an operator argument are expected under "张经理".
        EXPECT_EQ(names.count(QStringLiteral("张经理")), 100);
        for (const char *name : {"李前台", "42", "王"})
            EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name;

        // Empties all three tables, whichever journal this pass used, and drops the window, so the
        // next journal starts from nothing.
        for (const char *t : {"KRYDK", "RZK", "KRXFK"})
            run(QStringLiteral("delete from ") + QLatin1String(t));
        w.reset();
    }
}

// The same window queried twice across midnight: the second click must read the clock again,
// moving "today" from the 10th to the 11th and swapping which of the two rows is shown.
TEST_P(CashReportWindowTest, QueryAgainAfterMidnightShowsTheNewDay) {
    addRow(CashJournal::Settlements, serial(1), at(2026, 3, 10, 23, 59, 59), 12345.6);
    addRow(CashJournal::Settlements, serial(2), at(2026, 3, 11, 0, 0, 0), 0.5);
    clock->set(at(2026, 3, 10, 23, 59, 59));
    CashReportWindow *win = open(CashJournal::Settlements, reports::ReportFilter::Today);
    win->TeThemeButton1->click();
    EXPECT_EQ(shown(QStringLiteral("F105_01")), QStringList({serial(1)}));
    // Amounts of a thousand or more carry a thousands separator in the footer.
    EXPECT_EQ(win->YDGrid->footerText(QStringLiteral("F105_07")), QStringLiteral("小计12,345.60元"));
    clock->set(at(2026, 3, 11, 0, 0, 1));
    win->TeThemeButton1->click();
    EXPECT_EQ(shown(QStringLiteral("F105_01")), QStringList({serial(2)}));
    EXPECT_EQ(win->YDGrid->footerText(QStringLiteral("F105_07")), QStringLiteral("小计0.50元"));
}

// A checkout's charge is income of its own row ("消费"): the room income reports name its item, as a
// room row names "住宿费".
TEST_P(CashReportWindowTest, TheRoomIncomeReportsNameTheItemOfEachRow) {
    addRow(CashJournal::Settlements, serial(1), at(2026, 3, 10, 11), 225);
    // Names the first row's item as a room charge, so the report holds one room row and one charge
    // row.
    run(QStringLiteral("update KRXFK set F105_04='住宿费'"));
    // Writes the charge row directly: item "洗衣", 30.34 in F105_07, operator 1001, with :t and :d
    // bound to the time and the day it falls on; the footer then reads 225 + 30.34 = 255.34.
    run(QStringLiteral(
            "insert into KRXFK (F105_01, F105_02, F105_03, F105_04, F105_05, F105_06, F105_07, "
            "F105_08, F105_09, F105_10, F105_11) values ('00000002', '0101', '消费', '洗衣', 30.34, 1, "
            "30.34, '1001', :t, :d, '2026-03')"),
        {{QStringLiteral("t"), at(2026, 3, 10, 11)}, {QStringLiteral("d"), at(2026, 3, 10, 0)}});
    // Both the daily and the period window must list the item column with its title and both
    // items.
    for (reports::ReportFilter filter : {reports::ReportFilter::Today, reports::ReportFilter::Period}) {
        CashReportWindow *win = open(CashJournal::Settlements, filter);
        win->TeThemeButton1->click();
        ASSERT_EQ(win->YDGrid->gridRowCount(), 2);
        // A negative index means the grid has no column for the field, hence the assertion before
        // it is used.
        const int item = win->YDGrid->columnOfField(QStringLiteral("F105_04"));
        ASSERT_GE(item, 0) << "a column of the report";
        EXPECT_TRUE(win->YDGrid->visibleColumns().contains(item));
        EXPECT_EQ(win->YDGrid->columns().at(item).title, QStringLiteral("项目名称"));
        EXPECT_EQ(shown(QStringLiteral("F105_04")),
                  QStringList({QStringLiteral("住宿费"), QStringLiteral("洗衣")}));
        EXPECT_EQ(win->YDGrid->footerText(QStringLiteral("F105_07")), QStringLiteral("小计255.34元"));
    }
}

// Rows 1 and 3 keep their default category and row 2 becomes "团体", so grouping gives two records
// totalling 0.1 + 0.2 = 0.30 and one record of 0.20.
TEST_P(CashReportWindowTest, GroupRowsCountAndTotalEachGroup) {
    addRow(CashJournal::Reservations, serial(1), at(2026, 3, 10, 8), 0.1);
    addRow(CashJournal::Reservations, serial(2), at(2026, 3, 10, 9), 0.2);
    run(QStringLiteral("update KRYDK set F106_02='团体' where F106_01=:s"),
        {{QStringLiteral("s"), serial(2)}});
    addRow(CashJournal::Reservations, serial(3), at(2026, 3, 10, 10), 0.2);
    CashReportWindow *win = open(CashJournal::Reservations, reports::ReportFilter::Today);
    win->TeThemeButton1->click();
    // Grouped after the query, so the group rows are built over rows already in the grid.
    win->YDGrid->groupBy({QStringLiteral("F106_02")});
    QStringList groups;
    for (int r = 0; r < win->YDGrid->gridRowCount(); ++r)
        if (win->YDGrid->isGroupRow(r)) groups << win->YDGrid->groupRowText(r);
    groups.sort();
    EXPECT_EQ(groups, QStringList({QStringLiteral("客人类别: 团体 (共1条记录, 定金小计0.20元)"),
                                   QStringLiteral("客人类别: 散客 (共2条记录, 定金小计0.30元)")}));
}

TEST_P(CashReportWindowTest, PeriodReportsFilterBySerialsAndDays) {
    for (const JournalCase &c : kJournalCases) {
        const CashJournal j = c.journal;
        SCOPED_TRACE(JournalTable(j).table.toStdString());
        for (int i = 1; i <= 6; ++i)
            addRow(j, serial(i), at(2026, 2, 28, 18).addDays(i - 1), 0.1 * i);
        CashReportWindow *win = open(j, reports::ReportFilter::Period);
        const QString key = JournalTable(j).serialColumn;
        // The filter bar starts cleared and disabled, the days on this month so far.
        EXPECT_FALSE(win->LHCheck->isChecked());
        EXPECT_FALSE(win->LHH->isEnabled());
        EXPECT_FALSE(win->DTP1->isEnabled());
        EXPECT_EQ(win->DTP1->date(), QDate(2026, 3, 1));
        EXPECT_EQ(win->DTP2->date(), QDate(2026, 3, 10));

        win->TeThemeButton1->click(); // nothing ticked: every row
        EXPECT_EQ(win->YDGrid->gridRowCount(), 6);
        EXPECT_EQ(win->YDGrid->footerText(c.moneyFields.last()), QStringLiteral("小计2.10元"));

        win->LHCheck->click();
        EXPECT_TRUE(win->LHH->isEnabled() && win->LHH1->isEnabled());
        // Blanks around the lower bound are expected to be dropped; serials 2 to 5 and days
        // 2026-02-28 to 2026-03-03 together leave serials 2, 3 and 4.
        win->LHH->setText(QStringLiteral(" 00000002 "));
        win->LHH1->setText(QStringLiteral("00000005"));
        win->SJCheck->click();
        win->DTP1->setDate(QDate(2026, 2, 28));
        win->DTP2->setDate(QDate(2026, 3, 3));
        // Minimised and restored half way, the filter keeps what the operator set.
        win->showMinimized();
        win->showNormal();
        EXPECT_EQ(win->DTP1->date(), QDate(2026, 2, 28));
        win->TeThemeButton1->click();
        EXPECT_EQ(shown(key), QStringList({serial(2), serial(3), serial(4)}));

        win->DTP1->setDate(QDate(2026, 3, 4)); // from after to
        win->TeThemeButton1->click();
        EXPECT_EQ(win->YDGrid->gridRowCount(), 0);
        EXPECT_EQ(win->YDGrid->footerText(c.countedField), QStringLiteral("共0条记录"));

        // SJCheck goes from ticked to cleared here, disabling the date edits without resetting
        // them.
        win->SJCheck->click(); // cleared: the days stay but no longer count
        EXPECT_FALSE(win->DTP1->isEnabled());
        EXPECT_EQ(win->DTP1->date(), QDate(2026, 3, 4));
        // A quote inside the typed serial still has to yield a working query; with the upper bound
        // blank, all six rows are expected back.
        win->LHH->setText(QStringLiteral("0000'1"));
        win->LHH1->clear();
        win->TeThemeButton1->click();
        EXPECT_EQ(win->YDGrid->gridRowCount(), 6);

        for (const char *t : {"KRYDK", "RZK", "KRXFK"})
            run(QStringLiteral("delete from ") + QLatin1String(t));
        w.reset();
    }
}

// After the table is dropped, the second query must raise an error box naming RZK and empty the
// grid instead of keeping the first query's row.
TEST_P(CashReportWindowTest, AFailingReportIsShownAndLeavesTheGridEmpty) {
    addRow(CashJournal::CheckIns, serial(1), at(2026, 3, 10, 8));
    CashReportWindow *win = open(CashJournal::CheckIns, reports::ReportFilter::Today);
    win->TeThemeButton1->click();
    ASSERT_EQ(win->YDGrid->gridRowCount(), 1);
    run(QStringLiteral("drop table RZK"));
    {
        test::ScriptedMessages m;
        m.expectErrorBox(QStringLiteral("RZK"));
        win->TeThemeButton1->click();
    }
    EXPECT_EQ(win->YDGrid->gridRowCount(), 0);
}

TEST_P(CashReportWindowTest, ExcelGoesToTheCaptionsFileInTheExcelDirectory) {
    QTemporaryDir dir;
    // ExcelDir ends with a slash; the file is expected in that directory under the window's
    // caption.
    AppContext().ExcelDir = dir.path() + QLatin1Char('/');
    CashReportWindow *win = open(CashJournal::Settlements, reports::ReportFilter::Period);
    // No ScriptedMessages is active here, so exporting an empty grid must raise no message at all.
    win->BExcel->click(); // an empty grid: nothing happens, nothing is said
    addRow(CashJournal::Settlements, serial(1), at(2026, 3, 10, 8), 0.1);
    win->TeThemeButton1->click();
    const QString path = dir.path() + QStringLiteral("/客房收入期间报表.xls");
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("导出成功!\r\n") + path);
        win->BExcel->click();
    }
    EXPECT_GT(QFileInfo(path).size(), 0);
}

// The sums a report shows are the cells its spreadsheet holds: numbers to the cent, in the money
// format; operators as their names.
TEST_P(CashReportWindowTest, ExcelHoldsMoneyAsNumbersToTheCent) {
    QTemporaryDir dir;
    AppContext().ExcelDir = dir.path() + QLatin1Char('/');
    CashReportWindow *win = open(CashJournal::Settlements, reports::ReportFilter::Today);
    // 0.1 * 3 is not exactly 0.3 as a double, yet the cell must hold the number 0.3, rounded to
    // the cent.
    addRow(CashJournal::Settlements, serial(1), at(2026, 3, 10, 8), 0.1 * 3);
    addRow(CashJournal::Settlements, serial(2), at(2026, 3, 10, 9), 19.99, QStringLiteral("1002"));
    win->TeThemeButton1->click();
    const QString path = dir.path() + QStringLiteral("/客房收入日报表.xls");
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("导出成功!\r\n") + path);
        win->BExcel->click();
    }
    QString error;
    const auto sheet = test::ReadXlsFirstSheet(path, &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    QVariantList amounts, operators;
    // size() − 1 passes, one per row below the caption row: two here, for the two settlements.
    for (int r = 0; r + 1 < sheet->size(); ++r) {
        const test::XlsCell amount = test::XlsCellUnder(*sheet, QStringLiteral("住宿金额"), r);
        EXPECT_EQ(amount.kind, test::XlsCell::Number);
        EXPECT_EQ(amount.format, QStringLiteral("#,##0.00"));
        amounts << amount.value;
        const test::XlsCell name = test::XlsCellUnder(*sheet, QStringLiteral("操作员"), r);
        EXPECT_EQ(name.kind, test::XlsCell::Text);
        operators << name.value;
    }
    EXPECT_EQ(amounts, (QVariantList{0.3, 19.99}));
    EXPECT_EQ(operators, (QVariantList{QStringLiteral("张经理"), QStringLiteral("李前台")}));
}

// A spreadsheet that cannot be written (a folder stands where the file would go) is reported as a
// file error, not as an error of the program's own ("自定义错误").
TEST_P(CashReportWindowTest, AnExcelFileThatCannotBeWrittenIsAFileError) {
    QTemporaryDir dir;
    AppContext().ExcelDir = dir.path() + QLatin1Char('/');
    // A directory with the spreadsheet's name takes its place, so the export cannot create the
    // file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("客房收入日报表.xls")));
    CashReportWindow *win = open(CashJournal::Settlements, reports::ReportFilter::Today);
    addRow(CashJournal::Settlements, serial(1), at(2026, 3, 10, 8), 10);
    win->TeThemeButton1->click();
    // The scope guard shuts the error report down on every exit from the test, including a failed
    // assertion below.
    ASSERT_EQ(Start_XError(nullptr), 1); // the program's error report, which names the error's family
    const auto reporter = qScopeGuard([] { Shut_XError(); });
    test::ScriptedMessages m;
    // Exactly one error dialog is expected, titled "&数据流操作错误!", and its text must name the file.
    m.expect(
        {MessageRequest::Channel::Dialog, KindError, -1, -1, QStringLiteral("&数据流操作错误!"), true, 1});
    win->BExcel->click();
    ASSERT_EQ(m.seen().size(), 1);
    EXPECT_TRUE(m.seen()[0].text.contains(QStringLiteral("客房收入日报表.xls")))
        << m.seen()[0].text.toStdString();
}

TEST_P(CashReportWindowTest, PrintCarriesTheOrganisationAndCaptionAndTheExactTotals) {
    AppContext().OrgName = QStringLiteral("东湖宾馆");
    CashReportWindow *win = open(CashJournal::CheckIns, reports::ReportFilter::Today);
    // Captures the print previews the window makes, so the test can count them and read their
    // texts.
    platform::ScopedPreviewCapture previews;
    // Printing an empty grid must produce no preview at all.
    win->Bprint->click(); // an empty grid prints nothing
    EXPECT_EQ(previews.count(), 0);
    for (int i = 0; i < 3; ++i)
        addRow(CashJournal::CheckIns, serial(i + 1), at(2026, 3, 10, 8 + i), 19.99);
    win->TeThemeButton1->click();
    win->Bprint->click();
    ASSERT_EQ(previews.count(), 1);
    const QStringList texts = previews.last().texts();
    const QString all = texts.join(QLatin1Char('|'));
    EXPECT_TRUE(all.contains(QStringLiteral("东湖宾馆"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("入住现金日报表"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("小计59.97元"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("59.9699"))) << all.toStdString();
}

// Instantiates each parameterised test above through LUMVARD_ON_BOTH_ENGINES.
LUMVARD_ON_BOTH_ENGINES(CashReportWindowTest);

} // namespace
