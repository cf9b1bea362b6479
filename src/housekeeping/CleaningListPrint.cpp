/*
 * Lays out the "客房清洁单" banded report from the rooms it is given. The constructor first turns the
 * room list into printed lines, a floor heading wherever the floor changes and then one line per
 * room, and keeps both lists as members. It then sets the bands: the page header carries the
 * title, the day and the column titles, the detail band prints one row per line, and the summary
 * band holds a rule and the room count. The detail callback reads m_lines and m_rooms when rows
 * are printed, so those members must stay as the constructor left them.
 */
#include "housekeeping/CleaningListPrint.h"

namespace lumvard::housekeeping {

using platform::ReportBand;
using platform::ReportFont;
using platform::TextFit;

namespace {

// One printed column: the row field the detail cell asks for, the heading printed above it, and
// its left edge and width in millimetres.
struct PrintedColumn {
    const char *field;
    const char *title;
    double x, width; // mm
};

// Portrait A4 within 10 mm margins: 190 mm.
const PrintedColumn kColumns[] = {
    {"floor", "楼层", 0, 22},      {"room", "房间号", 22, 20}, {"category", "类别", 42, 26},
    {"occupancy", "房态", 68, 16}, {"guest", "客人", 84, 30},  {"clean", "清洁状态", 114, 26},
    {"done", "完成", 140, 16},     {"note", "备注", 156, 34},
};

} // namespace

CleaningListReport::CleaningListReport(const QList<BoardRoom> &rooms, const QDate &day)
    : BandedReport(QStringLiteral("客房清洁单"))
    , m_rooms(rooms) {
    // A heading line goes in only when the floor differs from the last line's floor, so the rooms
    // must arrive grouped by floor. For floors 2, 2, 3 this gives (2,-1), (2,0), (2,1), (3,-1),
    // (3,2). A floor that comes back after another floor gets a second heading.
    for (int i = 0; i < m_rooms.size(); ++i) {
        if (m_lines.isEmpty() || m_lines.last().floor != m_rooms[i].floor)
            m_lines.append({m_rooms[i].floor, -1});
        m_lines.append({m_rooms[i].floor, i});
    }
    const ReportFont body{QStringLiteral("宋体"), 10};
    ReportFont heading = body;
    heading.bold = true;
    ReportFont title{QStringLiteral("黑体"), 16, true};
    setDefaultFont(body);
    // The title, the day and the column titles head every page.
    setBandHeight(ReportBand::Title, 0);
    setBandHeight(ReportBand::PageHeader, 25);
    setBandHeight(ReportBand::Detail, 7);
    setBandHeight(ReportBand::Summary, 10);
    addLabel(ReportBand::PageHeader, 0, 0, QStringLiteral("客房清洁单"))
        .named(QStringLiteral("QRTitle"))
        .withFont(title)
        .aligned(Qt::AlignHCenter, 190);
    addLabel(ReportBand::PageHeader, 0, 9, day.toString(QStringLiteral("yyyy年M月d日")))
        .named(QStringLiteral("QRDay"))
        .aligned(Qt::AlignHCenter, 190);
    for (const PrintedColumn &c : kColumns) {
        addLabel(ReportBand::PageHeader, c.x, 17, QString::fromUtf8(c.title)).withFont(heading);
        // A cell is one millimetre narrower than its column so that neighbouring cells keep a gap,
        // and clipping keeps long text from spreading past the 7 mm row.
        addField(ReportBand::Detail, c.x, 1, nullptr, QString::fromUtf8(c.field))
            .named(QString::fromUtf8(c.field))
            .aligned(Qt::AlignLeft, c.width - 1)
            .fitting(TextFit::Clip);
    }
    addRule(ReportBand::PageHeader, 0, 23.5, 190);
    addRule(ReportBand::Summary, 0, 1, 190);
    // The count is of rooms, so floor heading lines are not counted.
    addLabel(ReportBand::Summary, 0, 3, QStringLiteral("共%1间").arg(m_rooms.size()))
        .named(QStringLiteral("QRCount"));
    setPageNumbers(QStringLiteral("第%1页 共%2页"));
    setDetailRows(int(m_lines.size()), [this](const platform::ReportItem &item, int row) -> QString {
        const Line &line = m_lines.at(row);
        // A floor heading line fills only the floor column; every other cell on it prints blank.
        if (line.room < 0) return item.field == QLatin1String("floor") ? line.floor : QString();
        const BoardRoom &r = m_rooms.at(line.room);
        if (item.field == QLatin1String("room")) return r.room;
        if (item.field == QLatin1String("category")) return r.category;
        if (item.field == QLatin1String("occupancy")) return r.occupancy;
        if (item.field == QLatin1String("guest")) return r.guest;
        if (item.field == QLatin1String("clean")) return r.clean.state;
        // The done cell always prints an empty box for the housekeeper to tick by hand; the note
        // field has no case here, so it falls through to the empty string below.
        if (item.field == QLatin1String("done")) return QStringLiteral("□");
        return {};
    });
}

} // namespace lumvard::housekeeping
