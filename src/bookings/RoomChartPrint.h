#pragma once
// "房态日历" on paper: the chart as the window shows it (its rooms and days), on landscape A4 pages.
// Every page repeats the house's name, the title, the range and the legend, the day titles with the
// summary rows (free rooms, occupancy) and the room column (room, category, price). Days that do not
// fit one page's width are shared evenly over the fewest pages across; rooms over the fewest pages
// down. The pages run down the rooms first, then on to the next days, so that each run of pages is
// the whole house for its days. A bar cut by a page's edge names its guest again on the next page.
#include "bookings/RoomChartModel.h"
#include "platform/gui/BandedReport.h"

namespace lumvard::bookings {

// One page's share of the chart: rooms [firstRoom, firstRoom + rooms), days [firstDay, firstDay + days).
struct ChartPageSpan {
    int firstRoom = 0;
    int rooms = 0;
    int firstDay = 0;
    int days = 0;
    bool operator==(const ChartPageSpan &) const = default;
};

// `count` things over the fewest pieces of at most `most` each, shared evenly (the first pieces one
// more when they do not share exactly): the size of each piece. No things: one empty piece.
QList<int> ShareEvenly(int count, int most);

// The pages of `rooms` × `days` with at most `roomsPerPage` rooms and `daysPerPage` days on one, in
// print order (down the rooms, then across the days). A chart without rooms still has its pages of
// day titles and summary.
QList<ChartPageSpan> ChartPages(int rooms, int days, int roomsPerPage, int daysPerPage);

// A print of this many pages or more shows the notice of long work until the preview holds them.
inline constexpr int kLongChartPrint = 12;

// The chart's pages, measured from its texts.
struct ChartPageMeasures {
    double roomWidth = 0, categoryWidth = 0, priceWidth = 0; // the room column's three parts, mm
    double dayWidth = 0;                                     // mm, the same on every page
    int roomsPerPage = 0, daysPerPage = 0;
};

class RoomChartReport : public platform::BandedReport {
public:
    // `filters`: what the floor and category filters show, printed after the range (empty: none).
    RoomChartReport(const RoomChartModel &model, const QString &house, const QString &filters = {});

    ChartPageMeasures measures() const;
    QList<ChartPageSpan> pages() const;
    platform::LaidOutReport layout() override;

private:
    void layPage(platform::LaidOutPage &page, const ChartPageSpan &span, const ChartPageMeasures &m) const;
    void layHeader(platform::LaidOutPage &page) const;
    static double gridTop(); // mm from the paper's top edge, below the page's titles
    const RoomChartModel &m_model;
    QString m_house;
    QString m_filters;
};

} // namespace lumvard::bookings
