#pragma once
// Each room's clean state, kept apart from its occupancy: "干净", "脏", "已打扫待查", "已检查". It lives
// in the table QJZTK (one row per room, see docs/schema.md), beside the room's status word F103_04,
// which every older window still reads. The two stay in step: a room reading "空房间" is clean ("干净" or
// "已检查"), a room reading "打扫中" is not; every write below keeps that, in the transaction of the
// operation it belongs to. A room without a row (added since) is "脏" when it reads "打扫中" and
// "干净" otherwise, the same rule an older database is brought over by.
#include "platform/Connection.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace lumvard::housekeeping {

inline const QString kCleanStateTable = QStringLiteral("QJZTK");

// The clean-state words (QJZTK.F120_02).
namespace CleanWord {
inline const QString Clean = QStringLiteral("干净");
inline const QString Dirty = QStringLiteral("脏");
inline const QString Cleaned = QStringLiteral("已打扫待查"); // cleaned, waiting for the inspection
inline const QString Inspected = QStringLiteral("已检查");
} // namespace CleanWord

// The four words in the order the board offers them.
const QStringList &CleanWords();

// A room may be sold to the next guest: "干净" or "已检查".
bool IsClean(const QString &state);

// The status word a vacant room reads in that clean state: "空房间" when clean, else "打扫中".
QString VacantWordFor(const QString &state);

// The clean state of every room of FJK, by room number (rows of QJZTK, or the rule above for a room
// without one). The chart's header cells read it.
QHash<QString, QString> CleanStates(platform::Connection &conn);

// The clean state of one room; empty when the room does not exist.
QString CleanStateOf(platform::Connection &conn, const QString &room);

// Check-in: the question to ask before checking a guest into `room` ("房间0301尚未打扫干净(脏),
// 仍然入住吗?"), or empty when the room is clean (or gone: the check-in itself then refuses).
QString NotCleanQuestion(platform::Connection &conn, const QString &room);

// An operator set the room's status word by hand ("改变房间状态", after a checkout or as a correction):
// "空房间" makes a room that is not clean "干净", "打扫中" makes a clean room "脏", other words leave the
// clean state. Run it in the transaction that wrote the word.
void FollowStatusWord(platform::Connection &conn, const QString &room, const QString &word,
                      const QString &operatorCode);

// A room just set to "空房间" by an operation (a reservation cancelled) that is not clean reads "打扫中"
// instead. Run it in that operation's transaction, after the room's word was written (its row is then
// this transaction's until it commits, so a mark at the same moment is either seen here or comes after).
void KeepVacantWordTrue(platform::Connection &conn, const QString &room);

// Brings the rooms of a database made before QJZTK over, once, in the transaction that creates it: a
// room reading "打扫中" becomes "脏", every other room "干净".
void SeedCleanStates(platform::Connection &conn);

// The clean state a room without a row of QJZTK has, from its status word.
QString CleanStateFromWord(const QString &statusWord);

// Gives the room its row of QJZTK (from its status word) when it has none; a row another workstation
// adds at the same moment is kept. Nothing for a room FJK does not hold.
void EnsureCleanStateRow(platform::Connection &conn, const QString &room);

} // namespace lumvard::housekeeping
