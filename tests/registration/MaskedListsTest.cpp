// The journal lists show document numbers masked to an operator without "查看证件号码" and in full to
// one with it, the right read again at each "查询": 客房登记查询 (RZK), 预定查询 (KRYDK), 客房预订查询
// (YDDK) and the check-in journal's editor; the receipts print them the same way.
#include "bookings/AdvQuery.h"
#include "frontdesk/KFDJCX.h"
#include "journals/Editrzls.h"
#include "reservations/QueryYD.h"
#include "reservations/YDDJReport.h"
#include "sales/Rzdjrep.h"

#include "data/AppContext.h"
#include "foundation/Clock.h"
#include "platform/gui/DataGrid.h"
#include "support/DataModuleTest.h"
#include "support/ScriptedMessages.h"

#include <QToolButton>

namespace lumvard::test {
namespace {

// Every test starts at 2024-05-20 10:00 as operator 1001 张三, who holds only the right 前台收银. RZK,
// KRYDK and YDDK each get one seeded row with a document number, created by 1001 the day before.
class MaskedListsTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The context is cleared before and after each test, so fields set by another test do not
        // reach these windows.
        resetAppContext();
        clock = std::make_unique<ScopedClock>(QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
        AppContextRecord &ctx = AppContext();
        ctx.OperatorCode = QStringLiteral("1001");
        ctx.OperatorId = 1001;
        ctx.OperatorName = QStringLiteral("张三");
        openWith({QStringLiteral("CZYK"), QStringLiteral("RZK"), QStringLiteral("KRYDK"),
                  QStringLiteral("YDDK"), QStringLiteral("FJK"), QStringLiteral("JLXGK")});
        // If openWith failed fatally, the inserts would have no tables, so setup stops here.
        if (HasFatalFailure()) return;
        run(QStringLiteral(
            "insert into CZYK (F107_01, F107_02, F107_04) values (1001, '张三', '前台收银;')"));
        run(QStringLiteral(
            "insert into RZK (F104_01, F104_02, F104_09, F104_11, F104_14, F104_15) values "
            "('00000001', '0101', '王五', '330106199003071236', '1001', '2024-05-19 09:00:00')"));
        run(QStringLiteral("insert into KRYDK (F106_01, F106_03, F106_04, F106_06, F106_10, F106_11) values "
                           "('00000001', '0201', '赵六', 'E12345678', '1001', '2024-05-19 11:00:00')"));
        run(QStringLiteral(
            "insert into YDDK (F109_01, F109_02, F109_03, F109_10, F109_04, F109_07, F109_11, "
            "F109_12, F109_13) values ('00000001', '0301', '2024-05-20', '2024-05-21', '钱七', "
            "'440304198511205615', '预订', '1001', '2024-05-19 12:00:00')"));
    }
    void TearDown() override {
        clock.reset();
        resetAppContext();
        DataModuleTest::TearDown();
    }
    std::unique_ptr<ScopedClock> clock;
};

// Each window is queried once without the right and once after it is granted, on the same
// instance, so the second result shows the right being read at the query. The 18-digit numbers
// keep 6 leading and 4 trailing characters around 8 stars; the 9-character passport keeps 2 and 2
// around 5 stars.
TEST_P(MaskedListsTest, DocumentNumbersShowMaskedWithoutTheRightAndInFullWithIt) {
    struct Case {
        std::function<lists::QueryWindow *()> make;
        const char *field;
        const char *masked;
        const char *full;
    } cases[] = {
        {[] { return new frontdesk::TFKFDJCX; }, "F104_11", "330106********1236", "330106199003071236"},
        {[] { return new journals::TFeditrzls; }, "F104_11", "330106********1236", "330106199003071236"},
        {[] { return new reservations::TFQueryYD; }, "F106_06", "E1*****78", "E12345678"},
        {[] { return new bookings::TFAdvQuery; }, "F109_07", "440304********5615", "440304198511205615"},
    };
    for (const Case &c : cases) {
        // The previous case granted the right, so each case starts by taking it back.
        run(QStringLiteral("update CZYK set F107_04='前台收银;'"));
        // The unique_ptr deletes each window before the next case makes its own.
        std::unique_ptr<lists::QueryWindow> w(c.make());
        SCOPED_TRACE(w->objectName().toStdString());
        const QString field = QString::fromLatin1(c.field);
        w->findChild<QToolButton *>(QStringLiteral("BQuery"))->click();
        // ASSERT ends the test unless the seeded row is the only one, because the cell checks read
        // row 0.
        ASSERT_EQ(w->DBG->gridRowCount(), 1);
        EXPECT_EQ(w->DBG->cellText(0, field), QString::fromLatin1(c.masked));
        run(QStringLiteral("update CZYK set F107_04='前台收银;查看证件号码;'"));
        w->findChild<QToolButton *>(QStringLiteral("BQuery"))->click();
        EXPECT_EQ(w->DBG->cellText(0, field), QString::fromLatin1(c.full));
    }
}

// The receipts are built from open queries over all RZK and KRYDK rows. A new pair is built after
// each change of rights, so each layout shows the number as the operator in that case may see it.
TEST_P(MaskedListsTest, TheReceiptsPrintDocumentNumbersAsTheOperatorMaySeeThem) {
    platform::Query checkIn(&dm->DBConn), reservation(&dm->DBConn);
    dm->OpenSql(checkIn, QStringLiteral("Select * From RZK"));
    dm->OpenSql(reservation, QStringLiteral("Select * From KRYDK"));
    struct Case {
        const char *rights;
        const char *stay;
        const char *reserved;
    } cases[] = {
        {"前台收银;", "330106********1236", "E1*****78"},
        {"前台收银;查看证件号码;", "330106199003071236", "E12345678"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rights);
        // The rights string is bound as a parameter rather than spliced into the SQL text.
        run(QStringLiteral("update CZYK set F107_04=:r"),
            {{QStringLiteral("r"), QString::fromUtf8(c.rights)}});
        sales::TYJRep receipt(checkIn);
        EXPECT_EQ(receipt.layout().byName(QStringLiteral("F104_11"))->text, QString::fromLatin1(c.stay));
        reservations::TYddjRep deposit(reservation, reservation);
        EXPECT_EQ(deposit.layout().byName(QStringLiteral("F106_06"))->text, QString::fromLatin1(c.reserved));
    }
}

LUMVARD_ON_BOTH_ENGINES(MaskedListsTest);

} // namespace
} // namespace lumvard::test
