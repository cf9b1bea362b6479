#pragma once
// The shared server's clock against the workstation's. On the server, what is written is dated by the
// server's clock (Now() is the machine's clock plus the offset measured at login), so that every
// workstation writes the same day and time whatever its own clock says; a workstation whose date differs
// from the server's, or whose clock is off by more than a few minutes, is told at login. On the local
// file the machine's clock is the writer's.
#include "platform/Connection.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace lumvard {

// How far the clocks may differ before the operator is told.
inline constexpr qint64 kClockToleranceMs = 3 * 60 * 1000;

// The server's time minus the machine's (`machine`, read just before asking), in milliseconds; nullopt
// on the local file or when the server's time cannot be read.
std::optional<qint64> ServerClockOffset(platform::Connection &conn, const QDateTime &machine);

// What the operator is told about the machine's clock `machine` when the server's is `offsetMs` ahead
// of it, beyond the tolerance: "本机日期(…)与服务器日期(…)不同!…" when the dates differ, else
// "本机时钟比服务器慢N分钟!…" (or 快); empty when they agree.
QString ClockDifferenceMessage(const QDateTime &machine, qint64 offsetMs);

// Measures the server's clock and puts it in force (setServerClockOffset; 0 on the local file or when it
// cannot be read); returns what the operator is to be told (empty when the clocks agree).
QString UseServerClock(platform::Connection &conn);

} // namespace lumvard
