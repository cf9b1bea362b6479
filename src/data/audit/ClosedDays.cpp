/*
 * Refuses a journal editor's change when it touches money on a closed business day. MoneyColumnsOf
 * gives, for each journal with money, the column holding when its row was written and the money
 * columns. RefuseClosedDayChanges checks each change against that list and asks IsTimeOfClosedDay
 * about the row's written time. The first change that matches throws.
 */
#include "data/audit/ClosedDays.h"

#include "data/audit/BusinessDay.h"
#include "foundation/Errors.h"

namespace lumvard {

JournalMoneyColumns MoneyColumnsOf(const QString &table) {
    // The name is trimmed and upper-cased, so " rzk" matches RZK; any other table yields empty
    // lists.
    const QString t = table.trimmed().toUpper();
    // The prices, the rate, the deposit and the total of a check-in; a settlement's price, days and
    // amount; a reservation's deposit.
    if (t == QLatin1String("RZK"))
        return {QStringLiteral("F104_15"),
                {QStringLiteral("F104_04"), QStringLiteral("F104_05"), QStringLiteral("F104_06"),
                 QStringLiteral("F104_07"), QStringLiteral("F104_08")}};
    if (t == QLatin1String("KRXFK"))
        return {QStringLiteral("F105_09"),
                {QStringLiteral("F105_05"), QStringLiteral("F105_06"), QStringLiteral("F105_07")}};
    if (t == QLatin1String("KRYDK")) return {QStringLiteral("F106_11"), {QStringLiteral("F106_08")}};
    return {};
}

void RefuseClosedDayChanges(platform::Connection &conn, const QString &table,
                            const QList<JournalChange> &changes) {
    const JournalMoneyColumns money = MoneyColumnsOf(table);
    if (money.moneyColumns.isEmpty()) return;
    for (const JournalChange &c : changes) {
        const bool deleted = c.column.isEmpty();
        // A change with an empty column is a deletion and is always checked; a change of a column
        // outside the money list passes untouched.
        if (!deleted && !money.moneyColumns.contains(c.column.trimmed().toUpper())) continue;
        const QDateTime at = platform::Connection::dateTimeFromStorage(c.row.value(money.timeColumn));
        if (IsTimeOfClosedDay(conn, at)) throw Error(kDayClosedMessage);
    }
}

} // namespace lumvard
