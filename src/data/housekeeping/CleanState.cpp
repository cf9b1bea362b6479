/*
 * Reads and writes rooms' clean state in QJZTK, falling back to a state derived from F103_04 for a
 * room with no row. The readers left-join FJK to QJZTK and apply CleanStateFromWord where the join
 * yields null. The writers first call EnsureCleanStateRow, or seed every room, so their updates
 * find a row, and each change adds one to F120_03. FollowStatusWord moves the state to agree with
 * a word; KeepVacantWordTrue moves the word to agree with a state.
 */
#include "data/housekeeping/CleanState.h"

#include "data/rooms/RoomStatus.h"
#include "foundation/Clock.h"
#include "platform/Command.h"

#include <QSqlQuery>

namespace lumvard::housekeeping {

// Built once on first call; this order is the order the board offers.
const QStringList &CleanWords() {
    static const QStringList words{CleanWord::Clean, CleanWord::Dirty, CleanWord::Cleaned,
                                   CleanWord::Inspected};
    return words;
}

bool IsClean(const QString &state) {
    return state == CleanWord::Clean || state == CleanWord::Inspected;
}

QString VacantWordFor(const QString &state) {
    return IsClean(state) ? RoomStatusWord::Vacant : RoomStatusWord::Cleaning;
}

// The word is trimmed before comparing, so a padded 打扫中 still gives 脏; every other word, occupied
// or closed ones included, gives 干净.
QString CleanStateFromWord(const QString &statusWord) {
    return statusWord.trimmed() == RoomStatusWord::Cleaning ? CleanWord::Dirty : CleanWord::Clean;
}

QHash<QString, QString> CleanStates(platform::Connection &conn) {
    QHash<QString, QString> states;
    QSqlQuery q = conn.run(QStringLiteral("Select r.F103_01, r.F103_04, c.F120_02 from FJK r "
                                          "left join QJZTK c on c.F120_01=r.F103_01"));
    // Keyed by trimmed room number. A null F120_02 means no QJZTK row, so the state comes from the
    // word in column 1.
    while (q.next())
        states.insert(q.value(0).toString().trimmed(), q.value(2).isNull()
                                                           ? CleanStateFromWord(q.value(1).toString())
                                                           : q.value(2).toString().trimmed());
    q.finish();
    return states;
}

QString CleanStateOf(platform::Connection &conn, const QString &room) {
    QSqlQuery q = conn.run(QStringLiteral("Select r.F103_04, c.F120_02 from FJK r "
                                          "left join QJZTK c on c.F120_01=r.F103_01 Where r.F103_01=:room"),
                           {{QStringLiteral("room"), room}});
    // Stays empty when FJK holds no such room, which NotCleanQuestion treats as nothing to ask.
    QString state;
    if (q.next())
        state =
            q.value(1).isNull() ? CleanStateFromWord(q.value(0).toString()) : q.value(1).toString().trimmed();
    q.finish();
    return state;
}

QString NotCleanQuestion(platform::Connection &conn, const QString &room) {
    const QString state = CleanStateOf(conn, room);
    // No question for a missing room or for 干净 and 已检查; 脏 and 已打扫待查 both ask.
    if (state.isEmpty() || IsClean(state)) return {};
    return QStringLiteral("房间%1尚未打扫干净(%2),仍然入住吗?").arg(room, state);
}

// Selects by room from FJK, so a room FJK lacks inserts nothing; a new row starts at revision 0
// with an empty operator and no time.
void EnsureCleanStateRow(platform::Connection &conn, const QString &room) {
    // "on conflict do nothing": two workstations giving the room its row at once both go on.
    platform::Command::run(conn,
                           QStringLiteral("Insert into QJZTK (F120_01, F120_02, F120_03, F120_05) "
                                          "Select F103_01, case when F103_04=:cleaning then :dirty else "
                                          ":clean end, 0, '' from FJK Where F103_01=:room "
                                          "on conflict (F120_01) do nothing"),
                           {{QStringLiteral("cleaning"), RoomStatusWord::Cleaning},
                            {QStringLiteral("dirty"), CleanWord::Dirty},
                            {QStringLiteral("clean"), CleanWord::Clean},
                            {QStringLiteral("room"), room}});
}

void FollowStatusWord(platform::Connection &conn, const QString &room, const QString &word,
                      const QString &operatorCode) {
    QString to;
    // Only 空房间 and 打扫中 imply a clean state; any other word returns before a row is created.
    if (word == RoomStatusWord::Vacant)
        to = CleanWord::Clean;
    else if (word == RoomStatusWord::Cleaning)
        to = CleanWord::Dirty;
    else
        return;
    EnsureCleanStateRow(conn, room);
    // Only a state that contradicts the word changes: "已检查" stays for "空房间", "已打扫待查" for "打扫中".
    const QString contradicting = to == CleanWord::Clean ? QStringLiteral("F120_02 not in (:c1, :c2)")
                                                         : QStringLiteral("F120_02 in (:c1, :c2)");
    // The time comes from Now() here, not from the caller.
    platform::Command::run(conn,
                           QStringLiteral("Update QJZTK set F120_02=:to, F120_03=F120_03+1, F120_04=:at, "
                                          "F120_05=:op Where F120_01=:room and %1")
                               .arg(contradicting),
                           {{QStringLiteral("to"), to},
                            {QStringLiteral("at"), Now()},
                            {QStringLiteral("op"), operatorCode},
                            {QStringLiteral("room"), room},
                            {QStringLiteral("c1"), CleanWord::Clean},
                            {QStringLiteral("c2"), CleanWord::Inspected}});
}

// Changes only a word still reading 空房间, and only when a QJZTK row exists holding 脏 or 已打扫待查; a
// room without a row keeps its word.
void KeepVacantWordTrue(platform::Connection &conn, const QString &room) {
    platform::Command::run(
        conn,
        QStringLiteral("Update FJK set F103_04=:cleaning Where F103_01=:room and F103_04=:vacant "
                       "and exists (Select 1 from QJZTK Where F120_01=:room and F120_02 not in "
                       "(:c1, :c2))"),
        {{QStringLiteral("cleaning"), RoomStatusWord::Cleaning},
         {QStringLiteral("vacant"), RoomStatusWord::Vacant},
         {QStringLiteral("room"), room},
         {QStringLiteral("c1"), CleanWord::Clean},
         {QStringLiteral("c2"), CleanWord::Inspected}});
}

// The same derivation as EnsureCleanStateRow over every room; existing rows are kept, so a second
// run changes nothing.
void SeedCleanStates(platform::Connection &conn) {
    platform::Command::run(conn,
                           QStringLiteral("Insert into QJZTK (F120_01, F120_02, F120_03, F120_05) "
                                          "Select F103_01, case when F103_04=:cleaning then :dirty else "
                                          ":clean end, 0, '' from FJK Where true "
                                          "on conflict (F120_01) do nothing"),
                           {{QStringLiteral("cleaning"), RoomStatusWord::Cleaning},
                            {QStringLiteral("dirty"), CleanWord::Dirty},
                            {QStringLiteral("clean"), CleanWord::Clean}});
}

} // namespace lumvard::housekeeping
