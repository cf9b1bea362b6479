// First cut: the API only, so that the windows can be built on it.
#include "data/audit/AutoClose.h"
#include "data/audit/BusinessDay.h"
#include "data/audit/DayReport.h"
#include "foundation/Errors.h"

namespace lumvard {

namespace {
// [[noreturn]] tells the compiler that control never comes back, so the non-void functions below
// that end in this call need no return statement.
[[noreturn]] void notYet() {
    throw Error(QStringLiteral("not yet"));
}
} // namespace

QDate OpenBusinessDay(platform::Connection &) {
    notYet();
}
QDate LockBusinessDay(platform::Connection &) {
    notYet();
}
std::optional<BusinessDay> ReadBusinessDay(platform::Connection &, const QDate &) {
    notYet();
}
bool IsDayClosed(platform::Connection &, const QDate &) {
    notYet();
}
QList<BusinessDay> BusinessDays(platform::Connection &, const QDate &, const QDate &) {
    notYet();
}
SqlFilter BusinessDayFilter(const QString &, const QDate &, const QDate &, const QString &) {
    notYet();
}
// The positive amount still owed: charged 500 and paid in 300 give 200. It is negative when more
// was paid in than charged.
double UncoveredStay::shortfall() const {
    return charged - paidIn;
}
AuditChecks ReadAuditChecks(platform::Connection &, const QString &) {
    notYet();
}
CloseRequest AutomaticRequest(const AuditChecks &, const QString &) {
    notYet();
}
CloseOutcome CloseBusinessDay(TFDM &, const CloseRequest &, const std::function<void()> &) {
    notYet();
}
// Sold rooms over available rooms: 30 of 40 gives 0.75. With no rooms available it yields 0
// instead of dividing by zero.
double DayReport::occupancy() const {
    return available > 0 ? double(sold) / available : 0;
}
double DayReport::adr() const {
    notYet();
}
double DayReport::revpar() const {
    notYet();
}
DayReport ReadDayReport(platform::Connection &, const QDate &) {
    notYet();
}
std::optional<QTime> ParseAuditTime(const QString &, bool) {
    notYet();
}
QList<QDate> DaysDueForAutomaticClose(platform::Connection &, const QDateTime &, const QTime &) {
    notYet();
}
QList<CloseOutcome> CloseMissedDays(TFDM &, const QDateTime &, const QTime &) {
    notYet();
}

} // namespace lumvard
