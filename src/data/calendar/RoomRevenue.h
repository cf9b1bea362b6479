#pragma once
// Posting the room revenue onto the nights it paid for: a "住宿费" settlement (KRXFK) writes its amount,
// shared out to the cent, onto the nights of the stay it closed (FJRQK F110_05) and its number onto the
// last of them (F110_06), in the settlement's transaction, so that the occupancy figures read revenue
// per night in one aggregate. docs/metrics.md says which nights a settlement paid for; this file holds that
// rule.
#include "platform/Connection.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace lumvard {

// The settlement item whose income is room revenue.
inline const QString kRoomRevenueItem = QStringLiteral("住宿费");

// What a settlement of `cents` puts onto the nights of the stay it paid for, in order: the nights the
// night audit charged (`charged`, in cents) keep their charges, and what the settlement charged beyond
// them is shared out over the other nights (ShareOfCents, night i of n); when every night was charged, it
// is the rest: revenue of the settlement's day (a half day, a late checkout, a price changed by a move).
struct StayShares {
    QList<std::pair<QDate, qint64>> shares;
    qint64 rest = 0;
};
StayShares SharesOfSettlement(const QList<QDate> &nights, const QHash<QDate, qint64> &charged, qint64 cents);

// The stay a settlement of `room` on `day` pays for, when there is one: the stay holding the room's
// night before `day`, whose last night that is. Its nights in order (in every room it slept in), and
// the settlement their shares are posted from ('' while unposted).
struct PaidStay {
    QString holder;
    QList<QDate> nights;
    QString postedBy;
};
// nullopt: a settlement of a stay of that one day (no stay ends the night before in that room).
std::optional<PaidStay> StayEndingBefore(platform::Connection &conn, const QString &room, const QDate &day);

// A "住宿费" settlement that no night names, with the stay night its room held the night before its day
// (holder '' when none) and who posted that stay ('' while unposted).
struct UnpostedSettlement {
    QString number;
    QString room;
    qint64 cents = 0;
    QDate day;
    QString stayHolder;
    QString stayPostedBy;
};
// Those settled on the given days (every one when none is given; with many days, every one from the
// first to the last of them), in the order in which they pay: by
// room, then by the time they were taken.
QList<UnpostedSettlement> UnpostedSettlements(platform::Connection &conn, const QList<QDate> &days = {});

// (Re)posts the settlement `settlementNo` inside the caller's transaction: the nights it posted before
// are cleared, and when it is its room's first "住宿费" settlement of its day and pays a stay no other
// settlement posted, that stay's nights take their shares (SharesOfSettlement) and the last one its
// number, with the rest when every night was charged by the night audit (F110_08).
// A settlement gone, of another item, or of a stay of one day posts nothing. Returns the nights posted.
int PostRoomRevenue(platform::Connection &conn, const QString &settlementNo);

// Whether the calendar has the posting's columns (F110_05, F110_06, F110_08). A database whose start-up could
// not add them (the table held by an older workstation, a login without the right) still settles and
// corrects: nothing is posted, and the next start-up posts it.
bool RoomRevenueColumns(platform::Connection &conn);

// Lets go of what the settlement posted (inside the caller's transaction); returns how many nights.
int ClearRoomRevenue(platform::Connection &conn, const QString &settlementNo);

// Posts every "住宿费" settlement that no night names yet and whose stay is unposted (written by an
// older workstation, a table import or a tool), oldest first, in one transaction. Returns how many.
int PostUnpostedRoomRevenue(platform::Connection &conn);

} // namespace lumvard
