#pragma once
// "客房清洁单": the day's cleaning list as a banded report, floor by floor: each floor's line, then its
// rooms to clean with what they are today, the guest and the clean state, and a box the housekeeper
// ticks. Previewed, printed and saved as a PDF like every report.
#include "data/housekeeping/HousekeepingBoard.h"
#include "platform/gui/BandedReport.h"

#include <QDate>

namespace lumvard::housekeeping {

class CleaningListReport : public platform::BandedReport {
public:
    CleaningListReport(const QList<BoardRoom> &rooms, const QDate &day);

    // One printed line: a floor's heading (room -1) or a room (its index in the list).
    struct Line {
        QString floor;
        int room = -1;
    };
    const QList<Line> &lines() const { return m_lines; }

private:
    QList<BoardRoom> m_rooms;
    QList<Line> m_lines;
};

} // namespace lumvard::housekeeping
