// The login measures the server's clock: what a workstation writes afterwards is dated by it, and a
// workstation whose date or time differs from the server's is told; the local file's clock is the
// writer's own. The machine's clock is stood in for by a fixed one.
#include "shell/Pass.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/SqlCreateTable.h"
#include "data/security/LoginLog.h"
#include "foundation/Clock.h"
#include "support/DataModuleFixture.h"
#include "support/Engines.h"
#include "support/ScriptedMessages.h"
#include "support/ShowWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace lumvard;

namespace {

class PassClockTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        resetAppContext();
        ASSERT_TRUE(test::OpenWithTables(dm, *scratch, engine(), {QStringLiteral("CZYK"), kLoginLogTable}));
        ASSERT_TRUE(dm.ExecCommand(QStringLiteral("insert into CZYK (F107_01, F107_02, F107_03) values "
                                                  "(1001, '张三', 'zhang')")));
    }
    void TearDown() override {
        dm.QADO.close();
        dm.F107.close();
        resetAppContext();
        test::EngineTest::TearDown();
    }
    void logIn() {
        shell::TFPass pass(dm);
        ASSERT_TRUE(test::showAndActivate(&pass));
        pass.ComboBox1->setCurrentIndex(pass.ComboBox1->findText(QStringLiteral("1001|张三")));
        pass.Edit1->setText(QStringLiteral("zhang"));
        pass.Bok->click();
        EXPECT_TRUE(AppContext().LoggedIn);
    }
    TFDM dm;
};

TEST_P(PassClockTest, AWorkstationWhoseClockDiffersIsToldAtLogin) {
    const struct {
        const char *name;
        qint64 behindMinutes;
        const char *told; // on the server; empty: nothing
    } cases[] = {
        {"a day behind", 24 * 60, "与服务器日期"},
        {"ten minutes behind", 10, "本机时钟比服务器慢"},
        {"on time", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AppContext().LoggedIn = false;
        const QDateTime now = QDateTime::currentDateTime();
        ScopedClock machine(now.addSecs(-60 * c.behindMinutes));
        // Minutes behind just after midnight are a day behind too: the date differs, and that is told.
        const QString told = now.addSecs(-60 * c.behindMinutes).date() != now.date()
                                 ? QStringLiteral("与服务器日期")
                                 : QString::fromUtf8(c.told);
        test::ScriptedMessages m;
        if (isPostgres() && !told.isEmpty())
            m.expect({MessageRequest::Channel::Dialog, KindWarning, -1, -1, told, true});
        logIn();
        if (isPostgres())
            EXPECT_NEAR(double(serverClockOffset()), 60.0 * 1000 * c.behindMinutes, 60.0 * 1000);
        else
            EXPECT_EQ(serverClockOffset(), 0);
    }
}

LUMVARD_ON_BOTH_ENGINES(PassClockTest);

} // namespace
