/*
 * Builds the parameterised SELECT statements behind the cash reports and income charts, opens them
 * through the data module, and turns their results into chart points and room status counts.
 * JournalTable supplies the table and column names that every journal statement is assembled from.
 * Period statements join optional serial and date conditions with "and". Income statements have
 * the engine sum whole cents, and IncomePoints reads those sums back as qint64 cents. Room status
 * counts are read directly through a Connection, not through the data module.
 */
#include "data/ledger/CashReports.h"

#include "data/DM.h"
#include "foundation/Errors.h"
#include "platform/Connection.h"
#include "platform/Query.h"

#include <QSqlQuery>
#include <cmath>

namespace lumvard {

const CashJournalTable &JournalTable(CashJournal journal) {
    static const CashJournalTable tables[] = {
        {QStringLiteral("KRYDK"), QStringLiteral("F106_01"), QStringLiteral("F106_11"),
         QStringLiteral("F106_10")},
        {QStringLiteral("RZK"), QStringLiteral("F104_01"), QStringLiteral("F104_15"),
         QStringLiteral("F104_14")},
        {QStringLiteral("KRXFK"), QStringLiteral("F105_01"), QStringLiteral("F105_09"),
         QStringLiteral("F105_08")},
        {QStringLiteral("SKLSK"), QStringLiteral("F111_01"), QStringLiteral("F111_02"),
         QStringLiteral("F111_03")},
    };
    // Indexed by the enumerator's value, so the rows must stay in the enum's order: Payments,
    // value 3, reaches the SKLSK row; a new enumerator needs its row at the same position.
    return tables[int(journal)];
}

namespace {

QString selectAll(const CashJournalTable &t) {
    return QStringLiteral("Select * from ") + t.table;
}

// QVariantMap::insert replaces an existing key, so filters joined here need distinct parameter
// names, or a later filter's value overwrites an earlier one's.
void add(QStringList &conditions, QVariantMap &params, const SqlFilter &f) {
    conditions << f.sql;
    for (auto it = f.params.cbegin(); it != f.params.cend(); ++it)
        params.insert(it.key(), it.value());
}

} // namespace

BoundStatement DailyReportStatement(CashJournal journal, const QDate &today) {
    const CashJournalTable &t = JournalTable(journal);
    const SqlFilter day = DayFilter(t.dateColumn, QStringLiteral("day"), today);
    return {selectAll(t) + QStringLiteral(" Where ") + day.sql, day.params};
}

BoundStatement PeriodReportStatement(CashJournal journal, const PeriodCriteria &criteria) {
    const CashJournalTable &t = JournalTable(journal);
    QStringList conditions;
    QVariantMap params;
    // With bySerial set but both bounds blank after trimming, no serial condition is added at all.
    if (criteria.bySerial) {
        const QString from = criteria.serialFrom.trimmed();
        const QString to = criteria.serialTo.trimmed();
        if (!from.isEmpty())
            add(conditions, params,
                {t.serialColumn + QStringLiteral(">=:serial_from"), {{QStringLiteral("serial_from"), from}}});
        if (!to.isEmpty())
            add(conditions, params,
                {t.serialColumn + QStringLiteral("<=:serial_to"), {{QStringLiteral("serial_to"), to}}});
    }
    if (criteria.byDate)
        add(conditions, params,
            DayRangeFilter(t.dateColumn, QStringLiteral("day"), criteria.dateFrom, criteria.dateTo));
    // No condition means the whole table is listed, with nothing to bind.
    if (conditions.isEmpty()) return {selectAll(t), {}};
    return {selectAll(t) + QStringLiteral(" Where ") + conditions.join(QStringLiteral(" and ")), params};
}

void OpenReport(TFDM &dm, platform::Query &query, const BoundStatement &statement) {
    if (!dm.OpenSql(query, statement.sql, statement.params)) throw Error(dm.lastError());
}

namespace {

// The sum of a money column in whole cents: each amount is rounded to its cent before adding, and
// whole numbers add exactly in double precision (up to 2^53 cents) on both engines.
QString centsSum(const QString &column) {
    // Rounding each amount first makes a stored 12.34 that reads back as 1233.9999… count as 1234
    // cents before it is added.
    return QStringLiteral("sum(round(%1*100))").arg(column);
}

} // namespace

BoundStatement DayIncomeStatement(const QDate &month) {
    const SqlFilter f = MonthFilter(QStringLiteral("F105_10"), QStringLiteral("month"), month);
    return {
        QStringLiteral("select F105_10 as Sj, %1 as xj from KRXFK where %2 group by F105_10 order by F105_10")
            .arg(centsSum(QStringLiteral("F105_07")), f.sql),
        f.params};
}

// For the year "2024" the bounds are "2024-" and "2024.", so "2024-01" through "2024-12" fall
// inside while "2025-01" and "2023-12" do not.
BoundStatement MonthIncomeStatement(const QString &year) {
    // Month texts are "yyyy-mm": those of the year lie in ["yyyy-", "yyyy."), '.' following '-'.
    return {QStringLiteral("select F105_11 as Sj, %1 as xj from KRXFK where F105_11>=:year_from and "
                           "F105_11<:year_to group by F105_11 order by F105_11")
                .arg(centsSum(QStringLiteral("F105_07"))),
            {{QStringLiteral("year_from"), year + QLatin1Char('-')},
             {QStringLiteral("year_to"), year + QLatin1Char('.')}}};
}

QList<IncomePoint> IncomePoints(const platform::Query &query) {
    QList<IncomePoint> points;
    // An inactive query, for instance one never opened, gives an empty list rather than an error.
    if (!query.isActive()) return points;
    const int sj = query.fieldIndex(QStringLiteral("Sj"));
    const int xj = query.fieldIndex(QStringLiteral("xj"));
    for (int r = 0; r < query.recordCount(); ++r) {
        const QVariant label = query.value(r, sj);
        IncomePoint p;
        // Every label is tried as a stored date, but a month text "2024-05" has only 7 characters,
        // so the length test keeps it as typed even when it parses.
        const QDateTime day = platform::Connection::dateTimeFromStorage(label);
        // A settlement day reads as its date; a month text stays as it is.
        p.label = label.typeId() == QMetaType::QDateTime || (day.isValid() && label.toString().size() > 7)
                      ? day.date().toString(QStringLiteral("yyyy-MM-dd"))
                      : label.toString();
        p.cents = qint64(std::llround(query.value(r, xj).toDouble()));
        points << p;
    }
    return points;
}

const std::array<QString, RoomStatusCount> &RoomStatusChartWords() {
    static const std::array<QString, RoomStatusCount> words = {
        QStringLiteral("空房间"), QStringLiteral("预定房"), QStringLiteral("入住房"),
        QStringLiteral("打扫中"), QStringLiteral("修理中")};
    return words;
}

std::optional<RoomStatusCounts> ReadRoomStatusCounts(platform::Connection &connection) {
    // A status text that is none of the five words still marks the table as non-empty but is
    // counted under no word.
    QSqlQuery q = connection.run(QStringLiteral("select F103_04, count(*) from FJK group by F103_04"));
    bool any = false;
    RoomStatusCounts counts{};
    const auto &words = RoomStatusChartWords();
    while (q.next()) {
        any = true;
        for (int i = 0; i < RoomStatusCount; ++i)
            if (q.value(0).toString() == words[size_t(i)]) counts[size_t(i)] = q.value(1).toInt();
    }
    // nullopt distinguishes an empty room table from one whose rooms all carry unlisted status
    // words, which gives all zeros.
    if (!any) return std::nullopt;
    return counts;
}

} // namespace lumvard
