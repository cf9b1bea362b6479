#pragma once
// Moving an open stay's planned departure ("续住" later, "提前离店" earlier), from "今日抵离" or by
// dragging the stay's bar on the room chart: one question naming the old and the new departure, one
// write, the same messages whichever window asks.
#include <QDate>
#include <QString>

namespace lumvard::bookings {

// The message when the stay was changed or settled since it was shown.
inline const QString kStayChangedMessage = QStringLiteral("该住客已被其他工作站修改或结帐,请刷新后重试!");

// Asks, then moves the stay's departure from `planned` (as shown) to `departure`. Nothing happens when
// they are equal or the operator says no; a held night or a stay changed meanwhile is told.
void AskAndMoveDeparture(const QString &stay, const QDate &planned, const QDate &departure);

} // namespace lumvard::bookings
