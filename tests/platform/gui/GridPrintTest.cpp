// A printed list reads as the grid does: columns sized from their texts, landscape when wide, texts
// kept inside their cells, footer sums in their own columns, and on every page the title, the column
// titles and the page number. A long list shows the notice of long work while it is prepared.
#include "platform/gui/GridPrint.h"
#include "data/AppContext.h"
#include "platform/gui/BandedReport.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridServices.h"

#include "support/Engines.h"
#include "support/ScriptedMessages.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

using namespace lumvard;
using namespace lumvard::platform;

namespace {

// Fixture that creates the RZK table and a grid of ten columns with four footer summaries. Each
// test calls fill() first, so the grid gets its query only once rows exist.
class GridPrintTest : public lumvard::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skipped engine or a failed base setup leaves no database, so the table script must not
        // run.
        if (IsSkipped() || HasFatalFailure()) return;
        execScript(QStringLiteral(
            "CREATE TABLE RZK (F104_01 varchar(8) NOT NULL, F104_02 varchar(6), F104_03 varchar(8), "
            "F104_06 float, F104_07 float, F104_08 float, F104_09 varchar(20), F104_11 varchar(30), "
            "F104_12 varchar(120), F104_15 varchar(20), PRIMARY KEY (F104_01))"));
        q = std::make_unique<Query>(&db);
        grid = std::make_unique<DataGrid>();
        // Positional entries give field, title and width. The three money columns use designated
        // initializers so they can also set two decimals, which the footer sums are printed with.
        grid->setColumns({{QStringLiteral("F104_01"), QStringLiteral("入住流水号"), 60},
                          {QStringLiteral("F104_02"), QStringLiteral("房间号"), 40},
                          {QStringLiteral("F104_03"), QStringLiteral("房间类别"), 50},
                          {.field = QStringLiteral("F104_06"),
                           .title = QStringLiteral("实际价"),
                           .width = 40,
                           .decimals = 2},
                          {.field = QStringLiteral("F104_07"),
                           .title = QStringLiteral("押金"),
                           .width = 40,
                           .decimals = 2},
                          {.field = QStringLiteral("F104_08"),
                           .title = QStringLiteral("总额"),
                           .width = 40,
                           .decimals = 2},
                          {QStringLiteral("F104_09"), QStringLiteral("客人姓名"), 50},
                          {QStringLiteral("F104_11"), QStringLiteral("证件号码"), 60},
                          {QStringLiteral("F104_12"), QStringLiteral("证件地址"), 80},
                          {QStringLiteral("F104_15"), QStringLiteral("入住时间"), 60}});
        // The template texts carry zeros where the computed value goes; with 120 rows the count
        // prints as "共120条记录" and each sum as "小计<amount>元".
        grid->setFooterSummaries(
            {{QStringLiteral("F104_01"), SummaryKind::Count, QStringLiteral("共0条记录")},
             {QStringLiteral("F104_06"), SummaryKind::Sum, QStringLiteral("小计,0.00元")},
             {QStringLiteral("F104_07"), SummaryKind::Sum, QStringLiteral("小计,0.00元")},
             {QStringLiteral("F104_08"), SummaryKind::Sum, QStringLiteral("小计,0.00元")}});
    }
    void TearDown() override {
        // The grid was handed the raw pointer of q in fill(), so it is destroyed before the query
        // it points to.
        grid.reset();
        q.reset();
        EngineTest::TearDown();
    }
    void fill(int rows) {
        // All inserts share one transaction that is committed once after the loop.
        Transaction t(db);
        Query insert(&db);
        insert.setSql(QStringLiteral("INSERT INTO RZK VALUES (:a, :b, :c, :d, :e, :f, :g, :h, :i, :j)"));
        for (int i = 0; i < rows; ++i) {
            // The key is zero-padded to eight digits: i=0 gives "00000001" and i=119 gives
            // "00000120". Text order on F104_01 therefore equals insertion order.
            insert.bindValue(QStringLiteral("a"), QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0')));
            // Room numbers cycle every 30 rows, from "0101" to "0130".
            insert.bindValue(QStringLiteral("b"), QStringLiteral("0%1").arg(101 + i % 30));
            insert.bindValue(QStringLiteral("c"),
                             i % 2 ? QStringLiteral("标准间") : QStringLiteral("豪华套房"));
            insert.bindValue(QStringLiteral("d"), 179.99 + i);
            insert.bindValue(QStringLiteral("e"), 500.5);
            insert.bindValue(QStringLiteral("f"), 680.49 + i);
            insert.bindValue(QStringLiteral("g"), QStringLiteral("欧阳客人%1").arg(i));
            // The ID number is the fixed prefix plus 1000+i, so the last of 120 rows ends in 1119,
            // as checked after the layout.
            insert.bindValue(QStringLiteral("h"), QStringLiteral("11010119800101%1").arg(1000 + i));
            insert.bindValue(
                QStringLiteral("i"),
                QStringLiteral("北京市东城区王府井大街一百二十三号院五号楼三单元一千零一室%1").arg(i));
            insert.bindValue(QStringLiteral("j"), QStringLiteral("2024-05-20 10:00:00"));
            insert.execute();
        }
        t.commit();
        // The query is opened only after the commit, so it reads every inserted row.
        q->setSql(QStringLiteral("Select * from RZK order by F104_01"));
        q->open();
        grid->setQuery(q.get());
    }
    std::unique_ptr<Query> q;
    std::unique_ptr<DataGrid> grid;
};

// The texts of one page that share a line must not share any space.
void expectNoOverlap(const LaidOutPage &page, int number) {
    // Only non-rule items with text are compared; rules cross cells by design.
    QList<const PlacedItem *> texts;
    for (const PlacedItem &i : page.items)
        if (i.kind != ReportItem::Kind::Rule && !i.text.isEmpty()) texts << &i;
    for (int a = 0; a < texts.size(); ++a)
        for (int b = a + 1; b < texts.size(); ++b) {
            // Each rectangle is shrunk by 0.01 on every side, so neighbouring cells that merely
            // share a border are not reported as overlapping.
            const QRectF ra = texts[a]->rect.adjusted(0.01, 0.01, -0.01, -0.01);
            const QRectF rb = texts[b]->rect.adjusted(0.01, 0.01, -0.01, -0.01);
            EXPECT_FALSE(ra.intersects(rb)) << "page " << number << ": " << texts[a]->text.toStdString()
                                            << " | " << texts[b]->text.toStdString();
        }
}

TEST_P(GridPrintTest, AWideListPrintsLandscapeEveryTextInItsCellAndEveryPageHeaded) {
    // 120 rows with all ten columns visible, which is wide enough to need landscape and long
    // enough to span at least three pages.
    fill(120);
    const LaidOutReport r =
        GridReport(grid.get(), {QStringLiteral("测试宾馆"), QStringLiteral("客房登记明细表")})->layout();
    EXPECT_GT(r.paperMm.width(), r.paperMm.height()); // landscape
    ASSERT_GE(r.pages.size(), 3);
    // One line of 宋体 9 is the yardstick for the wrapping check on the address.
    const double line = BandedReport::lineHeight(ReportFont{QStringLiteral("宋体"), 9});
    for (int p = 0; p < r.pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        QStringList texts;
        for (const PlacedItem &i : r.pages[p].items) {
            texts << i.text;
            if (i.kind == ReportItem::Kind::Rule) continue;
            // No item may end further right than 12.7 from the paper's right edge, with a 0.01
            // tolerance for rounding.
            EXPECT_LE(i.rect.right(), r.paperMm.width() - 12.7 + 0.01) << i.text.toStdString();
            // Cells wrap inside their column; a number or an ID number never breaks over lines.
            if (i.name.startsWith(QStringLiteral("Cell_F104_0")) ||
                i.name == QStringLiteral("Cell_F104_11") || i.name.startsWith(QStringLiteral("Footer_"))) {
                EXPECT_LE(BandedReport::textWidth(i.font, i.text), i.rect.width() + 0.01)
                    << i.text.toStdString();
            }
            if (i.name == QStringLiteral("Cell_F104_12")) {
                // A height above 1.5 lines means the address took at least two lines.
                EXPECT_GT(i.rect.height(), 1.5 * line); // the long address wraps
            }
        }
        for (const char *t : {"测试宾馆", "客房登记明细表", "入住流水号", "房间号", "证件号码", "证件地址",
                              "总额", "入住时间"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
        // Each page's number names both the page and the total, e.g. "第2页 共3页" on the second of
        // three pages.
        EXPECT_TRUE(texts.contains(QStringLiteral("第%1页 共%2页").arg(p + 1).arg(r.pages.size())));
        expectNoOverlap(r.pages[p], p + 1);
    }
    // Each footer sum whole, in its own column.
    for (const char *t : {"共120条记录", "小计28,738.80元", "小计60,060.00元", "小计88,798.80元"})
        EXPECT_TRUE(r.byText(QString::fromUtf8(t))) << t << "\n" << r.pages.last().items.size();
    // The last row's ID number must appear whole as one text, not split across lines.
    EXPECT_TRUE(r.byText(QStringLiteral("11010119800101%1").arg(1119)));

    // On paper as laid out: each page of the PDF reads its titles, column titles and number.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    // A second report is built for the export. Its pages are expected to match the count of the
    // layout above, since that count drives the loop.
    GridReport(grid.get(), {QStringLiteral("测试宾馆"), QStringLiteral("客房登记明细表")})->exportPdf(pdf);
    for (int p = 1; p <= r.pages.size(); ++p) {
        QProcess reader;
        // pdftotext with -f p -l p extracts just page p, in UTF-8, to standard output ("-").
        reader.start(QStringLiteral("pdftotext"),
                     {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"), QString::number(p),
                      QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        // If the reader has not finished within 30 seconds the test stops here.
        ASSERT_TRUE(reader.waitForFinished(30000));
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        for (const QString &t :
             {QStringLiteral("客房登记明细表"), QStringLiteral("证件地址"), QStringLiteral("入住时间"),
              QStringLiteral("第%1页 共%2页").arg(p).arg(r.pages.size())})
            EXPECT_TRUE(text.contains(t)) << "page " << p << ": " << t.toStdString();
    }
}

TEST_P(GridPrintTest, ANarrowListStaysPortraitWithItsColumnsAtTheirTextsWidths) {
    fill(3);
    // Only a count: the sums of hidden columns would print under the first column and widen it.
    grid->setFooterSummaries({{QStringLiteral("F104_01"), SummaryKind::Count, QStringLiteral("共0条记录")}});
    // Every column but the number and the room is hidden, leaving a list far narrower than a
    // portrait page.
    for (const char *f :
         {"F104_03", "F104_06", "F104_07", "F104_08", "F104_09", "F104_11", "F104_12", "F104_15"})
        grid->setColumnVisible(QString::fromLatin1(f), false);
    const LaidOutReport r =
        GridReport(grid.get(), {QStringLiteral("测试宾馆"), QStringLiteral("表")})->layout();
    EXPECT_LT(r.paperMm.width(), r.paperMm.height());
    ASSERT_EQ(r.pages.size(), 1);
    const PlacedItem *number = r.byName(QStringLiteral("Cell_F104_01"));
    const PlacedItem *room = r.byName(QStringLiteral("Cell_F104_02"));
    ASSERT_TRUE(number && room);
    // The room column starts where the number column ends or later, so their cells do not share
    // space.
    EXPECT_LE(number->rect.right(), room->rect.left());
    EXPECT_LT(room->rect.left(), 40); // sized from the texts, not spread over the page
    expectNoOverlap(r.pages.first(), 1);
}

// A long list: the notice of long work is up while it is laid out, the windows are painted meanwhile
// (the event loop turns), and the notice is gone once the preview holds the pages.
TEST_P(GridPrintTest, ALongListShowsTheNoticeOfLongWorkAndKeepsTheWindowsPainted) {
    // Ten rows above kLongPrint puts the list over the threshold for the notice of long work.
    fill(kLongPrint + 10);
    AppContext().OrgName = QStringLiteral("测试宾馆");
    bool turned = false;
    // A zero-delay timer fires only when the event loop processes events. If it has fired by the
    // time the preview arrives, the loop turned during the layout.
    QTimer::singleShot(0, [&turned] { turned = true; });
    bool turnedBeforePreview = false, noticeDuringPreview = false;
    int pages = 0;
    // The previous handler is kept and restored after the print, so other tests preview as before.
    const PreviewHandler previous = previewHandler();
    // Records the state at the moment the preview receives the laid-out pages, while PrintGrid is
    // still running.
    setPreviewHandler([&](const LaidOutReport &r) {
        turnedBeforePreview = turned;
        noticeDuringPreview = messagePresenter()->noticeOnScreen();
        pages = int(r.pages.size());
    });
    {
        // The scripted messages expect exactly the long-print notice for this call.
        test::ScriptedMessages m;
        m.expectNotice(LongPrintNotice());
        EXPECT_TRUE(PrintGrid(grid.get(), QStringLiteral("客房登记明细表")));
        // After PrintGrid returns the notice must no longer be on screen.
        EXPECT_FALSE(m.noticeOnScreen());
    }
    setPreviewHandler(previous);
    EXPECT_TRUE(turnedBeforePreview);
    EXPECT_TRUE(noticeDuringPreview);
    EXPECT_GT(pages, 50);
    // A short list says nothing.
    q->close();
    // A text comparison on the zero-padded key keeps "00000001" to "00000009", nine rows, below
    // the threshold.
    q->setSql(QStringLiteral("Select * from RZK where F104_01 < '00000010'"));
    q->open();
    // Counts previews, so the short list's print can be checked without the custom handler.
    platform::ScopedPreviewCapture capture;
    {
        // With no expectation scripted, the short print must show no notice.
        test::ScriptedMessages none;
        EXPECT_TRUE(PrintGrid(grid.get(), QStringLiteral("客房登记明细表")));
    }
    EXPECT_EQ(capture.count(), 1);
    // Clears the OrgName set above so later tests start from a fresh context.
    resetAppContext();
}

} // namespace

LUMVARD_ON_BOTH_ENGINES(GridPrintTest);
