// Sorting by a header click and the column filter's value list, driven with the mouse on a small
// table whose values sort differently as values and as texts.
#include "platform/gui/DataGrid.h"

#include "support/Engines.h"
#include "support/ShowWindow.h"

#include <QHeaderView>
#include <QMenu>
#include <QTest>

using namespace lumvard;
using namespace lumvard::platform;

namespace {

// Fixture with four rooms whose price, date and operator orders each differ from their text order.
// The grid is shown and active so mouse clicks reach its header.
class GridSortingTest : public lumvard::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Prices: as texts "1280.00" < "168.00" < "19.99" < "98.00". Operators: by code 12 < 1000 <
        // 1001, by the names shown in pinyin "12" < 王五 (wang) < 张三 (zhang); by code point 张 < 王.
        execScript(
            QStringLiteral("CREATE TABLE FJK (F103_01 varchar(4) NOT NULL, F103_02 varchar(8) NOT NULL, "
                           "F103_05 float NOT NULL, F103_06 %1, F103_07 varchar(8) NOT NULL, "
                           "PRIMARY KEY (F103_01));\n"
                           "INSERT INTO FJK VALUES ('0101', '套房', 1280, '2024-05-10 07:00:00', '1001');\n"
                           "INSERT INTO FJK VALUES ('0102', '标准间', 98, NULL, '12');\n"
                           "INSERT INTO FJK VALUES ('0201', '标准间', 168, '2023-12-31 23:59:59', '1000');\n"
                           "INSERT INTO FJK VALUES ('0301', '套房', 19.99, '2024-05-09 08:00:00', '1000')")
                .arg(dateTimeType()));
        q = std::make_unique<Query>(&db);
        // Descending by room, so an unsorted grid reads 0301, 0201, 0102, 0101, and any other
        // order proves the grid sorted.
        q->setSql(QStringLiteral("Select * from FJK order by F103_01 desc"));
        q->open();
        grid = std::make_unique<DataGrid>();
        QList<GridColumn> columns{{QStringLiteral("F103_01"), QStringLiteral("房间号"), 60},
                                  {QStringLiteral("F103_02"), QStringLiteral("类别"), 70},
                                  {QStringLiteral("F103_05"), QStringLiteral("单价"), 70},
                                  {QStringLiteral("F103_06"), QStringLiteral("入住时间"), 140},
                                  {QStringLiteral("F103_07"), QStringLiteral("操作员"), 70}};
        columns[2].decimals = 2;
        // Codes 1000 and 1001 show as names; any other code, such as "12", shows unchanged.
        columns[4].display = [](const QVariant &, const QString &code) {
            return code == QStringLiteral("1000")   ? QStringLiteral("王五")
                   : code == QStringLiteral("1001") ? QStringLiteral("张三")
                                                    : code;
        };
        grid->setColumns(columns);
        grid->setQuery(q.get());
        grid->resize(500, 300);
        // Without a visible, active window the simulated mouse clicks on the header would not be
        // delivered.
        ASSERT_TRUE(test::showAndActivate(grid.get()));
    }
    void TearDown() override {
        grid.reset();
        q.reset();
        EngineTest::TearDown();
    }
    QStringList lines() const {
        QStringList out;
        for (int r = 0; r < grid->gridRowCount(); ++r)
            out << (grid->isGroupRow(r) ? u'+' + grid->groupRowText(r)
                                        : grid->cellText(r, QStringLiteral("F103_01")));
        return out;
    }
    QStringList datasetOrder() const {
        QStringList out;
        // Reads from the query itself, not the grid, to prove that sorting never reorders the
        // dataset.
        for (int r = 0; r < q->recordCount(); ++r)
            out << q->displayText(r, q->fieldIndex(QStringLiteral("F103_01")));
        return out;
    }
    void clickHeader(const QString &field) {
        QHeaderView *h = grid->horizontalHeader();
        const int column = grid->columnOfField(field);
        // Clicks 8 pixels inside the section's left edge at mid-height, away from the right edge
        // where the filter arrow is opened.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + 8, h->height() / 2));
    }
    std::unique_ptr<Query> q;
    std::unique_ptr<DataGrid> grid;
};

TEST_P(GridSortingTest, AHeaderClickSortsByValueAndAnotherReverses) {
    struct Case {
        const char *name;
        QStringList groups;
        bool headerSorting;
        QStringList clicks;
        QStringList expected;
        const char *sortField; // after the clicks
        Qt::SortOrder order;
    };
    // Worked orders. By value: 19.99 (0301) < 98 (0102) < 168 (0201) < 1280 (0101). Dates, with
    // the empty first: NULL (0102), 2023-12-31 (0201), 2024-05-09 (0301), 2024-05-10 (0101).
    // Operators as shown: "12" (0102), then 王五 for 0301 and 0201 in their dataset order, then 张三
    // (0101).
    const Case cases[] = {
        {"unsorted until clicked", {}, true, {}, {"0301", "0201", "0102", "0101"}, "", Qt::AscendingOrder},
        {"money by value",
         {},
         true,
         {"F103_05"},
         {"0301", "0102", "0201", "0101"},
         "F103_05",
         Qt::AscendingOrder},
        {"again: descending",
         {},
         true,
         {"F103_05", "F103_05"},
         {"0101", "0201", "0102", "0301"},
         "F103_05",
         Qt::DescendingOrder},
        {"a third time: ascending again",
         {},
         true,
         {"F103_05", "F103_05", "F103_05"},
         {"0301", "0102", "0201", "0101"},
         "F103_05",
         Qt::AscendingOrder},
        {"another column starts ascending, dates as dates, empty first",
         {},
         true,
         {"F103_05", "F103_05", "F103_06"},
         {"0102", "0201", "0301", "0101"},
         "F103_06",
         Qt::AscendingOrder},
        {"a substituted text sorts as shown",
         {},
         true,
         {"F103_07"},
         {"0102", "0301", "0201", "0101"},
         "F103_07",
         Qt::AscendingOrder},
        {"grouped: groups stay, rows inside sort",
         {"F103_02"},
         true,
         {"F103_05"},
         {"+类别: 标准间", "0102", "0201", "+类别: 套房", "0301", "0101"},
         "F103_05",
         Qt::AscendingOrder},
        {"grouped, descending",
         {"F103_02"},
         true,
         {"F103_05", "F103_05"},
         {"+类别: 标准间", "0201", "0102", "+类别: 套房", "0101", "0301"},
         "F103_05",
         Qt::DescendingOrder},
        {"switched off: a click does not sort",
         {},
         false,
         {"F103_05"},
         {"0301", "0201", "0102", "0101"},
         "",
         Qt::AscendingOrder},
    };
    const QStringList datasetBefore = datasetOrder();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The sort is cleared before each case so its clicks start from the dataset's order, not
        // from the previous case's sort.
        grid->setInitialSort({});
        grid->setHeaderSorting(c.headerSorting);
        grid->groupBy(c.groups);
        for (const QString &field : c.clicks)
            clickHeader(field);
        EXPECT_EQ(lines(), c.expected);
        EXPECT_EQ(grid->sortField(), QString::fromLatin1(c.sortField));
        EXPECT_EQ(grid->sortOrder(), c.order);
        // With no sort field the header shows no indicator, i.e. section -1.
        EXPECT_EQ(grid->horizontalHeader()->sortIndicatorSection(),
                  *c.sortField ? grid->columnOfField(QString::fromLatin1(c.sortField)) : -1);
        EXPECT_EQ(datasetOrder(), datasetBefore); // the dataset keeps its own order
    }
}

TEST_P(GridSortingTest, TheFilterListTicksSeveralValues) {
    grid->setFilterActive(true);
    QHeaderView *h = grid->horizontalHeader();
    const int column = grid->columnOfField(QStringLiteral("F103_07"));
    // Opened from the arrow at the header's right edge; the click that opens it ticks nothing.
    const QPoint arrow(h->sectionViewportPosition(column) + h->sectionSize(column) - 4, h->height() / 2);
    // The press on the arrow opens the filter menu. The matching release is delivered to the menu
    // at the same screen point, and must tick nothing.
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, arrow);
    QMenu *menu = grid->findChild<QMenu *>(QStringLiteral("FilterMenu"));
    ASSERT_TRUE(menu);
    QTest::mouseRelease(menu, Qt::LeftButton, {}, menu->mapFromGlobal(h->viewport()->mapToGlobal(arrow)));
    EXPECT_TRUE(grid->columnFilter(QStringLiteral("F103_07")).isEmpty());
    // Finds a menu entry by its shown text; a missing text gives nullptr, which the loop asserts
    // against.
    auto item = [menu](const QString &text) -> QAction * {
        for (QAction *a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    };
    auto ticked = [menu] {
        QStringList out;
        for (QAction *a : menu->actions())
            if (a->isChecked()) out << a->text();
        return out;
    };
    struct Case {
        const char *name;
        const char *click;
        QStringList filter;
        QStringList ticks;
        QStringList rows;
    };
    // Cases run in order on one open menu, each starting from the previous filter. 王五 stands for
    // code 1000 and keeps 0301 and 0201; adding "12" adds 0102. Removing both lifts the filter,
    // and only "(全部)" is then ticked.
    const Case cases[] = {
        {"one value", "王五", {"王五"}, {"王五"}, {"0301", "0201"}},
        {"a second value joins", "12", {"12", "王五"}, {"12", "王五"}, {"0301", "0201", "0102"}},
        {"a ticked value unticks", "王五", {"12"}, {"12"}, {"0102"}},
        {"unticking the last lifts the filter", "12", {}, {"(全部)"}, {"0301", "0201", "0102", "0101"}},
        {"two again", "张三", {"张三"}, {"张三"}, {"0101"}},
        {"(全部) clears", "(全部)", {}, {"(全部)"}, {"0301", "0201", "0102", "0101"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QAction *a = item(QString::fromUtf8(c.click));
        ASSERT_TRUE(a);
        // Clicks the centre of the entry's own geometry inside the menu.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        EXPECT_TRUE(menu->isVisible()); // the list stays open for the next tick
        EXPECT_EQ(grid->columnFilter(QStringLiteral("F103_07")), c.filter);
        EXPECT_EQ(ticked(), c.ticks);
        EXPECT_EQ(lines(), c.rows);
    }
    // Escape closes the menu that stayed open through all the ticks.
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
}

} // namespace

LUMVARD_ON_BOTH_ENGINES(GridSortingTest);
