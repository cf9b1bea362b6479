/*
 * Builds the shared state for the journal window tests. After the base data-module setup it resets
 * the application context, logs in as operator 1001 of the named hotel, fixes the clock, opens the
 * six tables and fills them. Each of the four RZK rows also gets a KRXFK and a KRYDK row with the
 * same key, room, operator and time, so one criterion can be checked on all three journals. Tests
 * then reach widgets by object name through child, button and tick, and read the database through
 * text, count and keysListed.
 */
#pragma once
// The journals on a fresh database of either engine, for the query windows and the journal editors:
// two operators (one with a padded name), rooms, and rows in the three journals whose texts sit on
// the edges the criteria have (a quote, keys with leading zeros, the first and last second of a day,
// an operator code without a row). `db` is a second workstation on the same database.
#include "data/AppContext.h"
#include "foundation/Clock.h"
#include "lists/QueryWindow.h"
#include "support/DataModuleTest.h"
#include "support/Login.h"
#include "support/ScriptedMessages.h"
#include "support/ShowWindow.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <memory>

namespace lumvard::test {

class JournalFixture : public DataModuleTest {
protected:
    // Returns early on skip or fatal failure, so nothing is inserted into a database that did not
    // open. The check after openWith stops the same way if opening the tables failed.
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        resetAppContext();
        LogInSuperOperator();
        // 1001 is the operator code expected as the first field of every change-log entry the
        // tests read.
        AppContext().OperatorCode = QStringLiteral("1001");
        AppContext().OrgName = QStringLiteral("一号宾馆");
        // The clock stays fixed until TearDown releases it, so the windows' default range, from
        // the first of the month to the current day, is the same on every run.
        clock = std::make_unique<ScopedClock>(QDateTime(QDate(2024, 5, 20), QTime(10, 0, 0)));
        openWith({QStringLiteral("CZYK"), QStringLiteral("FJK"), QStringLiteral("RZK"),
                  QStringLiteral("KRXFK"), QStringLiteral("KRYDK"), QStringLiteral("JLXGK")});
        if (HasFatalFailure()) return;
        // Operator 1000's name keeps two trailing spaces, for the trimming the windows do. Code
        // 0012, used by 00000003, has no CZYK row.
        run(QStringLiteral("insert into CZYK (F107_01, F107_02) values (1000, '张经理  '), (1001, '李')"));
        run(QStringLiteral(
            "insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) values "
            "('0101', '标准间', '一楼', '入住房', 180), ('0102', '标准间', '一楼', '空房间', 180)"));
        const char *checkIns[][7] = {
            // no, room, guest, document, operator, time, checked out
            {"00000001", "0101", "张三", "110101", "1000", "2024-05-01 00:00:00", "是"},
            {"00000002", "0101", "O'Brien", "A'1", "1001", "2024-05-01 23:59:59", "否"},
            {"00000003", "0102", "王五", "B2", "0012", "2024-05-02 00:00:00", "否"},
            {"00000005", "0102", "李四", "110102", "1000", "2024-04-30 23:59:59", "是"},
        };
        // The deposit starts at 100 and grows by 100 per row, giving 00000001, 00000002, 00000003
        // and 00000005 the values 100, 200, 300 and 400. KRXFK takes deposit + 0.1, from 100.1 to
        // 400.1, which sums to 1,000.40.
        double deposit = 100;
        for (const auto &r : checkIns) {
            // :dep fills both F104_07 and F104_08, so each row's total equals its deposit until a
            // test changes one of them.
            run(QStringLiteral(
                    "insert into RZK (F104_01, F104_02, F104_03, F104_04, F104_06, F104_07, F104_08, "
                    "F104_09, F104_11, F104_14, F104_15, F104_16) values (:no, :room, '标准间', 180, "
                    "180, :dep, :dep, :guest, :doc, :oper, :at, :out)"),
                {{"no", QString::fromUtf8(r[0])},
                 {"room", QString::fromUtf8(r[1])},
                 {"dep", deposit},
                 {"guest", QString::fromUtf8(r[2])},
                 {"doc", QString::fromUtf8(r[3])},
                 {"oper", QString::fromUtf8(r[4])},
                 {"at", QString::fromUtf8(r[5])},
                 {"out", QString::fromUtf8(r[6])}});
            // :day is the time string's first ten characters with midnight appended, and :month is
            // its first seven characters; both come from the same string as F105_09.
            run(QStringLiteral(
                    "insert into KRXFK (F105_01, F105_02, F105_03, F105_04, F105_05, F105_06, F105_07, "
                    "F105_08, F105_09, F105_10, F105_11) values (:no, :room, '标准间', '住宿费', 180, "
                    "1, :amount, :oper, :at, :day, :month)"),
                {{"no", QString::fromUtf8(r[0])},
                 {"room", QString::fromUtf8(r[1])},
                 {"amount", deposit + 0.1},
                 {"oper", QString::fromUtf8(r[4])},
                 {"at", QString::fromUtf8(r[5])},
                 {"day", QString::fromUtf8(r[5]).left(10) + QStringLiteral(" 00:00:00")},
                 {"month", QString::fromUtf8(r[5]).left(7)}});
            run(QStringLiteral(
                    "insert into KRYDK (F106_01, F106_03, F106_04, F106_06, F106_08, F106_10, F106_11, "
                    "F106_13) values (:no, :room, :guest, :doc, :dep, :oper, :at, :out)"),
                {{"no", QString::fromUtf8(r[0])},
                 {"room", QString::fromUtf8(r[1])},
                 {"guest", QString::fromUtf8(r[2])},
                 {"doc", QString::fromUtf8(r[3])},
                 {"dep", deposit},
                 {"oper", QString::fromUtf8(r[4])},
                 {"at", QString::fromUtf8(r[5])},
                 {"out", QString::fromUtf8(r[6])}});
            deposit += 100;
        }
    }

    // The clock is released before the base teardown, and the context is reset last so no operator
    // or hotel name carries into the next test.
    void TearDown() override {
        clock.reset();
        DataModuleTest::TearDown();
        resetAppContext();
    }

    // When the widget is missing, this records a non-fatal failure naming it and returns nullptr,
    // so the test goes on and callers get nullptr.
    template <class W> W *child(QWidget *w, const char *name) {
        W *c = w->findChild<W *>(QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    QToolButton *button(QWidget *w, const char *name) { return child<QToolButton>(w, name); }

    // Ticks the criterion and gives it a value (an edit's text or a drop-down's item).
    void tick(QWidget *w, const char *check, const char *input = nullptr, const QString &value = {}) {
        child<QCheckBox>(w, check)->setChecked(true);
        // With no input, only the check box is ticked and its value stays empty. A QLineEdit of
        // that name is used first; otherwise a combo item is chosen by exact text, and findText's
        // -1 for an absent item leaves no item chosen.
        if (!input) return;
        if (auto *e = w->findChild<QLineEdit *>(QString::fromLatin1(input)))
            e->setText(value);
        else if (auto *c = child<QComboBox>(w, input))
            c->setCurrentIndex(c->findText(value));
    }

    // The keys the grid lists, in the dataset's order.
    static QStringList keysListed(lists::QueryWindow &w) {
        // An inactive query yields an empty list. Keys come from the window definition's keyField
        // column and are sorted before returning, so comparisons do not depend on the grid's
        // order.
        QStringList keys;
        platform::Query &q = w.query();
        if (!q.isActive()) return keys;
        const int key = q.fieldIndex(w.def().keyField);
        for (int r = 0; r < q.recordCount(); ++r)
            keys << q.displayText(r, key);
        keys.sort();
        return keys;
    }

    // Both read the single value a query returns; count goes through toInt, so a non-numeric
    // result reads as 0.
    QString text(const QString &sql) { return scalarOf(sql).toString(); }
    int count(const QString &sql) { return scalarOf(sql).toInt(); }

    std::unique_ptr<ScopedClock> clock;
};

} // namespace lumvard::test
