#pragma once
// The operators' menu rights (CZYK.F107_04): the captions of the menu items (and the rights of their
// own) an operator holds, each followed by ";". A right is held when it is one of those items, whole:
// "退房登记查询;" holds 退房登记查询 and not 退房登记.
//
// A window added to the menu after the rights were given is a right nobody holds. The first start-up
// that meets it gives it to the operators holding the right it comes with (its menu group: whoever
// sold rooms gets the new sales windows), once: the login log records each grant (result "新增权限",
// the right in its detail), and a right the log names is never given again, so an administrator's
// later removal sticks. A new window's right is one more row of NewRights().
#include "platform/Connection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace lumvard {

// True when the caption is one of the items of the rights string (blanks around an item ignored); an
// empty caption never is.
bool RightAllowed(const QString &caption, const QString &rights);

struct NewRight {
    QString caption;  // the window's menu caption: the right itself
    QString heldWith; // the right whose holders receive it (its menu group)
};

// Every window added since the operators' rights were first given, in menu order.
const QList<NewRight> &NewRights();

// The login log's result (F114_05) of a grant; its detail (F114_06) names the right.
inline const QString kLoginRightGranted = QStringLiteral("新增权限");

struct RightGrant {
    QString caption;
    QStringList operators; // the codes of the operators who received it, in code order
};

// Gives each right of `rights` that the login log does not name yet to every operator whose rights
// allow its heldWith and not itself, and logs one row per operator (or one with no operator when
// nobody received it) at `now`; all in one transaction, only to rights strings as they were read
// (an operator whose rights changed meanwhile is left as the change made them). Returns what was
// given, in the order of `rights`. Does nothing on a log without its detail column. Throws DbError
// (nothing written).
QList<RightGrant> GrantNewRights(platform::Connection &conn, const QDateTime &now,
                                 const QList<NewRight> &rights = NewRights());

// A right checked where an action runs, not only at the menu: the operator's rights string is read
// afresh, so a right taken away meanwhile is gone at once. The super operator has every right.
struct AppContextRecord;

// Whether the logged-in operator of `ctx` holds `caption`. False when their row cannot be read.
bool OperatorHasRight(platform::Connection &conn, const AppContextRecord &ctx, const QString &caption);

// Rights that are no menu item stand in the rights tree under the menu group given here.
struct ActionRight {
    QString group;   // the menu group the right shows under in "操作员设置" ("前台收银")
    QString caption; // "查看证件号码"
};
// The rights of their own, in the order the rights tree lists them.
const QList<ActionRight> &ActionRights();

} // namespace lumvard
