#pragma once
// Writing a room's clean state. Several workstations and the housekeepers' board write it at once,
// so a mark is written only from the state its writer saw (the state and its revision), and the
// room's status word follows in the same transaction (the room's row of FJK first, then QJZTK, in the
// order every write that takes both keeps).
#include "platform/Connection.h"

#include <QDateTime>
#include <QString>

namespace lumvard::housekeeping {

// What the housekeeper saw of a room on the board.
struct SeenCleanState {
    QString state;    // F120_02
    int revision = 0; // F120_03: every write adds one, so a state left and come back to is told apart
};

// Marks the room `to` (one of the four words) from the state seen, as the operator `operatorCode`,
// at `at`. A vacant room's status word follows ("空房间" when clean, "打扫中" when not); an occupied,
// reserved or closed room keeps its word. Returns false and writes nothing when the room's state or
// revision is no longer what was seen (another workstation, a checkout or the night audit wrote it);
// an unknown word raises lumvard::Error; DbError on a database failure. One transaction of its own
// (nested in the caller's when there is one).
bool MarkRoom(platform::Connection &conn, const QString &room, const SeenCleanState &seen, const QString &to,
              const QString &operatorCode, const QDateTime &at);

// Shown when a mark finds the room changed since the board was read.
inline const QString kCleanStateChangedMessage = QStringLiteral("房间%1的清洁状态已改变,请刷新后重新标记!");

// A checkout (or a move out of the room) leaves the room "脏", whatever it was. Call it inside the
// checkout's transaction.
void MakeDirtyAfterCheckout(platform::Connection &conn, const QString &room, const QString &operatorCode,
                            const QDateTime &at);

// The night audit's close: every occupied room (an open check-in of RZK) becomes "脏" for its daily
// clean. Returns how many rooms changed (those already "脏" are left as they are). Call it inside the
// close's transaction.
int MakeOccupiedRoomsDirty(platform::Connection &conn, const QString &operatorCode, const QDateTime &at);

} // namespace lumvard::housekeeping
