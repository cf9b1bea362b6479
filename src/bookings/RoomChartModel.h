#pragma once
// The room chart's model: a summary row (free rooms, occupancy) and a row per category (its free
// rooms) above one row per room, one column per day. A night held gives its guest (Qt::DisplayRole),
// its kind word (Qt::UserRole) and the holder's number (Qt::UserRole + 1); each kind has its colour,
// today's column and the weekends are tinted, and a free room reading "打扫中" or "修理中" shows that
// word today; each room's header cell gives its clean state. A booking due today is marked "今到"; a stay due
// out today "今离" and one past its departure "超期", both holding today's cell of their room (the guest is
// still in it).
#include "data/calendar/ChartMarks.h"
#include "data/calendar/RoomChart.h"

#include <QAbstractTableModel>
#include <QColor>
#include <functional>
#include <optional>

namespace lumvard::bookings {

inline constexpr int kHolderRole = Qt::UserRole + 1;

// A run of a room's nights held by one holder: one bar, its guest's name once.
struct ChartBar {
    int first = 0; // the day (column) it starts on in the chart
    int days = 0;
};

class RoomChartModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // `clean`: each room's clean state ("干净", "脏", ...), shown in its header cell.
    void setChart(RoomChart chart, const QDate &today, const ChartMarks &marks = {},
                  const QHash<QString, QString> &clean = {});
    const RoomChart &chart() const { return m_chart; }
    // The stay's balance the tooltip quotes (nullopt: none quoted); asked when the tooltip shows.
    void setBalanceSource(std::function<std::optional<double>(const QString &stay)> source) {
        m_balance = std::move(source);
    }

    // The model row of the chart's first room: the summary and the categories' rows come first.
    int firstRoomRow() const { return 1 + int(m_categories.size()); }
    const QStringList &categories() const { return m_categories; }
    // The room of a model row; empty for the rows above the rooms.
    QString roomAt(int row) const;
    // "今到", "今离", "超期" or empty: the mark of a night's holder.
    QString markOf(const HeldNight &night) const;
    // The night of a cell of a room row; nullptr for the summary row or outside.
    const HeldNight *nightAt(const QModelIndex &index) const;
    QDate dayOf(int column) const { return m_chart.from.addDays(column); }
    // The bars of a room (its index among the chart's rooms, model row - 1), in day order.
    QList<ChartBar> barsOf(int room) const;
    // A day's occupancy as the summary shows it: "29%".
    QString occupancyText(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The colour of a kind word (also of "打扫中" / "修理中"), as the legend shows it.
    static QColor colorOf(const QString &word);
    // The legend's words, in its order.
    static QStringList legendWords();
    // "12-20 周日"
    static QString dayTitle(const QDate &day);

private:
    int freeOfCategory(int category, int day) const;
    // "入住 00000001 王五 今离", and the stay's balance on a line of its own.
    QString tooltipOf(const HeldNight &night, const QString &mark) const;

    RoomChart m_chart;
    QDate m_today;
    QStringList m_categories; // in the order the rooms show them
    ChartMarks m_marks;
    QHash<QString, QString> m_clean;
    std::function<std::optional<double>(const QString &)> m_balance;
};

} // namespace lumvard::bookings
