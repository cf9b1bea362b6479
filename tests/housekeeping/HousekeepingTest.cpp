// "客房清洁": the board by floor with each room's day and clean state, marks written from what the board
// showed (a floor marks its rooms; a room changed meanwhile is named and left), the board's right checked
// where the mark is written, a checkout's room shown dirty, and the day's cleaning list on paper.
#include "frontdesk/FrontDeskFixture.h"
#include "support/WindowFixture.h"

#include "data/calendar/RoomNights.h"
#include "data/housekeeping/CleanMarks.h"
#include "data/housekeeping/CleanState.h"
#include "data/stays/Checkout.h"
#include "data/stays/FrontDesk.h"
#include "housekeeping/CleaningListPrint.h"
#include "housekeeping/Housekeeping.h"
#include "platform/gui/BandedReport.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

using namespace lumvard;
using lumvard::housekeeping::TFHousekeeping;
namespace hk = lumvard::housekeeping;

namespace {

class HousekeepingTest : public test::WindowFixture<test::FrontDeskFixture, TFHousekeeping> {
protected:
    HousekeepingTest() { startAt = QDateTime(QDate(2024, 5, 2), QTime(9, 30)); }
    void SetUp() override {
        WindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(test::CreateTables(
            *dm, engine(), {QStringLiteral("CZYK"), QStringLiteral("LCK"), QStringLiteral("YDDK")}));
        int code = 1;
        for (const char *floor : {"一楼", "二楼", "三楼"})
            workstation2(QStringLiteral("insert into LCK (F101_01, F101_02) values (:c, :n)"),
                         {{QStringLiteral("c"), QString::number(code++).rightJustified(3, QLatin1Char('0'))},
                          {QStringLiteral("n"), QString::fromUtf8(floor)}});
        workstation2(QStringLiteral("insert into CZYK (F107_01, F107_02, F107_04) values (1001, '张三', "
                                    "'客房管理;客房清洁;')"));
        AppContext().OperatorId = 1001;
        AppContext().OperatorName = QStringLiteral("张三");
        // The guest in 0202 stays on; 0301's is due to leave today.
        otherCheckIn(QStringLiteral("00000001"), QStringLiteral("0202"), startAt.addDays(-1), 380, 400, 780);
        night("0202", startAt.date().addDays(-1), "00000001");
        night("0202", startAt.date(), "00000001");
        otherCheckIn(QStringLiteral("00000002"), QStringLiteral("0301"), startAt.addDays(-1), 150, 200, 350);
        night("0301", startAt.date().addDays(-1), "00000002");
    }
    void night(const char *room, const QDate &day, const char *holder) {
        workstation2(
            QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values (:r, :n, :k, :h)"),
            {{QStringLiteral("r"), QString::fromLatin1(room)},
             {QStringLiteral("n"), NightText(day)},
             {QStringLiteral("k"), NightKind::Stay},
             {QStringLiteral("h"), QString::fromLatin1(holder)}});
    }
    // The tree as shown: "floor: room occupancy guest state" per room.
    QStringList shown() {
        QStringList out;
        for (int f = 0; f < w->RoomTree->topLevelItemCount(); ++f) {
            const QTreeWidgetItem *floor = w->RoomTree->topLevelItem(f);
            for (int i = 0; i < floor->childCount(); ++i) {
                const QTreeWidgetItem *r = floor->child(i);
                out << QStringLiteral("%1: %2 %3 %4 %5")
                           .arg(floor->text(0), r->text(TFHousekeeping::ColRoom),
                                r->text(TFHousekeeping::ColOccupancy), r->text(TFHousekeeping::ColGuest),
                                r->text(TFHousekeeping::ColClean))
                           .trimmed();
            }
        }
        return out;
    }
    QString state(const char *room) { return hk::CleanStateOf(db, QString::fromLatin1(room)); }
    void mark(const QStringList &rooms, const QString &to) {
        w->selectRooms(rooms);
        w->CBClean->setCurrentText(to);
        w->BMark->click();
    }
};

TEST_P(HousekeepingTest, TheBoardListsTheRoomsByFloorWithTheirDay) {
    openWindow();
    EXPECT_EQ(shown(), QStringList({"一楼: 0101 空  干净", "一楼: 0102 空  干净", "一楼: 0103 空  干净",
                                    "二楼: 0201 空  干净", "二楼: 0202 住 王五 干净",
                                    "三楼: 0301 今离 王五 干净", "三楼: 0302 空  干净"}));
    EXPECT_EQ(w->LCount->text(), QStringLiteral("需打扫2间")); // the two rooms with a guest
}

// The housekeeper marks what the board shows: the vacant rooms' words follow, a floor stands for its
// rooms, and a room another workstation marked meanwhile is named and left as that one left it.
TEST_P(HousekeepingTest, MarksAreWrittenFromTheBoardAndARoomChangedMeanwhileIsNamed) {
    openWindow();
    mark({QStringLiteral("0101"), QStringLiteral("0102")}, hk::CleanWord::Dirty);
    EXPECT_EQ(state("0101"), hk::CleanWord::Dirty);
    EXPECT_EQ(roomStatus(QStringLiteral("0102")), QStringLiteral("打扫中"));
    EXPECT_EQ(shown().first(), QStringLiteral("一楼: 0101 空  脏"));
    // Another workstation finishes 0101 after this board was read.
    ASSERT_TRUE(hk::MarkRoom(db, QStringLiteral("0101"), {hk::CleanWord::Dirty, 1}, hk::CleanWord::Cleaned,
                             QStringLiteral("1002"), Now()));
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("房间0101的清洁状态已改变,请刷新后重新标记!"));
        mark({QStringLiteral("0101"), QStringLiteral("0102")}, hk::CleanWord::Inspected);
    }
    EXPECT_EQ(state("0101"), hk::CleanWord::Cleaned);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("打扫中"));
    EXPECT_EQ(state("0102"), hk::CleanWord::Inspected);
    EXPECT_EQ(roomStatus(QStringLiteral("0102")), QStringLiteral("空房间"));
    // The board shows what is there now; marking the floor marks its rooms.
    EXPECT_EQ(shown().first(), QStringLiteral("一楼: 0101 空  已打扫待查"));
    w->selectRooms({});
    for (int f = 0; f < w->RoomTree->topLevelItemCount(); ++f)
        if (w->RoomTree->topLevelItem(f)->text(0) == QStringLiteral("二楼"))
            w->RoomTree->topLevelItem(f)->setSelected(true);
    w->CBClean->setCurrentText(hk::CleanWord::Dirty);
    w->BMark->click();
    EXPECT_EQ(state("0201"), hk::CleanWord::Dirty);
    EXPECT_EQ(state("0202"), hk::CleanWord::Dirty);
    EXPECT_EQ(roomStatus(QStringLiteral("0202")), QStringLiteral("入住房"));
    EXPECT_EQ(state("0301"), hk::CleanWord::Clean);
}

// The right is read where the mark is written: taken away after the board opened, nothing is marked.
TEST_P(HousekeepingTest, AMarkNeedsTheBoardsRightAtTheMoment) {
    openWindow();
    workstation2(QStringLiteral("update CZYK set F107_04='客房管理;' where F107_01=1001"));
    {
        test::ScriptedMessages m;
        m.expectWarning(QStringLiteral("您没有客房清洁的权限!"));
        mark({QStringLiteral("0101")}, hk::CleanWord::Dirty);
    }
    EXPECT_EQ(state("0101"), hk::CleanWord::Clean);
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from QJZTK")).toInt(), 0);
    // With the right back, a mark still needs rooms chosen.
    workstation2(QStringLiteral("update CZYK set F107_04='客房管理;客房清洁;' where F107_01=1001"));
    w->selectRooms({});
    clickExpectingInfo(w->BMark, QStringLiteral("请先选择要标记的客房!"));
}

// The guest of 0301 checks out: the board, read again, shows the room dirty and on the day's list.
TEST_P(HousekeepingTest, ACheckedOutRoomShowsDirtyOnTheBoardAndTheCleaningList) {
    openWindow();
    Settlement s;
    s.number = NextSettlementNumber(*dm);
    s.room = QStringLiteral("0301");
    s.category = QStringLiteral("标准间");
    s.price = 150;
    s.days = 1;
    s.charge = 150;
    s.operatorCode = QStringLiteral("1001");
    s.cashierTime = Now();
    s.settledOn = Today();
    CheckoutPayment pay;
    pay.seen = ReadStayAccount(dm->DBConn, QStringLiteral("00000002"));
    pay.collectMethod = QStringLiteral("现金");
    ASSERT_TRUE(SettleStay(*dm, QStringLiteral("00000002"), s, pay));
    w->BRefresh->click();
    EXPECT_TRUE(shown().contains(QStringLiteral("三楼: 0301 空  脏"))) << shown().join(u',').toStdString();
    mark({QStringLiteral("0102")}, hk::CleanWord::Inspected); // clean: not on the list
    platform::ScopedPreviewCapture capture;
    w->BPrint->click();
    ASSERT_EQ(capture.count(), 1);
    const platform::LaidOutReport &list = capture.last();
    EXPECT_EQ(list.title, QStringLiteral("客房清洁单"));
    QStringList lines;
    for (const platform::PlacedItem &item : list.pages.first().items)
        if (item.band == platform::ReportBand::Detail && !item.text.isEmpty() &&
            item.name != QLatin1String("done"))
            lines << item.text;
    EXPECT_EQ(lines, QStringList({"二楼", "0202", "套房", "住", "王五", "干净", "三楼", "0301", "标准间",
                                  "空", "脏"}));
    ASSERT_NE(list.byName(QStringLiteral("QRDay")), nullptr);
    EXPECT_EQ(list.byName(QStringLiteral("QRDay"))->text, QStringLiteral("2024年5月2日"));
    EXPECT_EQ(list.byName(QStringLiteral("QRCount"))->text, QStringLiteral("共2间"));
}

// A list longer than a page: every page carries the title, the day and the column titles, each floor's
// line comes before its rooms, and the pages are numbered.
TEST(CleaningListReportTest, EveryPageCarriesItsHeadingAndEachFloorItsLine) {
    QList<hk::BoardRoom> rooms;
    for (int floor = 1; floor <= 4; ++floor)
        for (int n = 1; n <= 12; ++n) {
            hk::BoardRoom r;
            r.floor = QStringLiteral("%1楼").arg(floor);
            r.room =
                QStringLiteral("%1%2").arg(floor, 2, 10, QLatin1Char('0')).arg(n, 2, 10, QLatin1Char('0'));
            r.occupancy = hk::Occupancy::Occupied;
            r.clean.state = hk::CleanWord::Dirty;
            rooms << r;
        }
    hk::CleaningListReport report(rooms, QDate(2024, 5, 2));
    const platform::LaidOutReport laid = report.layout();
    ASSERT_GE(laid.pages.size(), 2);
    QStringList order;
    for (int p = 0; p < laid.pages.size(); ++p) {
        QStringList texts;
        for (const platform::PlacedItem &item : laid.pages[p].items) {
            texts << item.text;
            if (item.name == QLatin1String("floor") && !item.text.isEmpty()) order << item.text;
            if (item.name == QLatin1String("room") && !item.text.isEmpty()) order << item.text;
        }
        SCOPED_TRACE(p);
        for (const char *heading : {"客房清洁单", "2024年5月2日", "房间号", "清洁状态", "完成"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(heading))) << heading;
        EXPECT_TRUE(texts.contains(QStringLiteral("第%1页 共%2页").arg(p + 1).arg(laid.pages.size())));
    }
    ASSERT_EQ(order.size(), 4 + 48);
    EXPECT_EQ(order.indexOf(QStringLiteral("2楼")), 13);
    EXPECT_EQ(order.at(14), QStringLiteral("0201"));
    EXPECT_EQ(laid.byName(QStringLiteral("QRCount"))->text, QStringLiteral("共48间"));
}

} // namespace

LUMVARD_ON_BOTH_ENGINES(HousekeepingTest);
