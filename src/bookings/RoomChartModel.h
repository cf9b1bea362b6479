#pragma once
// The room chart's model: a summary row (free rooms, occupancy) above one row per room, one column per
// day. A night held gives its guest (Qt::DisplayRole), its kind word (Qt::UserRole) and the holder's
// number (Qt::UserRole + 1); each kind has its colour, today's column and the weekends are tinted,
// and a free room reading "打扫中" or "修理中" shows that word today.
#include "data/calendar/RoomChart.h"

#include <QAbstractTableModel>
#include <QColor>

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

    void setChart(RoomChart chart, const QDate &today);
    const RoomChart &chart() const { return m_chart; }

    // The room of a model row (rows of rooms from 1); empty for the summary row.
    QString roomAt(int row) const;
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
    RoomChart m_chart;
    QDate m_today;
};

} // namespace lumvard::bookings
