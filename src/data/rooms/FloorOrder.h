#pragma once
// Rooms store their floor by name (F103_03 "二楼"); the floors' own order is their code in LCK
// (F101_01), so lists sort and group floors by that code: 一楼, 二楼, 三楼, ..., 十楼.
#include "platform/Connection.h"

#include <QVariant>
#include <functional>

namespace lumvard {

// The key a floor name orders by, read from LCK as it is now: its code (as a number when the code
// is a whole number, so "10" follows "9"), or the name itself for a floor LCK does not list (after
// every listed floor). Empty cells stay null. A failed read orders every floor by its name.
std::function<QVariant(const QVariant &floor)> FloorOrderKey(platform::Connection &connection);

} // namespace lumvard
