#pragma once
// The room calendar as the chart shows it: rooms (floor order, then number) by days, each night with
// what holds it and the holder's guest, read in two statements whatever the size; and a day's free
// rooms and occupancy among the rooms shown.
#include "data/calendar/RoomNights.h"
#include "platform/Connection.h"

#include <QDate>
#include <QList>
#include <QString>

namespace lumvard {

struct ChartRoom {
    QString number;   // F103_01
    QString category; // F103_02
    QString floor;    // F103_03
    QString status;   // F103_04, the status word
    double price = 0; // F103_05
};

struct RoomChart {
    QDate from;
    int days = 0;
    QList<ChartRoom> rooms;
    QList<HeldNight> cells; // rooms.size() × days, row by row; a free night has an empty kind

    const HeldNight &at(int row, int day) const { return cells[row * days + day]; }
    // Rooms with nothing held on the day.
    int freeRooms(int day) const;
    // Rooms held by a stay, a booking or a reservation on the day, in % of the rooms shown (closed
    // nights are neither free nor occupied); 0 with no room shown.
    double occupancyPercent(int day) const;
};

// The chart of `days` days from `from`; an empty floor or category shows every one. The open stays and
// reservations are carried to tonight first (KeepNightsCurrent), and tonight shows a room's guest where
// nothing else holds its night.
RoomChart ReadRoomChart(platform::Connection &conn, const QDate &from, int days, const QString &floor = {},
                        const QString &category = {});

// The floors in their order and the categories, for the chart's filters.
QStringList ChartFloors(platform::Connection &conn);
QStringList ChartCategories(platform::Connection &conn);

} // namespace lumvard
