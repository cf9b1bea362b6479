/*
 * Presents a RoomChart as a table model with a summary row on top, one row per category below it,
 * and then one row per room, with one column per day. setChart stores the chart, today, the marks
 * and the clean states, and collects the categories in room order. It also gives each room's due
 * stay today's cell when that cell is free. data() works out which of the three row kinds an index
 * falls in, then reads room cells through nightAt and their marks through markOf. barsOf joins a
 * room's runs of like nights for the printed chart, and headerData gives the day titles across and
 * the room texts down.
 */
#include "bookings/RoomChartModel.h"

#include "data/housekeeping/CleanState.h"
#include "data/rooms/RoomStatus.h"

#include <QFont>

namespace lumvard::bookings {

namespace {

// Tints for free cells and for the rows above the rooms; held nights take their colours from
// colorOf instead.
const QColor kWeekendTint(242, 238, 250);
const QColor kTodayTint(222, 240, 255);
const QColor kSummaryTint(230, 236, 240);
const QColor kCategoryTint(238, 242, 244);

} // namespace

void RoomChartModel::setChart(RoomChart chart, const QDate &today, const ChartMarks &marks,
                              const QHash<QString, QString> &clean) {
    // Every member changes inside the reset, firstRoomRow included, because it follows
    // m_categories, so views re-ask for all rows and columns.
    beginResetModel();
    m_chart = std::move(chart);
    m_today = today;
    m_marks = marks;
    m_clean = clean;
    m_categories.clear();
    // Negative or not below days when today is outside the window; e.g. from 12-18 and today 12-20
    // gives column 2.
    const int todayColumn = int(m_chart.from.daysTo(today));
    for (int r = 0; r < m_chart.rooms.size(); ++r) {
        // Each category is kept once, in the order its first room appears; freeOfCategory and the
        // category rows index this list.
        if (!m_categories.contains(m_chart.rooms[r].category)) m_categories << m_chart.rooms[r].category;
        // A guest at or past their departure is still in the room tonight: its cell is theirs.
        const auto due = m_marks.dueByRoom.constFind(m_chart.rooms[r].number);
        // Rooms without a due stay are left alone, and so is every room when today is not one of
        // the chart's columns.
        if (due == m_marks.dueByRoom.constEnd() || todayColumn < 0 || todayColumn >= m_chart.days) continue;
        // Cells are row-major: room 3 of a 14-day chart at column 2 is cells[3 * 14 + 2] =
        // cells[44].
        HeldNight &cell = m_chart.cells[r * m_chart.days + todayColumn];
        // A night already held keeps its holder; the due stay only fills a free cell.
        if (!cell.kind.isEmpty()) continue;
        cell.kind = NightKind::Stay;
        cell.holder = due->stay;
        cell.guest = due->guest;
    }
    endResetModel();
}

// A booking is marked only when its holder is in arrivingToday; a stay only when it is the due
// stay of its own room, departing today or otherwise marked as past due.
QString RoomChartModel::markOf(const HeldNight &night) const {
    if (night.kind == NightKind::Booking && m_marks.arrivingToday.contains(night.holder))
        return QStringLiteral("今到");
    if (night.kind == NightKind::Stay) {
        const auto due = m_marks.dueByRoom.constFind(night.room);
        if (due != m_marks.dueByRoom.constEnd() && due->stay == night.holder)
            return due->departure == m_today ? QStringLiteral("今离") : QStringLiteral("超期");
    }
    return {};
}

// `category` indexes m_categories (category row minus 1); counts that category's rooms whose night
// on `day` has no kind.
int RoomChartModel::freeOfCategory(int category, int day) const {
    int free = 0;
    for (int r = 0; r < m_chart.rooms.size(); ++r)
        if (m_chart.rooms[r].category == m_categories[category] && m_chart.at(r, day).kind.isEmpty()) ++free;
    return free;
}

QString RoomChartModel::roomAt(int row) const {
    // Model rows above firstRoomRow and past the last room give an empty number.
    const int r = row - firstRoomRow();
    if (r < 0 || r >= m_chart.rooms.size()) return {};
    return m_chart.rooms[r].number;
}

const HeldNight *RoomChartModel::nightAt(const QModelIndex &index) const {
    const int r = index.row() - firstRoomRow();
    // nullptr for an invalid index, the summary and category rows, and columns outside the chart's
    // days.
    if (!index.isValid() || r < 0 || r >= m_chart.rooms.size() || index.column() < 0 ||
        index.column() >= m_chart.days)
        return nullptr;
    return &m_chart.at(r, index.column());
}

// Joins runs of nights with the same kind and holder; e.g. [A, A, free, B] gives {0, 2} and {3,
// 1}. The loop runs to d == days so that the last run is closed, and free runs give no bar.
QList<ChartBar> RoomChartModel::barsOf(int room) const {
    QList<ChartBar> bars;
    if (room < 0 || room >= m_chart.rooms.size()) return bars;
    int start = 0;
    for (int d = 1; d <= m_chart.days; ++d) {
        const HeldNight &first = m_chart.at(room, start);
        const bool same = d < m_chart.days && !first.kind.isEmpty() &&
                          m_chart.at(room, d).kind == first.kind &&
                          m_chart.at(room, d).holder == first.holder;
        if (same) continue;
        if (!first.kind.isEmpty()) bars << ChartBar{start, d - start};
        start = d;
    }
    return bars;
}

QString RoomChartModel::tooltipOf(const HeldNight &n, const QString &mark) const {
    // Trimming drops the spaces left at the ends by empty parts.
    QString tip = QStringLiteral("%1 %2 %3").arg(n.kind, n.holder, n.guest).trimmed();
    if (!mark.isEmpty()) tip += QLatin1Char(' ') + mark;
    // Asked for only on stays and only with a source set; nullopt adds no line, otherwise two
    // decimals.
    if (n.kind == NightKind::Stay && m_balance)
        if (const std::optional<double> balance = m_balance(n.holder))
            tip += QStringLiteral("\n余额 %1").arg(*balance, 0, 'f', 2);
    return tip;
}

QString RoomChartModel::occupancyText(int column) const {
    // No decimals, so 28.6 reads "29%".
    return QStringLiteral("%1%").arg(m_chart.occupancyPercent(column), 0, 'f', 0);
}

int RoomChartModel::rowCount(const QModelIndex &parent) const {
    // Summary row plus category rows plus room rows; the table has no children.
    return parent.isValid() ? 0 : int(m_chart.rooms.size()) + firstRoomRow();
}

int RoomChartModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_chart.days;
}

// An invalid QColor for any other word, which callers test with isValid.
QColor RoomChartModel::colorOf(const QString &word) {
    if (word == NightKind::Booking) return {135, 190, 245};
    if (word == NightKind::Reservation) return {250, 200, 120};
    if (word == NightKind::Stay) return {130, 205, 140};
    if (word == NightKind::Repair) return {190, 190, 190};
    if (word == RoomStatusWord::Cleaning) return {245, 225, 150};
    if (word == RoomStatusWord::Repair) return {215, 160, 160};
    return {};
}

QStringList RoomChartModel::legendWords() {
    return {NightKind::Stay,   NightKind::Booking,       NightKind::Reservation,
            NightKind::Repair, RoomStatusWord::Cleaning, RoomStatusWord::Repair};
}

QString RoomChartModel::dayTitle(const QDate &day) {
    // Qt's dayOfWeek runs 1 (Monday) to 7 (Sunday), hence the minus one.
    static const char *const names[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    return day.toString(QStringLiteral("MM-dd ")) + QString::fromUtf8(names[day.dayOfWeek() - 1]);
}

QVariant RoomChartModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return {};
    const QDate day = dayOf(index.column());
    if (index.row() == 0) {
        if (role == Qt::DisplayRole)
            return QStringLiteral("空%1 %2")
                .arg(m_chart.freeRooms(index.column()))
                .arg(occupancyText(index.column()));
        if (role == Qt::BackgroundRole) return kSummaryTint;
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        return {};
    }
    // Rows 1 to firstRoomRow - 1 are the categories, in m_categories order.
    if (index.row() < firstRoomRow()) {
        if (role == Qt::DisplayRole) return freeOfCategory(index.row() - 1, index.column());
        if (role == Qt::BackgroundRole) return kCategoryTint;
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        return {};
    }
    const HeldNight *n = nightAt(index);
    if (!n) return {};
    // A free room that is not ready tonight says so today.
    const QString &status = m_chart.rooms[index.row() - firstRoomRow()].status;
    const QString mark = markOf(*n);
    // Only a free cell, only in today's column, and only for a room whose status is the cleaning
    // or repair word.
    const bool statusToday = n->kind.isEmpty() && day == m_today &&
                             (status == RoomStatusWord::Cleaning || status == RoomStatusWord::Repair);
    switch (role) {
    case Qt::DisplayRole:
        // A repair night shows its kind word, not a guest.
        if (n->kind == NightKind::Repair) return n->kind;
        if (statusToday) return status;
        return mark.isEmpty() ? n->guest : QStringLiteral("%1【%2】").arg(n->guest, mark);
    case Qt::UserRole:
        return n->kind;
    case kHolderRole:
        return n->holder;
    case Qt::ToolTipRole:
        // Free cells give a tooltip only when they show the room's status today.
        if (n->kind.isEmpty()) return statusToday ? status : QVariant();
        return tooltipOf(*n, mark);
    case Qt::FontRole:
        if (mark.isEmpty()) return {};
        {
            QFont f;
            f.setBold(true);
            return f;
        }
    case Qt::ForegroundRole:
        if (mark == QStringLiteral("超期")) return QColor(180, 0, 0);
        return {};
    case Qt::BackgroundRole:
        // First match wins: the held kind's colour, then today's status, then today's tint, then
        // Saturday and Sunday (6 and 7).
        if (!n->kind.isEmpty()) return colorOf(n->kind);
        if (statusToday) return colorOf(status);
        if (day == m_today) return kTodayTint;
        if (day.dayOfWeek() >= 6) return kWeekendTint;
        return {};
    default:
        return {};
    }
}

QVariant RoomChartModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_chart.days) return {};
        const QDate day = dayOf(section);
        if (role == Qt::DisplayRole) return dayTitle(day);
        // Today's title is bold and red, and weekend titles are purple.
        if (role == Qt::FontRole && day == m_today) {
            QFont f;
            f.setBold(true);
            return f;
        }
        if (role == Qt::ForegroundRole && day == m_today) return QColor(200, 0, 0);
        if (role == Qt::ForegroundRole && day.dayOfWeek() >= 6) return QColor(90, 60, 160);
        return {};
    }
    const int room = section - firstRoomRow();
    if (room >= 0 && room < m_chart.rooms.size()) {
        const QString clean = m_clean.value(m_chart.rooms[room].number);
        // Orange text only when a clean state is known and IsClean rejects it; rooms without one
        // keep the default colour.
        if (role == Qt::ForegroundRole && !clean.isEmpty() && !housekeeping::IsClean(clean))
            return QColor(170, 90, 0);
        if (role == Qt::ToolTipRole && !clean.isEmpty()) return clean;
    }
    // Every role other than display stops here, for every row.
    if (role != Qt::DisplayRole) return {};
    if (section == 0) return QStringLiteral("空房 出租率");
    if (section < firstRoomRow()) return QStringLiteral("%1 空房").arg(m_categories[section - 1]);
    // Sections past the last room have no text.
    if (room >= m_chart.rooms.size()) return {};
    const ChartRoom &r = m_chart.rooms[room];
    const QString head =
        QStringLiteral("%1 %2 %3").arg(r.number, r.category, QString::number(r.price, 'f', 2));
    const QString clean = m_clean.value(r.number);
    return clean.isEmpty() ? head : QStringLiteral("%1 %2").arg(head, clean);
}

} // namespace lumvard::bookings
