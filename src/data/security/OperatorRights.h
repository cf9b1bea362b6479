#pragma once
// A right checked where an action runs, not only at the menu: the operator's rights string (F107_04)
// is read afresh, so a right taken away meanwhile is gone at once. A right is a caption the string
// names (the same substring rule as the menu: shell/MenuRights.h). The super operator has every right.
//
// Rights that are no menu item stand in the rights tree under the menu group given here.
#include <QList>
#include <QString>

namespace lumvard {

struct AppContextRecord;

namespace platform {
class Connection;
}

// Whether the logged-in operator of `ctx` holds `caption`. False when their row cannot be read.
bool OperatorHasRight(platform::Connection &conn, const AppContextRecord &ctx, const QString &caption);

struct ActionRight {
    QString group;   // the menu group the right shows under in "操作员设置" ("报表")
    QString caption; // "更正往日收款"
};
// The rights of their own, in the order the rights tree lists them.
const QList<ActionRight> &ActionRights();

} // namespace lumvard
