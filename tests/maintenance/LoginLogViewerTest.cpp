// "登录日志" on both engines: the log's rows newest first, operators by name (the super operator as
// itself), and the result criterion finding the wrong passwords.
#include "lists/LoginLogViewer.h"

#include "data/security/LoginLog.h"
#include "foundation/Clock.h"
#include "support/DataModuleTest.h"
#include "support/ScriptedMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QToolButton>

namespace lumvard::test {
namespace {

// Fixture that seeds seven login rows for two named operators and the super operator, then opens
// the viewer per test.
class LoginLogViewerTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        // If the base fixture skipped or failed, stop here so nothing runs against a database that
        // was never opened.
        if (IsSkipped() || HasFatalFailure()) return;
        resetAppContext();
        // The clock is pinned to noon of the day the rows fall on (09:01 to 09:07), so the test
        // does not depend on the real date.
        clock = std::make_unique<ScopedClock>(QDateTime(QDate(2026, 12, 13), QTime(12, 0)));
        openWith({QStringLiteral("CZYK"), QStringLiteral("DLRZK")});
        if (HasFatalFailure()) return;
        // Only 1001 and 1002 get names; SuperOper has no row and is expected to be listed as
        // itself.
        run(QStringLiteral("insert into CZYK (F107_01, F107_02) values (1001, '张三'), (1002, '李四')"));
        const struct {
            const char *code, *result;
            int minutes;
        } rows[] = {{"1001", "口令错误", 1}, {"1001", "口令错误", 2},      {"1001", "口令错误", 3},
                    {"1001", "登录成功", 4}, {"SuperOper", "登录成功", 5}, {"1002", "未设口令", 6},
                    {"1001", "退出", 7}};
        // Row i is logged at 09:0(i+1), so newest first reverses the array: 1001 退出 at 09:07 comes
        // first.
        for (const auto &r : rows)
            WriteLoginLog(db, QString::fromLatin1(r.code), QString::fromUtf8(r.result),
                          QDateTime(QDate(2026, 12, 13), QTime(9, r.minutes)), QStringLiteral("前台-1"));
    }
    void TearDown() override {
        // The window is destroyed before the clock and app context it was built under are reset.
        w.reset();
        clock.reset();
        resetAppContext();
        DataModuleTest::TearDown();
    }
    // Each entry joins the name column F114_03 and the result column F114_05, in grid order.
    QStringList listed() {
        QStringList out;
        for (int r = 0; r < w->DBG->gridRowCount(); ++r)
            out << w->DBG->cellText(r, QStringLiteral("F114_03")) + QLatin1Char(' ') +
                       w->DBG->cellText(r, QStringLiteral("F114_05"));
        return out;
    }
    void query() { w->findChild<QToolButton *>(QStringLiteral("BQuery"))->click(); }

    std::unique_ptr<ScopedClock> clock;
    std::unique_ptr<lists::TFDlrz> w;
};

TEST_P(LoginLogViewerTest, ListsTheLogNewestFirstWithOperatorsByName) {
    w = std::make_unique<lists::TFDlrz>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("登录日志"));
    query();
    EXPECT_EQ(listed(), (QStringList{"张三 退出", "李四 未设口令", "SuperOper 登录成功", "张三 登录成功",
                                     "张三 口令错误", "张三 口令错误", "张三 口令错误"}));
    EXPECT_EQ(w->DBG->cellText(0, QStringLiteral("F114_04")), QStringLiteral("前台-1"));
    // The first row is the latest entry, 09:07.
    EXPECT_EQ(w->DBG->cellText(0, QStringLiteral("F114_02")), QStringLiteral("2026-12-13 09:07:00"));

    auto *result = w->findChild<QComboBox *>(QStringLiteral("CJG"));
    result->setCurrentIndex(result->findText(kLoginWrongPassword));
    // With result 口令错误 chosen and its box ticked, only the three entries from 09:01 to 09:03
    // remain.
    w->findChild<QCheckBox *>(QStringLiteral("CKJG"))->setChecked(true);
    query();
    EXPECT_EQ(listed(), (QStringList{"张三 口令错误", "张三 口令错误", "张三 口令错误"}));
}

// Runs every TEST_P of this fixture once per engine.
LUMVARD_ON_BOTH_ENGINES(LoginLogViewerTest);

} // namespace
} // namespace lumvard::test
