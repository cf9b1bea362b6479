#pragma once
// "营业日报": a business day's report (data/audit/DayReport) printed a line per figure under its
// heading — rooms (available, closed, sold, day uses, occupancy, room revenue, ADR, RevPAR), revenue by
// item, payments by method, deposits held, the guests (arrivals, departures, no-shows, kept for
// tomorrow, extensions), the corrections made that day and what the close did: its nightly steps (the
// rooms made dirty, the registrations erased) and its decisions. The page header names the house, the day,
// its state and who closed it, on every page.
#include "data/audit/DayReport.h"
#include "platform/gui/BandedReport.h"

#include <QList>
#include <functional>

namespace lumvard::audit {

// One printed line: a heading alone, or a figure's name, value and note.
struct DayReportLine {
    QString heading;
    QString name;
    QString value;
    QString note;
};

// The report's lines in print order; `operatorName` turns an operator code into the name printed.
QList<DayReportLine> DayReportLines(const DayReport &report,
                                    const std::function<QString(const QString &)> &operatorName);

class TYYRBRep : public platform::BandedReport {
public:
    TYYRBRep(const DayReport &report, const std::function<QString(const QString &)> &operatorName);

    const QList<DayReportLine> &lines() const { return m_lines; }

private:
    QList<DayReportLine> m_lines;
};

} // namespace lumvard::audit
