/*
 * Guards every status write in two steps: checkStatusWidth compares the new word's GBK byte count
 * with the width FJK reports for F103_04, then ChangeRoomStatus updates only the row whose room
 * and status both still match what was read. RequireRoomStatusChange turns a miss into
 * RoomStatusChanged.
 */
#include "data/rooms/RoomStatus.h"

#include "foundation/TextFormats.h"
#include "platform/Command.h"

namespace lumvard {

void checkStatusWidth(platform::Connection &connection, const QString &word) {
    int width = 0;
    try {
        const platform::TableSchema &schema = connection.tableSchema(QStringLiteral("FJK"));
        const int column = schema.indexOf(QStringLiteral("F103_04"));
        // A table without F103_04 has nothing to check against; a reported width of 0 is likewise
        // left unchecked below.
        if (column < 0) return;
        width = schema.columns.at(column).width;
    } catch (const platform::DbError &) {
        return; // no table to read: the statement itself fails and is reported
    }
    const qsizetype bytes = gbkLength(word);
    if (bytes < 0) throw Error(QStringLiteral("\"%1\"含有无法保存的字符!").arg(word));
    // Another workstation could not read a longer word back.
    if (width > 0 && bytes > width)
        throw Error(QStringLiteral("\"%1\"超过了F103_04的宽度(%2个字节)!").arg(word).arg(width));
}

bool ChangeRoomStatus(platform::Connection &connection, const QString &room, const QString &from,
                      const QString &to) {
    checkStatusWidth(connection, to);
    const int rows = platform::Command::run(
        connection, QStringLiteral("Update FJK set F103_04=:to Where F103_01=:room and F103_04=:from"),
        {{QStringLiteral("to"), to}, {QStringLiteral("room"), room}, {QStringLiteral("from"), from}});
    // 0 rows when another workstation changed the status after it was read, or when the room is
    // gone; both read as false.
    return rows == 1;
}

void RequireRoomStatusChange(platform::Connection &connection, const QString &room, const QString &from,
                             const QString &to) {
    if (!ChangeRoomStatus(connection, room, from, to)) throw RoomStatusChanged();
}

} // namespace lumvard
