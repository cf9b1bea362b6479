// The grid's own behaviours on a small room table: grouping, summaries, filter, columns, selection,
// colours, and the services that work on a grid and its dataset.
#include "data/AppContext.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridModel.h"
#include "platform/gui/GridPanels.h"
#include "platform/gui/GridServices.h"

#include "support/Engines.h"
#include "support/ScriptedMessages.h"

#include <QDialog>
#include <QDropEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

using namespace lumvard;
using namespace lumvard::platform;

namespace {

class GridGroupingTest : public lumvard::test::EngineTest {
protected:
    // Five rooms on three floors in two categories. The prices 19.99, 0.1 and 0.2 give sums that
    // need rounding to the cent.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        execScript(QStringLiteral(
            "CREATE TABLE FJK (F103_01 varchar(4) NOT NULL, F103_02 varchar(8) NOT NULL, F103_03 varchar(8) "
            "NOT "
            "NULL, F103_04 varchar(8) NOT NULL, F103_05 float NOT NULL DEFAULT 0, PRIMARY KEY (F103_01));\n"
            "INSERT INTO FJK VALUES ('0101', '标准间', '一楼', '空房间', 19.99);\n"
            "INSERT INTO FJK VALUES ('0102', '套房', '一楼', '入住房', 0.1);\n"
            "INSERT INTO FJK VALUES ('0201', '标准间', '二楼', '入住房', 19.99);\n"
            "INSERT INTO FJK VALUES ('0202', '标准间', '二楼', '修理中', 19.99);\n"
            "INSERT INTO FJK VALUES ('0301', '套房', '三楼', '空房间', 0.2)"));
        q = std::make_unique<Query>(&db);
        q->setSql(QStringLiteral("Select * from FJK order by F103_01"));
        q->open();
        grid = std::make_unique<DataGrid>();
        grid->setQuery(q.get());
        grid->setColumns({{QStringLiteral("F103_01"), QStringLiteral("房间号"), 60},
                          {QStringLiteral("F103_02"), QStringLiteral("类别"), 70},
                          {QStringLiteral("F103_03"), QStringLiteral("楼层"), 70},
                          {QStringLiteral("F103_04"), QStringLiteral("状态"), 70},
                          {QStringLiteral("F103_05"), QStringLiteral("单价"), 70}});
        grid->setKeyField(QStringLiteral("F103_01"));
        // Sorting by room number makes the grid order 0101, 0102, 0201, 0202, 0301 before any
        // grouping.
        grid->setInitialSort(QStringLiteral("F103_01"));
        grid->resize(500, 300);
    }
    void TearDown() override {
        grid.reset();
        q.reset();
        EngineTest::TearDown();
    }
    // The grid as lines: group rows as "+text" indented by level, data rows as their room number.
    QStringList lines() const {
        QStringList out;
        for (int r = 0; r < grid->gridRowCount(); ++r)
            out << (grid->isGroupRow(r) ? QString(grid->groupLevel(r), u' ') + u'+' + grid->groupRowText(r)
                                        : grid->cellText(r, QStringLiteral("F103_01")));
        return out;
    }
    // Gives the index of a line as lines() prints it, or -1 when it is missing. It rebuilds all
    // lines on each call.
    int rowOf(const QString &line) const { return int(lines().indexOf(line)); }
    std::unique_ptr<Query> q;
    std::unique_ptr<DataGrid> grid;
};

TEST_P(GridGroupingTest, GroupsWithSummariesInTheGridOrder) {
    struct Case {
        const char *name;
        QStringList groups;
        QStringList collapse; // group rows to close, by their line
        QStringList expected;
    };
    // Count and Sum summaries. In the group texts the count replaces the 0 (3 rooms give 共3个房间),
    // and the sum prints to two decimals between 小计 and 元.
    const QList<GridSummary> summaries{
        {QStringLiteral("F103_01"), SummaryKind::Count, QStringLiteral("共0个房间")},
        {QStringLiteral("F103_05"), SummaryKind::Sum, QStringLiteral("小计,0.00元")}};
    grid->setGroupSummaries(summaries);
    // Groups order by the pinyin of their value: 标准间 (biao) before 套房 (tao), and 空房间 before 入住房
    // before 修理中. The 套房 sum is 0.1 + 0.2, shown as 0.30.
    const QList<Case> cases{
        {"none", {}, {}, {"0101", "0102", "0201", "0202", "0301"}},
        {"category",
         {"F103_02"},
         {},
         {"+类别: 标准间 (共3个房间, 小计59.97元)", "0101", "0201", "0202",
          "+类别: 套房 (共2个房间, 小计0.30元)", "0102", "0301"}},
        {"category, status",
         {"F103_02", "F103_04"},
         {},
         {"+类别: 标准间 (共3个房间, 小计59.97元)", " +状态: 空房间 (共1个房间, 小计19.99元)", "0101",
          " +状态: 入住房 (共1个房间, 小计19.99元)", "0201", " +状态: 修理中 (共1个房间, 小计19.99元)",
          "0202", "+类别: 套房 (共2个房间, 小计0.30元)", " +状态: 空房间 (共1个房间, 小计0.20元)", "0301",
          " +状态: 入住房 (共1个房间, 小计0.10元)", "0102"}},
        {"collapsed",
         {"F103_02"},
         {"+类别: 套房 (共2个房间, 小计0.30元)"},
         {"+类别: 标准间 (共3个房间, 小计59.97元)", "0101", "0201", "0202",
          "+类别: 套房 (共2个房间, 小计0.30元)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run on one grid, so every group is reopened first to undo the collapsing of
        // the previous case.
        grid->setAllGroupsExpanded(true);
        grid->groupBy(c.groups);
        for (const QString &g : c.collapse)
            grid->setGroupExpanded(rowOf(g), false);
        EXPECT_EQ(lines(), c.expected);
        // A grouped column hides while it groups; group rows have no dataset row or key.
        for (const QString &g : c.groups)
            EXPECT_FALSE(grid->isColumnVisible(g));
        if (!c.groups.isEmpty()) {
            // Row 0 is then a group row, which has no record (-1) and a null key.
            EXPECT_EQ(grid->recordOfGridRow(0), -1);
            EXPECT_TRUE(grid->keyValue(0).isNull());
        }
        // Collapsed rows still count: in every case the records in grid order list all five.
        EXPECT_EQ(grid->recordsInGridOrder().size(), 5);
    }
    // An empty group list ungroups and shows the category column again.
    grid->groupBy({});
    EXPECT_TRUE(grid->isColumnVisible(QStringLiteral("F103_02")));
}

TEST_P(GridGroupingTest, FollowsChangesOfTheDataset) {
    // Group rows show only the count here, so the lines below carry no sum.
    grid->setGroupSummaries({{QStringLiteral("F103_01"), SummaryKind::Count, QStringLiteral("共0个房间")}});
    grid->setFooterSummaries({{QStringLiteral("F103_05"), SummaryKind::Sum, QStringLiteral("小计,0.00元")}});
    grid->groupBy({QStringLiteral("F103_02")});
    // A room moved to another category moves to that group, and every sum follows.
    ASSERT_TRUE(q->locate(QStringLiteral("F103_01"), QStringLiteral("0102")));
    q->edit();
    // Posting the change moves 0102 into 标准间, which then has 4 rooms and leaves 1 in 套房.
    q->fieldByName(QStringLiteral("F103_02")).setAsString(QStringLiteral("标准间"));
    q->post();
    EXPECT_EQ(lines(), (QStringList{"+类别: 标准间 (共4个房间)", "0101", "0102", "0201", "0202",
                                    "+类别: 套房 (共1个房间)", "0301"}));
    q->append();
    q->fieldByName(QStringLiteral("F103_01")).setAsString(QStringLiteral("0401"));
    q->fieldByName(QStringLiteral("F103_02")).setAsString(QStringLiteral("大床房"));
    q->fieldByName(QStringLiteral("F103_03")).setAsString(QStringLiteral("四楼"));
    q->fieldByName(QStringLiteral("F103_04")).setAsString(QStringLiteral("空房间"));
    q->fieldByName(QStringLiteral("F103_05")).setAsFloat(100.01);
    q->post();
    // The footer sum is 60.27 + 100.01 = 160.28 once the new row is posted.
    EXPECT_EQ(grid->footerText(QStringLiteral("F103_05")), QStringLiteral("小计160.28元"));
    EXPECT_EQ(grid->currentKeyValue().toString(), QStringLiteral("0401")); // the grid stays with the cursor
    q->deleteRecord();
    EXPECT_EQ(grid->footerText(QStringLiteral("F103_05")), QStringLiteral("小计60.27元"));
    // Deleting 0401 also removes its one-room group, which leaves two group rows and five rooms.
    EXPECT_EQ(lines().size(), 7);
}

// A large sum in a narrow column stays readable: it reaches left over columns whose footer is empty,
// but never over a neighbour's own text.
TEST_P(GridGroupingTest, AFooterSumWiderThanItsColumnReachesIntoEmptyNeighbours) {
    // Both footers are set so that the count column, F103_02, has text to the left of the sum
    // column.
    grid->setFooterSummaries({{QStringLiteral("F103_02"), SummaryKind::Count, QStringLiteral("共0个房间")},
                              {QStringLiteral("F103_05"), SummaryKind::Sum, QStringLiteral("小计,0.00元")}});
    grid->show();
    auto *footer = grid->findChild<GridFooter *>();
    ASSERT_NE(footer, nullptr);
    QHeaderView *header = grid->horizontalHeader();
    // Lets sections shrink below the default minimum for the narrow widths below.
    header->setMinimumSectionSize(1);
    const int money = grid->columnOfField(QStringLiteral("F103_05"));
    const int count = grid->columnOfField(QStringLiteral("F103_02"));
    const int textWidth = footer->fontMetrics().horizontalAdvance(grid->footerTextUnder(money));
    // Each width is too small for the text alone; two or three of them hold it.
    for (int width : {textWidth / 2 + 6, textWidth / 3 + 6}) {
        SCOPED_TRACE(width);
        for (const char *field : {"F103_03", "F103_04", "F103_05"})
            header->resizeSection(grid->columnOfField(QString::fromLatin1(field)), width);
        const QRect rect = footer->textRect(money);
        // The right edge of the count column, mapped from the header's viewport into footer
        // coordinates through global positions.
        const int countRight =
            footer
                ->mapFromGlobal(header->mapToGlobal(
                    QPoint(header->sectionViewportPosition(count) + header->sectionSize(count), 0)))
                .x();
        EXPECT_GE(rect.width(), textWidth);
        EXPECT_GE(rect.left(), countRight);
        // The count text fits its own column and keeps it, less 6 px.
        EXPECT_EQ(footer->textRect(count).width(), header->sectionSize(count) - 6); // it fits: as it is
    }
    // Three columns of 10 cannot hold it: it stops at the neighbour's text rather than cover it.
    for (const char *field : {"F103_03", "F103_04", "F103_05"})
        header->resizeSection(grid->columnOfField(QString::fromLatin1(field)), 10);
    // Three columns of 10 px cannot hold the sum, so it is cut short rather than drawn over the
    // count text.
    EXPECT_LT(footer->textRect(money).width(), textWidth);
    EXPECT_GE(footer->textRect(money).left(), footer->textRect(count).right());
    // When the sums are taken again, such a column grows until its text shows whole.
    q->first();
    q->edit();
    // A much larger price makes the sum text wider. Taking the sums again on post widens the
    // column for it.
    q->fieldByName(QStringLiteral("F103_05")).setAsFloat(1234567.5);
    q->post();
    const int grown = footer->fontMetrics().horizontalAdvance(grid->footerTextUnder(money));
    EXPECT_GT(grown, textWidth);
    EXPECT_GE(footer->textRect(money).width(), grown);
    EXPECT_GE(footer->textRect(money).left(), footer->textRect(count).right());
}

TEST_P(GridGroupingTest, FooterSumsToTheCentAndShowsHiddenColumnsUnderTheFirstVisible) {
    grid->setFooterSummaries({{QStringLiteral("F103_02"), SummaryKind::Count, QStringLiteral("共0个房间")},
                              {QStringLiteral("F103_05"), SummaryKind::Sum, QStringLiteral("小计,0.00元")}});
    EXPECT_TRUE(grid->isFooterVisible());
    // 19.99 × 3 + 0.1 + 0.2 = 60.27 to the cent.
    EXPECT_EQ(grid->footerText(QStringLiteral("F103_05")), QStringLiteral("小计60.27元"));
    // Column 1 is F103_02, whose footer shows the count.
    EXPECT_EQ(grid->footerTextUnder(1), QStringLiteral("共5个房间"));
    grid->groupBy({QStringLiteral("F103_02")});
    // With F103_02 hidden by grouping, its count moves under column 0, the first visible one.
    EXPECT_EQ(grid->footerTextUnder(0), QStringLiteral("共5个房间")); // the category column is hidden
    // Filtered rows leave the sums.
    grid->setFilterActive(true);
    grid->setColumnFilter(QStringLiteral("F103_03"), {QStringLiteral("一楼")});
    // Only the rooms on 一楼 remain: 0101 at 19.99 and 0102 at 0.1 give 20.09, two rooms.
    EXPECT_EQ(grid->footerText(QStringLiteral("F103_05")), QStringLiteral("小计20.09元"));
    EXPECT_EQ(grid->footerTextUnder(0), QStringLiteral("共2个房间"));
}

TEST_P(GridGroupingTest, FilterIsSwitchedWithoutLosingItsValues) {
    struct Step {
        const char *name;
        std::function<void()> act;
        QStringList expected;
    };
    // The steps share the grid, so each starts from the filter state the step before left.
    const QList<Step> steps{
        {"a value list while off changes nothing",
         [&] {
             // Once the filter is on, this keeps the 空房间 and 修理中 rooms: 0101, 0202 and 0301.
             grid->setColumnFilter(QStringLiteral("F103_04"),
                                   {QStringLiteral("空房间"), QStringLiteral("修理中")});
         },
         {"0101", "0102", "0201", "0202", "0301"}},
        {"on", [&] { grid->setFilterActive(true); }, {"0101", "0202", "0301"}},
        {"two columns",
         [&] { grid->setColumnFilter(QStringLiteral("F103_03"), {QStringLiteral("三楼")}); },
         {"0301"}},
        {"off keeps the lists",
         [&] { grid->setFilterActive(false); },
         {"0101", "0102", "0201", "0202", "0301"}},
        {"on again", [&] { grid->setFilterActive(true); }, {"0301"}},
        {"a list lifted",
         [&] { grid->setColumnFilter(QStringLiteral("F103_03"), {}); },
         {"0101", "0202", "0301"}},
        {"cleared", [&] { grid->clearFilters(); }, {"0101", "0102", "0201", "0202", "0301"}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        // Filtered rows drop out of the grid rows altogether.
        EXPECT_EQ(lines(), s.expected);
    }
    // Distinct values sort by pinyin: er, san, yi.
    EXPECT_EQ(
        grid->distinctTexts(QStringLiteral("F103_03")),
        (QStringList{QStringLiteral("二楼"), QStringLiteral("三楼"), QStringLiteral("一楼")})); // pinyin
    // The header shows the filter's arrow while it is on.
    EXPECT_TRUE(
        grid->model()->headerData(0, Qt::Horizontal).toString().startsWith(QStringLiteral("房间号 ")));
}

TEST_P(GridGroupingTest, DisplayFunctionAlignmentAndRowColours) {
    QList<GridColumn> columns = grid->columns();
    // The display function receives the value and its text and returns what the cell shows; here
    // it wraps the status in brackets.
    columns[3].display = [](const QVariant &, const QString &text) { return u'[' + text + u']'; };
    columns[0].alignment = Qt::AlignHCenter;
    grid->setColumns(columns);
    // The hook gets the dataset and a dataset row, and an invalid QColor means no colour. Vacant
    // rooms turn green in every column.
    grid->setRowColorHook([](const Query &query, int row) {
        return query.displayText(row, query.fieldIndex(QStringLiteral("F103_04"))) == QStringLiteral("空房间")
                   ? QColor(Qt::green)
                   : QColor();
    });
    grid->groupBy({QStringLiteral("F103_02")});
    // Grid rows after grouping by category, found by room number.
    const int vacant = rowOf(QStringLiteral("0101")), busy = rowOf(QStringLiteral("0201"));
    EXPECT_EQ(grid->cellText(vacant, QStringLiteral("F103_04")), QStringLiteral("[空房间]"));
    // The model shows the same displayed text as cellText.
    EXPECT_EQ(grid->model()->index(vacant, 3).data().toString(), QStringLiteral("[空房间]"));
    EXPECT_EQ(grid->model()->index(vacant, 4).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
    // 0201 is occupied, so the hook's invalid colour gives no background at all.
    EXPECT_FALSE(grid->model()->index(busy, 4).data(Qt::BackgroundRole).isValid());
    EXPECT_NE(grid->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(),
              QColor(Qt::green)); // group row
    EXPECT_EQ(grid->model()->index(vacant, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              int(Qt::AlignHCenter));
    // The price column, a float, is right-aligned without being told.
    EXPECT_EQ(grid->model()->index(vacant, 4).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              int(Qt::AlignRight));
    // A filter compares what the column shows.
    grid->setFilterActive(true);
    // Filter values match the displayed text, brackets included, so only 0202 remains.
    grid->setColumnFilter(QStringLiteral("F103_04"), {QStringLiteral("[修理中]")});
    EXPECT_EQ(lines(), (QStringList{"+类别: 标准间", "0202"}));
}

TEST_P(GridGroupingTest, PanelChooserAndHeaderDrop) {
    EXPECT_FALSE(grid->isGroupPanelVisible());
    grid->setGroupPanelVisible(true);
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    // The placeholder shown while nothing is grouped.
    EXPECT_EQ(grid->groupPanelText(), QStringLiteral("请拖动一列到这里进行分组..."));
    // The panel sits above the header, which stays above the rows.
    auto *panel = grid->findChild<GridGroupPanel *>();
    ASSERT_TRUE(panel);
    EXPECT_LE(panel->geometry().bottom(), grid->horizontalHeader()->geometry().top());
    EXPECT_LE(grid->horizontalHeader()->geometry().bottom(), grid->viewport()->geometry().top());

    // A header dropped on the panel groups by its column.
    QMimeData mime;
    // The dragged header's data carries the field name under the grid's own MIME type.
    mime.setData(QString::fromLatin1(kGridFieldMime), QByteArrayLiteral("F103_03"));
    QDropEvent drop(QPointF(10, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the panel as a drop would arrive, without a real drag.
    static_cast<QObject *>(panel)->event(&drop); // as the drag ends over the panel
    EXPECT_EQ(grid->groupFields(), QStringList{QStringLiteral("F103_03")});
    // The panel then shows the column title of the grouped field.
    EXPECT_EQ(grid->groupPanelText(), QStringLiteral("楼层"));
    // Its button on the panel ungroups.
    auto *chip = panel->findChild<QToolButton *>(QStringLiteral("Group_F103_03"));
    ASSERT_TRUE(chip);
    chip->click();
    EXPECT_TRUE(grid->groupFields().isEmpty());
    EXPECT_EQ(grid->groupPanelText(), QStringLiteral("请拖动一列到这里进行分组..."));

    // The chooser hides a column by its tick and brings it back.
    QDialog *chooser = grid->showColumnChooser();
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("不可显示字段"));
    auto *list = chooser->findChild<QListWidget *>(QStringLiteral("ColumnList"));
    // One entry per column, in column order, so item 2 is F103_03.
    ASSERT_EQ(list->count(), 5);
    list->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(grid->isColumnVisible(QStringLiteral("F103_03")));
    // Visible columns by index skip the hidden one.
    EXPECT_EQ(grid->visibleColumns(), (QList<int>{0, 1, 3, 4}));
    list->item(2)->setCheckState(Qt::Checked);
    EXPECT_TRUE(grid->isColumnVisible(QStringLiteral("F103_03")));
    // A second call returns the same chooser instead of opening another.
    EXPECT_EQ(grid->showColumnChooser(), chooser);
}

TEST_P(GridGroupingTest, DeleteSelectedSkipsGroupRowsAndKeepsTheBatch) {
    grid->setMultiSelect(true);
    grid->groupBy({QStringLiteral("F103_02")});
    auto select = [&](const QStringList &rows) {
        grid->selectionModel()->clear();
        for (const QString &r : rows)
            grid->selectionModel()->select(grid->model()->index(rowOf(r), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // A group row is selected along with three rooms. "+类别: 套房" matches because no summaries are
    // set.
    select({"+类别: 套房", "0101", "0201", "0301"});
    EXPECT_EQ(grid->selectedKeyValues(),
              (QVariantList{QStringLiteral("0101"), QStringLiteral("0201"), QStringLiteral("0301")}));
    // Group rows are skipped, so three records are deleted and that count is returned.
    EXPECT_EQ(DeleteSelected(grid.get(), q.get(), QStringLiteral("F103_01")), 3);
    // The dataset drops the rows at once but keeps the deletions in its batch.
    EXPECT_EQ(q->recordCount(), 2);
    EXPECT_TRUE(q->hasPendingUpdates());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FJK")).toInt(),
              5); // until the window sends the batch
    q->applyUpdates();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FJK")).toInt(), 2);
    // Declined, nothing happens; on an empty grid nothing is asked.
    select({"0102"});
    {
        lumvard::test::ScriptedMessages m;
        // The scripted answer declines the confirmation, so nothing is deleted and 0 is returned.
        m.expectConfirm(QStringLiteral("删除所选数据吗?"), false);
        EXPECT_EQ(ConfirmDeleteSelected(grid.get(), q.get(), QStringLiteral("F103_01")), 0);
    }
    EXPECT_EQ(q->recordCount(), 2);
}

TEST_P(GridGroupingTest, NextCodeAndSetFieldValue) {
    // The highest numeric key, 0301, gives 302 here.
    EXPECT_EQ(NextCode(q.get(), QStringLiteral("F103_01"), 1), 302);
    EXPECT_EQ(NextCode(q.get(), QStringLiteral("F103_02"), 1), 0); // a key that is no number
    // A query for a key that does not exist, which gives an open but empty dataset.
    Query empty(&db);
    empty.setSql(QStringLiteral("Select * from FJK where F103_01 = :n"));
    empty.bindValue(QStringLiteral("n"), QStringLiteral("none"));
    EXPECT_EQ(NextCode(&empty, QStringLiteral("F103_01"), 7), 0); // closed
    empty.open();
    // Open and empty, it returns the third argument, 7.
    EXPECT_EQ(NextCode(&empty, QStringLiteral("F103_01"), 7), 7);

    q->first();
    // In Browse state the value is assigned and posted, returning 1.
    EXPECT_EQ(SetFieldValue(q.get(), QStringLiteral("F103_03"), QStringLiteral("五楼")), 1);
    EXPECT_EQ(q->state(), DatasetState::Browse); // posted
    EXPECT_EQ(q->fieldByName(QStringLiteral("F103_03")).asString(), QStringLiteral("五楼"));
    q->edit();
    // Already in Edit, the value is assigned but left unposted.
    EXPECT_EQ(SetFieldValue(q.get(), QStringLiteral("F103_04"), QStringLiteral("打扫中")), 1);
    EXPECT_EQ(q->state(), DatasetState::Edit); // only assigned
    q->post();
    // A text that is no number for the float field and an unknown field both give -1 and leave the
    // dataset in Browse.
    EXPECT_EQ(SetFieldValue(q.get(), QStringLiteral("F103_05"), QStringLiteral("abc")), -1);
    EXPECT_EQ(SetFieldValue(q.get(), QStringLiteral("F103_99"), 1), -1);
    EXPECT_EQ(q->state(), DatasetState::Browse);
}

LUMVARD_ON_BOTH_ENGINES(GridGroupingTest);

} // namespace
