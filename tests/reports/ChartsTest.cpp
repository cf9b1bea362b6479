/*
 * Opens the day trend, month trend and room status chart windows over rows the fixture writes,
 * clicks TeThemeButton1 to query, and reads back what the Qt Charts objects hold: line points with
 * their category labels, bar sets, axis ranges and titles. drawnLine and drawnBars turn a chart
 * into plain vectors, so each check is a single comparison. SetUp fixes the clock at 2026-01-20
 * 09:30, which sets the month and year the windows start on. open keeps each window in the fixture
 * until TearDown, so a test can hold two windows at once. The saving test replaces FxWindow's
 * static save-file chooser and print preview hooks and resets them to empty at its end.
 */
#include "reports/DayFx.h"
#include "reports/Monthfx.h"
#include "reports/Roomfx.h"

#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/XDias.h"
#include "reports/ReportsFixture.h"
#include "support/ScriptedMessages.h"
#include "support/ShowWindow.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLineEdit>
#include <QLineSeries>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QValueAxis>

using namespace lumvard;
using test::at;

namespace {

// One drawn point: the bottom axis category under it and its value; the defaulted == lets
// EXPECT_EQ compare whole vectors.
struct LinePoint {
    QString label;
    double value;
    bool operator==(const LinePoint &) const = default;
};

// Lets gtest print a mismatching point as "2026-01-01=0.3".
std::ostream &operator<<(std::ostream &os, const LinePoint &p) {
    return os << p.label.toStdString() << "=" << p.value;
}

// The points of an income chart as drawn: each point's bottom-axis label and value, left to right.
std::vector<LinePoint> drawnLine(QChart *chart) {
    std::vector<LinePoint> points;
    const auto series = chart->series();
    if (series.isEmpty()) return points;
    auto *line = qobject_cast<QLineSeries *>(series.first());
    // A first series that is not a line gives no points, as an empty chart does.
    if (!line) return points;
    QStringList labels;
    // If several category axes are attached, the last one's labels are used.
    for (QAbstractAxis *axis : line->attachedAxes())
        if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis)) labels = categories->categories();
    for (const QPointF &p : line->points()) {
        // A point's x is the index of its category, truncated to int: x = 1 reads labels[1], and
        // an index past the labels reads "?" instead of going out of range.
        const int i = int(p.x());
        points.push_back({i < labels.size() ? labels[i] : QStringLiteral("?"), p.y()});
    }
    return points;
}

// Fixture keeping every window opened in a test alive until TearDown, plus a serial counter for
// settle.
class ChartsTest : public test::ReportsFixture {
protected:
    void SetUp() override {
        test::ReportsFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        clock = std::make_unique<ScopedClock>(at(2026, 1, 20, 9, 30));
    }
    // The windows are destroyed before the clock and the base tear-down.
    void TearDown() override {
        windows.clear();
        clock.reset();
        test::ReportsFixture::TearDown();
    }
    // Ownership goes to windows and the raw pointer is returned; a window that fails to show is
    // recorded as a failure but still returned.
    template <class W> W *open() {
        auto w = std::make_unique<W>();
        W *raw = w.get();
        windows.push_back(std::move(w));
        EXPECT_TRUE(test::showAndActivate(raw));
        return raw;
    }
    // Each call writes one Settlements row under the next serial: the first call writes
    // "00000001", the second "00000002".
    void settle(const QDateTime &when, double amount) {
        addRow(CashJournal::Settlements, QStringLiteral("%1").arg(++serial, 8, 10, QLatin1Char('0')), when,
               amount);
    }

    std::unique_ptr<ScopedClock> clock;
    std::vector<std::unique_ptr<QWidget>> windows;
    int serial = 0;
};

TEST_P(ChartsTest, DayTrendDrawsEachSettlementDayOfTheMonthInDateOrder) {
    settle(at(2026, 1, 31, 23, 59, 59), 19.99);
    settle(at(2026, 1, 1, 0, 0, 0), 0.1);
    settle(at(2026, 1, 1, 8), 0.2);
    settle(at(2026, 1, 31, 8), 19.99);
    settle(at(2026, 1, 31, 9), 19.99);
    settle(at(2025, 12, 31, 23, 59, 59), 50);
    settle(at(2026, 2, 1, 0, 0, 0), 70);

    auto *w = open<reports::TFDayFx>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("客房收入日趋势分析"));
    EXPECT_EQ(w->Chart->title(), QStringLiteral("客户收入日趋势图"));
    EXPECT_EQ(w->Chart->titleBrush().color(), QColor(Qt::blue));
    EXPECT_TRUE(w->Chart->series().isEmpty()); // nothing before "查询"
    // The picked month starts at the clock's date and stays disabled until YFCheck is ticked.
    EXPECT_EQ(w->DTP->date(), QDate(2026, 1, 20));
    EXPECT_FALSE(w->DTP->isEnabled());

    w->TeThemeButton1->click();
    EXPECT_EQ(drawnLine(w->Chart), (std::vector<LinePoint>{{"2026-01-01", 0.3}, {"2026-01-31", 59.97}}));
    auto *line = qobject_cast<QLineSeries *>(w->Chart->series().first());
    EXPECT_EQ(line->color(), QColor(Qt::red));
    EXPECT_FALSE(line->pointLabelsVisible());
    QStringList axisTitles;
    for (QAbstractAxis *axis : w->Chart->axes())
        axisTitles << axis->titleText();
    EXPECT_EQ(axisTitles, QStringList({QStringLiteral("收款日期"), QStringLiteral("金额")}));
    auto *amounts = qobject_cast<QValueAxis *>(w->Chart->axes(Qt::Vertical).value(0));
    ASSERT_NE(amounts, nullptr);
    // A highest day of 59.97 gives a top of 60 in steps of 20, so four ticks.
    EXPECT_EQ(amounts->max(), 60); // 0 20 40 60 for a highest day of 59.97
    EXPECT_EQ(amounts->tickCount(), 4);

    // The picked month counts only while the box is ticked; a month without settlements draws no points.
    w->DTP->setDate(QDate(2026, 2, 14));
    w->TeThemeButton1->click();
    // YFCheck is still unticked, so February is ignored and January's two points stay.
    EXPECT_EQ(drawnLine(w->Chart).size(), 2u);
    w->YFCheck->click();
    EXPECT_TRUE(w->DTP->isEnabled());
    w->TeThemeButton1->click();
    EXPECT_EQ(drawnLine(w->Chart), (std::vector<LinePoint>{{"2026-02-01", 70}}));
    w->DTP->setDate(QDate(2026, 3, 1));
    w->TeThemeButton1->click();
    EXPECT_TRUE(drawnLine(w->Chart).empty());
    // The query redraws the one line series instead of adding another.
    ASSERT_EQ(w->Chart->series().size(), 1); // one line, redrawn
}

// Neither minimising and restoring nor hiding and showing may reset a picked month.
TEST_P(ChartsTest, DayTrendKeepsThePickedMonthThroughMinimiseAndRestore) {
    auto *w = open<reports::TFDayFx>();
    w->YFCheck->click();
    w->DTP->setDate(QDate(2025, 7, 4));
    w->showMinimized();
    w->showNormal();
    w->hide();
    w->show();
    EXPECT_EQ(w->DTP->date(), QDate(2025, 7, 4));
}

// December's two rows add up to 0.3 and June 2025's three rows to 3 × 19.99 = 59.97; months are
// drawn in calendar order however the rows were written.
TEST_P(ChartsTest, MonthTrendDrawsTheMonthsOfTheChosenYearInOrder) {
    settle(at(2026, 12, 31, 23, 59, 59), 0.2);
    settle(at(2026, 12, 1), 0.1);
    settle(at(2026, 1, 1, 0, 0, 0), 100);
    settle(at(2025, 6, 30), 19.99);
    settle(at(2025, 6, 1), 19.99);
    settle(at(2025, 6, 15), 19.99);

    auto *w = open<reports::TFMonthfx>();
    EXPECT_EQ(w->Chart->title(), QStringLiteral("客房收入月趋势图"));
    // The year edit starts at the clock's year and, like the spin, stays disabled until YFCheck is
    // ticked.
    EXPECT_EQ(w->NFEdit->text(), QStringLiteral("2026")) << "the year of the clock";
    EXPECT_FALSE(w->NFEdit->isEnabled());
    EXPECT_FALSE(w->NFSpin->isEnabled());
    w->YFCheck->click(); // ticked, the year left as it is: this year
    w->TeThemeButton1->click();
    EXPECT_EQ(drawnLine(w->Chart), (std::vector<LinePoint>{{"2026-01", 100}, {"2026-12", 0.3}}));
    // Unticks again so the table's first case starts from a cleared box.
    w->YFCheck->click();

    struct Case {
        bool ticked;
        const char *typed;
        std::vector<LinePoint> points;
    };
    const std::vector<LinePoint> thisYear = {{"2026-01", 100}, {"2026-12", 0.3}};
    const std::vector<LinePoint> lastYear = {{"2025-06", 59.97}};
    const Case cases[] = {
        {false, "2025", thisYear},  // the edit counts only while the box is ticked
        {true, "", thisYear},       // a blank edit: the current year
        {true, "   ", thisYear},    //
        {true, " 2025 ", lastYear}, // blanks around a typed year are dropped
        {true, "2025", lastYear},   //
        {true, "1999", {}},         // below the spin range, typed: used as it is
        {true, "20x5", {}},         // no such year: no points
    };
    for (const Case &c : cases) {
        // Clicks only when the box state differs, since each click toggles it.
        if (w->YFCheck->isChecked() != c.ticked) w->YFCheck->click();
        w->NFEdit->setText(QString::fromUtf8(c.typed));
        w->TeThemeButton1->click();
        EXPECT_EQ(drawnLine(w->Chart), c.points) << c.ticked << " '" << c.typed << "'";
    }
    EXPECT_TRUE(w->NFEdit->isEnabled());
    EXPECT_TRUE(w->NFSpin->isEnabled());
}

// Starting from 2026, one step up gives 2027 and two down give 2025; the spin steps the year shown
// in the edit.
TEST_P(ChartsTest, YearSpinStepsTheYearEditWithinItsRange) {
    auto *w = open<reports::TFMonthfx>();
    w->YFCheck->click();
    w->NFSpin->stepUp();
    EXPECT_EQ(w->NFEdit->text(), QStringLiteral("2027"));
    w->NFSpin->stepDown();
    w->NFSpin->stepDown();
    EXPECT_EQ(w->NFEdit->text(), QStringLiteral("2025"));
    w->NFEdit->clear();
    // Typed key by key, so the edit receives the year the way an operator would enter it.
    QTest::keyClicks(w->NFEdit, QStringLiteral("2006"));
    w->NFSpin->stepDown();
    EXPECT_EQ(w->NFEdit->text(), QStringLiteral("2006")); // 2006 is the lowest
    // A typed year within the range is where the buttons go on from.
    w->NFEdit->clear();
    QTest::keyClicks(w->NFEdit, QStringLiteral("2999"));
    w->NFSpin->stepUp();
    w->NFSpin->stepUp();
    // Two steps up from 2999 reach 3000, so the range allows at least that year.
    EXPECT_EQ(w->NFEdit->text(), QStringLiteral("3000"));
}

// One drawn bar: the set's label, its first value as a whole count, and its colour.
struct Bar {
    QString word;
    int count;
    QColor colour;
    bool operator==(const Bar &) const = default;
};

// Lets gtest print a mismatching bar as label, count and colour name.
std::ostream &operator<<(std::ostream &os, const Bar &b) {
    return os << b.word.toStdString() << "=" << b.count << " " << b.colour.name().toStdString();
}

// Collects only bar series, each set read from index 0; every bar series must also show its value
// labels.
std::vector<Bar> drawnBars(QChart *chart) {
    std::vector<Bar> bars;
    for (QAbstractSeries *s : chart->series())
        if (auto *series = qobject_cast<QBarSeries *>(s)) {
            EXPECT_TRUE(series->isLabelsVisible());
            for (QBarSet *set : series->barSets())
                bars.push_back({set->label(), int(set->at(0)), set->color()});
        }
    return bars;
}

// Two empty rooms and one each of three other states: the expected vector fixes the order and
// colour of all five bars, including a bar of zero for "打扫中", which no room has.
TEST_P(ChartsTest, RoomStatusBarsCountEachWordOnceAndKeepTheirFirstReading) {
    addRoom(QStringLiteral("0101"), QStringLiteral("空房间"));
    addRoom(QStringLiteral("0102"), QStringLiteral("空房间"));
    addRoom(QStringLiteral("0103"), QStringLiteral("入住房"));
    addRoom(QStringLiteral("0104"), QStringLiteral("修理中"));
    addRoom(QStringLiteral("0105"), QStringLiteral("预定房"));

    auto *w = open<reports::TFroomfx>();
    EXPECT_EQ(w->Chart->title(), QStringLiteral("客房状态图"));
    EXPECT_TRUE(drawnBars(w->Chart).empty());
    w->TeThemeButton1->click();
    const std::vector<Bar> expected = {{"空房间", 2, Qt::red},
                                       {"预定房", 1, Qt::green},
                                       {"入住房", 1, Qt::yellow},
                                       {"打扫中", 0, Qt::blue},
                                       {"修理中", 1, Qt::white}};
    EXPECT_EQ(drawnBars(w->Chart), expected);
    EXPECT_TRUE(w->Chart->legend()->isVisible());

    // A second "查询" on the open window keeps the first counts.
    run(QStringLiteral("update FJK set F103_04='打扫中' where F103_01='0101'"));
    w->TeThemeButton1->click();
    EXPECT_EQ(drawnBars(w->Chart), expected);
    // A window opened afresh reads the new counts.
    auto *again = open<reports::TFroomfx>();
    again->TeThemeButton1->click();
    EXPECT_EQ(drawnBars(again->Chart)[3].count, 1);
}

// The count axis steps by whole round numbers above the tallest bar, and its title shows whole.
TEST_P(ChartsTest, RoomStatusAxisHasRoundStepsAndItsTitle) {
    // Seven empty rooms make the tallest bar 7, so the count axis runs 0 to 8 in steps of 2, with
    // five ticks.
    for (int i = 1; i <= 7; ++i)
        addRoom(QStringLiteral("010%1").arg(i), QStringLiteral("空房间"));
    addRoom(QStringLiteral("0201"), QStringLiteral("入住房"));
    auto *w = open<reports::TFroomfx>();
    w->TeThemeButton1->click();
    // Lets pending events run before the scene is searched for the axis title's text item.
    QApplication::processEvents();
    QValueAxis *left = nullptr;
    // If several vertical axes exist, the last value axis found is the one checked.
    for (QAbstractAxis *axis : w->Chart->axes(Qt::Vertical))
        left = qobject_cast<QValueAxis *>(axis);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->min(), 0);
    EXPECT_EQ(left->max(), 8);
    EXPECT_EQ(left->tickCount(), 5); // 0 2 4 6 8
    EXPECT_TRUE(left->labelFormat().endsWith(QStringLiteral(".0f"))) << "whole counts";
    QStringList texts;
    for (QGraphicsItem *item : w->ChartView->scene()->items())
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item)) texts << text->toPlainText();
    EXPECT_TRUE(texts.contains(QStringLiteral("数量"))) << texts.join(QLatin1Char('|')).toStdString();
}

TEST_P(ChartsTest, RoomStatusShowsNoBarsForAnEmptyRoomTable) {
    auto *w = open<reports::TFroomfx>();
    w->TeThemeButton1->click();
    EXPECT_TRUE(drawnBars(w->Chart).empty());
}

// After its table is dropped, the query must raise an error box naming KRXFK, clear the chart and
// leave QF105 closed.
TEST_P(ChartsTest, AFailingChartStatementIsShownAndLeavesTheChartEmpty) {
    settle(at(2026, 1, 5), 10);
    auto *w = open<reports::TFDayFx>();
    w->TeThemeButton1->click();
    ASSERT_EQ(drawnLine(w->Chart).size(), 1u);
    run(QStringLiteral("drop table KRXFK"));
    {
        test::ScriptedMessages m;
        m.expectErrorBox(QStringLiteral("KRXFK"));
        w->TeThemeButton1->click();
    }
    EXPECT_TRUE(w->Chart->series().isEmpty());
    EXPECT_FALSE(w->QF105.isActive());
}

TEST_P(ChartsTest, AChartIsSavedAsAPictureAndPrinted) {
    settle(at(2026, 1, 5), 10);
    settle(at(2026, 1, 6), 20);
    auto *w = open<reports::TFDayFx>();
    w->TeThemeButton1->click();
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("chart.png"));
    // The chooser is offered a name ending in the window title plus ".png" and answers with the
    // test's path; the saved picture must match the chart view's own size.
    reports::FxWindow::setSaveFileChooser([&](QWidget *, const QString &suggested) {
        EXPECT_TRUE(suggested.endsWith(QStringLiteral("客房收入日趋势分析.png")));
        return png;
    });
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("保存成功!\r\n") + png);
        w->BSave->click();
    }
    QImage saved(png);
    EXPECT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), w->ChartView->grab().size());
    // An empty path stands for a cancelled dialog: nothing is written and no message is expected.
    reports::FxWindow::setSaveFileChooser([](QWidget *, const QString &) { return QString(); });
    w->BSave->click(); // cancelled: nothing written, nothing said

    // A picture that cannot be written reaches the error reporter as a file that could not be created.
    reports::FxWindow::setSaveFileChooser(
        [&](QWidget *, const QString &) { return dir.filePath(QStringLiteral("no/such/dir/chart.png")); });
    const ExceptionHandler handler = exceptionHandler();
    std::optional<FileError::Kind> reported;
    setExceptionHandler([&](const std::exception *e) {
        if (const auto *file = dynamic_cast<const FileError *>(e)) reported = file->kind();
    });
    w->BSave->click();
    setExceptionHandler(handler);
    EXPECT_EQ(reported, FileError::Kind::Create);

    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    // The preview hook renders the chart straight into a PDF file through a high-resolution
    // printer, and the file must exceed 1000 bytes.
    reports::FxWindow::setPrintPreview([&](QWidget *, const std::function<void(QPrinter *)> &paint) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        paint(&printer);
    });
    w->Bprint->click();
    // Clears both static hooks so later tests use the windows' own defaults.
    reports::FxWindow::setSaveFileChooser({});
    reports::FxWindow::setPrintPreview({});
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

// Instantiates each parameterised chart test through LUMVARD_ON_BOTH_ENGINES.
LUMVARD_ON_BOTH_ENGINES(ChartsTest);

} // namespace
