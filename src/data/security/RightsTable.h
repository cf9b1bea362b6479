#pragma once
// The one table of what an operator needs a right for: every window of the menu (by its menu item)
// and every action inside a window that writes or hands over to another window's work (by the
// window's object name and the control's: "TFRoomChart.ACancel"), each with the right it takes. The
// right is checked where the window opens and where the action runs, read afresh each time, so that
// no path around the menu (a double-click on the chart, a context menu, another window's button)
// reaches what the menu would not. A new window is one more row here; an action the table does not
// name is refused, so a forgotten row shows at once.
#include "platform/Connection.h"

#include <QList>
#include <QString>
#include <optional>

class QObject;

namespace lumvard {

struct AppContextRecord;

struct GuardedAction {
    QString name;  // a menu item's object name ("NRoomChart") or "<window>.<control>"
    QString right; // a menu caption or a right of its own (ActionRights); empty: everyone
};

// Every window and action, windows first in menu order, then the actions window by window.
const QList<GuardedAction> &GuardedActions();

// The name of an action of a window: its object name, ".", the control's object name.
QString ActionName(const QObject *window, const char *control);

// The right an action takes; nullopt when the table does not name it.
std::optional<QString> RightOf(const QString &action);

// What the operator is told when the right is missing ("您没有入住登记的权限!").
QString RightRefusalText(const QString &right);

// Why the logged-in operator of `ctx` may not run the action (their rights read now), or empty when
// they may. The super operator may run every action the table names.
QString ActionRefusal(platform::Connection &conn, const AppContextRecord &ctx, const QString &action);

// The check where the action runs, on the data module's connection: false after telling the operator
// why (ShowWarning), true when the action may go on.
bool MayRun(const QString &action);
inline bool MayRun(const QObject *window, const char *control) {
    return MayRun(ActionName(window, control));
}

} // namespace lumvard
