/*
 * Keeps the ordered list of nightly steps and turns their counts to and from the text kept in the
 * day's record. The list has one step: it erases expired registrations, and only when their table
 * exists. Each count is one line "name<TAB>count".
 */
#include "data/audit/NightlySteps.h"

#include "data/AppContext.h"
#include "data/registration/Registration.h"

namespace lumvard {

namespace {

// The comparison ignores case, so a table listed in another case still counts as present.
bool hasTable(platform::Connection &conn, const QString &table) {
    return conn.userTables().contains(table, Qt::CaseInsensitive);
}

// The registrations of stays that ended longer ago than the configured kept period.
int eraseExpiredRegistrations(platform::Connection &conn, const NightlyStepContext &close) {
    // A database without the registration table has nothing to erase, so the step reports 0.
    if (!hasTable(conn, registration::kRegistrationTable)) return 0;
    return registration::EraseExpiredRegistrations(conn, close.next, AppContext().KeptYears);
}

} // namespace

const QList<NightlyStep> &NightlySteps() {
    // One line a step, in the order they run.
    static const QList<NightlyStep> steps = {
        {kEraseRegistrationsStep, eraseExpiredRegistrations},
    };
    return steps;
}

QString StepCountsText(const QList<NightlyStepCount> &counts) {
    QStringList out;
    for (const NightlyStepCount &c : counts)
        out << QStringLiteral("%1\t%2").arg(c.name).arg(c.count);
    return out.join(QLatin1Char('\n'));
}

QList<NightlyStepCount> ParseStepCounts(const QString &text) {
    QList<NightlyStepCount> out;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The last tab splits the line, so a name that itself holds a tab still parses:
        // "删除过期登记\t3" gives that name and 3. A line without a tab is skipped, and a count that is
        // not a number reads as 0.
        const qsizetype tab = line.lastIndexOf(QLatin1Char('\t'));
        if (tab < 0) continue;
        out.append({line.left(tab), line.mid(tab + 1).toInt()});
    }
    return out;
}

} // namespace lumvard
