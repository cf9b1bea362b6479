/*
 * Checks each list window of the journals, front-desk, reservation and change-log code against
 * kWindows, a table of each window's object name, caption, tool buttons, criteria and column
 * titles. Tests build windows through the table's factories, tick criteria with the fixture's tick
 * helper and press BQuery. They then compare keys, grid texts, footers, print previews and
 * exported spreadsheets with the fixture's rows. Lookups by window name go through kWindows, so a
 * case naming a window not in it fails its ASSERT.
 */
#include "journals/JournalFixture.h"

#include "frontdesk/KFDJCX.h"
#include "frontdesk/TFDJCX.h"
#include "journals/Editrzls.h"
#include "journals/Edittfls.h"
#include "journals/Editydls.h"
#include "lists/ChangeLogViewer.h"
#include "platform/gui/BandedReport.h"
#include "platform/gui/DataGrid.h"
#include "reservations/QueryYD.h"

#include "support/MdiHost.h"
#include "support/XlsReadBack.h"
#include <QDateEdit>
#include <QFileInfo>
#include <QHeaderView>
#include <QTemporaryDir>

using namespace lumvard;

namespace {

using Factory = std::function<lists::QueryWindow *()>;

// One row of the design table. Its lists hold name:caption pairs, or titles, in the order the
// widgets are found, and each list is compared whole.
struct WindowCase {
    const char *name;
    // Returns a new window the caller must own; every use wraps it in a unique_ptr.
    Factory make;
    const char *caption;
    QStringList buttons;  // name:caption, left to right
    QStringList criteria; // check box name:caption
    QStringList titles;   // column titles in order
};

// The three editors have BEdit, 删除, BOk, BCan and BLog in place of the grouping, field and print
// buttons. The RZK editor's titles stop before 是否结帐, which the check-in query shows.
const WindowCase kWindows[] = {
    {"TFQueryYD",
     [] { return new reservations::TFQueryYD; },
     "预定查询",
     {"Bgroup:分组", "Bfilter:过滤", "Bfield:显示字段", "Bprint:打印", "Bexit:退出", "BQuery:查询",
      "BExcel:导出Excel"},
     {"CKLS:预定流水号:", "CKXM:客人姓名:", "CKHM:证件号码:", "CKSJ:预定时间:", "CKCZY:操作员:"},
     {"预定流水号", "客人类别", "房间号", "客人姓名", "证件名称", "证件号码", "证件地址", "定金", "联系电话",
      "操作员", "预定时间", "是否入住或取消"}},
    {"TFKFDJCX",
     [] { return new frontdesk::TFKFDJCX; },
     "客房登记查询",
     {"BQuery:查询", "Bgroup:分组", "Bfilter:过滤", "Bfield:显示字段", "Bprint:打印", "BExcel:导出Excel",
      "Bexit:退出"},
     {"CKLS:入住流水号:", "CKXM:客人姓名:", "CKHM:证件号码:", "CKSJ:入住时间:", "CKCZY:操作员:",
      "CKJZ:是否结帐:"},
     {"入住流水号", "房间号", "房间类别", "标准价", "折价率", "实际价", "押金", "总额", "客人姓名",
      "证件名称", "证件号码", "证件地址", "随行人数", "操作员", "入住时间", "是否结帐"}},
    {"TFTFDJCX",
     [] { return new frontdesk::TFTFDJCX; },
     "退房登记查询",
     {"BQuery:查询", "Bgroup:分组", "Bfilter:过滤", "Bfield:显示字段", "Bprint:打印", "BExcel:导出Excel",
      "Bexit:退出"},
     {"CKLS:退房流水号:", "CKSJ:退房时间:", "CKCZY:操作员:"},
     {"退房流水号", "房间号", "房间类别", "项目名称", "实际单价", "住宿天数", "住宿金额", "操作员",
      "退房时间"}},
    {"TFEditydls",
     [] { return new journals::TFEditydls; },
     "修改预定流水",
     {"BQuery:查询", "TeThemeButton4:过滤", "BEdit:修改", "TeThemeButton2:删除", "BOk:确认", "BCan:取消",
      "BLog:修改记录", "Bexit:退出"},
     {"CKLS:预定流水号:", "CKXM:客人姓名:", "CKHM:证件号码:", "CKSJ:预定时间:", "CKCZY:操作员:"},
     {"预定流水号", "客人类别", "房间号", "客人姓名", "证件名称", "证件号码", "证件地址", "定金", "联系电话",
      "操作员", "预定时间"}},
    {"TFEdittfls",
     [] { return new journals::TFEdittfls; },
     "修改客房收入流水",
     {"BQuery:查询", "TeThemeButton4:过滤", "BEdit:修改", "TeThemeButton2:删除", "BOk:确认", "BCan:取消",
      "BLog:修改记录", "Bexit:退出"},
     {"CKLS:退房流水号:", "CKSJ:退房时间:", "CKCZY:操作员:"},
     {"退房流水号", "房间号", "房间类别", "项目名称", "实际单价", "住宿天数", "住宿金额", "操作员",
      "退房时间"}},
    {"TFeditrzls",
     [] { return new journals::TFeditrzls; },
     "修改入住流水",
     {"BQuery:查询", "Bfilter:过滤", "BEdit:修改", "TeThemeButton2:删除", "BOk:确认", "BCan:取消",
      "BLog:修改记录", "Bexit:退出"},
     {"CKLS:入住流水号:", "CKXM:客人姓名:", "CKHM:证件号码:", "CKSJ:入住时间:", "CKCZY:操作员:"},
     {"入住流水号", "房间号", "房间类别", "标准价", "折价率", "实际价", "押金", "总额", "客人姓名",
      "证件名称", "证件号码", "证件地址", "随行人数", "操作员", "入住时间"}},
    {"TFViewxgls",
     [] { return new lists::TFViewxgls; },
     "修改流水记录",
     {"BQuery:查询", "Bgroup:分组", "Bfilter:过滤", "Bfield:显示字段", "Bprint:打印", "BExcel:导出Excel",
      "Bexit:退出"},
     {"CKBM:流水表:", "CKLS:流水号:", "CKSJ:修改时间:", "CKCZY:操作员:"},
     {"记录号", "修改时间", "操作员", "流水表", "流水号", "修改类别", "字段", "原值", "新值"}},
};

class ListWindowsTest : public test::JournalFixture {};

// Each window is checked right after construction, before any query: its widgets, the operator
// list filled at creation and the default dates.
TEST_P(ListWindowsTest, EachWindowAsDesigned) {
    for (const WindowCase &c : kWindows) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<lists::QueryWindow> w(c.make());
        EXPECT_EQ(w->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));

        QStringList buttons;
        // Only direct children are collected, in findChildren's order, which must match the
        // left-to-right list.
        for (QToolButton *b : w->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
            buttons << b->objectName() + u':' + b->text();
        EXPECT_EQ(buttons, c.buttons);
        QStringList checks;
        for (QCheckBox *b : w->findChildren<QCheckBox *>()) {
            checks << b->objectName() + u':' + b->text();
            // Every check box must start unticked.
            EXPECT_FALSE(b->isChecked());
        }
        EXPECT_EQ(checks, c.criteria);
        QStringList titles;
        for (int col = 0; col < w->DBG->model()->columnCount(); ++col)
            titles << w->DBG->model()->headerData(col, Qt::Horizontal).toString();
        EXPECT_EQ(titles, c.titles);

        // FormCreate: the operators as code|name in table order, none chosen; the month so far.
        auto *ops = child<QComboBox>(w.get(), "CCZY");
        QStringList items;
        for (int i = 0; i < ops->count(); ++i)
            items << ops->itemText(i);
        // The padded name is listed as stored, with its trailing spaces; the trimming shows up
        // only in the grid's operator column.
        EXPECT_EQ(items, (QStringList{"1000|张经理  ", "1001|李"}));
        // -1 means no operator is chosen, so ticking CKCZY alone finds nothing.
        EXPECT_EQ(ops->currentIndex(), -1);
        EXPECT_EQ(child<QDateEdit>(w.get(), "SD")->date(), QDate(2024, 5, 1));
        EXPECT_EQ(child<QDateEdit>(w.get(), "ED")->date(), QDate(2024, 5, 20));
        // Nothing is read before "查询".
        EXPECT_FALSE(w->query().isActive());
        EXPECT_EQ(w->DBG->gridRowCount(), 0);
        // Windows without the confirm pair pass this check; those that have it must start with
        // both buttons disabled.
        for (const char *pair : {"BOk", "BCan"}) {
            QToolButton *b = w->findChild<QToolButton *>(QString::fromLatin1(pair));
            EXPECT_TRUE(!b || !b->isEnabled()) << pair;
        }
    }
}

// One criterion through each window's widgets: the journal number with its leading zeros finds the
// row, without them nothing; a name with a quote finds its row.
struct FindCase {
    const char *window;
    const char *check;
    const char *input;
    const char *value;
    QStringList expected;
};

TEST_P(ListWindowsTest, CriteriaTypedInTheWindowsFindTheirRows) {
    // Each case ticks one criterion and queries. Leading zeros matter: 00000005 finds its row and
    // 5 finds none. A tick with no value, for CKCZY or CKJZ, finds nothing. CKSJ alone uses the
    // default range, so 00000005, timed at the last second before the month began, is left out,
    // while 00000001, at the first second of the month, is kept.
    const FindCase cases[] = {
        {"TFQueryYD", "CKLS", "ELS", "00000005", {"00000005"}},
        {"TFQueryYD", "CKLS", "ELS", "5", {}},
        {"TFQueryYD", "CKXM", "EXM", "O'Brien", {"00000002"}},
        {"TFQueryYD", "CKHM", "EHM", "A'1", {"00000002"}},
        {"TFQueryYD", "CKCZY", "CCZY", "1000|张经理  ", {"00000001", "00000005"}},
        {"TFQueryYD", "CKCZY", nullptr, "", {}},
        {"TFKFDJCX", "CKXM", "EXM", "O'Brien", {"00000002"}},
        {"TFKFDJCX", "CKJZ", "CJZ", "否", {"00000002", "00000003"}},
        {"TFKFDJCX", "CKJZ", nullptr, "", {}},
        {"TFKFDJCX", "CKSJ", nullptr, "", {"00000001", "00000002", "00000003"}},
        {"TFTFDJCX", "CKLS", "ELS", "00000003", {"00000003"}},
        {"TFTFDJCX", "CKCZY", "CCZY", "1001|李", {"00000002"}},
        {"TFeditrzls", "CKXM", "EXM", "O'Brien", {"00000002"}},
        {"TFEditydls", "CKSJ", nullptr, "", {"00000001", "00000002", "00000003"}},
        {"TFEdittfls", "CKCZY", "CCZY", "1000|张经理  ", {"00000001", "00000005"}},
    };
    for (const FindCase &c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.check + " " + c.value);
        const WindowCase *wc = nullptr;
        for (const WindowCase &k : kWindows)
            if (QByteArrayView(k.name) == c.window) wc = &k;
        ASSERT_TRUE(wc);
        std::unique_ptr<lists::QueryWindow> w(wc->make());
        tick(w.get(), c.check, c.input, QString::fromUtf8(c.value));
        button(w.get(), "BQuery")->click();
        EXPECT_EQ(keysListed(*w), c.expected);
    }
}

// With nothing ticked, the check-in query lists all four rows, whether F104_16 holds '是' or '否'.
TEST_P(ListWindowsTest, NothingTickedListsEveryRowOpenOrClosed) {
    frontdesk::TFKFDJCX w;
    button(&w, "BQuery")->click();
    EXPECT_EQ(keysListed(w), (QStringList{"00000001", "00000002", "00000003", "00000005"}));
    EXPECT_EQ(w.DBG->gridRowCount(), 4);
}

// A statement that fails is told in the error box, not shown as "no rows".
TEST_P(ListWindowsTest, AFailingStatementIsReported) {
    reservations::TFQueryYD w;
    // Dropping KRYDK makes the reservation query's statement fail.
    run(QStringLiteral("drop table KRYDK"));
    test::ScriptedMessages m;
    m.expectErrorBox(QString());
    button(&w, "BQuery")->click();
    // Exactly one message must be shown, and it must name the dropped table; case is ignored so
    // the check holds whichever case the engine reports.
    ASSERT_EQ(m.seen().size(), 1);
    EXPECT_TRUE(m.seen()[0].text.contains(QStringLiteral("krydk"), Qt::CaseInsensitive))
        << m.seen()[0].text.toStdString();
}

// An MDI child minimised, restored and maximised in the middle of an entry keeps it.
TEST_P(ListWindowsTest, MinimiseAndRestoreKeepTheCriteriaAndTheRows) {
    test::MdiHost host;
    auto *w = new frontdesk::TFKFDJCX;
    ASSERT_TRUE(host.adopt(w));
    tick(w, "CKXM", "EXM", QStringLiteral("O'Brien"));
    button(w, "BQuery")->click();
    // CKHM is ticked and filled after the query but never queried, so the grid must still hold the
    // first query's 00000002.
    tick(w, "CKHM", "EHM", QStringLiteral("A'"));
    host.cycle(w);
    host.cycle(w);
    EXPECT_EQ(child<QLineEdit>(w, "EXM")->text(), QStringLiteral("O'Brien"));
    EXPECT_EQ(child<QLineEdit>(w, "EHM")->text(), QStringLiteral("A'"));
    EXPECT_TRUE(child<QCheckBox>(w, "CKHM")->isChecked());
    EXPECT_EQ(keysListed(*w), QStringList{"00000002"});
    // There are still two operators, so restoring did not fill the list a second time.
    EXPECT_EQ(child<QComboBox>(w, "CCZY")->count(), 2);
    delete w;
}

} // namespace

namespace {

// Print titles and spreadsheet names of the query windows; nothing happens on an empty grid.
struct ServiceCase {
    const char *window;
    const char *printTitle;
    const char *excelFile;
};

// For each query window, an empty grid must produce no preview, file or message. After BQuery
// there must be exactly one preview, carrying the hotel name, the print title and the money
// footer, and BExcel must write the named file and report its path.
TEST_P(ListWindowsTest, PrintAndExcelUnderTheWindowsTitles) {
    QTemporaryDir excel;
    // The trailing slash matches the path built below, folder + '/' + file name, which the success
    // message must show exactly.
    AppContext().ExcelDir = excel.path() + u'/';
    const ServiceCase cases[] = {
        {"TFQueryYD", "预定房间明细表", "客房预定信息表.xls"},
        {"TFKFDJCX", "客房登记明细表", "客房入住信息表.xls"},
        {"TFTFDJCX", "预定房间明细表", "客房收入信息表.xls"},
    };
    for (const ServiceCase &c : cases) {
        SCOPED_TRACE(c.window);
        const WindowCase *wc = nullptr;
        for (const WindowCase &k : kWindows)
            if (QByteArrayView(k.name) == c.window) wc = &k;
        ASSERT_TRUE(wc);
        std::unique_ptr<lists::QueryWindow> w(wc->make());
        platform::ScopedPreviewCapture previews;
        {
            test::ScriptedMessages none; // an empty grid: no preview, no file, no message
            button(w.get(), "Bprint")->click();
            button(w.get(), "BExcel")->click();
        }
        EXPECT_EQ(previews.count(), 0);
        button(w.get(), "BQuery")->click();
        button(w.get(), "Bprint")->click();
        // Exactly one preview: the earlier click on the empty grid left none behind.
        ASSERT_EQ(previews.count(), 1);
        const QString texts = previews.last().texts().join(u'\n');
        EXPECT_TRUE(texts.contains(QStringLiteral("一号宾馆"))) << texts.toStdString();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.printTitle))) << texts.toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("小计")))
            << "the money's footer sum prints: " << texts.toStdString();
        const QString path = excel.path() + u'/' + QString::fromUtf8(c.excelFile);
        {
            test::ScriptedMessages m;
            m.expectInfo(QStringLiteral("导出成功!\r\n") + path);
            button(w.get(), "BExcel")->click();
        }
        EXPECT_TRUE(QFileInfo::exists(path));
    }
}

// The operator column shows the trimmed name, or the bare number when no operator has the code;
// money shows to the cent; the footer counts and sums in the window's formats.
TEST_P(ListWindowsTest, OperatorNamesMoneyAndFooters) {
    // The check-in footer sums the deposits 100 to 400 to 1,000.00; the checkout footer sums the
    // KRXFK amounts 100.1 to 400.1 to 1,000.40. Operators show as 张经理 twice without its padding, 李
    // once, and 12 for code 0012, which has no operator row.
    frontdesk::TFKFDJCX w;
    button(&w, "BQuery")->click();
    QStringList operators, deposits;
    for (int r = 0; r < w.DBG->gridRowCount(); ++r) {
        operators << w.DBG->cellText(r, QStringLiteral("F104_14"));
        deposits << w.DBG->cellText(r, QStringLiteral("F104_07"));
    }
    // Both lists are sorted, so the comparison ignores the grid's order.
    operators.sort();
    deposits.sort();
    EXPECT_EQ(operators, (QStringList{"12", "张经理", "张经理", "李"}));
    EXPECT_EQ(deposits, (QStringList{"100.00", "200.00", "300.00", "400.00"}));
    EXPECT_EQ(w.DBG->footerText(QStringLiteral("F104_03")), QStringLiteral("共4条记录"));
    EXPECT_EQ(w.DBG->footerText(QStringLiteral("F104_07")), QStringLiteral("小计1,000.00元"));

    frontdesk::TFTFDJCX checkout;
    button(&checkout, "BQuery")->click();
    EXPECT_EQ(checkout.DBG->footerText(QStringLiteral("F105_07")), QStringLiteral("小计1,000.40元"));
    EXPECT_EQ(checkout.DBG->footerText(QStringLiteral("F105_03")), QStringLiteral("共4条记录"));

    reservations::TFQueryYD reservations;
    button(&reservations, "BQuery")->click();
    // The reservation footer is checked against the grid's own row count, and its sum only for the
    // 小计 prefix.
    EXPECT_EQ(reservations.DBG->footerText(QStringLiteral("F106_02")),
              QStringLiteral("共%1条记录").arg(reservations.DBG->gridRowCount()));
    EXPECT_TRUE(reservations.DBG->footerText(QStringLiteral("F106_08")).startsWith(QStringLiteral("小计")))
        << reservations.DBG->footerText(QStringLiteral("F106_08")).toStdString();
}

// The check-in query sorts by a header click: dates as dates, ascending then descending; the
// operator column as the names read.
TEST_P(ListWindowsTest, HeaderClicksSortTheQueryWindowsGrid) {
    frontdesk::TFKFDJCX w;
    ASSERT_TRUE(test::showAndActivate(&w));
    button(&w, "BQuery")->click();
    // Scrolls the column into view first so its header section has a visible position, then clicks
    // 8 pixels into the section at mid height.
    auto click = [&w](const QString &field) {
        QHeaderView *h = w.DBG->horizontalHeader();
        const int column = w.DBG->columnOfField(field);
        w.DBG->scrollTo(w.DBG->model()->index(0, column));
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + 8, h->height() / 2));
    };
    auto shown = [&w](const QString &field) {
        QStringList out;
        for (int r = 0; r < w.DBG->gridRowCount(); ++r)
            out << w.DBG->cellText(r, field);
        return out;
    };
    struct Case {
        const char *name;
        const char *field;
        const char *shownField;
        QStringList expected;
    };
    // Times ascend from 00000005, the last second before the month, through 00000001 and 00000002
    // at the first and last second of the month's first day, to 00000003 a day later. A second
    // click on the same header reverses that order. Operator names sort by pinyin, 李 before 张,
    // with the bare 12 first.
    const Case cases[] = {
        {"check-in time, ascending", "F104_15", "F104_01", {"00000005", "00000001", "00000002", "00000003"}},
        {"again: descending", "F104_15", "F104_01", {"00000003", "00000002", "00000001", "00000005"}},
        {"operator names in pinyin", "F104_14", "F104_14", {"12", "李", "张经理", "张经理"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        click(QString::fromLatin1(c.field));
        EXPECT_EQ(shown(QString::fromLatin1(c.shownField)), c.expected);
    }
}

// Money goes to the spreadsheet as number cells to the cent (0.1 × 3 is 0.30, not 0.30000000000000004
// nor the text "0.30"); the operator column as the names shown.
TEST_P(ListWindowsTest, ExcelWritesMoneyAsNumbersAndOperatorsAsText) {
    QTemporaryDir excel;
    AppContext().ExcelDir = excel.path() + u'/';
    // 0.1 * 3 as a double is not exactly 0.3, yet the cell must come out as the number 0.3 to the
    // cent.
    run(QStringLiteral("update RZK set F104_07 = :a, F104_08 = :b where F104_01 = '00000001'"),
        {{"a", 0.1 * 3}, {"b", 19.99}});
    frontdesk::TFKFDJCX w;
    button(&w, "BQuery")->click();
    const QString path = excel.path() + QStringLiteral("/客房入住信息表.xls");
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("导出成功!\r\n") + path);
        button(&w, "BExcel")->click();
    }
    QString error;
    const auto sheet = test::ReadXlsFirstSheet(path, &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    int row = -1;
    for (int r = 0; r + 1 < sheet->size(); ++r)
        if (test::XlsCellUnder(*sheet, QStringLiteral("入住流水号"), r).value == QStringLiteral("00000001"))
            row = r;
    ASSERT_GE(row, 0);
    struct Case {
        const char *title;
        test::XlsCell::Kind kind;
        QVariant value;
        const char *format;
    };
    // 实际价 is the 180 the fixture stores in F104_06. The operator column holds the trimmed name as
    // text, in the General format.
    const Case cases[] = {
        {"押金", test::XlsCell::Number, 0.3, "#,##0.00"},
        {"总额", test::XlsCell::Number, 19.99, "#,##0.00"},
        {"实际价", test::XlsCell::Number, 180.0, "#,##0.00"},
        {"操作员", test::XlsCell::Text, QStringLiteral("张经理"), "General"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const test::XlsCell cell = test::XlsCellUnder(*sheet, QString::fromUtf8(c.title), row);
        EXPECT_EQ(cell.kind, c.kind);
        EXPECT_EQ(cell.value, c.value);
        EXPECT_EQ(cell.format, QString::fromLatin1(c.format));
    }
}

} // namespace

// Instantiates this suite once for each database engine.
LUMVARD_ON_BOTH_ENGINES(ListWindowsTest);
