/*
 * Lays the model's chart out as printed pages. measures sizes the three-part room column from its
 * widest texts, and the day width from what is left of the paper's width. ShareEvenly and
 * ChartPages cut the chart into page spans, and layout lays each span through layPage, which also
 * repeats layHeader on every page. Cell colours, texts, marks and day-title colours come through
 * the model's data and headerData, so the paper follows the window's rules. onProgress is called
 * every fifth page, and the pages are numbered once all exist.
 */
#include "bookings/RoomChartPrint.h"

#include <cmath>

namespace lumvard::bookings {

using platform::BandedReport;
using platform::LaidOutPage;
using platform::LaidOutReport;
using platform::PlacedItem;
using platform::ReportBand;
using platform::ReportFont;
using platform::ReportItem;
using platform::TextFit;

namespace {

// Landscape A4 (mm); the foot margin holds the page number.
constexpr double kLeft = 10, kTop = 10, kRight = 10, kBottom = 12;
// In mm, like every size here.
constexpr double kPad = 1.0;      // each side of a cell's text
constexpr double kMinDay = 9.0;   // a day is never narrower: a short name still reads
constexpr double kMaxDay = 30.0;  // nor wider, when a few days fill a page
constexpr double kBarInset = 0.4; // bars stand clear of the grid lines, so two bars in a row read as two
const QColor kGridLine(190, 190, 190);

// Every printed font is this one family in a given size.
ReportFont font(double points, bool bold = false) {
    ReportFont f;
    f.family = QStringLiteral("宋体");
    f.pointSize = points;
    f.bold = bold;
    return f;
}

// Built once and handed out by reference; head() is the bold twin.
const ReportFont &body() {
    static const ReportFont f = font(8);
    return f;
}

const ReportFont &head() {
    static const ReportFont f = font(8, true);
    return f;
}

// One body line plus 1.6 mm of room inside the cell.
double rowHeight() {
    return BandedReport::lineHeight(body()) + 1.6;
}

double headHeight() {
    return 2 * BandedReport::lineHeight(head()) + 1.2; // a day title takes two lines: "12-20" over "周日"
}

// Labels default to the detail band, left aligned and clipped to their rectangle.
PlacedItem text(const QString &name, const QString &text, const QRectF &rect, const ReportFont &f,
                Qt::Alignment alignment = Qt::AlignLeft, TextFit fit = TextFit::Clip,
                ReportBand band = ReportBand::Detail) {
    PlacedItem p;
    p.kind = ReportItem::Kind::Label;
    p.band = band;
    p.name = name;
    p.text = text;
    p.rect = rect;
    p.font = f;
    p.alignment = alignment;
    p.fit = fit;
    return p;
}

PlacedItem box(const QString &name, const QRectF &rect, const QColor &fill) {
    PlacedItem p;
    p.kind = ReportItem::Kind::Box;
    p.name = name;
    p.rect = rect;
    p.color = fill;
    return p;
}

// The rect runs from the start point to the end point, so a vertical or horizontal rule has zero
// width or height.
PlacedItem line(double x1, double y1, double x2, double y2, const QColor &color = Qt::black) {
    PlacedItem p;
    p.kind = ReportItem::Kind::Rule;
    p.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    p.color = color;
    return p;
}

// A cell's text inside its box, one line at its top with the padding.
QRectF inCell(double x, double y, double width) {
    // The width never drops below zero when a cell is narrower than its padding.
    return {x + kPad, y + 0.8, qMax(0.0, width - 2 * kPad), BandedReport::lineHeight(body())};
}

QString priceText(double price) {
    return QString::number(price, 'f', 2);
}

} // namespace

// E.g. 10 over at most 4: pieces = 3, sizes 4, 3, 3. A `most` below one counts as one. No things
// give {0}, so ChartPages still makes a page for a chart without rooms or days.
QList<int> ShareEvenly(int count, int most) {
    if (count <= 0) return {0};
    most = qMax(1, most);
    const int pieces = (count + most - 1) / most;
    QList<int> sizes;
    for (int i = 0; i < pieces; ++i)
        sizes << count / pieces + (i < count % pieces ? 1 : 0);
    return sizes;
}

// Days are the outer loop, so every room share of one day share comes before the next days. E.g.
// 10 rooms at 4 and 20 days at 14 give room shares 4, 3, 3 over day shares 10, 10: six pages.
QList<ChartPageSpan> ChartPages(int rooms, int days, int roomsPerPage, int daysPerPage) {
    QList<ChartPageSpan> pages;
    int firstDay = 0;
    for (int dayCount : ShareEvenly(days, daysPerPage)) {
        int firstRoom = 0;
        for (int roomCount : ShareEvenly(rooms, roomsPerPage)) {
            pages << ChartPageSpan{firstRoom, roomCount, firstDay, dayCount};
            firstRoom += roomCount;
        }
        firstDay += dayCount;
    }
    return pages;
}

RoomChartReport::RoomChartReport(const RoomChartModel &model, const QString &house, const QString &filters)
    : BandedReport(QStringLiteral("房态日历"))
    , m_model(model)
    , m_house(house)
    , m_filters(filters) {
    setLandscape(true);
    setMargins(kLeft, kTop, kRight, kBottom);
    setDefaultFont(body());
    // Pattern for the page number and the page total.
    setPageNumbers(QStringLiteral("第%1页 共%2页"));
}

ChartPageMeasures RoomChartReport::measures() const {
    const RoomChart &chart = m_model.chart();
    ChartPageMeasures m;
    // The room column as wide as its widest texts.
    double room = BandedReport::textWidth(head(), QStringLiteral("房间"));
    double category = BandedReport::textWidth(head(), QStringLiteral("类别"));
    double price = BandedReport::textWidth(head(), QStringLiteral("房价"));
    for (const ChartRoom &r : chart.rooms) {
        room = qMax(room, BandedReport::textWidth(body(), r.number));
        category = qMax(category, BandedReport::textWidth(body(), r.category));
        price = qMax(price, BandedReport::textWidth(body(), priceText(r.price)));
    }
    m.roomWidth = room + 2 * kPad;
    m.categoryWidth = category + 2 * kPad;
    m.priceWidth = price + 2 * kPad;
    // A day holds the two lines of its title and the summary's widest texts.
    const double day = std::max({BandedReport::textWidth(head(), QStringLiteral("00-00")),
                                 BandedReport::textWidth(head(), QStringLiteral("周日")),
                                 BandedReport::textWidth(body(), QStringLiteral("100%")),
                                 BandedReport::textWidth(body(), QString::number(chart.rooms.size()))}) +
                       2 * kPad;
    const double across = paperSize().width() - kLeft - kRight - m.roomWidth - m.categoryWidth - m.priceWidth;
    // At least one day fits. E.g. across 200 mm and day 11 mm gives 18.
    const int fit = qMax(1, int(std::floor(across / qMax(kMinDay, day))));
    // The first share is the largest: 31 days at 18 give shares 16 and 15, so 16 per page.
    m.daysPerPage = ShareEvenly(chart.days, fit).first();
    // The day width is the same on every page and never above kMaxDay. Because daysPerPage is at
    // most fit, it is at least the measured day whenever fit is above one.
    m.dayWidth = qMin(kMaxDay, across / qMax(1, m.daysPerPage));
    // Room rows get what is left under the titles, the day titles and the two summary rows.
    const double down = paperSize().height() - kBottom - gridTop() - headHeight() - 2 * rowHeight();
    // At least one room per page, even on paper too short for it.
    m.roomsPerPage = qMax(1, int(std::floor(down / rowHeight())));
    return m;
}

QList<ChartPageSpan> RoomChartReport::pages() const {
    const ChartPageMeasures m = measures();
    return ChartPages(int(m_model.chart().rooms.size()), m_model.chart().days, m.roomsPerPage, m.daysPerPage);
}

LaidOutReport RoomChartReport::layout() {
    LaidOutReport out;
    out.title = title();
    out.paperMm = paperSize();
    const ChartPageMeasures m = measures();
    const QList<ChartPageSpan> spans = pages();
    for (int i = 0; i < spans.size(); ++i) {
        out.pages.append(LaidOutPage());
        layPage(out.pages.last(), spans[i], m);
        // Called after pages 5, 10, 15, and so on.
        if (onProgress && i % 5 == 4) onProgress();
    }
    numberPages(out);
    return out;
}

double RoomChartReport::gridTop() {
    // The range line's top (kTop + 14, as in layHeader), its 9-point line, then a 2 mm gap.
    return kTop + 14 + BandedReport::lineHeight(font(9)) + 2;
}

void RoomChartReport::layHeader(LaidOutPage &page) const {
    const RoomChart &chart = m_model.chart();
    const double width = paperSize().width() - kLeft - kRight;
    const ReportFont houseFont = font(14, true), titleFont = font(12, true), rangeFont = font(9);
    // Every header item goes in the page-header band.
    auto put = [&](PlacedItem p) {
        p.band = ReportBand::PageHeader;
        page.items << p;
    };
    put(text(QStringLiteral("House"), m_house, {kLeft, kTop, width, BandedReport::lineHeight(houseFont)},
             houseFont, Qt::AlignHCenter));
    put(text(QStringLiteral("Title"), title(),
             {kLeft, kTop + 7.5, width, BandedReport::lineHeight(titleFont)}, titleFont, Qt::AlignHCenter));
    const double y = kTop + 14;
    const QString range =
        QStringLiteral("%1 至 %2")
            .arg(chart.from.toString(QStringLiteral("yyyy-MM-dd")),
                 chart.from.addDays(qMax(0, chart.days - 1)).toString(QStringLiteral("yyyy-MM-dd")));
    const double rangeWidth = BandedReport::textWidth(rangeFont, range);
    put(text(QStringLiteral("Range"), range, {kLeft, y, rangeWidth, BandedReport::lineHeight(rangeFont)},
             rangeFont, Qt::AlignLeft, TextFit::Overflow));
    // The filters start 6 mm after the range, on the same line.
    if (!m_filters.isEmpty())
        put(text(QStringLiteral("Filters"), m_filters,
                 {kLeft + rangeWidth + 6, y, BandedReport::textWidth(rangeFont, m_filters),
                  BandedReport::lineHeight(rangeFont)},
                 rangeFont, Qt::AlignLeft, TextFit::Overflow));
    // The legend at the right, each word on its colour.
    constexpr double kGap = 1.5;
    const QStringList words = RoomChartModel::legendWords();
    // Walks left from the right edge by each box's width and a gap, so the last box ends exactly
    // at the right margin.
    double x = kLeft + width + kGap;
    for (const QString &w : words)
        x -= BandedReport::textWidth(body(), w) + 4 + kGap;
    for (const QString &w : words) {
        const QRectF r(x, y, BandedReport::textWidth(body(), w) + 4, BandedReport::lineHeight(body()) + 0.8);
        put(box(QStringLiteral("LegendBox"), r, RoomChartModel::colorOf(w)));
        // The word sits 0.4 mm lower inside its box.
        put(text(QStringLiteral("Legend"), w, r.adjusted(0, 0.4, 0, 0), body(), Qt::AlignHCenter));
        x = r.right() + kGap;
    }
}

void RoomChartReport::layPage(LaidOutPage &page, const ChartPageSpan &span,
                              const ChartPageMeasures &m) const {
    layHeader(page);
    const RoomChart &chart = m_model.chart();
    const double row = rowHeight();
    const double left = kLeft;
    const double roomColumn = m.roomWidth + m.categoryWidth + m.priceWidth;
    const double top = gridTop();
    // The page runs down: day titles, two summary rows, then the rooms.
    const double summaryTop = top + headHeight();
    const double roomsTop = summaryTop + 2 * row;
    const double right = left + roomColumn + span.days * m.dayWidth;
    const double bottom = roomsTop + span.rooms * row;
    // Day and room positions are relative to the span's first day and room.
    auto dayX = [&](int d) { return left + roomColumn + (d - span.firstDay) * m.dayWidth; };
    auto roomY = [&](int r) { return roomsTop + (r - span.firstRoom) * row; };
    // Kept apart and appended at the end in the order tints, lines, bars, texts.
    QList<PlacedItem> tints, lines, bars, texts;

    // The day titles and the summary, above the rooms.
    texts << text(QStringLiteral("RoomHead"), QStringLiteral("房间"),
                  inCell(left, top + headHeight() - row, m.roomWidth), head(), Qt::AlignLeft, TextFit::Clip,
                  ReportBand::PageHeader)
          << text(QStringLiteral("CategoryHead"), QStringLiteral("类别"),
                  inCell(left + m.roomWidth, top + headHeight() - row, m.categoryWidth), head(),
                  Qt::AlignLeft, TextFit::Clip, ReportBand::PageHeader)
          << text(QStringLiteral("PriceHead"), QStringLiteral("房价"),
                  inCell(left + m.roomWidth + m.categoryWidth, top + headHeight() - row, m.priceWidth),
                  head(), Qt::AlignRight, TextFit::Clip, ReportBand::PageHeader);
    // Taken from the model's summary cell so that the paper matches the window; one box covers
    // both summary rows.
    const QColor summaryTint = m_model.index(0, 0).data(Qt::BackgroundRole).value<QColor>();
    if (summaryTint.isValid())
        tints << box(QStringLiteral("SummaryTint"), {left, summaryTop, right - left, 2 * row}, summaryTint);
    texts << text(QStringLiteral("FreeHead"), QStringLiteral("空房"), inCell(left, summaryTop, roomColumn),
                  head(), Qt::AlignLeft, TextFit::Clip, ReportBand::PageHeader)
          << text(QStringLiteral("OccupancyHead"), QStringLiteral("出租率"),
                  inCell(left, summaryTop + row, roomColumn), head(), Qt::AlignLeft, TextFit::Clip,
                  ReportBand::PageHeader);
    for (int d = span.firstDay; d < span.firstDay + span.days; ++d) {
        const double x = dayX(d);
        // The title wraps into the two lines of the head.
        PlacedItem title = text(QStringLiteral("Day"), RoomChartModel::dayTitle(m_model.dayOf(d)),
                                {x + 0.3, top + 0.6, m.dayWidth - 0.6, headHeight() - 0.6}, head(),
                                Qt::AlignHCenter, TextFit::Wrap, ReportBand::PageHeader);
        title.color = m_model.headerData(d, Qt::Horizontal, Qt::ForegroundRole).value<QColor>();
        texts << title
              << text(QStringLiteral("Free"), QString::number(chart.freeRooms(d)),
                      inCell(x, summaryTop, m.dayWidth), body(), Qt::AlignHCenter, TextFit::Clip,
                      ReportBand::PageHeader)
              << text(QStringLiteral("Occupancy"), m_model.occupancyText(d),
                      inCell(x, summaryTop + row, m.dayWidth), body(), Qt::AlignHCenter, TextFit::Clip,
                      ReportBand::PageHeader);
    }

    // The rooms: the room column, the free nights as the window tints them, the bars.
    for (int r = span.firstRoom; r < span.firstRoom + span.rooms; ++r) {
        const ChartRoom &room = chart.rooms[r];
        const double y = roomY(r);
        texts << text(QStringLiteral("Room"), room.number, inCell(left, y, m.roomWidth), body())
              << text(QStringLiteral("Category"), room.category,
                      inCell(left + m.roomWidth, y, m.categoryWidth), body())
              << text(QStringLiteral("Price"), priceText(room.price),
                      inCell(left + m.roomWidth + m.categoryWidth, y, m.priceWidth), body(), Qt::AlignRight);
        for (int d = span.firstDay; d < span.firstDay + span.days; ++d) {
            const QModelIndex cell = m_model.index(m_model.firstRoomRow() + r, d);
            // Held nights are skipped here; they print as the bars below.
            if (!chart.at(r, d).kind.isEmpty()) continue; // drawn as a bar
            // A free cell prints whatever the window gives it: today's or a weekend's tint, and
            // today's status word with its colour.
            const QColor tint = cell.data(Qt::BackgroundRole).value<QColor>();
            if (tint.isValid()) tints << box(QStringLiteral("Tint"), {dayX(d), y, m.dayWidth, row}, tint);
            const QString shown = cell.data(Qt::DisplayRole).toString();
            if (!shown.isEmpty())
                texts << text(QStringLiteral("Cell"), shown, inCell(dayX(d), y, m.dayWidth), body());
        }
        for (const ChartBar &bar : m_model.barsOf(r)) {
            // Bars are clipped to the span. E.g. a bar from day 12 over 5 days on a page of days 0
            // to 13 shows days 12 and 13, and the next page shows days 14 to 16.
            const int from = qMax(bar.first, span.firstDay);
            const int to = qMin(bar.first + bar.days, span.firstDay + span.days);
            if (from >= to) continue;
            // Cut by the page's edge, a bar names its guest again on this page.
            const QModelIndex first = m_model.index(m_model.firstRoomRow() + r, from);
            const QRectF r0(dayX(from) + kBarInset, y + kBarInset, (to - from) * m.dayWidth - 2 * kBarInset,
                            row - 2 * kBarInset);
            bars << box(QStringLiteral("Bar"), r0, first.data(Qt::BackgroundRole).value<QColor>());
            texts << text(QStringLiteral("Guest"), first.data(Qt::DisplayRole).toString(),
                          inCell(dayX(from), y, (to - from) * m.dayWidth), body());
        }
    }

    // The grid: light lines between the cells, a frame and the rules under the titles and the summary.
    for (int r = 1; r < span.rooms + 2; ++r)
        lines << line(left, summaryTop + r * row, right, summaryTop + r * row, kGridLine);
    // Day dividers run through the titles and the summary as well as the rooms.
    for (int d = span.firstDay + 1; d < span.firstDay + span.days; ++d)
        lines << line(dayX(d), top, dayX(d), bottom, kGridLine);
    // The room column's inner dividers stand only beside the room rows, since the summary headings
    // span all three parts.
    lines << line(left + m.roomWidth, roomsTop, left + m.roomWidth, bottom, kGridLine)
          << line(left + m.roomWidth + m.categoryWidth, roomsTop, left + m.roomWidth + m.categoryWidth,
                  bottom, kGridLine);
    // Black rules: the frame, under the titles, under the summary, and the edge of the room
    // column.
    lines << line(left, top, right, top) << line(left, summaryTop, right, summaryTop)
          << line(left, roomsTop, right, roomsTop) << line(left, bottom, right, bottom)
          << line(left, top, left, bottom) << line(right, top, right, bottom)
          << line(left + roomColumn, top, left + roomColumn, bottom);
    page.items << tints << lines << bars << texts;
}

} // namespace lumvard::bookings
