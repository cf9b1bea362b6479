#pragma once
// The database of the report and chart tests: rooms, the three journals and the operators, with a
// helper that writes one journal row as another workstation would.
#include "data/ledger/CashReports.h"
#include "support/DataModuleTest.h"

#include <QDateTime>

namespace lumvard::test {

inline QDateTime at(int y, int m, int d, int hh = 12, int mm = 0, int ss = 0) {
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

class ReportsFixture : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("CZYK"), QStringLiteral("FJK"), QStringLiteral("RZK"),
                  QStringLiteral("KRXFK"), QStringLiteral("KRYDK")});
    }

    // One closed journal row (so that a room may have many) with the serial, the time, an amount in each of
    // the journal's money columns and the operator code.
    void addRow(CashJournal journal, const QString &serial, const QDateTime &when, double amount = 10,
                const QString &operatorCode = QStringLiteral("1001")) {
        const QString sql[] = {
            QStringLiteral(
                "insert into KRYDK (F106_01, F106_02, F106_03, F106_08, F106_10, F106_11, F106_13) "
                "values (:s, '散客', '0101', :a, :o, :t, '是')"),
            QStringLiteral("insert into RZK (F104_01, F104_02, F104_03, F104_06, F104_07, F104_08, F104_14, "
                           "F104_15, F104_16) values (:s, '0101', '标准间', :a, :a, :a, :o, :t, '是')"),
            QStringLiteral(
                "insert into KRXFK (F105_01, F105_02, F105_03, F105_05, F105_06, F105_07, F105_08, "
                "F105_09, F105_10, F105_11) values (:s, '0101', '标准间', :a, 1, :a, :o, :t, :d, :m)"),
        };
        run(sql[int(journal)], {{QStringLiteral("s"), serial},
                                {QStringLiteral("a"), amount},
                                {QStringLiteral("o"), operatorCode},
                                {QStringLiteral("t"), when},
                                {QStringLiteral("d"), QDateTime(when.date(), QTime(0, 0))},
                                {QStringLiteral("m"), when.date().toString(QStringLiteral("yyyy-MM"))}});
    }

    void addRoom(const QString &room, const QString &status) {
        run(QStringLiteral("insert into FJK (F103_01, F103_04) values (:r, :s)"),
            {{QStringLiteral("r"), room}, {QStringLiteral("s"), status}});
    }

    void addOperator(int code, const QString &name) {
        run(QStringLiteral("insert into CZYK (F107_01, F107_02) values (:c, :n)"),
            {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}});
    }
};

} // namespace lumvard::test
