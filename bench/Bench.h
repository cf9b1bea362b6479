#pragma once
// The benchmark program's parts: each prints its figures ("name value" lines) and returns; main runs
// them in order, or the ones LUMVARD_BENCH_ONLY names (comma-separated: data, query, report, grid, xls,
// calendar, bookings, registration, audit, home). Every figure is a ratio measured side by side in the same
// run, or a time beside its reference.
#include "platform/Connection.h"

namespace lumvard::bench {

// The house of the calendar figures: 200 rooms on ten floors, five years (2022-01-01 on) of stays of
// three nights with a free night between, each settled and its revenue posted (CalendarBench.cpp).
void fillFiveYearsOfStays(platform::Connection &conn);

void runDataBench();         // data access against the engines' own interfaces (DataBench.cpp)
void runQueryBench();        // a day's rows of a large check-in journal (QueryBench.cpp)
void runReportBench();       // cash reports and income charts (ReportBench.cpp)
void runGridBench();         // grouping and footer sums of the grid (GridBench.cpp)
void runXlsBench();          // spreadsheet writing (XlsBench.cpp)
void runCalendarBench();     // the room chart and the occupancy figures (CalendarBench.cpp)
void runBookingBench();      // booking a room and finding free rooms on the room calendar (BookingBench.cpp)
void runRegistrationBench(); // a returning guest found by document number (RegistrationBench.cpp)
void runAuditBench();        // the night audit's close (AuditBench.cpp)
void runHomeBench();         // the login to the room chart as the desk's home (HomeBench.cpp)

} // namespace lumvard::bench
