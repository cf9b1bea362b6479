#pragma once
// The statements behind the cash reports and the manager's charts: the three journals a cash report
// lists (today's rows, or a range of serial numbers and/or days), the income per settlement day of a
// month and per month of a year, and the number of rooms in each status word. Every typed value is
// bound; date conditions are half-open ranges on the stored column, so an index on it serves them.
// Income sums are added up in whole cents by the engine, so no binary-fraction residue reaches a chart.
#include "data/SqlCreateTable.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <array>
#include <optional>

namespace lumvard {

class TFDM;

namespace platform {
class Connection;
class Query;
} // namespace platform

// The journal a cash report lists (Payments: the money ledger SKLSK).
enum class CashJournal { Reservations, CheckIns, Settlements, Payments };

struct CashJournalTable {
    QString table;          // "KRYDK"
    QString serialColumn;   // "F106_01"
    QString dateColumn;     // "F106_11"
    QString operatorColumn; // "F106_10"
};

const CashJournalTable &JournalTable(CashJournal journal);

// A statement with its bound values.
struct BoundStatement {
    QString sql;
    QVariantMap params;
};

// Today's rows of the journal.
BoundStatement DailyReportStatement(CashJournal journal, const QDate &today);

// The conditions of a period report. Serial bounds are compared as text (the keys are zero-padded);
// blank bounds (after trimming) set no condition. Both days are included.
struct PeriodCriteria {
    bool bySerial = false;
    QString serialFrom;
    QString serialTo;
    bool byDate = false;
    QDate dateFrom;
    QDate dateTo;
};

// The journal's rows within the criteria; every row when no condition applies.
BoundStatement PeriodReportStatement(CashJournal journal, const PeriodCriteria &criteria);

// Opens the statement in the query through the data module; a failure raises lumvard::Error with the
// engine's message, so the window shows it instead of an empty list that looks like "no rows".
void OpenReport(TFDM &dm, platform::Query &query, const BoundStatement &statement);

// One point of an income chart: its label (a day "yyyy-MM-dd" or a month "yyyy-MM") and the income.
struct IncomePoint {
    QString label;
    qint64 cents = 0;
    double amount() const { return double(cents) / 100.0; }
};

// Income per settlement day (F105_10) of the month of `month`, columns Sj and xj (cents), by day.
BoundStatement DayIncomeStatement(const QDate &month);
// Income per settlement month (F105_11) whose text begins with `year` + "-", by month. The year is
// the operator's text as typed (trimmed by the caller), so an odd text simply matches nothing.
BoundStatement MonthIncomeStatement(const QString &year);
// The points of an open income query (columns Sj, xj), in the order of its rows.
QList<IncomePoint> IncomePoints(const platform::Query &query);

// The five room status words in the order the room-status chart shows them, with their counts.
inline constexpr int RoomStatusCount = 5;
using RoomStatusCounts = std::array<int, RoomStatusCount>;
// "空房间", "预定房", "入住房", "打扫中", "修理中".
const std::array<QString, RoomStatusCount> &RoomStatusChartWords();
// The number of rooms in each status word; no value when the room table is empty. Raises DbError.
std::optional<RoomStatusCounts> ReadRoomStatusCounts(platform::Connection &connection);

} // namespace lumvard
