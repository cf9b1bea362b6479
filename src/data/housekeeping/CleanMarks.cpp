/*
 * Writes a room's clean state in QJZTK and keeps its status word F103_04 in step. MarkRoom is the
 * board's guarded write. It touches the room's FJK row first, gives the room a QJZTK row if it has
 * none, and updates the state only when both state and revision still match what the caller saw.
 * It then lets a vacant room's word follow. MakeDirtyAfterCheckout and MakeOccupiedRoomsDirty
 * write without that guard and run in the caller's transaction. Every state write adds one to
 * F120_03, so a board read before it fails its next MarkRoom.
 */
#include "data/housekeeping/CleanMarks.h"

#include "data/housekeeping/CleanState.h"
#include "data/rooms/RoomStatus.h"
#include "foundation/Errors.h"
#include "platform/Command.h"

namespace lumvard::housekeeping {

namespace {

// The F104_16 value of a check-in still open; the subqueries below pick occupied rooms by
// comparing against it.
const QString kOpen = QStringLiteral("否");

} // namespace

bool MarkRoom(platform::Connection &conn, const QString &room, const SeenCleanState &seen, const QString &to,
              const QString &operatorCode, const QDateTime &at) {
    // The word is checked before the transaction opens, so an unknown word raises Error with
    // nothing written.
    if (!CleanWords().contains(to)) throw Error(QStringLiteral("\"%1\"不是客房的清洁状态!").arg(to));
    platform::Transaction t(conn);
    const QVariantMap theRoom{{QStringLiteral("room"), room}};
    // The room's row first, as every write that takes both; its word is read as it is now to give the
    // room its state row when it has none.
    if (platform::Command::run(conn, QStringLiteral("Update FJK set F103_04=F103_04 Where F103_01=:room"),
                               theRoom) != 1)
        return false;
    EnsureCleanStateRow(conn, room);
    // Both state and revision must match. Seen {脏, 3} succeeds only while the row holds 脏 at
    // revision 3, and leaves revision 4. If another mark went to 干净 and back to 脏 meanwhile, the
    // revision is 5, no row is hit and false is returned. A room the board showed without a row
    // was seen at revision 0 with its word's state, which is exactly the row EnsureCleanStateRow
    // just inserted.
    if (platform::Command::run(conn,
                               QStringLiteral("Update QJZTK set F120_02=:to, F120_03=F120_03+1, F120_04=:at, "
                                              "F120_05=:op Where F120_01=:room and F120_02=:seen and "
                                              "F120_03=:revision"),
                               {{QStringLiteral("to"), to},
                                {QStringLiteral("at"), at},
                                {QStringLiteral("op"), operatorCode},
                                {QStringLiteral("room"), room},
                                {QStringLiteral("seen"), seen.state},
                                {QStringLiteral("revision"), seen.revision}}) != 1)
        return false;
    // A vacant room's word follows the state; an occupied, reserved or closed room keeps its own.
    platform::Command::run(conn,
                           QStringLiteral("Update FJK set F103_04=:word Where F103_01=:room and "
                                          "F103_04 in (:vacant, :cleaning)"),
                           {{QStringLiteral("vacant"), RoomStatusWord::Vacant},
                            {QStringLiteral("cleaning"), RoomStatusWord::Cleaning},
                            {QStringLiteral("word"), VacantWordFor(to)},
                            {QStringLiteral("room"), room}});
    // Reached only when the guarded write hit one row; the word update before it may hit none (an
    // occupied, reserved or closed room), and that still commits.
    t.commit();
    return true;
}

// Takes no seen state and overwrites any state, adding one to the revision so a board read before
// the checkout fails its next mark; it opens no transaction and leaves FJK alone.
void MakeDirtyAfterCheckout(platform::Connection &conn, const QString &room, const QString &operatorCode,
                            const QDateTime &at) {
    EnsureCleanStateRow(conn, room);
    platform::Command::run(conn,
                           QStringLiteral("Update QJZTK set F120_02=:dirty, F120_03=F120_03+1, F120_04=:at, "
                                          "F120_05=:op Where F120_01=:room"),
                           {{QStringLiteral("dirty"), CleanWord::Dirty},
                            {QStringLiteral("at"), at},
                            {QStringLiteral("op"), operatorCode},
                            {QStringLiteral("room"), room}});
}

// The insert gives each occupied room lacking a QJZTK row its row derived from the word, so the
// update that follows reaches every occupied room.
int MakeOccupiedRoomsDirty(platform::Connection &conn, const QString &operatorCode, const QDateTime &at) {
    platform::Transaction t(conn);
    platform::Command::run(conn,
                           QStringLiteral("Insert into QJZTK (F120_01, F120_02, F120_03, F120_05) "
                                          "Select F103_01, case when F103_04=:cleaning then :dirty else "
                                          ":clean end, 0, '' from FJK Where F103_01 in "
                                          "(Select F104_02 from RZK Where F104_16=:open) "
                                          "on conflict (F120_01) do nothing"),
                           {{QStringLiteral("cleaning"), RoomStatusWord::Cleaning},
                            {QStringLiteral("dirty"), CleanWord::Dirty},
                            {QStringLiteral("clean"), CleanWord::Clean},
                            {QStringLiteral("open"), kOpen}});
    // Counts only rows really changed: rooms already 脏, including rows just derived as 脏 from 打扫中,
    // keep their revision and operator. With three open check-ins and one room already 脏, it
    // returns 2.
    const int changed = platform::Command::run(
        conn,
        QStringLiteral("Update QJZTK set F120_02=:dirty, F120_03=F120_03+1, F120_04=:at, F120_05=:op "
                       "Where F120_02<>:dirty and F120_01 in (Select F104_02 from RZK Where F104_16=:open)"),
        {{QStringLiteral("dirty"), CleanWord::Dirty},
         {QStringLiteral("at"), at},
         {QStringLiteral("op"), operatorCode},
         {QStringLiteral("open"), kOpen}});
    t.commit();
    return changed;
}

} // namespace lumvard::housekeeping
