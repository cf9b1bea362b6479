#pragma once
// The benchmark program's parts: each prints its figures ("name value" lines) and returns; main runs
// them in order, or the ones LUMVARD_BENCH_ONLY names (comma-separated: data, query, report, grid, xls,
// calendar, bookings, registration, audit). Every figure is a ratio measured side by side in the same run, or
// a time beside its reference.
namespace lumvard::bench {

void runDataBench();         // data access against the engines' own interfaces (DataBench.cpp)
void runQueryBench();        // a day's rows of a large check-in journal (QueryBench.cpp)
void runReportBench();       // cash reports and income charts (ReportBench.cpp)
void runGridBench();         // grouping and footer sums of the grid (GridBench.cpp)
void runXlsBench();          // spreadsheet writing (XlsBench.cpp)
void runCalendarBench();     // the room chart and the occupancy figures (CalendarBench.cpp)
void runBookingBench();      // booking a room and finding free rooms on the room calendar (BookingBench.cpp)
void runRegistrationBench(); // a returning guest found by document number (RegistrationBench.cpp)
void runAuditBench();        // the night audit's close (AuditBench.cpp)

} // namespace lumvard::bench
