/*
 * Checks the filters that JournalStatement builds for the journal editor against five check-in
 * rows placed on the edges of each condition. keys() opens the built statement, with its bound
 * parameters, through the data module and lists the keys it finds; each case compares them with an
 * expected list. Conditions are joined by "and", so every condition given must hold. A second test
 * reads the statement text itself, and a third asks each engine's planner whether the day range
 * can use the time column's index.
 */
#include "data/journals/JournalCriteria.h"

#include "foundation/Errors.h"
#include "support/DataModuleTest.h"

#include <QSqlQuery>

using namespace lumvard;

namespace {

// One check-in row as inserted; every field is passed to the insert as a text parameter.
struct CheckInRow {
    const char *no;
    const char *guest;
    const char *document;
    const char *oper;
    const char *at;
    const char *out; // F104_16
};

// Rows chosen to sit on every edge the criteria have: a quote, a crafted text, keys with leading
// zeros, the first and last second of a day, operators with and without leading zeros.
const CheckInRow kRows[] = {
    {"00000001", "张三", "110101", "1000", "2024-05-01 00:00:00", "是"},
    {"00000002", "O'Brien", "A'1", "1001", "2024-05-01 23:59:59", "否"},
    {"00000003", "王五", "x' or '1'='1", "1000", "2024-05-02 00:00:00", "否"},
    {"00000005", "李四", "110102", "0012", "2024-05-03 12:00:00", "是"},
    {"00000006", " 赵六", "C3", "12", "2024-04-30 23:59:59", "否"},
};

class JournalCriteriaTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("RZK")});
        // Rooms are numbered 0001 to 0005 in kRows order; no condition below reads them.
        int room = 0;
        for (const CheckInRow &r : kRows)
            run(QStringLiteral(
                    "insert into RZK (F104_01, F104_02, F104_09, F104_11, F104_14, F104_15, F104_16) "
                    "values (:no, :room, :guest, :doc, :oper, :at, :out)"),
                {{"no", QString::fromUtf8(r.no)},
                 {"room", QStringLiteral("%1").arg(++room, 4, 10, QLatin1Char('0'))},
                 {"guest", QString::fromUtf8(r.guest)},
                 {"doc", QString::fromUtf8(r.document)},
                 {"oper", QString::fromUtf8(r.oper)},
                 {"at", QString::fromUtf8(r.at)},
                 {"out", QString::fromUtf8(r.out)}});
    }

    // The ordering is appended to the built statement, so results compare as a sorted list. A
    // statement the module cannot open fails the expectation and prints the module's last error.
    QStringList keys(const QList<JournalCondition> &conditions) {
        const SqlFilter f = JournalStatement(QStringLiteral("RZK"), conditions);
        EXPECT_TRUE(dm->OpenSql(dm->QADO, f.sql + QStringLiteral(" order by F104_01"), f.params))
            << dm->lastError().toStdString();
        QStringList list;
        for (dm->QADO.first(); !dm->QADO.eof(); dm->QADO.next())
            list << dm->QADO.fieldByName(QStringLiteral("F104_01")).asString();
        return list;
    }
};

// The braces follow JournalCondition's member order (kind, column, text and two dates), and each
// helper fills only what its kind uses.
JournalCondition eq(const char *column, const QString &text) {
    return {CriterionKind::Equals, QString::fromUtf8(column), text, {}, {}};
}
JournalCondition days(const char *column, QDate from, QDate to) {
    return {CriterionKind::DayRange, QString::fromUtf8(column), {}, from, to};
}
JournalCondition oper(const char *column, const QString &item) {
    return {CriterionKind::Operator, QString::fromUtf8(column), item, {}, {}};
}

struct CriteriaCase {
    const char *name;
    QList<JournalCondition> conditions;
    QStringList expected;
};

TEST_P(JournalCriteriaTest, EachConditionAloneAndTogether) {
    const QDate may1(2024, 5, 1), may2(2024, 5, 2), may3(2024, 5, 3);
    // Keys and codes are compared exactly as text: "5" misses 00000005, and "12" misses operator
    // 0012. A one-day range takes 00:00:00 and 23:59:59 of that day but not 00:00:00 of the next,
    // so the 1st alone gives 00000001 and 00000002, and the 1st to the 2nd adds 00000003. The
    // quoted texts match only the row that holds them. An empty operator or checked-out word
    // selects nothing rather than everything. The last case fails on its day, since 00000003 was
    // checked in on the 2nd.
    const CriteriaCase cases[] = {
        {"nothing ticked lists every row", {}, {"00000001", "00000002", "00000003", "00000005", "00000006"}},
        {"number with its zeros", {eq("F104_01", "00000005")}, {"00000005"}},
        {"number without its zeros finds nothing", {eq("F104_01", "5")}, {}},
        {"guest name exactly", {eq("F104_09", "张三")}, {"00000001"}},
        {"no partial match", {eq("F104_09", "张")}, {}},
        {"no trimming", {eq("F104_09", "赵六")}, {}},
        {"the leading blank as typed", {eq("F104_09", " 赵六")}, {"00000006"}},
        {"a quote in the name", {eq("F104_09", "O'Brien")}, {"00000002"}},
        {"a crafted text is only a text", {eq("F104_11", "x' or '1'='1")}, {"00000003"}},
        {"a crafted text finds no other row", {eq("F104_11", "' or '1'='1")}, {}},
        {"a quote in the document number", {eq("F104_11", "A'1")}, {"00000002"}},
        {"one day, first and last second", {days("F104_15", may1, may1)}, {"00000001", "00000002"}},
        {"both days included", {days("F104_15", may1, may2)}, {"00000001", "00000002", "00000003"}},
        {"the day before ends at 23:59:59",
         {days("F104_15", QDate(2024, 4, 30), QDate(2024, 4, 30))},
         {"00000006"}},
        {"a range ending before it begins", {days("F104_15", may3, may1)}, {}},
        {"operator by the code before the bar", {oper("F104_14", "1000|张经理")}, {"00000001", "00000003"}},
        {"operator code compared as text", {oper("F104_14", "12|小王")}, {"00000006"}},
        {"no operator chosen: no rows", {oper("F104_14", "")}, {}},
        {"checked-out word", {eq("F104_16", "否")}, {"00000002", "00000003", "00000006"}},
        {"checked-out word left empty: no rows", {eq("F104_16", "")}, {}},
        {"all together",
         {eq("F104_01", "00000003"), eq("F104_09", "王五"), eq("F104_11", "x' or '1'='1"),
          days("F104_15", may1, may3), oper("F104_14", "1000|张经理"), eq("F104_16", "否")},
         {"00000003"}},
        {"all together, one condition failing",
         {eq("F104_01", "00000003"), eq("F104_11", "x' or '1'='1"), days("F104_15", may1, may1)},
         {}},
    };
    for (const CriteriaCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keys(c.conditions), c.expected);
    }
    // The table is untouched by any of it.
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from RZK")).toInt(), 5);
}

// No quote may appear in the statement text. The first condition follows the fixed "where 1=1" as
// a named placeholder, and both malformed names shown throw Error before any statement is
// returned.
TEST_P(JournalCriteriaTest, TypedTextsNeverReachTheStatement) {
    const SqlFilter f =
        JournalStatement(QStringLiteral("RZK"), {eq("F104_09", "x' or '1'='1"), oper("F104_14", "1000|a'b"),
                                                 days("F104_15", QDate(2024, 5, 1), QDate(2024, 5, 2))});
    EXPECT_FALSE(f.sql.contains(u'\'')) << f.sql.toStdString();
    EXPECT_TRUE(f.sql.startsWith(QStringLiteral("Select * from RZK where 1=1 and F104_09=:")));
    EXPECT_THROW(JournalStatement(QStringLiteral("RZK;drop"), {}), Error);
    EXPECT_THROW(JournalStatement(QStringLiteral("RZK"), {eq("F104_09 or 1", "x")}), Error);
}

// The day range is written on the stored value, so the time column's index serves it.
TEST_P(JournalCriteriaTest, DayRangeUsesTheTimeIndex) {
    const SqlFilter f =
        JournalStatement(QStringLiteral("RZK"), {days("F104_15", QDate(2024, 5, 1), QDate(2024, 5, 1))});
    QString plan;
    if (isPostgres()) {
        // EXPLAIN cannot be prepared: the two dates (constants of this test) are written in place.
        QString sql = f.sql;
        for (auto it = f.params.cbegin(); it != f.params.cend(); ++it)
            sql.replace(u':' + it.key(), u'\'' + it.value().toString() + u'\'');
        // On a five-row table the planner would choose a sequential scan anyway; turning that off
        // lets the plan show whether the index can serve the range at all.
        run(QStringLiteral("set enable_seqscan = off"));
        QSqlQuery q = db.run(QStringLiteral("explain ") + sql);
        while (q.next())
            plan += q.value(0).toString() + u'\n';
    } else {
        // SQLite's plan rows carry their description, which names any index used, in the fourth
        // column.
        QSqlQuery q = db.run(QStringLiteral("explain query plan ") + f.sql, f.params);
        while (q.next())
            plan += q.value(3).toString() + u'\n';
    }
    // The name is matched without regard to case, since Postgres reports unquoted names folded to
    // lower case.
    EXPECT_TRUE(plan.contains(QStringLiteral("IX_RZK_F104_15"), Qt::CaseInsensitive)) << plan.toStdString();
}

} // namespace

LUMVARD_ON_BOTH_ENGINES(JournalCriteriaTest);
