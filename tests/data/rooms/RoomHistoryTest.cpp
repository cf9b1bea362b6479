// The rooms' history: what a write of the room table records, the rooms available it gives each day
// of the occupancy figures, and what start-up records for a house whose rooms had no history.
#include "data/rooms/RoomHistory.h"

#include "data/SchemaCompletion.h"
#include "data/calendar/OccupancyFigures.h"
#include "data/calendar/RoomNights.h"
#include "platform/Query.h"
#include "support/DataModuleTest.h"

#include <QSqlQuery>
#include <functional>
#include <memory>

using namespace lumvard;

namespace {

QDate dec(int day) {
    return QDate(2026, 12, day);
}

class RoomHistoryTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        test::DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Only these tables are set up for the fixture; the history table read below is not in the
        // list.
        openWith(
            {QStringLiteral("CZYK"), QStringLiteral("FJK"), QStringLiteral("RZK"), QStringLiteral("KRXFK")});
    }

    // Writes straight into FJK and not through ApplyRoomUpdates, so no history entry is made. This
    // is how a room "written without a history" arises in the cases below.
    void insertRoom(const char *room) {
        run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                           "values (:r, '标准间', '一楼', '空房间', 200)"),
            {{"r", QString::fromLatin1(room)}});
    }
    // One batch of the room table as a room window sends it, on `day`.
    void change(const QDate &day, const std::function<void(platform::Query &)> &edit) {
        platform::Query q(&dm->DBConn);
        q.setSql(QStringLiteral("select * from FJK order by F103_01"));
        q.open();
        edit(q);
        ApplyRoomUpdates(q, day);
    }
    // Sets only the number and the price; the other columns keep their defaults.
    static void add(platform::Query &q, const char *room) {
        q.append();
        q.fieldByName(QStringLiteral("F103_01")).setAsString(QString::fromLatin1(room));
        q.fieldByName(QStringLiteral("F103_05")).setAsFloat(200);
        q.post();
    }
    static void remove(platform::Query &q, const char *room) {
        ASSERT_TRUE(q.locate(QStringLiteral("F103_01"), QString::fromLatin1(room)));
        q.deleteRecord();
    }
    // Changes the key column of an existing row. The cases expect this to be recorded as the old
    // number leaving and the new one entering on the same day.
    static void renumber(platform::Query &q, const char *from, const char *to) {
        ASSERT_TRUE(q.locate(QStringLiteral("F103_01"), QString::fromLatin1(from)));
        q.edit();
        q.fieldByName(QStringLiteral("F103_01")).setAsString(QString::fromLatin1(to));
        q.post();
    }
    // "room n entered left" per entry, "-" for an open end.
    QStringList history() {
        QStringList out;
        QSqlQuery q = db.run(QStringLiteral("select F118_01, F118_02, F118_03, F118_04 from FBDK "
                                            "order by F118_01, F118_02"));
        auto day = [](const QVariant &v) {
            return v.isNull() ? QStringLiteral("-") : DayFromStorage(v).toString(QStringLiteral("MM-dd"));
        };
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.value(0).toString().trimmed(), q.value(1).toString(), day(q.value(2)),
                            day(q.value(3)));
        return out;
    }
    // The snapshot of the rooms and their history that the fault test compares after each injected
    // fault.
    QString contents() {
        return rowsOf({"select F103_01 from FJK order by F103_01",
                       "select F118_01, F118_02, F118_03, F118_04 from FBDK order by F118_01, F118_02"});
    }
    void night(const char *room, const QDate &day, const QString &kind, const char *holder) {
        run(QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values (:r, :n, :k, :h)"),
            {{"r", QString::fromLatin1(room)},
             {"n", NightText(day)},
             {"k", kind},
             {"h", QString::fromLatin1(holder)}});
    }
};

TEST_P(RoomHistoryTest, EachChangeOfTheRoomTableRecordsItsDays) {
    using Edit = std::function<void(platform::Query &)>;
    struct Step {
        int day;
        Edit edit;
    };
    struct Case {
        const char *name;
        QList<Step> steps;
        QStringList history;
    };
    // The house: 0101 and 0102 with their history kept since before it began, 0103 written without one.
    const QStringList kept{"0101 1 - -", "0102 1 - -"};
    const QList<Case> cases{
        {"added", {{5, [](auto &q) { add(q, "0104"); }}}, kept + QStringList{"0104 1 12-05 -"}},
        {"deleted", {{5, [](auto &q) { remove(q, "0101"); }}}, {"0101 1 - 12-05", "0102 1 - -"}},
        {"deleted without a history",
         {{5, [](auto &q) { remove(q, "0103"); }}},
         kept + QStringList{"0103 1 - 12-05"}},
        {"added and deleted the same day",
         {{5, [](auto &q) { add(q, "0104"); }}, {5, [](auto &q) { remove(q, "0104"); }}},
         kept},
        {"deleted and added back the same day",
         {{5, [](auto &q) { remove(q, "0101"); }}, {5, [](auto &q) { add(q, "0101"); }}},
         kept},
        {"deleted and added back later",
         {{5, [](auto &q) { remove(q, "0101"); }}, {9, [](auto &q) { add(q, "0101"); }}},
         {"0101 1 - 12-05", "0101 2 12-09 -", "0102 1 - -"}},
        {"renumbered",
         {{5, [](auto &q) { renumber(q, "0102", "0112"); }}},
         {"0101 1 - -", "0102 1 - 12-05", "0112 1 12-05 -"}},
        {"renumbered and back the same day",
         {{5, [](auto &q) { renumber(q, "0102", "0112"); }},
          {5, [](auto &q) { renumber(q, "0112", "0102"); }}},
         kept},
        {"one batch adding, deleting and renumbering",
         {{6,
           [](auto &q) {
               add(q, "0105");
               remove(q, "0101");
               renumber(q, "0102", "0122");
           }}},
         {"0101 1 - 12-06", "0102 1 - 12-06", "0105 1 12-06 -", "0122 1 12-06 -"}},
    };
    // Every case clears both tables and rebuilds the same house, so cases share nothing. For
    // example, "deleted and added back later" removes 0101 on day 5 and re-adds it on day 9. Entry
    // 1 then closes on 12-05 and entry 2 opens on 12-09, while a same-day delete and re-add leaves
    // the kept entry untouched.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        run(QStringLiteral("delete from FJK"));
        run(QStringLiteral("delete from FBDK"));
        insertRoom("0101");
        insertRoom("0102");
        {
            // SeedRoomHistory runs inside a transaction that is committed explicitly before the
            // rooms are edited.
            platform::Transaction t(dm->DBConn);
            SeedRoomHistory(dm->DBConn);
            t.commit();
        }
        insertRoom("0103");
        for (const Step &s : c.steps)
            change(dec(s.day), s.edit);
        EXPECT_EQ(history(), c.history);
    }
}

TEST_P(RoomHistoryTest, AFaultAtAnyStatementLeavesRoomsAndHistoryAsTheyWere) {
    insertRoom("0101");
    insertRoom("0102");
    // faultAtEachStatement returns the number of statements at which a fault was injected. The
    // final history shows the batch applied exactly once: each removed or renumbered room closes
    // on 12-05 and each new number opens on it.
    const int faults = faultAtEachStatement(
        [&] {
            change(dec(5), [](platform::Query &q) {
                add(q, "0104");
                remove(q, "0101");
                renumber(q, "0102", "0112");
            });
            return true;
        },
        [&] { return contents(); });
    EXPECT_GE(faults, 6); // the batch's three rows, the leavings, the entries and the commit
    EXPECT_EQ(history(),
              QStringList({"0101 1 - 12-05", "0102 1 - 12-05", "0104 1 12-05 -", "0112 1 12-05 -"}));
}

// Two workstations, each sending what it saw: the same number added twice is refused by the room table's
// key with nothing written (its history neither); different rooms both come in.
TEST_P(RoomHistoryTest, TwoWorkstationsAddingRoomsFromWhatEachSaw) {
    insertRoom("0101");
    // Each query reads the room table through its own connection, so the two caches both start
    // without 0103.
    auto view = [](platform::Connection &conn) {
        auto q = std::make_unique<platform::Query>(&conn);
        q->setSql(QStringLiteral("select * from FJK order by F103_01"));
        q->open();
        return q;
    };
    const auto first = view(dm->DBConn), second = view(db);
    add(*first, "0103");
    add(*second, "0103");
    ApplyRoomUpdates(*first, dec(5));
    // The second batch repeats a key the first already wrote, so it throws and leaves the history
    // at one entry. A depth of 0 shows no transaction is left open on that connection.
    EXPECT_THROW(ApplyRoomUpdates(*second, dec(5)), platform::DbError);
    EXPECT_EQ(history(), QStringList{"0103 1 12-05 -"});
    EXPECT_EQ(db.transactionDepth(), 0);
    // Drops the refused pending insert, so the second connection's next batch carries only 0105.
    second->cancelUpdates();
    add(*first, "0104");
    add(*second, "0105");
    ApplyRoomUpdates(*second, dec(6));
    ApplyRoomUpdates(*first, dec(6));
    EXPECT_EQ(history(), QStringList({"0103 1 12-05 -", "0104 1 12-06 -", "0105 1 12-06 -"}));
}

// December 2026 on a house of three rooms kept since before it began: 0103 sold 12-01..12-03 and
// deleted 12-04; twelve rooms added 12-06; 0102 renumbered 0112 on 12-08.
TEST_P(RoomHistoryTest, EachDayCountsTheRoomsTheHouseHadThatDay) {
    for (const char *room : {"0101", "0102", "0103"})
        insertRoom(room);
    {
        platform::Transaction t(dm->DBConn);
        SeedRoomHistory(dm->DBConn);
        t.commit();
    }
    run(QStringLiteral("insert into RZK (F104_01, F104_02, F104_15, F104_16) "
                       "values ('00000001', '0103', '2026-12-01 14:00:00', '是')"));
    for (int d = 1; d <= 3; ++d)
        night("0103", dec(d), NightKind::Stay, "00000001");
    run(QStringLiteral("insert into KRXFK (F105_01, F105_02, F105_04, F105_07, F105_09, F105_10, F105_11) "
                       "values ('00000001', '0103', '住宿费', 600, '2026-12-04 10:00:00', "
                       "'2026-12-04 00:00:00', '2026-12')"));
    change(dec(4), [](platform::Query &q) { remove(q, "0103"); });
    change(dec(6), [](platform::Query &q) {
        for (int i = 1; i <= 12; ++i)
            add(q, QStringLiteral("02%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData());
    });
    change(dec(8), [](platform::Query &q) { renumber(q, "0102", "0112"); });

    struct Row {
        int day, available, sold;
    };
    // Days 1 to 3 count three rooms, with 0103 sold each night. From day 4, its deletion day, 0103
    // no longer counts, leaving 2. The twelve rooms added on day 6 bring the count to 14. The
    // renumbering on day 8 closes 0102 and opens 0112 on the same day, so 14 holds.
    const Row expected[] = {{1, 3, 1},  {2, 3, 1},  {3, 3, 1},  {4, 2, 0},  {5, 2, 0},
                            {6, 14, 0}, {7, 14, 0}, {8, 14, 0}, {9, 14, 0}, {10, 14, 0}};
    const OccupancyFigures figures = ReadOccupancyFigures(dm->DBConn, dec(1), dec(10));
    ASSERT_EQ(figures.days.size(), 10);
    for (const Row &row : expected) {
        SCOPED_TRACE(row.day);
        EXPECT_EQ(figures.days[row.day - 1].available, row.available);
        EXPECT_EQ(figures.days[row.day - 1].sold, row.sold);
    }
    // Three days at 3, two at 2 and five at 14: 9 + 4 + 70 = 83.
    EXPECT_EQ(figures.total.available, 3 * 3 + 2 * 2 + 5 * 14);
    EXPECT_DOUBLE_EQ(figures.days[0].occupancy(), 1.0 / 3.0);
    // A range inside one span, and one before anything changed.
    EXPECT_EQ(ReadOccupancyFigures(dm->DBConn, dec(7), dec(7)).total.available, 14);
    // November precedes every change, so all three kept rooms count on each of its 30 days: 3 × 30
    // = 90.
    EXPECT_EQ(ReadOccupancyFigures(dm->DBConn, QDate(2026, 11, 1), QDate(2026, 11, 30)).total.available, 90);
    EXPECT_EQ(RoomsAvailableByDay(dm->DBConn, dec(3), dec(4)), QList<int>({3, 2}));
}

// 0101 and 0102 are never seeded, yet they count on both days. 0103, added through
// ApplyRoomUpdates on day 5, counts only from that day, giving 2 then 3.
TEST_P(RoomHistoryTest, RoomsWrittenWithoutAHistoryCountOnEveryDay) {
    insertRoom("0101");
    insertRoom("0102");
    change(dec(5), [](platform::Query &q) { add(q, "0103"); });
    EXPECT_EQ(RoomsAvailableByDay(dm->DBConn, dec(4), dec(5)), QList<int>({2, 3}));
}

// A database of an earlier version: start-up records its rooms as kept since before, and a number the
// calendar holds nights for but the room table no longer has from its first night to its last.
TEST_P(RoomHistoryTest, StartUpRecordsTheRoomsOfAnOlderDatabaseOnce) {
    insertRoom("0101");
    insertRoom("0102");
    night("0109", QDate(2026, 11, 20), NightKind::Stay, "00000003");
    night("0109", QDate(2026, 11, 22), NightKind::Stay, "00000003");
    night("0108", QDate(2026, 11, 25), NightKind::Repair, "0108");
    // Dropping the history table and having both connections forget their cached schemas makes
    // CompleteDatabase find the table missing, as on an older database.
    run(QStringLiteral("drop table FBDK"));
    dm->DBConn.forgetSchemas();
    db.forgetSchemas();
    // Two workstations starting one after the other: the second finds it done.
    CompleteDatabase(dm->DBConn);
    CompleteDatabase(db);
    EXPECT_EQ(history(),
              QStringList({"0101 1 - -", "0102 1 - -", "0108 1 11-25 11-26", "0109 1 11-20 11-23"}));
    // From 11-19 to 11-26: 2 before 0109 enters, 3 from 11-20 to 11-22, and 2 on 11-23 and 11-24
    // because a leaving day does not count. 0108 brings it to 3 on 11-25 only.
    EXPECT_EQ(RoomsAvailableByDay(dm->DBConn, QDate(2026, 11, 19), QDate(2026, 11, 26)),
              QList<int>({2, 3, 3, 3, 2, 2, 3, 2}));
    // A room deleted afterwards leaves it.
    change(dec(5), [](platform::Query &q) { remove(q, "0101"); });
    EXPECT_EQ(history().first(), QStringLiteral("0101 1 - 12-05"));
}

} // namespace

// Runs every TEST_P of the fixture on each engine.
LUMVARD_ON_BOTH_ENGINES(RoomHistoryTest);
