// The rooms' clean state: marks written only from the state seen, the status word of a vacant room
// following it, the night audit's dirty rooms, the board's occupancy, the check-in's question and the
// start-up that brings an older database's rooms over.
#include "data/housekeeping/CleanState.h"
#include "data/SchemaCompletion.h"
#include "data/calendar/RoomNights.h"
#include "data/housekeeping/CleanMarks.h"
#include "data/housekeeping/HousekeepingBoard.h"
#include "data/rooms/RoomStatus.h"
#include "foundation/Clock.h"
#include "support/DataModuleTest.h"

#include <QSqlQuery>

using namespace lumvard;
using namespace lumvard::housekeeping;

namespace {

// The one moment every test uses. Marks are stamped with it, ReadBoard is asked for its date, and
// stays are checked in two days before it, so a stay is always already running on the board's day.
const QDateTime kAt(QDate(2026, 12, 13), QTime(10, 0));

// Two connections are used: dm->DBConn is the module's own, and db stands for another workstation.
// Marks made through db move the state and revision behind a board read taken earlier on
// dm->DBConn.
class CleanStateTest : public test::DataModuleTest {
protected:
    // Two floors are inserted because the board test places a room on each. Rooms refer to a floor
    // by its name, not its code.
    void SetUp() override {
        test::DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("CZYK"), QStringLiteral("LCK"), QStringLiteral("FJK"), QStringLiteral("RZK"),
                  QStringLiteral("KRYDK"), QStringLiteral("YDDK")});
        // Stops before the inserts when opening the tables failed fatally, so no statement runs on
        // a missing table.
        if (HasFatalFailure()) return;
        run(QStringLiteral("insert into LCK (F101_01, F101_02) values ('001', '一楼')"));
        run(QStringLiteral("insert into LCK (F101_01, F101_02) values ('002', '二楼')"));
    }

    // Every room gets the same type and price. Only the status word and the floor name vary, and
    // the floor defaults to the first floor inserted in SetUp.
    void room(const QString &no, const QString &word, const QString &floor = QStringLiteral("一楼")) {
        run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                           "values (:r, '标准间', :f, :w, 150)"),
            {{QStringLiteral("r"), no}, {QStringLiteral("f"), floor}, {QStringLiteral("w"), word}});
    }
    // Deletes any row first, so this can also overwrite a room that already has a state. The
    // revision defaults to 0, which is the start-up test's starting revision.
    void setState(const QString &no, const QString &state, int revision = 0) {
        run(QStringLiteral("delete from QJZTK where F120_01=:r"), {{QStringLiteral("r"), no}});
        run(QStringLiteral("insert into QJZTK (F120_01, F120_02, F120_03) values (:r, :s, :v)"),
            {{QStringLiteral("r"), no}, {QStringLiteral("s"), state}, {QStringLiteral("v"), revision}});
    }
    // open picks which of the two words goes into F104_16. The night audit test shows that a stay
    // written with open=false does not make its room dirty.
    void stay(const QString &no, const QString &room, const QString &guest, bool open = true) {
        run(QStringLiteral("insert into RZK (F104_01, F104_02, F104_09, F104_15, F104_16) "
                           "values (:n, :r, :g, :t, :o)"),
            {{QStringLiteral("n"), no},
             {QStringLiteral("r"), room},
             {QStringLiteral("g"), guest},
             {QStringLiteral("t"), kAt.addDays(-2)},
             {QStringLiteral("o"), open ? QStringLiteral("否") : QStringLiteral("是")}});
    }
    // The day goes through NightText so the row matches the calendar's stored form of a night, as
    // RoomNights writes it.
    void night(const QString &room, const QDate &day, const QString &kind, const QString &holder) {
        run(QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values (:r, :n, :k, :h)"),
            {{QStringLiteral("r"), room},
             {QStringLiteral("n"), NightText(day)},
             {QStringLiteral("k"), kind},
             {QStringLiteral("h"), holder}});
    }
    QString word(const QString &no) {
        return scalarOf(QStringLiteral("select F103_04 from FJK where F103_01=:r"),
                        {{QStringLiteral("r"), no}})
            .toString()
            .trimmed();
    }
    // "state revision" as the other workstation reads it.
    QString stored(const QString &no) {
        // Goes through db, so after a refused or failed mark it shows what the other connection
        // sees. A room with no row gives "-", which differs from every state.
        QSqlQuery q = db.run(QStringLiteral("select F120_02, F120_03 from QJZTK where F120_01=:r"),
                             {{QStringLiteral("r"), no}});
        // A stored state of the inspected word at revision 1 reads as "已检查 1", with the state
        // trimmed before the revision is appended.
        const QString out = q.next()
                                ? q.value(0).toString().trimmed() + QLatin1Char(' ') + q.value(1).toString()
                                : QStringLiteral("-");
        // Releases the result on db before returning, so the read does not stay open while the
        // test goes on writing through dm->DBConn.
        q.finish();
        return out;
    }
    // Takes the state and revision from the board, the same read a housekeeper's screen would
    // make. MarkRoom then compares it against the row.
    SeenCleanState seen(const QString &no) {
        for (const BoardRoom &r : ReadBoard(dm->DBConn, kAt.date()))
            if (r.room == no) return r.clean;
        // A room missing from the board fails the test and yields a default SeenCleanState rather
        // than stopping the test.
        ADD_FAILURE() << "no room " << no.toStdString();
        return {};
    }
    // Includes F120_05, so a refused mark that only touched the operator column would still show
    // up as a difference.
    QString contents() {
        return rowsOf({"select F103_01, F103_04 from FJK order by F103_01",
                       "select F120_01, F120_02, F120_03, F120_05 from QJZTK order by F120_01"});
    }
};

// A mark on a room in each status word: a vacant room's word follows its clean state, any other keeps
// its own.
TEST_P(CleanStateTest, AMarkMovesAVacantRoomsWordAndLeavesOthers) {
    // Each case is the room's status word, its clean state before, the state marked, and the word
    // expected afterwards.
    struct Case {
        const char *word, *state, *to, *wordAfter;
    };
    const Case cases[] = {
        {"打扫中", "脏", "已打扫待查", "打扫中"},     {"打扫中", "已打扫待查", "已检查", "空房间"},
        {"打扫中", "脏", "干净", "空房间"},           {"空房间", "干净", "脏", "打扫中"},
        {"空房间", "已检查", "已打扫待查", "打扫中"}, {"入住房", "干净", "脏", "入住房"},
        {"入住房", "脏", "已检查", "入住房"},         {"预定房", "干净", "脏", "预定房"},
        {"修理中", "脏", "干净", "修理中"},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Numbers the rooms 0101, 0102 and so on, padding the counter to two digits, so every case
        // has a room of its own.
        const QString no = QStringLiteral("01%1").arg(++n, 2, 10, QLatin1Char('0'));
        room(no, QString::fromUtf8(c.word));
        // Starting at revision 4 shows each accepted mark raising the revision by exactly one, to
        // the 5 checked below.
        setState(no, QString::fromUtf8(c.state), 4);
        EXPECT_TRUE(MarkRoom(dm->DBConn, no, seen(no), QString::fromUtf8(c.to), QStringLiteral("1001"), kAt))
            << c.word << " " << c.state << " → " << c.to;
        EXPECT_EQ(word(no), QString::fromUtf8(c.wordAfter)) << c.word << " " << c.state << " → " << c.to;
        EXPECT_EQ(stored(no), QString::fromUtf8(c.to) + QStringLiteral(" 5"));
    }
    // Room 0101 is the first case. F120_05 keeps the operator code given to MarkRoom.
    EXPECT_EQ(scalarOf(QStringLiteral("select F120_05 from QJZTK where F120_01='0101'")).toString().trimmed(),
              QStringLiteral("1001"));
}

// The housekeeper's board was read before another write: the mark is refused with nothing written, also
// when the state came back to the word seen (the revision tells it apart).
TEST_P(CleanStateTest, AMarkFromAStateNoLongerThereWritesNothing) {
    // No state row is written, so the Clean state seen next is what an occupied room without a row
    // reads as.
    room(QStringLiteral("0101"), RoomStatusWord::Occupied);
    const SeenCleanState before = seen(QStringLiteral("0101"));
    EXPECT_EQ(before.state, CleanWord::Clean);
    // Marked dirty and clean again elsewhere: the same word, another revision.
    ASSERT_TRUE(MarkRoom(db, QStringLiteral("0101"), before, CleanWord::Dirty, QStringLiteral("2"), kAt));
    ASSERT_TRUE(MarkRoom(db, QStringLiteral("0101"), seen(QStringLiteral("0101")), CleanWord::Clean,
                         QStringLiteral("2"), kAt));
    const QString after = contents();
    EXPECT_FALSE(
        MarkRoom(dm->DBConn, QStringLiteral("0101"), before, CleanWord::Cleaned, QStringLiteral("1"), kAt));
    EXPECT_EQ(contents(), after);
    // A vacant room another workstation made dirty: the word it took stays too.
    room(QStringLiteral("0102"), RoomStatusWord::Vacant);
    const SeenCleanState clean = seen(QStringLiteral("0102"));
    // The mark through db also moved the vacant room's word, as the line after the next refused
    // mark checks.
    ASSERT_TRUE(MarkRoom(db, QStringLiteral("0102"), clean, CleanWord::Dirty, QStringLiteral("2"), kAt));
    EXPECT_FALSE(
        MarkRoom(dm->DBConn, QStringLiteral("0102"), clean, CleanWord::Inspected, QStringLiteral("1"), kAt));
    EXPECT_EQ(word(QStringLiteral("0102")), RoomStatusWord::Cleaning);
    // A room that doesn't exist is refused with false, not with an exception.
    EXPECT_FALSE(
        MarkRoom(dm->DBConn, QStringLiteral("0999"), {}, CleanWord::Clean, QStringLiteral("1"), kAt));
    // The target here is a room status word rather than a clean state, and MarkRoom rejects it
    // with Error.
    EXPECT_THROW(MarkRoom(dm->DBConn, QStringLiteral("0101"), seen(QStringLiteral("0101")),
                          QStringLiteral("打扫中"), QStringLiteral("1"), kAt),
                 Error);
    // Every refusal above, and the throw, left no transaction open on the module's connection.
    EXPECT_EQ(dm->DBConn.transactionDepth(), 0);
}

TEST_P(CleanStateTest, AFaultAtAnyStatementOfAMarkLeavesRoomAndStateAsTheyWere) {
    // The Cleaning word and no row make the room read as dirty. The mark must create the row as
    // well as write the state.
    room(QStringLiteral("0101"), RoomStatusWord::Cleaning); // no row yet: the mark gives it one
    const SeenCleanState dirty = seen(QStringLiteral("0101"));
    // Reruns the mark with a fault at each of its statements in turn, comparing contents() with
    // its value before. It returns how many faults it placed.
    const int faults = faultAtEachStatement(
        [&] {
            return MarkRoom(dm->DBConn, QStringLiteral("0101"), dirty, CleanWord::Inspected,
                            QStringLiteral("1"), kAt);
        },
        [&] { return contents(); });
    EXPECT_GE(faults, 4) << "the room, its state row, the state and the word";
    // Refused at its commit: nothing written either.
    const SeenCleanState inspected = seen(QStringLiteral("0101"));
    const QString before = contents();
    // Makes only the next commit fail. The mark throws DbError, and both the state row and the
    // word keep the committed values.
    dm->DBConn.failNextCommits(1);
    EXPECT_THROW(
        MarkRoom(dm->DBConn, QStringLiteral("0101"), inspected, CleanWord::Dirty, QStringLiteral("1"), kAt),
        platform::DbError);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(word(QStringLiteral("0101")), RoomStatusWord::Vacant);
    EXPECT_EQ(stored(QStringLiteral("0101")), QStringLiteral("已检查 1"));
}

// The night audit: every room with an open check-in becomes dirty, counted once; vacant rooms and rooms
// whose guest has left stay as they are, and no word changes.
TEST_P(CleanStateTest, TheNightAuditMakesEveryOccupiedRoomDirty) {
    room(QStringLiteral("0101"), RoomStatusWord::Occupied);
    room(QStringLiteral("0102"), RoomStatusWord::Occupied);
    room(QStringLiteral("0103"), RoomStatusWord::Occupied);
    room(QStringLiteral("0104"), RoomStatusWord::Vacant);
    room(QStringLiteral("0105"), RoomStatusWord::Vacant);
    setState(QStringLiteral("0101"), CleanWord::Inspected, 2);
    setState(QStringLiteral("0102"), CleanWord::Dirty, 3);
    // 0103 has no row yet.
    stay(QStringLiteral("00000001"), QStringLiteral("0101"), QStringLiteral("张三"));
    stay(QStringLiteral("00000002"), QStringLiteral("0102"), QStringLiteral("李四"));
    stay(QStringLiteral("00000003"), QStringLiteral("0103"), QStringLiteral("王五"));
    stay(QStringLiteral("00000004"), QStringLiteral("0105"), QStringLiteral("赵六"), false);
    const QString wordsBefore = rowsOf({"select F103_01, F103_04 from FJK order by F103_01"});
    // Returns 2, for 0101 moving from inspected and 0103 getting a new row. 0102 is already dirty,
    // 0104 has no stay, and 0105's stay is written closed.
    EXPECT_EQ(MakeOccupiedRoomsDirty(dm->DBConn, QStringLiteral("1001"), kAt), 2);
    // An existing row goes from revision 2 to 3, while a new row like 0103's starts at 1.
    EXPECT_EQ(stored(QStringLiteral("0101")), QStringLiteral("脏 3"));
    EXPECT_EQ(stored(QStringLiteral("0102")), QStringLiteral("脏 3")); // already dirty: not written
    EXPECT_EQ(stored(QStringLiteral("0103")), QStringLiteral("脏 1"));
    // Rooms left without a row still read as Clean through CleanStateOf.
    EXPECT_EQ(CleanStateOf(db, QStringLiteral("0104")), CleanWord::Clean);
    EXPECT_EQ(CleanStateOf(db, QStringLiteral("0105")), CleanWord::Clean);
    EXPECT_EQ(rowsOf({"select F103_01, F103_04 from FJK order by F103_01"}), wordsBefore);
    // A second audit finds every occupied room already dirty and counts nothing.
    EXPECT_EQ(MakeOccupiedRoomsDirty(dm->DBConn, QStringLiteral("1001"), kAt), 0);
}

// Inside the close's transaction: a fault at any of its statements leaves every room as it was.
TEST_P(CleanStateTest, AFaultAtAnyStatementOfTheNightAuditsPartLeavesTheRoomsAsTheyWere) {
    room(QStringLiteral("0101"), RoomStatusWord::Occupied);
    room(QStringLiteral("0102"), RoomStatusWord::Occupied);
    setState(QStringLiteral("0101"), CleanWord::Inspected, 2);
    stay(QStringLiteral("00000001"), QStringLiteral("0101"), QStringLiteral("张三"));
    stay(QStringLiteral("00000002"), QStringLiteral("0102"), QStringLiteral("李四"));
    const int faults = faultAtEachStatement(
        [&] {
            // The audit runs inside a transaction owned by the caller, as the close does. A fault
            // anywhere rolls back every room's change together.
            platform::Transaction close(dm->DBConn);
            EXPECT_EQ(MakeOccupiedRoomsDirty(dm->DBConn, QStringLiteral("1001"), kAt), 2);
            close.commit();
            return true;
        },
        [&] { return contents(); });
    EXPECT_GE(faults, 2) << "the rows given, the rooms made dirty";
    EXPECT_EQ(stored(QStringLiteral("0101")), QStringLiteral("脏 3"));
    // After the last, complete run, 0102 has a new dirty row at revision 1 next to 0101's raised
    // revision.
    EXPECT_EQ(stored(QStringLiteral("0102")), QStringLiteral("脏 1"));
}

// "改变房间状态": the word the operator chose and the clean state agree afterwards.
TEST_P(CleanStateTest, AWordSetByHandCarriesTheCleanStateWithIt) {
    // Each case is the state before, the word the operator chose, and the state expected
    // afterwards.
    struct Case {
        const char *state, *word, *after;
    };
    const Case cases[] = {
        {"脏", "空房间", "干净"}, {"已打扫待查", "空房间", "干净"}, {"已检查", "空房间", "已检查"},
        {"干净", "打扫中", "脏"}, {"已检查", "打扫中", "脏"},       {"已打扫待查", "打扫中", "已打扫待查"},
        {"脏", "修理中", "脏"},   {"干净", "入住房", "干净"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString no = QStringLiteral("02%1").arg(++n, 2, 10, QLatin1Char('0'));
        room(no, RoomStatusWord::Occupied);
        // FollowStatusWord is passed no seen state, so it overwrites whatever row is there, unlike
        // MarkRoom.
        setState(no, QString::fromUtf8(c.state));
        FollowStatusWord(dm->DBConn, no, QString::fromUtf8(c.word), QStringLiteral("1001"));
        EXPECT_EQ(CleanStateOf(db, no), QString::fromUtf8(c.after)) << c.state << " + " << c.word;
    }
}

// The check-in asks before a room that is not clean; a room without a row reads as its word says.
TEST_P(CleanStateTest, TheCheckInAsksOnlyForARoomThatIsNotClean) {
    room(QStringLiteral("0101"), RoomStatusWord::Reserved);
    room(QStringLiteral("0102"), RoomStatusWord::Reserved);
    room(QStringLiteral("0103"), RoomStatusWord::Cleaning);
    room(QStringLiteral("0104"), RoomStatusWord::Vacant);
    // 0101 has a not-yet-inspected state, so the question names that state in parentheses. 0102 is
    // inspected, so the answer is an empty string, meaning no question.
    setState(QStringLiteral("0101"), CleanWord::Cleaned);
    setState(QStringLiteral("0102"), CleanWord::Inspected);
    EXPECT_EQ(NotCleanQuestion(dm->DBConn, QStringLiteral("0101")),
              QStringLiteral("房间0101尚未打扫干净(已打扫待查),仍然入住吗?"));
    EXPECT_EQ(NotCleanQuestion(dm->DBConn, QStringLiteral("0102")), QString());
    // 0103 has no row, so its Cleaning word makes it read as dirty and the question is asked.
    EXPECT_EQ(NotCleanQuestion(dm->DBConn, QStringLiteral("0103")),
              QStringLiteral("房间0103尚未打扫干净(脏),仍然入住吗?"));
    EXPECT_EQ(NotCleanQuestion(dm->DBConn, QStringLiteral("0104")), QString());
    // An unknown room gets no question rather than an error.
    EXPECT_EQ(NotCleanQuestion(dm->DBConn, QStringLiteral("0999")), QString());
}

// The board: floors in their order, what each room is today and who is in it or due, and the day's
// cleaning list (rooms not clean and every room with a guest in it).
TEST_P(CleanStateTest, TheBoardShowsEachRoomsDayAndTheCleaningList) {
    const QDate today = kAt.date();
    // 0201 is inserted first but is listed last. The board orders by floor and then by room, not
    // by insertion.
    room(QStringLiteral("0201"), RoomStatusWord::Occupied, QStringLiteral("二楼"));
    room(QStringLiteral("0102"), RoomStatusWord::Occupied);
    room(QStringLiteral("0101"), RoomStatusWord::Cleaning);
    room(QStringLiteral("0103"), RoomStatusWord::Vacant);
    room(QStringLiteral("0104"), RoomStatusWord::Reserved);
    room(QStringLiteral("0105"), RoomStatusWord::Vacant);
    stay(QStringLiteral("00000001"), QStringLiteral("0201"), QStringLiteral("张三"));
    // Nights yesterday and today make 0201 show 住 with its guest.
    night(QStringLiteral("0201"), today.addDays(-1), NightKind::Stay, QStringLiteral("00000001"));
    night(QStringLiteral("0201"), today, NightKind::Stay, QStringLiteral("00000001"));
    stay(QStringLiteral("00000002"), QStringLiteral("0102"), QStringLiteral("李四"));
    // 0102 holds only yesterday's night, so it shows 今离 for today.
    night(QStringLiteral("0102"), today.addDays(-1), NightKind::Stay, QStringLiteral("00000002"));
    // A reservation row plus a Reservation night today make 0104 show 今到 with that row's guest.
    run(QStringLiteral("insert into KRYDK (F106_01, F106_03, F106_04, F106_11, F106_13) "
                       "values ('00000007', '0104', '王五', :t, '否')"),
        {{QStringLiteral("t"), kAt}});
    night(QStringLiteral("0104"), today, NightKind::Reservation, QStringLiteral("00000007"));
    // A booking arriving today with today's Booking night gives 0103 今到 and the booking's guest.
    run(QStringLiteral("insert into YDDK (F109_01, F109_02, F109_03, F109_04, F109_10, F109_11, F109_13) "
                       "values ('00000009', '0103', :a, '赵六', :d, '预订', :t)"),
        {{QStringLiteral("a"), today}, {QStringLiteral("d"), today.addDays(2)}, {QStringLiteral("t"), kAt}});
    night(QStringLiteral("0103"), today, NightKind::Booking, QStringLiteral("00000009"));
    // A night held only for tomorrow leaves 0105 shown as 空 with an empty guest, hence the doubled
    // space in its line.
    night(QStringLiteral("0105"), today.addDays(1), NightKind::Booking, QStringLiteral("00000009"));
    setState(QStringLiteral("0201"), CleanWord::Inspected);
    const QList<BoardRoom> board = ReadBoard(dm->DBConn, today);
    QStringList shown;
    for (const BoardRoom &r : board)
        shown << QStringList{r.floor, r.room, r.occupancy, r.guest, r.clean.state}.join(QLatin1Char(' '));
    EXPECT_EQ(shown,
              QStringList({"一楼 0101 空  脏", "一楼 0102 今离 李四 干净", "一楼 0103 今到 赵六 干净",
                           "一楼 0104 今到 王五 干净", "一楼 0105 空  干净", "二楼 0201 住 张三 已检查"}));
    QStringList listed;
    // The list has 0101 because it is not clean, and 0102 and 0201 because each has a guest in it.
    // The arrivals 0103 and 0104 are clean and not yet occupied, so they are left out.
    for (const BoardRoom &r : CleaningList(board))
        listed << r.room;
    EXPECT_EQ(listed, QStringList({"0101", "0102", "0201"}));
}

// A database of an earlier version: start-up gives every room its state from its word, once.
TEST_P(CleanStateTest, StartUpBringsTheRoomsOfAnOlderDatabaseOver) {
    room(QStringLiteral("0101"), RoomStatusWord::Cleaning);
    room(QStringLiteral("0102"), RoomStatusWord::Vacant);
    room(QStringLiteral("0103"), RoomStatusWord::Occupied);
    room(QStringLiteral("0104"), RoomStatusWord::Repair);
    run(QStringLiteral("drop table QJZTK"));
    // Both connections drop what they remember of the schemas, so neither goes on assuming the
    // dropped state table exists.
    dm->DBConn.forgetSchemas();
    db.forgetSchemas();
    CompleteDatabase(dm->DBConn);
    // Only the Cleaning word starts dirty. Every other word starts clean, and all rows start at
    // revision 0.
    EXPECT_EQ(rowsOf({"select F120_01, F120_02, F120_03 from QJZTK order by F120_01"}),
              QStringLiteral("0101|脏|0|\n0102|干净|0|\n0103|干净|0|\n0104|干净|0|\n"));
    // A second workstation starting afterwards finds it done and changes nothing.
    ASSERT_TRUE(MarkRoom(dm->DBConn, QStringLiteral("0101"), seen(QStringLiteral("0101")), CleanWord::Cleaned,
                         QStringLiteral("1"), kAt));
    const QString before = contents();
    CompleteDatabase(db);
    EXPECT_EQ(contents(), before);
}

} // namespace

// Registers the parameterised cases, so each TEST_P above runs on every engine the macro supplies.
LUMVARD_ON_BOTH_ENGINES(CleanStateTest);
