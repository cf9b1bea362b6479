#pragma once
// The statement of a journal query window: "Select * from <table> where 1=1" followed by the
// condition of each ticked criterion, in the window's order. Every value the operator typed or chose
// is a bound parameter, compared exactly as typed (no trimming, no partial match); a day range is a
// half-open range on the stored time, so the index on the time column serves it on both engines.
#include "data/SqlCreateTable.h"

#include <QDate>
#include <QList>
#include <QString>

namespace lumvard {

enum class CriterionKind {
    Equals,   // column = the text (an empty text compares with the empty text)
    DayRange, // column within the days from..to, both included
    Operator, // column = the operator code of a drop-down item "code|name"; no item chosen: no rows
};

struct JournalCondition {
    CriterionKind kind = CriterionKind::Equals;
    QString column; // a column name of the table, never typed by the operator
    QString text;   // Equals: the typed or chosen text; Operator: the chosen item, empty when none
    QDate from;     // DayRange
    QDate to;
};

// The statement and its bound values. Raises lumvard::Error for a table or column that is not a plain
// name (they come from the window's description, never from the operator).
SqlFilter JournalStatement(const QString &table, const QList<JournalCondition> &conditions);

} // namespace lumvard
