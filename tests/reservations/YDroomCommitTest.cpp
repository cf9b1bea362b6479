// A reservation whose final commit is refused is written by the next "预定", not silently lost.
#include "reservations/ReservationFixture.h"
#include "support/WindowFixture.h"

#include "reservations/YDroom.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

using namespace lumvard;
using lumvard::reservations::TFYDroom;

namespace {

// The generic window fixture over the reservation data supplies openWindow, pick, w and dm.
class YDroomCommitTest : public test::WindowFixture<test::ReservationFixture, TFYDroom> {};

TEST_P(YDroomCommitTest, ASaveWhoseCommitWasRefusedIsWrittenByTheNextSave) {
    openWindow();
    pick(QStringLiteral("0101"));
    // Enters and leaves the rate field so the actual price is computed before the save.
    w->DB10616->setFocus();
    w->DB10608->setFocus();
    settle();
    w->DB10608->setText(QStringLiteral("100"));
    w->DB10604->setText(QStringLiteral("张三"));
    w->DB10606->setText(QStringLiteral("110101199001011234"));
    w->DB10607->setText(QStringLiteral("北京市东城区"));
    w->DB10609->setText(QStringLiteral("13800138000"));

    // Makes the data module's next commit fail once; the second save commits normally.
    dm->DBConn.failNextCommits(1);
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("客房预定信息正确吗?"), true);
        m.expectErrorBox(QStringLiteral("提交事务失败"));
        w->BDJ->click();
    }
    // The refused commit leaves no row and the room still vacant.
    EXPECT_EQ(reservationCount(), 0);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("空房间"));

    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("客房预定信息正确吗?"), true);
        m.expectInfo(QStringLiteral("客房预定成功!"));
        w->BDJ->click();
    }
    // The second save, from the same screen, writes one row and reserves the room.
    EXPECT_EQ(reservationCount(), 1);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("预定房"));
    EXPECT_EQ(scalarOf(QStringLiteral("select F106_04 from KRYDK"), {}).toString(), QStringLiteral("张三"));
}

LUMVARD_ON_BOTH_ENGINES(YDroomCommitTest);

} // namespace
