/*
 * Builds a journal query's SQL text and bound values. The table and every column must be plain
 * identifiers. Each condition then appends an " and …" clause with its own parameter, c1, c2, … in
 * list order. Equals binds the text. Operator binds the code before the first "|", or adds an
 * always-false clause when nothing was chosen. DayRange takes its clause and values from
 * DayRangeFilter.
 */
#include "data/journals/JournalCriteria.h"

#include "data/journals/OperatorColumn.h"
#include "foundation/Errors.h"

#include <QRegularExpression>

namespace lumvard {

namespace {

void requireName(const QString &name) {
    // Names are spliced into the SQL text rather than bound. So only a letter or underscore
    // followed by letters, digits or underscores passes: "F105_01" passes, while "a b" or "1x"
    // raises Error.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!re.match(name).hasMatch()) throw Error(QStringLiteral("无效的表名或字段名: %1").arg(name));
}

} // namespace

SqlFilter JournalStatement(const QString &table, const QList<JournalCondition> &conditions) {
    requireName(table);
    SqlFilter out;
    // With "where 1=1", every condition can be appended the same way as " and …", and an empty
    // list selects all rows.
    out.sql = QStringLiteral("Select * from %1 where 1=1").arg(table);
    int n = 0;
    for (const JournalCondition &c : conditions) {
        requireName(c.column);
        // Parameters are numbered by position, not by kind, so two criteria on one column still
        // get distinct names; the third condition binds :c3.
        const QString param = QStringLiteral("c%1").arg(++n);
        switch (c.kind) {
        case CriterionKind::Equals:
            out.sql += QStringLiteral(" and %1=:%2").arg(c.column, param);
            out.params.insert(param, c.text);
            break;
        case CriterionKind::Operator:
            // Nothing chosen: the condition holds for no row (no journal row lacks its operator).
            if (c.text.isEmpty()) {
                out.sql += QStringLiteral(" and 1=0");
            } else {
                out.sql += QStringLiteral(" and %1=:%2").arg(c.column, param);
                out.params.insert(param, OperatorCodeOfChoice(c.text));
            }
            break;
        case CriterionKind::DayRange: {
            const SqlFilter range = DayRangeFilter(c.column, param, c.from, c.to);
            out.sql += QStringLiteral(" and ") + range.sql;
            out.params.insert(range.params);
            break;
        }
        }
    }
    return out;
}

} // namespace lumvard
