// "房态日历" on paper: which rooms and days land on which page, what every page repeats, bars cut by a
// page's edge, and the PDF as a reader gets it.
#include "bookings/RoomChartPrint.h"

#include "data/rooms/RoomStatus.h"

#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumvard;
using namespace lumvard::bookings;
using platform::LaidOutPage;
using platform::LaidOutReport;
using platform::PlacedItem;
using platform::ReportItem;

namespace {

// Every date text the tests expect is counted from this day, so day 6 reads "12-20 周日" and day 23
// reads "01-06 周三".
const QDate kChartFrom(2026, 12, 14); // a Monday

// Rooms 0101.. (ten to a floor) all free, for `days` days from kChartFrom.
RoomChart emptyChart(int rooms, int days) {
    // The cells are stored room by room, each room's days in order, so room i's day d sits at
    // index i * days + d; hold() depends on this order.
    RoomChart c;
    c.from = kChartFrom;
    c.days = days;
    for (int i = 0; i < rooms; ++i) {
        // The floor is i / 10 + 1 and the place on the floor is i % 10 + 1, each padded to two
        // digits: i = 29 gives "0310" and i = 12 gives "0203".
        const QString number = QStringLiteral("%1%2")
                                   .arg(i / 10 + 1, 2, 10, QLatin1Char('0'))
                                   .arg(i % 10 + 1, 2, 10, QLatin1Char('0'));
        // Rooms where i % 3 is 0 (i = 0, 3, 6, …) are suites and the rest are standard rooms. Each
        // room starts vacant at 168.5, which prints as "168.50".
        c.rooms << ChartRoom{number, i % 3 ? QStringLiteral("标准间") : QStringLiteral("豪华套房"),
                             QStringLiteral("%1楼").arg(i / 10 + 1), RoomStatusWord::Vacant, 168.5};
        // A night whose kind, holder and guest are all empty counts as free.
        for (int d = 0; d < days; ++d)
            c.cells << HeldNight{number, kChartFrom.addDays(d), {}, {}, {}};
    }
    return c;
}

// Marks `nights` nights of one room, starting at `firstDay`, with one kind, holder and guest.
// firstDay + nights must stay within the chart's days.
void hold(RoomChart &c, int room, int firstDay, int nights, const QString &kind, const QString &holder,
          const QString &guest) {
    for (int d = firstDay; d < firstDay + nights; ++d) {
        // Uses the same room-major index as emptyChart().
        HeldNight &n = c.cells[room * c.days + d];
        n.kind = kind;
        n.holder = holder;
        n.guest = guest;
    }
}

// Returns pointers into page.items in drawing order. They are only valid while `page` is alive.
QList<const PlacedItem *> named(const LaidOutPage &page, const QString &name) {
    QList<const PlacedItem *> out;
    for (const PlacedItem &i : page.items)
        if (i.name == name) out << &i;
    return out;
}

QStringList textsNamed(const LaidOutPage &page, const QString &name) {
    QStringList out;
    for (const PlacedItem *i : named(page, name))
        out << i->text;
    return out;
}

// Nothing drawn outside the paper's margins (the page number sits in the foot margin).
void expectInsideMargins(const LaidOutReport &r) {
    for (int p = 0; p < r.pages.size(); ++p)
        for (const PlacedItem &i : r.pages[p].items) {
            // The paper is landscape A4, 297 × 210 mm. Side and top margins are 10 mm and the foot
            // margin is 12 mm, but the page number may reach down to 206 mm.
            const double foot = i.name == QStringLiteral("PageNumber") ? 210 - 4 : 210 - 12;
            // The 1e-6 slack absorbs floating-point rounding in the layout.
            EXPECT_GE(i.rect.left(), 10 - 1e-6) << p << ' ' << i.name.toStdString();
            EXPECT_LE(i.rect.right(), 297 - 10 + 1e-6) << p << ' ' << i.name.toStdString();
            EXPECT_GE(i.rect.top(), 10 - 1e-6) << p << ' ' << i.name.toStdString();
            EXPECT_LE(i.rect.bottom(), foot + 1e-6) << p << ' ' << i.name.toStdString();
        }
}

TEST(ChartPagesTest, ShareTheRoomsAndDaysEvenlyGoingDownTheRoomsFirst) {
    struct Case {
        int rooms, days, roomsPerPage, daysPerPage;
        QList<int> roomPieces, dayPieces;
    } cases[] = {
        {5, 14, 27, 23, {5}, {14}}, // one page
        {200, 92, 27, 23, {25, 25, 25, 25, 25, 25, 25, 25}, {23, 23, 23, 23}},
        {31, 30, 27, 23, {16, 15}, {15, 15}}, // never a page of one room or one day
        {27, 23, 27, 23, {27}, {23}},         // exactly full
        {0, 14, 27, 23, {0}, {14}},           // no room shown: the titles and summary still print
        {10, 7, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rooms << " rooms, " << c.days << " days");
        // Splits a count into the fewest pieces of at most perPage, with sizes differing by at
        // most one and the larger pieces first. For example, 31 at 27 gives 16 and 15, and 200 at
        // 27 gives eight pieces of 25.
        EXPECT_EQ(ShareEvenly(c.rooms, c.roomsPerPage), c.roomPieces);
        EXPECT_EQ(ShareEvenly(c.days, c.daysPerPage), c.dayPieces);
        const QList<ChartPageSpan> pages = ChartPages(c.rooms, c.days, c.roomsPerPage, c.daysPerPage);
        // Each page is one room piece crossed with one day piece.
        ASSERT_EQ(pages.size(), c.roomPieces.size() * c.dayPieces.size());
        // Down the rooms for the first days, then the next days; every room and day exactly once.
        QList<int> seen(qMax(1, c.rooms * c.days), 0);
        for (int p = 0; p < pages.size(); ++p) {
            const ChartPageSpan &s = pages[p];
            // Rooms vary fastest. With 8 room pieces, pages 0–7 cover the first day piece and
            // pages 8–15 the second.
            EXPECT_EQ(s.rooms, c.roomPieces[p % c.roomPieces.size()]);
            EXPECT_EQ(s.days, c.dayPieces[p / c.roomPieces.size()]);
            // Each new day piece starts again from the first room.
            if (p % c.roomPieces.size() == 0) {
                EXPECT_EQ(s.firstRoom, 0);
            }
            for (int r = s.firstRoom; r < s.firstRoom + s.rooms; ++r)
                for (int d = s.firstDay; d < s.firstDay + s.days; ++d)
                    ++seen[r * c.days + d];
        }
        // With no rooms there is no cell to count, so only the page count is checked.
        if (c.rooms > 0) {
            EXPECT_EQ(seen, QList<int>(c.rooms * c.days, 1));
        }
    }
}

TEST(RoomChartPrintTest, FourteenDaysOfAFewRoomsPrintOnOneLandscapePage) {
    RoomChart chart = emptyChart(5, 14);
    // Room 0102 is booked on days 2–5, room 0104 is occupied on days 0–2, and room 0105 is closed
    // for repair on days 5–6.
    hold(chart, 1, 2, 4, NightKind::Booking, QStringLiteral("00000007"), QStringLiteral("王五"));
    hold(chart, 3, 0, 3, NightKind::Stay, QStringLiteral("00000002"), QStringLiteral("欧阳明月"));
    hold(chart, 4, 5, 2, NightKind::Repair, QStringLiteral("0105"), {});
    chart.rooms[2].status = RoomStatusWord::Cleaning;
    RoomChartModel model;
    // The second argument is the day treated as today (12-15). Room 0103's Cleaning status is
    // drawn only in that day's cell, which gives exactly one "Cell" text.
    model.setChart(chart, kChartFrom.addDays(1));
    RoomChartReport report(model, QStringLiteral("测试宾馆"));
    const LaidOutReport r = report.layout();

    // On failure, every text laid out is printed so the page split can be seen.
    ASSERT_EQ(r.pages.size(), 1) << r.texts().join(u' ').toStdString();
    EXPECT_GT(r.paperMm.width(), r.paperMm.height());
    const LaidOutPage &page = r.pages.first();
    EXPECT_EQ(textsNamed(page, QStringLiteral("House")), QStringList{QStringLiteral("测试宾馆")});
    EXPECT_EQ(textsNamed(page, QStringLiteral("Title")), QStringList{QStringLiteral("房态日历")});
    EXPECT_EQ(textsNamed(page, QStringLiteral("Range")),
              QStringList{QStringLiteral("2026-12-14 至 2026-12-27")});
    EXPECT_EQ(textsNamed(page, QStringLiteral("Legend")), RoomChartModel::legendWords());
    const QStringList days = textsNamed(page, QStringLiteral("Day"));
    ASSERT_EQ(days.size(), 14);
    EXPECT_EQ(days[6], QStringLiteral("12-20 周日"));
    EXPECT_EQ(textsNamed(page, QStringLiteral("Room")),
              QStringList({QStringLiteral("0101"), QStringLiteral("0102"), QStringLiteral("0103"),
                           QStringLiteral("0104"), QStringLiteral("0105")}));
    EXPECT_EQ(textsNamed(page, QStringLiteral("Price")).first(), QStringLiteral("168.50"));
    // The summary: 12-14 has the stay, 12-16 the booking and the stay; 12-19 a closure (neither).
    const QStringList free = textsNamed(page, QStringLiteral("Free"));
    const QStringList occupancy = textsNamed(page, QStringLiteral("Occupancy"));
    ASSERT_EQ(free.size(), 14);
    ASSERT_EQ(occupancy.size(), 14);
    // On 12-14 only the stay holds a room: 4 of 5 rooms are free, and 1 / 5 gives 20%.
    EXPECT_EQ(free[0], QStringLiteral("4"));
    EXPECT_EQ(occupancy[0], QStringLiteral("20%"));
    // On 12-16 both the booking and the stay hold rooms, so 3 rooms are free and occupancy is 2 /
    // 5 = 40%.
    EXPECT_EQ(free[2], QStringLiteral("3"));
    EXPECT_EQ(occupancy[2], QStringLiteral("40%"));
    // On 12-19 the booking and the closure each take a room, which also leaves 3 free.
    EXPECT_EQ(free[5], QStringLiteral("3"));
    // One bar per holder, its guest named once; a closure reads "维修"; "打扫中" today only.
    EXPECT_EQ(textsNamed(page, QStringLiteral("Guest")),
              QStringList({QStringLiteral("王五"), QStringLiteral("欧阳明月"), NightKind::Repair}));
    EXPECT_EQ(textsNamed(page, QStringLiteral("Cell")), QStringList{RoomStatusWord::Cleaning});
    const QList<const PlacedItem *> bars = named(page, QStringLiteral("Bar"));
    // There is one bar per holder, in room order: the booking (0102), the stay (0104) and the
    // repair (0105).
    ASSERT_EQ(bars.size(), 3);
    EXPECT_EQ(bars[0]->color, RoomChartModel::colorOf(NightKind::Booking));
    EXPECT_EQ(bars[1]->color, RoomChartModel::colorOf(NightKind::Stay));
    const QList<const PlacedItem *> dayTitles = named(page, QStringLiteral("Day"));
    // The column width is taken as the distance between the left edges of two adjacent day titles.
    const double dayWidth = dayTitles[1]->rect.left() - dayTitles[0]->rect.left();
    // Four nights span four columns, within a 1 mm tolerance.
    EXPECT_NEAR(bars[0]->rect.width(), 4 * dayWidth, 1.0);
    // The bar starts under the title of day 2, its first night.
    EXPECT_NEAR(bars[0]->rect.left(), dayTitles[2]->rect.left(), 0.5);
    // The guest's name stays inside its bar; the day's title inside its column.
    const PlacedItem *guest = named(page, QStringLiteral("Guest")).first();
    EXPECT_GE(guest->rect.left(), bars[0]->rect.left());
    EXPECT_LE(guest->rect.right(), bars[0]->rect.right());
    // The widest part of a day title must fit in its column at the font it was laid out with.
    EXPECT_LE(platform::BandedReport::textWidth(dayTitles[0]->font, QStringLiteral("12-14")),
              dayTitles[0]->rect.width());
    EXPECT_EQ(textsNamed(page, QStringLiteral("PageNumber")), QStringList{QStringLiteral("第1页 共1页")});
    expectInsideMargins(r);
}

TEST(RoomChartPrintTest, NinetyTwoDaysOfTwoHundredRoomsPrintEveryRoomAndDayOnceWithTheTitlesOnEveryPage) {
    RoomChartModel model;
    // Today is the first day shown, so no cleaning tint appears.
    model.setChart(emptyChart(200, 92), kChartFrom);
    // The third argument is the filter text, printed under the name "Filters".
    RoomChartReport report(model, QStringLiteral("测试宾馆"), QStringLiteral("类别:标准间"));
    const LaidOutReport r = report.layout();
    const ChartPageMeasures m = report.measures();
    // Measured from the texts: room for 30 rooms, so 7 pages down of 29 or 28; 23 days, 4 pages across.
    EXPECT_EQ(m.roomsPerPage, 30);
    EXPECT_EQ(m.daysPerPage, 23);
    // 7 room pieces times 4 day pieces gives 28 pages.
    ASSERT_EQ(r.pages.size(), 28);

    // Each entry is keyed by a room number plus a day title. Every one of the 200 × 92 pairs must
    // appear exactly once.
    QHash<QString, int> printed; // room + day: how often
    for (int p = 0; p < r.pages.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "page " << p + 1);
        const LaidOutPage &page = r.pages[p];
        EXPECT_EQ(textsNamed(page, QStringLiteral("House")), QStringList{QStringLiteral("测试宾馆")});
        EXPECT_EQ(textsNamed(page, QStringLiteral("Title")), QStringList{QStringLiteral("房态日历")});
        EXPECT_EQ(textsNamed(page, QStringLiteral("Range")),
                  QStringList{QStringLiteral("2026-12-14 至 2027-03-15")});
        EXPECT_EQ(textsNamed(page, QStringLiteral("Filters")), QStringList{QStringLiteral("类别:标准间")});
        EXPECT_EQ(textsNamed(page, QStringLiteral("Legend")).size(), 6);
        EXPECT_EQ(textsNamed(page, QStringLiteral("FreeHead")), QStringList{QStringLiteral("空房")});
        EXPECT_EQ(textsNamed(page, QStringLiteral("OccupancyHead")), QStringList{QStringLiteral("出租率")});
        EXPECT_EQ(textsNamed(page, QStringLiteral("PageNumber")),
                  QStringList{QStringLiteral("第%1页 共28页").arg(p + 1)});
        const QStringList days = textsNamed(page, QStringLiteral("Day"));
        const QStringList rooms = textsNamed(page, QStringLiteral("Room"));
        EXPECT_EQ(days.size(), 23);
        // The first four room pieces hold 29 rooms each, the rest 28.
        EXPECT_EQ(rooms.size(), p % 7 < 4 ? 29 : 28);
        // The free count covers every room in the chart, not just the page's rows, so it reads
        // "200" on every page.
        EXPECT_EQ(textsNamed(page, QStringLiteral("Free")), QStringList(days.size(), QStringLiteral("200")));
        // There is one category text and one price text per room row.
        EXPECT_EQ(textsNamed(page, QStringLiteral("Category")).size(), rooms.size());
        EXPECT_EQ(textsNamed(page, QStringLiteral("Price")).size(), rooms.size());
        for (const QString &room : rooms)
            for (const QString &day : days)
                ++printed[room + u' ' + day];
    }
    EXPECT_EQ(printed.size(), 200 * 92);
    for (auto it = printed.cbegin(); it != printed.cend(); ++it)
        ASSERT_EQ(it.value(), 1) << it.key().toStdString();
    // The first pages go down the rooms of the first days.
    EXPECT_EQ(textsNamed(r.pages[1], QStringLiteral("Day")).first(), QStringLiteral("12-14 周一"));
    EXPECT_EQ(textsNamed(r.pages[1], QStringLiteral("Room")).first(), QStringLiteral("0310"));
    // Page 7 starts the second day piece, 23 days after Monday 12-14: 01-06, a Wednesday.
    EXPECT_EQ(textsNamed(r.pages[7], QStringLiteral("Day")).first(), QStringLiteral("01-06 周三"));
    EXPECT_EQ(textsNamed(r.pages[7], QStringLiteral("Room")).first(), QStringLiteral("0101"));
    expectInsideMargins(r);
}

TEST(RoomChartPrintTest, ABarCutByAPageBreakNamesItsGuestOnBothPages) {
    RoomChart chart = emptyChart(3, 92);
    RoomChartModel probe;
    probe.setChart(chart, kChartFrom);
    // A chart of the same size is measured first to learn how many days fit across a page; the
    // house name is empty here.
    const int across = RoomChartReport(probe, {}).measures().daysPerPage;
    ASSERT_LT(across, 92);
    // Two nights on the first page's last days, three on the next page's first.
    hold(chart, 1, across - 2, 5, NightKind::Booking, QStringLiteral("00000009"), QStringLiteral("诸葛亮"));
    // This stay lies wholly on the first page.
    hold(chart, 2, 3, 2, NightKind::Stay, QStringLiteral("00000003"), QStringLiteral("李四"));
    RoomChartModel model;
    model.setChart(chart, kChartFrom);
    const LaidOutReport r = RoomChartReport(model, QStringLiteral("测试宾馆")).layout();
    ASSERT_GE(r.pages.size(), 2);
    EXPECT_EQ(textsNamed(r.pages[0], QStringLiteral("Guest")),
              QStringList({QStringLiteral("诸葛亮"), QStringLiteral("李四")}));
    // The cut bar repeats its guest's name on the second page.
    EXPECT_EQ(textsNamed(r.pages[1], QStringLiteral("Guest")), QStringList{QStringLiteral("诸葛亮")});
    // Each part of the bar runs to its page's edge of the days, and no further.
    const QList<const PlacedItem *> firstDays = named(r.pages[0], QStringLiteral("Day"));
    const QList<const PlacedItem *> nextDays = named(r.pages[1], QStringLiteral("Day"));
    const double dayWidth = firstDays[1]->rect.left() - firstDays[0]->rect.left();
    const PlacedItem *before = named(r.pages[0], QStringLiteral("Bar")).first();
    const PlacedItem *after = named(r.pages[1], QStringLiteral("Bar")).first();
    EXPECT_NEAR(before->rect.width(), 2 * dayWidth, 1.0);
    // The second part of the bar starts at the new page's first day column.
    EXPECT_NEAR(after->rect.width(), 3 * dayWidth, 1.0);
    EXPECT_NEAR(after->rect.left(), nextDays.first()->rect.left(), 0.5);
    // There is a single room piece, so page p holds day piece p, and pages after the first two
    // hold no bar.
    for (int p = 2; p < r.pages.size(); ++p)
        EXPECT_EQ(textsNamed(r.pages[p], QStringLiteral("Guest")), QStringList()) << p;
}

// The PDF a reader opens: the texts read back, and the bars drawn in their colours.
TEST(RoomChartPrintTest, ThePdfReadsBackTheHouseTheRangeAndTheGuestsAndDrawsTheBars) {
    RoomChart chart = emptyChart(4, 14);
    hold(chart, 0, 1, 6, NightKind::Booking, QStringLiteral("00000007"), QStringLiteral("王五"));
    hold(chart, 2, 0, 2, NightKind::Stay, QStringLiteral("00000002"), QStringLiteral("李四"));
    RoomChartModel model;
    model.setChart(chart, kChartFrom);
    RoomChartReport report(model, QStringLiteral("测试宾馆"));
    // The temporary directory and the PDF inside it are removed when the test ends.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    report.exportPdf(pdf);
    QProcess reader;
    // pdftotext writes the PDF's text as UTF-8 to standard output ("-"), keeping the page layout.
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                               QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The reader gets up to 30 seconds to finish.
    ASSERT_TRUE(reader.waitForFinished(30000));
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    for (const QString &expected :
         {QStringLiteral("测试宾馆"), QStringLiteral("房态日历"), QStringLiteral("2026-12-14 至 2026-12-27"),
          QStringLiteral("王五"), QStringLiteral("李四"), QStringLiteral("12-20"), QStringLiteral("0103"),
          QStringLiteral("第1页 共1页")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // The six-night bar names its guest once, not once per night.
    EXPECT_EQ(text.count(QStringLiteral("王五")), 1);

    const double dpi = 100;
    // Page 0 is drawn to an image at 100 dots per inch.
    const QImage page = report.renderImage(0, dpi);
    // The first bar in the layout is the booking in room 0101, the top row.
    const PlacedItem *bar = report.layout().byName(QStringLiteral("Bar"));
    ASSERT_NE(bar, nullptr);
    // A point of the bar right of its name is the booking's colour; past its end (a free Monday) white.
    const QPointF inside(bar->rect.right() - 2, bar->rect.center().y());
    // Millimetres are converted to pixels by multiplying by dpi / 25.4; for example, 25.4 mm
    // becomes 100 px.
    EXPECT_EQ(page.pixelColor((inside * dpi / 25.4).toPoint()), RoomChartModel::colorOf(NightKind::Booking));
    // Moving 5 mm to the right leaves the bar's last night (12-20) and lands in the free 12-21
    // column, which prints white.
    EXPECT_EQ(page.pixelColor(((inside + QPointF(5, 0)) * dpi / 25.4).toPoint()), QColor(Qt::white));
}

} // namespace
