/*
 * Builds the shared starting data for the reservation tests: a reset application context with the
 * super operator logged in as operator 1001 of 一号宾馆, the tables LBK, FJK and KRYDK opened, two
 * categories coded 001 and 002, and five rooms of which 0202 is occupied. Rows are written through
 * the fixture's own connection by workstation2, and the read helpers use that same connection, so
 * they see what the window's data module has committed. pickRoom and roomsListed work on a
 * window's room query, and settle lets queued events run after a focus change.
 */
#pragma once
// A data module on a fresh database of either engine with categories, rooms and the reservation
// journal; the fixture's own connection `db` is a second workstation on the same database.
#include "data/AppContext.h"
#include "data/DM.h"
#include "foundation/Clock.h"
#include "platform/Command.h"
#include "platform/QueryModel.h"
#include "support/DataModuleTest.h"
#include "support/Login.h"
#include "support/ScriptedMessages.h"
#include "support/ShowWindow.h"

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace lumvard::test {

// One room to insert: its number, category name, floor, status and price, with the strings in
// UTF-8.
struct RoomRow {
    const char *room;
    const char *category;
    const char *floor;
    const char *status;
    double price;
};

class ReservationFixture : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Clears any settings a previous test left before the login sets new ones.
        resetAppContext();
        LogInSuperOperator();
        AppContext().OperatorCode = QStringLiteral("1001");
        AppContext().OrgName = QStringLiteral("一号宾馆");
        openWith({QStringLiteral("LBK"), QStringLiteral("FJK"), QStringLiteral("KRYDK")});
        // openWith may fail fatally; then no rows are added.
        if (HasFatalFailure()) return;
        // Codes count from 1 and are padded to three digits, so 标准间 is 001 and 套房 is 002.
        int code = 1;
        for (const char *category : {"标准间", "套房"})
            workstation2(QStringLiteral("insert into LBK (F102_01, F102_02) values (:c, :n)"),
                         {{QStringLiteral("c"), QString::number(code++).rightJustified(3, QLatin1Char('0'))},
                          {QStringLiteral("n"), QString::fromUtf8(category)}});
        // 0202 starts occupied, so four of the five rooms are vacant.
        const RoomRow rooms[] = {
            {"0101", "标准间", "一楼", "空房间", 180}, {"0102", "标准间", "一楼", "空房间", 180},
            {"0103", "标准间", "一楼", "空房间", 180}, {"0201", "套房", "二楼", "空房间", 380},
            {"0202", "套房", "二楼", "入住房", 380},
        };
        for (const RoomRow &r : rooms)
            addRoom(r);
    }

    void TearDown() override {
        DataModuleTest::TearDown();
        // Resets the context again after the base teardown, so the operator and organisation set
        // here do not reach the next test.
        resetAppContext();
    }

    void addRoom(const RoomRow &r) {
        workstation2(
            QStringLiteral(
                "insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) values (:r, :c, :f, :s, :p)"),
            {{QStringLiteral("r"), QString::fromUtf8(r.room)},
             {QStringLiteral("c"), QString::fromUtf8(r.category)},
             {QStringLiteral("f"), QString::fromUtf8(r.floor)},
             {QStringLiteral("s"), QString::fromUtf8(r.status)},
             {QStringLiteral("p"), r.price}});
    }

    // A statement from the other workstation.
    int workstation2(const QString &sql, const QVariantMap &params = {}) { return run(sql, params); }

    // Status text of one room, read through the fixture's connection.
    QString roomStatus(const QString &room) {
        return scalarOf(QStringLiteral("select F103_04 from FJK where F103_01=:r"),
                        {{QStringLiteral("r"), room}})
            .toString();
    }

    // Counts every reservation row, open or closed.
    int reservationCount() { return scalarOf(QStringLiteral("select count(*) from KRYDK"), {}).toInt(); }

    // The money ledger, a line per payment: kind, method, amount to the cent, document and number.
    QStringList payments() {
        QStringList out;
        // Ordered by F111_01 so the expected lists have a fixed order.
        QSqlQuery q = db.run(QStringLiteral("select F111_04, F111_05, F111_06, F111_09, F111_10 from SKLSK "
                                            "order by F111_01"));
        while (q.next())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(q.value(0).toString(), q.value(1).toString(),
                            QString::number(q.value(2).toDouble(), 'f', 2), q.value(3).toString(),
                            q.value(4).toString());
        // Releases the query before the list is returned.
        q.finish();
        return out;
    }

    // Moves the grid to the room and double-clicks it (through the window's guarded connection).
    static bool pickRoom(QTableView *grid, platform::Query &list, const QString &room) {
        // Row r of the query is taken to be row r of the grid's model, and the room is matched on
        // its display text.
        const int column = list.fieldIndex(QStringLiteral("F103_01"));
        for (int r = 0; r < list.recordCount(); ++r)
            if (list.displayText(r, column) == room) {
                const QModelIndex index = grid->model()->index(r, 0);
                // The current index is set first, so the double-click handler sees the picked row
                // as current.
                grid->setCurrentIndex(index);
                emit grid->doubleClicked(index);
                return true;
            }
        // false when the room is not listed, for example when the category filter hides it.
        return false;
    }

    static QStringList roomsListed(platform::Query &list) {
        QStringList out;
        const int column = list.fieldIndex(QStringLiteral("F103_01"));
        for (int r = 0; r < list.recordCount(); ++r)
            out << list.displayText(r, column);
        return out;
    }

    // Two passes: events posted while the first pass runs, such as those raised by a focus change,
    // are handled by the second.
    static void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
};

// [[nodiscard]] makes callers check whether the window was shown and activated.
[[nodiscard]] inline bool showActive(QWidget *w) {
    return showAndActivate(w);
}

} // namespace lumvard::test
