#pragma once
// The values of the keys the money windows read, checked before they are written: a configuration the
// program could not work with is refused by lumvard-config, not found out at the desk.
#include <QString>

namespace lumvard::config {

// Why `value` cannot be stored under `key` (letter case ignored), for the administrator; empty when it
// can. "ShouKuanFangShi": every method must fit the ledger's method column and "现金" must be among
// them (the shift report counts it as the drawer's cash). "JinEShangXian": an amount to the cent
// between 0.01 and the largest limit. Other keys are not checked.
QString ValueRefusal(const QString &key, const QString &value);

} // namespace lumvard::config
