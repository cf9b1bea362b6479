/*
 * Checks BandedReport layout, rendering and export against a small table T of three-digit keys,
 * guest names and amounts. The fixture fills T and opens it through query; other is a second Query
 * on the same connection. Each test builds the same report with build and calls layout, which
 * gives pages of items placed in millimetres that the test finds by name or text. The image, PDF
 * and preview tests then check that the same layout reaches pixels, extracted text and the preview
 * handler. SetUp must run before fill and build, since both need the open connection and the
 * table.
 */
#include "platform/gui/BandedReport.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "platform/Command.h"
#include "platform/Query.h"
#include "support/Engines.h"
#include "support/ScopedUmask.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumvard;
using namespace lumvard::platform;

namespace {

// A small table of amounts on a local database, read through a Query like the receipts' datasets.
class BandedReportTest : public ::testing::Test {
protected:
    // Each test gets a fresh scratch database, and both queries share its connection, so other
    // sees the rows fill inserted through db.
    void SetUp() override {
        scratch = std::make_unique<test::ScratchDatabase>(Engine::SQLite);
        ASSERT_TRUE(scratch->ok()) << scratch->error().toStdString();
        ASSERT_TRUE(db.open(scratch->settings())) << db.lastError().toStdString();
        // A holds amounts as floats, so the money formatter in build receives doubles.
        Command::run(db, QStringLiteral("create table T (K varchar(4) primary key, N varchar(20), A float)"));
        query.setConnection(&db);
        other.setConnection(&db);
    }
    void TearDown() override {
        // The queries close before the connection they use.
        query.close();
        other.close();
        db.close();
    }
    // Row i gets key i padded to three digits (1 becomes "001"), name 客人i and amount i × 100.5, so
    // row 3 holds 301.5. The padding keeps order by K in insertion order up to 999 rows.
    void fill(int rows) {
        for (int i = 1; i <= rows; ++i)
            Command::run(db, QStringLiteral("insert into T values (:k, :n, :a)"),
                         {{QStringLiteral("k"), QString::number(i).rightJustified(3, QLatin1Char('0'))},
                          {QStringLiteral("n"), QStringLiteral("客人%1").arg(i)},
                          {QStringLiteral("a"), i * 100.5}});
        // The query opens only after all inserts, so fill(0) leaves it open and empty.
        query.setSql(QStringLiteral("select * from T order by K"));
        query.open();
    }
    // Title 20 mm, detail 10 mm, summary 15 mm; margins 10 mm.
    void build(BandedReport &r) {
        // Heights are in millimetres. With the 10 mm margins the title spans 10 to 30 and the
        // first detail band spans 30 to 40.
        r.setBandHeight(ReportBand::Title, 20);
        r.setBandHeight(ReportBand::Detail, 10);
        r.setBandHeight(ReportBand::Summary, 15);
        r.setDataset(&query);
        // Positions are relative to the band's top left inside the margins, so the title label at
        // 70, 2 lands at 80, 12 on the page.
        r.addLabel(ReportBand::Title, 70, 2, QStringLiteral("收款凭证"))
            .named(QStringLiteral("T1"))
            .withFont(ReportFont{QStringLiteral("楷体_GB2312"), 14, true, true});
        // Detail items repeat once per dataset row, and this field reads N from the row being laid
        // out.
        r.addField(ReportBand::Detail, 5, 1, &query, QStringLiteral("N")).named(QStringLiteral("N"));
        // The print hook replaces the raw value, so 100.5 prints as ￥100.50.
        r.addField(ReportBand::Detail, 60, 1, &query, QStringLiteral("A"))
            .named(QStringLiteral("A"))
            .printedBy([](const QVariant &v, const QString &) { return formatMoney(v.toDouble()); });
        // The rule starts 9 mm into each detail band and is 150 mm wide with zero height.
        r.addRule(ReportBand::Detail, 1, 9, 150).named(QStringLiteral("R"));
        r.addLabel(ReportBand::Summary, 2, 3, QStringLiteral("日期:"));
        // Date and time come from the clock, which ScopedClock pins in the test that checks them.
        r.addPrintDate(ReportBand::Summary, 20, 3).named(QStringLiteral("D"));
        r.addPrintTime(ReportBand::Summary, 20, 8).named(QStringLiteral("H"));
    }

    // Collects every item with the name in page order, then item order, so a detail item gives one
    // entry per printed row.
    QList<const PlacedItem *> named(const LaidOutReport &r, const QString &name) {
        QList<const PlacedItem *> out;
        for (const LaidOutPage &p : r.pages)
            for (const PlacedItem &i : p.items)
                if (i.name == name) out << &i;
        return out;
    }

    std::unique_ptr<test::ScratchDatabase> scratch;
    Connection db;
    Query query;
    Query other;
};

TEST_F(BandedReportTest, BandsStackFromTheMarginsAndDetailsRepeatPerRowWithoutMovingTheCursor) {
    fill(3);
    // The cursor is left on row 2 so the test can show that layout walks every row and then
    // restores it.
    query.setRecNo(2);
    ScopedClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    BandedReport r(QStringLiteral("测试"));
    build(r);
    const LaidOutReport out = r.layout();

    ASSERT_EQ(out.pages.size(), 1);
    const PlacedItem *title = out.byName(QStringLiteral("T1"));
    ASSERT_NE(title, nullptr);
    // 70 mm into the band plus the 10 mm left margin.
    EXPECT_DOUBLE_EQ(title->rect.x(), 80.0);
    EXPECT_DOUBLE_EQ(title->rect.y(), 12.0);
    EXPECT_TRUE(title->font.underline);

    const auto names = named(out, QStringLiteral("N"));
    const auto amounts = named(out, QStringLiteral("A"));
    ASSERT_EQ(names.size(), 3);
    ASSERT_EQ(amounts.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(names[i]->text, QStringLiteral("客人%1").arg(i + 1));
        EXPECT_DOUBLE_EQ(names[i]->rect.x(), 15.0);
        // Each row starts at top margin 10, plus title 20, plus 10 per earlier row, plus the
        // field's 1 mm offset: row 0 at 31, row 2 at 51.
        EXPECT_DOUBLE_EQ(names[i]->rect.y(), 10.0 + 20.0 + 10.0 * i + 1.0);
        EXPECT_GT(names[i]->rect.width(), 0.0);
    }
    EXPECT_EQ(amounts[0]->text, QStringLiteral("￥100.50"));
    EXPECT_EQ(amounts[2]->text, QStringLiteral("￥301.50"));
    const auto rules = named(out, QStringLiteral("R"));
    ASSERT_EQ(rules.size(), 3);
    EXPECT_DOUBLE_EQ(rules[0]->rect.width(), 150.0);
    EXPECT_DOUBLE_EQ(rules[0]->rect.height(), 0.0);
    // Layout has read every row yet leaves the dataset on the row it started from.
    EXPECT_EQ(query.recNo(), 2);

    // Summary right after the last detail.
    const PlacedItem *date = out.byName(QStringLiteral("D"));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->text, QStringLiteral("2024-03-05"));
    // The three details end at 10 + 20 + 30 = 60, and the date sits 3 mm into the summary, at 63.
    EXPECT_DOUBLE_EQ(date->rect.y(), 10.0 + 20.0 + 30.0 + 3.0);
    EXPECT_EQ(out.byName(QStringLiteral("H"))->text, QStringLiteral("14:07:09"));
}

TEST_F(BandedReportTest, FieldsOfAnotherDatasetReadItsCurrentRowAndMissingDataPrintsEmpty) {
    fill(2);
    other.setSql(QStringLiteral("select * from T order by K"));
    other.open();
    // other stays on its last row, 客人2, for the whole layout, while the report's own dataset walks
    // both rows.
    other.last();
    BandedReport r;
    build(r);
    r.addField(ReportBand::Detail, 100, 1, &other, QStringLiteral("N")).named(QStringLiteral("O"));
    // A field name the dataset lacks yields empty text rather than an error.
    r.addField(ReportBand::Detail, 130, 1, &other, QStringLiteral("NOSUCH")).named(QStringLiteral("X"));
    const LaidOutReport out = r.layout();
    const auto o = named(out, QStringLiteral("O"));
    ASSERT_EQ(o.size(), 2);
    EXPECT_EQ(o[0]->text, QStringLiteral("客人2"));
    EXPECT_EQ(o[1]->text, QStringLiteral("客人2"));
    EXPECT_EQ(named(out, QStringLiteral("X"))[0]->text, QString());

    other.close();
    // Once its dataset is closed, the same field prints empty.
    EXPECT_EQ(named(r.layout(), QStringLiteral("O"))[0]->text, QString());
}

TEST_F(BandedReportTest, AnEmptyDatasetPrintsTitleAndSummaryOnlyOrNothing) {
    fill(0);
    BandedReport r;
    build(r);
    LaidOutReport out = r.layout();
    ASSERT_EQ(out.pages.size(), 1);
    EXPECT_TRUE(named(out, QStringLiteral("N")).isEmpty());
    ASSERT_NE(out.byName(QStringLiteral("D")), nullptr);
    // With no rows the summary follows the title directly: 10 + 20 + 3.
    EXPECT_DOUBLE_EQ(out.byName(QStringLiteral("D"))->rect.y(), 10.0 + 20.0 + 3.0);

    r.setPrintIfEmpty(false);
    // With printing of empty reports off, an empty dataset gives no pages at all.
    EXPECT_TRUE(r.layout().pages.isEmpty());

    // Without a dataset the detail band prints once.
    r.setDataset(nullptr);
    // A single detail band means a single rule.
    EXPECT_EQ(named(r.layout(), QStringLiteral("R")).size(), 1);
}

TEST_F(BandedReportTest, BandsThatDoNotFitMoveToANewPageAtTheTopMargin) {
    // 297 - 20 margins = 277 mm: title 20 + 25 details of 10 = 270; the 26th starts page 2.
    fill(30);
    BandedReport r;
    build(r);
    const LaidOutReport out = r.layout();
    ASSERT_EQ(out.pages.size(), 2);
    const auto names = named(out, QStringLiteral("N"));
    ASSERT_EQ(names.size(), 30);
    // Index 24, the 25th row, is the last on page 1, at 10 + 20 + 24 × 10 + 1 = 271.
    EXPECT_DOUBLE_EQ(names[24]->rect.y(), 10.0 + 20.0 + 240.0 + 1.0);
    // Page 2 starts at the top margin with no title band, so the first detail field is at 10 + 1 =
    // 11.
    EXPECT_DOUBLE_EQ(names[25]->rect.y(), 11.0);
    EXPECT_EQ(out.pages[1].items.first().text, QStringLiteral("客人26"));
    // The summary (15 mm) still fits on page 2 after five details.
    bool onSecond = false;
    // The five details on page 2 end at 60 mm, leaving room for the 15 mm summary.
    for (const PlacedItem &i : out.pages[1].items)
        onSecond = onSecond || i.name == QStringLiteral("D");
    EXPECT_TRUE(onSecond);
}

TEST_F(BandedReportTest, BeforePrintAndLabelHooksRunOnEveryLayout) {
    fill(1);
    BandedReport r;
    build(r);
    QString org = QStringLiteral("一号宾馆");
    // The hook runs inside every layout and captures org by reference, so each call picks up its
    // current value and overwrites the title's text.
    r.beforePrint = [&](BandedReport &rep) { rep.item(QStringLiteral("T1"))->text = org; };
    EXPECT_NE(r.layout().byText(QStringLiteral("一号宾馆")), nullptr);
    org = QStringLiteral("二号宾馆");
    EXPECT_NE(r.layout().byText(QStringLiteral("二号宾馆")), nullptr);
    // The second layout replaced the first name, so the old text does not survive into later
    // layouts.
    EXPECT_EQ(r.layout().byText(QStringLiteral("一号宾馆")), nullptr);
}

TEST(BandedReportFonts, LayoutFacesMapOntoInstalledFontsThatDrawChinese) {
    const QChar han(0x9884); // 预
    struct Case {
        const char *family;
        bool chineseFirst; // the named face is a Chinese one
    };
    // Two Chinese face names and two Latin ones. Each must resolve to installed families whose
    // last one draws Chinese.
    const Case cases[] = {
        {"楷体_GB2312", true}, {"宋体", true}, {"Arial", false}, {"Times New Roman", false}};
    const QStringList installed = QFontDatabase::families();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.family);
        // Size 12, bold and not underlined, which the checks at the end read back.
        const QFont f = BandedReport::resolveFont(ReportFont{QString::fromUtf8(c.family), 12, true, false});
        ASSERT_FALSE(f.families().isEmpty());
        for (const QString &fam : f.families())
            EXPECT_TRUE(installed.contains(fam)) << fam.toStdString();
        // The last family is the Chinese face, and it has the glyph.
        const QString chinese = f.families().last();
        EXPECT_TRUE(QFontDatabase::writingSystems(chinese).contains(QFontDatabase::SimplifiedChinese))
            << chinese.toStdString();
        EXPECT_TRUE(QFontMetricsF(QFont(chinese)).inFont(han));
        if (c.chineseFirst) {
            // A Chinese face resolves to a list holding just that one family.
            EXPECT_EQ(f.families().size(), 1);
        }
        EXPECT_DOUBLE_EQ(f.pointSizeF(), 12.0);
        EXPECT_TRUE(f.bold());
    }
}

// Dark pixels inside a rectangle given in mm.
int inkIn(const QImage &img, const QRectF &mm, double dpi) {
    // Pixels per millimetre: at 100 dpi s = 100 / 25.4 ≈ 3.94, so 10 mm is about 39 px.
    const double s = dpi / 25.4;
    const QRect r = QRectF(mm.x() * s, mm.y() * s, mm.width() * s, mm.height() * s).toAlignedRect();
    int ink = 0;
    // The loops clamp to the image, so a rectangle partly off the page counts only the pixels on
    // it.
    for (int y = qMax(0, r.top()); y <= qMin(img.height() - 1, r.bottom()); ++y)
        for (int x = qMax(0, r.left()); x <= qMin(img.width() - 1, r.right()); ++x)
            if (qGray(img.pixel(x, y)) < 128) ++ink;
    return ink;
}

TEST_F(BandedReportTest, ImagesDrawChineseTextAndRulesWhereTheLayoutPutsThem) {
    fill(1);
    BandedReport r;
    build(r);
    const LaidOutReport out = r.layout();
    const QImage img = r.renderImage(0, 100);
    // A page 210 mm wide at 100 dpi is 210 × 100 / 25.4 ≈ 826.8, rounded to 827 px.
    ASSERT_EQ(img.width(), qRound(210 * 100 / 25.4));
    const PlacedItem *title = out.byName(QStringLiteral("T1"));
    EXPECT_GT(inkIn(img, title->rect, 100), 20);
    const PlacedItem *rule = out.byName(QStringLiteral("R"));
    // The rule has no height, so 0.3 mm above and below give a strip about 2 px tall and 590 px
    // long for it to ink.
    EXPECT_GT(inkIn(img, rule->rect.adjusted(0, -0.3, 0, 0.3), 100), 300);
    // Nothing is drawn in the empty right part of the title band.
    EXPECT_EQ(inkIn(img, QRectF(150, 10, 50, 18), 100), 0);
}

// A box in a band is filled with its colour where the band puts it; a coloured text is drawn in its ink.
TEST_F(BandedReportTest, BoxesAreFilledAndTextsInkedInTheirColours) {
    // No dataset is set, so the title band prints once.
    BandedReport r;
    r.setBandHeight(ReportBand::Title, 30);
    r.addBox(ReportBand::Title, 20, 5, 40, 10, QColor(130, 205, 140)).named(QStringLiteral("B"));
    r.addLabel(ReportBand::Title, 20, 20, QStringLiteral("周日周日周日"))
        .named(QStringLiteral("L"))
        .coloured(QColor(200, 0, 0));
    const LaidOutReport out = r.layout();
    const PlacedItem *box = out.byName(QStringLiteral("B"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->rect, QRectF(30, 15, 40, 10));                        // the margins of 10 mm added
    EXPECT_EQ(out.texts(), QStringList{QStringLiteral("周日周日周日")}); // a box has no text
    const double dpi = 100;
    const QImage img = r.renderImage(0, dpi);
    // Samples the pixel at a point given in millimetres.
    auto at = [&](double x, double y) {
        return img.pixelColor(QPointF(x * dpi / 25.4, y * dpi / 25.4).toPoint());
    };
    // The middle of the box, which spans 30 to 70 by 15 to 25 mm on the page.
    EXPECT_EQ(at(50, 20), QColor(130, 205, 140));
    // 5 mm right of the box's right edge, where nothing is drawn.
    EXPECT_EQ(at(75, 20), QColor(Qt::white));
    int red = 0, black = 0;
    const QRect text = QRectF(out.byName(QStringLiteral("L"))->rect.topLeft() * dpi / 25.4,
                              out.byName(QStringLiteral("L"))->rect.size() * dpi / 25.4)
                           .toAlignedRect();
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Strongly red pixels count as the text's ink. Pixels with a gray under 60 would be
            // black text.
            if (c.red() > 150 && c.green() < 80) ++red;
            if (qGray(c.rgb()) < 60) ++black;
        }
    EXPECT_GT(red, 20);
    // No pixel may be black, so the whole text is drawn in its colour.
    EXPECT_EQ(black, 0);
}

TEST_F(BandedReportTest, PdfFilesHoldTheTextsAndAnUnwritablePathIsReported) {
    fill(2);
    BandedReport r(QStringLiteral("测试"));
    build(r);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    r.exportPdf(pdf);
    QProcess p;
    // pdftotext writes the file's text as UTF-8 to standard output.
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Row 2's amount, 2 × 100.5, prints as ￥201.00.
    for (const QString &t : {QStringLiteral("收款凭证"), QStringLiteral("客人1"), QStringLiteral("客人2"),
                             QStringLiteral("￥201.00"), QStringLiteral("日期:")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();

    // A report may list guests: the file is the owner's and the group's only, whatever the umask, also
    // where it replaces one that everybody could read.
    {
        // With umask 0 nothing would be masked off, so any closed permissions must come from
        // exportPdf itself.
        test::ScopedUmask open(0);
        // 0x6666 gives read and write to owner, user, group and other, so the next export replaces
        // a file that everybody could read.
        ASSERT_TRUE(QFile::setPermissions(pdf, QFileDevice::Permissions(0x6666)));
        r.exportPdf(pdf);
        const QString fresh = dir.filePath(QStringLiteral("fresh.pdf"));
        r.exportPdf(fresh);
        // Neither the replaced file nor the new one may be readable by others or writable by the
        // group or others.
        for (const QString &f : {pdf, fresh})
            EXPECT_EQ(QFile::permissions(f) &
                          (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::WriteGroup),
                      QFileDevice::Permissions())
                << f.toStdString();
    }

    try {
        // The directories under the temporary one do not exist, so the file cannot be created.
        r.exportPdf(dir.filePath(QStringLiteral("no/such/dir/r.pdf")));
        ADD_FAILURE() << "a file that cannot be created was reported written";
    } catch (const FileError &e) {
        EXPECT_EQ(e.kind(), FileError::Kind::Create); // reported as a file that could not be created
    }
}

TEST_F(BandedReportTest, PreviewGoesToTheInstalledHandler) {
    fill(1);
    BandedReport r(QStringLiteral("测试"));
    build(r);
    {
        // While the capture lives, preview goes to it instead of a window, and it records each
        // report passed.
        ScopedPreviewCapture capture;
        r.preview();
        r.preview();
        ASSERT_EQ(capture.count(), 2);
        // The captured preview keeps the title given to the constructor and the laid-out texts.
        EXPECT_EQ(capture.last().title, QStringLiteral("测试"));
        EXPECT_NE(capture.last().byText(QStringLiteral("客人1")), nullptr);
    }
    // Leaving the scope removes the handler again.
    EXPECT_FALSE(static_cast<bool>(previewHandler()));
}

} // namespace
