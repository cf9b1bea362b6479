#pragma once
// Journal rows store the operator's code as text; grids and drop-downs show the operator by name.
// Every list window (queries, journal editors, cash reports) shows and picks operators through these.
#include "platform/Query.h"

#include <QString>
#include <QStringList>

namespace lumvard {

// The text an operator cell shows: a text of digits only (a whole number n >= 0) shows the trimmed
// name of the operator whose code is n in `operators` (the open operator table); with no such
// operator, n without leading zeros; any other text unchanged.
QString OperatorDisplayText(const platform::Query &operators, const QString &cell);

// The items of an operator drop-down: code + "|" + name per operator row, in the table's order.
QStringList OperatorChoices(const platform::Query &operators);

// The code a drop-down item stands for: the part before its first "|".
QString OperatorCodeOfChoice(const QString &item);

} // namespace lumvard
