#pragma once
// What the room chart marks at a glance beside the nights it shows: the bookings whose guest is due
// today, and the open stays whose planned departure is today ("今离") or has passed ("超期": the
// guest is still in the room, which is not free). Read in two statements whatever the size.
#include "platform/Connection.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

namespace lumvard {

// An open stay at or past its planned departure (the day after its last night held).
struct DueStay {
    QString stay; // F104_01
    QString room;
    QString guest;
    QDate departure;
};

struct ChartMarks {
    QSet<QString> arrivingToday;       // bookings whose first night held is today
    QHash<QString, DueStay> dueByRoom; // open stays due out today or before, by room
};

ChartMarks ReadChartMarks(platform::Connection &conn, const QDate &today);

} // namespace lumvard
