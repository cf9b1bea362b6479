#pragma once
// The room charge night by night. The night audit charges every stay in the house its night at the
// stay's actual price: one row of XFRZK per stay and night (kind "房费", the night in F112_13; a unique
// index keeps a night from being charged twice, whoever closes the day and however often), and the
// same amount onto the calendar's night (FJRQK F110_05) for the occupancy figures. The checkout settles
// the room charge as it always did (the days by the 12:00 / 17:00 rule times the price): it takes what
// the nights were charged and charges only the difference (a half day, a day use, a late checkout, a
// price changed by a move; negative when the charged nights were dearer) as a room-charge row of its
// own, so that the stay's room charges add up to the settlement's "住宿费" to the cent. Room-charge
// rows become no income rows of their own: the settlement's "住宿费" row is the room's income.
#include "platform/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

namespace lumvard {

// The item of a room-charge row, as the settlement's.
inline const QString kRoomChargeItem = QStringLiteral("住宿费");

// Whether XFRZK has the business day, the night and the kind (F112_12..F112_14): a database whose
// start-up could not add them writes its charges without them.
bool RoomChargeColumns(platform::Connection &conn);

// The next charge number (the table's highest + 1), 8 digits, for a writer holding the business day.
QString NextChargeNumber(platform::Connection &conn);

// Charges `night` to every stay in the house that night (open, checked in on that day or before, not
// charged for it yet), dated `businessDay`, at `at` by `operatorCode`, and puts each amount onto the stay's
// night in the calendar, inside the caller's transaction, in a few statements whatever the history.
// Returns how many nights were charged.
int ChargeNight(platform::Connection &conn, const QDate &night, const QDate &businessDay, const QDateTime &at,
                const QString &operatorCode);

// The nights the stay was charged by the night audit, with their amounts in cents.
QHash<QDate, qint64> ChargedNights(platform::Connection &conn, const QString &checkInNo);

// Everything the stay's room-charge rows add up to, in cents.
qint64 RoomChargedCents(platform::Connection &conn, const QString &checkInNo);

// The checkout's part, inside the settlement's transaction: charges `roomCharge` less what the stay's
// rows hold already (a row of its own, settled, on the open business day; none for a difference of
// 0) and marks the stay's room-charge rows settled. Returns the difference in cents.
qint64 SettleRoomCharges(platform::Connection &conn, const QString &checkInNo, const QString &room,
                         double roomCharge, const QString &operatorCode, const QDateTime &at);

// A correction of a settlement's "住宿费" by `cents` (a journal editor's): a settled room-charge row of
// the stay on the open business day, so that its room charges still add up to the settlement. Inside
// the correction's transaction; nothing for 0 or a database without the columns.
void RecordRoomChargeCorrection(platform::Connection &conn, const QString &checkInNo, const QString &room,
                                qint64 cents, const QString &operatorCode, const QDateTime &at);

} // namespace lumvard
