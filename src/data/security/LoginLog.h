#pragma once
// The login log DLRZK: every login, refused password and exit, with the time, the operator's code
// ("SuperOper" for the super operator), the workstation's host name and the result. It also paces
// guessing: after five wrong passwords for one operator within ten minutes, that operator waits a
// minute from the last one before the next try is checked (on every workstation, as the log is shared).
#include "platform/Connection.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace lumvard {

// The results (F114_05).
inline const QString kLoginSucceeded = QStringLiteral("登录成功");
inline const QString kLoginWrongPassword = QStringLiteral("口令错误");
inline const QString kLoginNoPassword = QStringLiteral("未设口令");
inline const QString kLoginWaiting = QStringLiteral("等待重试"); // refused unchecked during the wait
inline const QString kLoginExit = QStringLiteral("退出");
// A backup restored over the database (the row goes into the restored database itself).
inline const QString kLoginRestored = QStringLiteral("数据恢复");

inline const QString kSuperOperatorCode = QStringLiteral("SuperOper");

// Wrong passwords within the window that make an operator wait, and for how long.
constexpr int kLoginFailuresBeforeWait = 5;
constexpr int kLoginFailureWindowSeconds = 10 * 60;
constexpr int kLoginWaitSeconds = 60;

// This workstation's name as the log records it (at most the column's width).
QString WorkstationName();

// Appends one row, numbered after the highest so far (on the server the log's inserts take turns; a
// number taken meanwhile is replaced by the next one), with its detail (F114_06; a log without that
// column takes none). Outside a transaction it commits its own. Throws DbError.
void WriteLoginLog(platform::Connection &conn, const QString &operatorCode, const QString &result,
                   const QDateTime &at, const QString &workstation = WorkstationName(),
                   const QString &detail = {});

// Whether the log has its detail column (F114_06), which a log made before it lacks.
bool LoginLogHasDetail(platform::Connection &conn);
// Start-up: gives a log made before it its detail column; a lock another workstation holds past a
// short wait leaves it for a later start. Never raises.
void AddLoginLogDetail(platform::Connection &conn);

// The database's clock, which every workstation's pacing reads alike: on the server, the server's
// clock (a workstation whose own clock is behind or ahead still counts the others' rows rightly), as
// local time; on the local file, this workstation's (the file's writer's) clock, Now(). Throws DbError.
QDateTime DatabaseNow(platform::Connection &conn);

// On the server: why this login may not use the program because it cannot read and write the login
// log (the message names the missing rights and the statement that grants them), or empty. Without
// the log nothing would be counted or recorded. Empty on the local file and when the log is missing.
QString LoginLogRightRefusal(platform::Connection &conn);

// What a prompt says while the operator waits.
QString LoginWaitMessage(int seconds);

enum class PromptOutcome { Passed, Wrong, Waiting };

// The one lockout of every password prompt (the login under any name, the restore, "口令设置"): while
// `code` must wait, the password is refused unchecked, and the wait is logged once (one "等待重试" row
// per wait, however often Enter is pressed); else `check` decides, and a wrong password is logged
// ("口令错误"). Times come from DatabaseNow. The log is the record, not the gate: a log that cannot be
// read or written leaves the check alone. `waitSeconds` receives the wait when Waiting.
PromptOutcome GuardPasswordPrompt(platform::Connection &conn, const QString &code,
                                  const std::function<bool()> &check, int *waitSeconds = nullptr);

// Whether `code` must wait now (by DatabaseNow); logs the wait once as above. 0 when not, or when the
// log cannot be read.
int PromptWaitSeconds(platform::Connection &conn, const QString &code);

// Seconds the operator must still wait before a password is checked (0: none): with five or more
// wrong passwords within ten minutes before `now` and since the operator's last login, one minute
// from the last wrong one. Throws DbError.
int LoginWaitSeconds(platform::Connection &conn, const QString &operatorCode, const QDateTime &now);

} // namespace lumvard
