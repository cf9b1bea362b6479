// "换房": an open stay moves to another room from today on, with its row, both rooms, its nights and
// the change log in one transaction, and nothing written when anything is not as it was seen.
#include "data/stays/RoomChange.h"

#include "data/audit/DayTotals.h"
#include "data/calendar/AdvanceBookings.h"
#include "data/stays/FrontDesk.h"
#include "foundation/Clock.h"
#include "support/DataModuleTest.h"

#include <QSqlRecord>

using namespace lumvard;

namespace {

const QDate kDay(2026, 12, 14);

class RoomChangeTest : public test::DataModuleTest {
protected:
    ScopedClock clock{QDateTime(kDay, QTime(10, 0))};

    void SetUp() override {
        test::DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("FJK"), QStringLiteral("RZK"), QStringLiteral("KRXFK"),
                  QStringLiteral("KRYDK"), QStringLiteral("YDDK"), QStringLiteral("JLXGK")});
        if (HasFatalFailure()) return;
        run(QStringLiteral(
            "insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) values "
            "('0201', '标准间', '二楼', '空房间', 200), ('0301', '套房', '三楼', '空房间', 388.88), "
            "('0302', '套房', '三楼', '空房间', 388.88)"));
        CheckIn c;
        c.number = NextCheckInNumber(*dm);
        c.room = QStringLiteral("0201");
        c.category = QStringLiteral("标准间");
        c.standardPrice = 200;
        c.rate = 0.9;
        c.actualPrice = 180;
        c.deposit = 500;
        c.guest = QStringLiteral("张三");
        c.operatorCode = QStringLiteral("1001");
        c.checkedInAt = QDateTime(kDay.addDays(-2), QTime(15, 0));
        c.plannedDeparture = kDay.addDays(2);
        ASSERT_TRUE(RegisterCheckIn(*dm, c));
        stay = c.number;
    }
    RoomChange change(const char *to, bool newPrice = false) {
        return {stay,     QStringLiteral("0201"), QString::fromLatin1(to),
                newPrice, QStringLiteral("1002"), QDateTime(kDay, QTime(10, 0))};
    }
    QStringList rows(const char *sql) {
        QStringList out;
        QSqlQuery q = db.run(QString::fromUtf8(sql));
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.record().count(); ++c) {
                const QVariant v = q.value(c);
                cells << (v.metaType().id() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                                                                : v.toString().left(10));
            }
            out << cells.join(QLatin1Char(' '));
        }
        q.finish();
        return out;
    }
    QString everything() {
        return (rows("select * from RZK") +
                rows("select F110_01, F110_02, F110_03, F110_04 from FJRQK order by "
                     "F110_02, F110_01") +
                rows("select F103_01, F103_04 from FJK order by F103_01") +
                rows("select F120_01, F120_02, F120_03 from QJZTK order by F120_01") +
                rows("select count(*) from JLXGK"))
            .join(QLatin1Char('\n'));
    }
    QString stay;
};

TEST_P(RoomChangeTest, TheStayMovesFromTodayOnWithItsRoomsNightsAndChangeLog) {
    struct Case {
        bool newPrice;
        QString prices; // F104_03 F104_04 F104_06 F104_08 after
        QStringList logged;
    };
    const Case cases[] = {
        {false, "套房 200 180 680", {"F104_02 0201 0301", "F104_03 标准间 套房"}},
        {true,
         "套房 388.88 349.99 849.99",
         {"F104_02 0201 0301", "F104_03 标准间 套房", "F104_04 200.00 388.88", "F104_06 180.00 349.99",
          "F104_08 680.00 849.99"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.newPrice);
        if (c.newPrice) { // back to the first room, as it was
            run(QStringLiteral("delete from JLXGK"));
            run(QStringLiteral("update RZK set F104_02='0201', F104_03='标准间', F104_04=200, F104_06=180, "
                               "F104_08=680"));
            run(QStringLiteral("update FJK set F103_04='空房间' where F103_01<>'0201'"));
            run(QStringLiteral("update FJK set F103_04='入住房' where F103_01='0201'"));
            run(QStringLiteral("update FJRQK set F110_01='0201'"));
        }
        ASSERT_TRUE(ChangeStayRoom(dm->DBConn, change("0301", c.newPrice)));
        EXPECT_EQ(rows("select F104_02, F104_03, F104_04, F104_06, F104_08 from RZK"),
                  QStringList({QStringLiteral("0301 ") + c.prices}));
        EXPECT_EQ(rows("select F103_01, F103_04 from FJK order by F103_01"),
                  QStringList({"0201 打扫中", "0301 入住房", "0302 空房间"}));
        // The guest left the old room: it waits for its clean, as "打扫中" says.
        EXPECT_EQ(rows("select F120_01, F120_02 from QJZTK where F120_02<>'干净' order by F120_01"),
                  QStringList({"0201 脏"}));
        // The nights before today were slept in the old room; today's and tomorrow's move.
        EXPECT_EQ(rows("select F110_01, F110_02 from FJRQK order by F110_02"),
                  QStringList({"0201 2026-12-12", "0201 2026-12-13", "0301 2026-12-14", "0301 2026-12-15"}));
        EXPECT_EQ(rows("select F108_04, F108_05, F108_03 from JLXGK group by F108_04, F108_05, F108_03"),
                  QStringList({"RZK " + stay + " 1002"}));
        QStringList logged;
        for (const QString &row : rows("select F108_07, F108_08, F108_09 from JLXGK order by F108_01"))
            logged << row;
        EXPECT_EQ(logged, c.logged);
    }
}

// The change log names the move as a move, and the day's report, which lists the day's corrections, does
// not count it among them; a journal editor's change of the same day stays listed.
TEST_P(RoomChangeTest, TheMoveIsLoggedAsAMoveAndTheDaysReportListsNoCorrectionForIt) {
    ASSERT_TRUE(ChangeStayRoom(dm->DBConn, change("0301", true)));
    EXPECT_EQ(rows("select F108_06, count(*) from JLXGK group by F108_06"), QStringList({"换房 5"}));
    run(QStringLiteral("insert into JLXGK (F108_01, F108_02, F108_03, F108_04, F108_05, F108_06, F108_07, "
                       "F108_08, F108_09) values (99, '2026-12-14 11:00:00', '1001', 'RZK', :stay, '修改', "
                       "'F104_09', '张三', '张山')"),
        {{QStringLiteral("stay"), stay}});
    const QList<CorrectionLine> lines =
        DayCorrections(db, kDay, QDateTime(kDay, QTime(0, 0)), QDateTime(kDay.addDays(1), QTime(0, 0)));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].what, QStringLiteral("修改 RZK %1 F104_09").arg(stay));
    EXPECT_EQ(lines[0].detail, QStringLiteral("张三改为张山"));
}

TEST_P(RoomChangeTest, NothingIsWrittenWhenTheStateSeenIsGone) {
    const QString before = everything();
    // A booking of the new room tomorrow is refused by name.
    Booking b;
    b.room = QStringLiteral("0302");
    b.arrival = kDay.addDays(1);
    b.departure = kDay.addDays(3);
    b.guest = QStringLiteral("王五");
    b.madeAt = QDateTime(kDay, QTime(9, 0));
    QList<Booking> one{b};
    MakeBookings(*dm, one);
    const QString withBooking = everything();
    try {
        ChangeStayRoom(dm->DBConn, change("0302"));
        ADD_FAILURE() << "a held night was not refused";
    } catch (const NightTaken &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("房间0302在12-15已被预订(%1 王五),请另选房间或日期!").arg(one[0].number));
    }
    EXPECT_EQ(everything(), withBooking);
    CancelBooking(dm->DBConn, one[0].number);
    run(QStringLiteral("delete from YDDK"));
    ASSERT_EQ(everything(), before);

    const std::pair<const char *, const char *> meanwhile[] = {
        {"the new room was taken", "update FJK set F103_04='入住房' where F103_01='0301'"},
        {"the stay was settled", "update RZK set F104_16='是'"},
        {"the stay moved elsewhere", "update RZK set F104_02='0302'"},
        {"the old room was changed", "update FJK set F103_04='修理中' where F103_01='0201'"},
    };
    for (const auto &[what, sql] : meanwhile) {
        SCOPED_TRACE(what);
        run(QString::fromUtf8(sql));
        const QString seen = everything();
        EXPECT_FALSE(ChangeStayRoom(dm->DBConn, change("0301")));
        EXPECT_EQ(everything(), seen);
        // Back as it was for the next case.
        run(QStringLiteral("update FJK set F103_04='空房间' where F103_01<>'0201'"));
        run(QStringLiteral("update FJK set F103_04='入住房' where F103_01='0201'"));
        run(QStringLiteral("update RZK set F104_16='否', F104_02='0201'"));
    }
}

// The new room was listed free, then another workstation put a guest in it (a check-in or a move of
// another stay): the open stay there is named, not a database error; also when the room's word was
// set back to "空房间" by hand meanwhile.
TEST_P(RoomChangeTest, AGuestPutInTheNewRoomMeanwhileIsNamed) {
    CheckIn other;
    other.number = NextCheckInNumber(*dm);
    other.room = QStringLiteral("0302");
    other.category = QStringLiteral("套房");
    other.guest = QStringLiteral("李四");
    other.operatorCode = QStringLiteral("1001");
    other.checkedInAt = QDateTime(kDay, QTime(9, 0));
    other.plannedDeparture = kDay.addDays(1);
    ASSERT_TRUE(RegisterCheckIn(*dm, other));
    for (const char *word : {"入住房", "空房间"}) {
        SCOPED_TRACE(word);
        run(QStringLiteral("update FJK set F103_04=:w where F103_01='0302'"),
            {{QStringLiteral("w"), QString::fromUtf8(word)}});
        const QString seen = everything();
        try {
            ChangeStayRoom(dm->DBConn, change("0302"));
            ADD_FAILURE() << "the occupied room was not refused";
        } catch (const NightTaken &e) {
            EXPECT_EQ(
                e.message(),
                QStringLiteral("房间0302在12-14已有客人入住(%1 李四),请另选房间或日期!").arg(other.number));
        }
        EXPECT_EQ(everything(), seen);
    }
}

} // namespace

TEST_P(RoomChangeTest, AFaultAtAnyStatementOrTheCommitLeavesNothingHalfWritten) {
    faultAtEachStatement([&] { return ChangeStayRoom(dm->DBConn, change("0302", true)); },
                         [&] { return everything(); });
    // The move went through whole, once.
    EXPECT_EQ(rows("select F104_02 from RZK"), QStringList({QStringLiteral("0302")}));
    // Refused at its commit: nothing written either, and it can be done again.
    const QString before = everything();
    dm->DBConn.failNextCommits(1);
    RoomChange back = change("0301");
    back.fromRoom = QStringLiteral("0302");
    EXPECT_THROW(ChangeStayRoom(dm->DBConn, back), platform::DbError);
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(ChangeStayRoom(dm->DBConn, back));
}

LUMVARD_ON_BOTH_ENGINES(RoomChangeTest);
