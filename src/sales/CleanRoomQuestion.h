#pragma once
// Checking a guest into a room that is not clean asks first (a reserved room the housekeeper has not
// finished, a room set by hand): the check-in windows call this before their own question.
#include <QString>

namespace lumvard::sales {

// True to go on: the room is clean, or the operator answered yes to "房间…尚未打扫干净(…),仍然入住吗?".
bool ConfirmRoomNotClean(const QString &room);

} // namespace lumvard::sales
