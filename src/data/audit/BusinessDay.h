#pragma once
// The business day (营业日): the day the desk works in, which is not the clock's day. Exactly one day
// is open ("营业中", YYRK, the database's unique index on the open state keeps it one); the night audit
// closes it ("已夜审") and opens the next. Every ledger row (SKLSK F111_14) and every charge (XFRZK
// F112_12) records the business day it belongs to, read inside its writing transaction so that it
// lands wholly on one day or the other when the close runs at the same moment, whatever the
// workstation's clock says. Nothing is dated on a closed day.
#include "data/SqlCreateTable.h"
#include "platform/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace lumvard {

inline const QString kBusinessDayTable = QStringLiteral("YYRK");

// The state of a business day (F116_02).
namespace BusinessDayState {
inline const QString Open = QStringLiteral("营业中");
inline const QString Closed = QStringLiteral("已夜审");
} // namespace BusinessDayState

// The columns that hold the business day of a ledger row and of a charge: the payment, shift and
// day reports select by them.
inline const QString kLedgerBusinessDayColumn = QStringLiteral("F111_14");
inline const QString kChargeBusinessDayColumn = QStringLiteral("F112_12");

// Who closed a day nobody closed, in F116_04 (the automatic close, lumvard-audit).
inline const QString kAutomaticCloser = QStringLiteral("自动夜审");

// What the journal editors say when a money column of a closed day's row is to be changed.
inline const QString kDayClosedMessage = QStringLiteral("该营业日已夜审,请在今天做冲正");

// One row of YYRK as its state stands (the totals are in DayReport.h).
struct BusinessDay {
    QDate day;          // F116_01
    QString state;      // F116_02, BusinessDayState
    QDateTime openedAt; // F116_03: when it was opened (the previous close, or the upgrade)
    QDateTime closedAt; // F116_04: invalid while open
    QString closedBy;   // F116_05: the operator code, or kAutomaticCloser
    bool isOpen() const { return state == BusinessDayState::Open; }
};

// The open business day, read on its own (the status bar, the windows' defaults). A database whose
// start-up could not add YYRK reads Today(). Raises DbError.
QDate OpenBusinessDay(platform::Connection &conn);

// The open business day inside the caller's writing transaction, held against the close until the
// caller commits: on PostgreSQL the open day's row is read FOR SHARE (the close takes it FOR UPDATE),
// on SQLite the transaction holds the write lock already. A write that dates its rows by it lands
// wholly before or wholly after a close that runs at the same moment. Raises lumvard::Error outside a
// transaction.
//
// `numbering`, when given, is the table whose numbers the caller takes next (max + 1): its writers'
// turn (platform/WriterTurns.h) is taken after the day's row, the order the close takes them in, in the
// same round trip.
QDate LockBusinessDay(platform::Connection &conn, const QString &numbering = {});

// The day as YYRK holds it; nullopt for a day it does not hold.
std::optional<BusinessDay> ReadBusinessDay(platform::Connection &conn, const QDate &day);

// Whether `day` was closed by a night audit. A day before the first day YYRK holds (history from
// before the upgrade) is not closed: nothing in the past is locked by the upgrade.
bool IsDayClosed(platform::Connection &conn, const QDate &day);

// Whether a row written at `at` (a journal's time) belongs to a closed day: the days follow each other
// without a gap, each from its opening (the previous close) on; a time before the first day YYRK
// holds is of no closed day.
bool IsTimeOfClosedDay(platform::Connection &conn, const QDateTime &at);

// The days YYRK holds in [from, to], in order (the reports' choice of a business day).
QList<BusinessDay> BusinessDays(platform::Connection &conn, const QDate &from, const QDate &to);

// A condition on a business-day column for the days [from, to]; parameters named after `param`.
SqlFilter BusinessDayFilter(const QString &column, const QDate &from, const QDate &to,
                            const QString &param = QStringLiteral("bday"));

// Start-up: opens `today` in a YYRK that holds no day at all (made just now, or by a tool), inside the
// caller's transaction. Another workstation opening it at the same moment is no failure.
void OpenFirstBusinessDay(platform::Connection &conn, const QDate &today);

// A parameter `:name` as a value of SQL type `type` ("date", "timestamp") where the statement gives it no
// column to take its type from (a select list): cast on the server, as it is on SQLite.
QString TypedParam(platform::Connection &conn, const QString &name, const QString &type);

} // namespace lumvard
