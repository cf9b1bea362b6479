/*
 * Draws a bar chart of how many rooms are in each status. The first Draw reads the counts once
 * through ReadRoomStatusCounts. It then builds one bar set per status, coloured by its position,
 * outlined in black and labelled with its count, all in one blank category on the bottom axis. The
 * value axis is scaled by NiceScale to the highest count. Every later Draw returns at once, so the
 * chart keeps its first reading.
 */
#include "reports/Roomfx.h"

#include "data/DM.h"
#include "reports/AxisScale.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QPen>
#include <QValueAxis>

namespace lumvard::reports {

TFroomfx::TFroomfx(QWidget *parent)
    : FxWindow(QStringLiteral("TFroomfx"), QStringLiteral("客房状态图"), QSize(593, 429), parent) {
    styleTitle(Chart, QStringLiteral("客房状态图"));
}

void TFroomfx::Draw() {
    if (m_read) return; // the bars keep the counts of the first reading
    m_counts = ReadRoomStatusCounts(FDM().DBConn);
    // Marked before the empty check, so a reading that found no rooms is not repeated either.
    m_read = true;
    if (!m_counts) return; // no rooms: no bars

    // Indexed like RoomStatusChartWords and the counts, so the i-th colour, word and count belong
    // to one status.
    static const Qt::GlobalColor colours[RoomStatusCount] = {Qt::red, Qt::green, Qt::yellow, Qt::blue,
                                                             Qt::white};
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    auto *series = new QBarSeries;
    series->setObjectName(QStringLiteral("Series"));
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    int highest = 0;
    for (int i = 0; i < RoomStatusCount; ++i) {
        auto *set = new QBarSet(RoomStatusChartWords()[size_t(i)]);
        set->setColor(colours[i]);
        set->setPen(QPen(Qt::black, 1)); // the white bar needs its outline
        set->setLabelColor(Qt::black);
        set->setLabelFont(font);
        const int count = (*m_counts)[size_t(i)];
        set->append(count);
        highest = qMax(highest, count);
        series->append(set);
    }
    Chart->addSeries(series);

    auto *bottom = new QBarCategoryAxis;
    // One blank category puts every bar in one group with no label under it, so the statuses are
    // told apart only by colour and legend.
    bottom->append(QStringLiteral(" "));
    bottom->setTitleText(QStringLiteral("房间状态"));
    auto *left = new QValueAxis;
    left->setTitleText(QStringLiteral("数量"));
    ApplyScale(left, NiceScale(highest, true));
    for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(bottom), static_cast<QAbstractAxis *>(left)}) {
        axis->setTitleFont(font);
        axis->setTitleBrush(QBrush(Qt::black));
        axis->setLabelsFont(font);
        axis->setLabelsColor(Qt::black);
    }
    Chart->addAxis(bottom, Qt::AlignBottom);
    Chart->addAxis(left, Qt::AlignLeft);
    series->attachAxis(bottom);
    series->attachAxis(left);
    Chart->legend()->setVisible(true);
    Chart->legend()->setFont(font);
}

} // namespace lumvard::reports
