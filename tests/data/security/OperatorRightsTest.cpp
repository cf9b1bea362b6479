// Rights to the windows added since the operators' rights were given, on both engines: the first
// start-up of an upgraded database gives each to the operators holding its menu group and logs each
// grant; a right once given is never given again (an administrator's removal sticks, a later operator
// is the administrator's to equip); a right added to the table later is given at the next start; a
// fault at any statement or at the commit leaves rights and log as they were.
#include "data/security/OperatorRights.h"

#include "data/SchemaCompletion.h"
#include "data/security/LoginLog.h"
#include "foundation/Clock.h"
#include "support/DataModuleTest.h"

#include <QSqlQuery>

namespace lumvard::test {
namespace {

const QDateTime kUpgradeDay(QDate(2026, 12, 14), QTime(8, 30));

// The rights of a database from before the new windows: a manager, a clerk, a cashier, a newcomer.
const char *const kManager =
    "客房管理;添加新客房;客房查询;销售管理;客房预定;前台收银;入住登记;经理查询;客房状态图;"
    "报表;预定现金日报表;系统维护;操作员设置;口令设置;";
const char *const kClerk = "销售管理;客房预定;预定转入住;前台收银;入住登记;补交押金;系统维护;口令设置;";
const char *const kCashier = "报表;入住现金日报表;退房登记;";

class OperatorRightsTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("CZYK"), QStringLiteral("DLRZK")});
        addOperator(1001, kManager);
        addOperator(1002, kClerk);
        addOperator(1003, kCashier);
        addOperator(1004, nullptr);
    }
    void addOperator(int code, const char *rights) {
        run(QStringLiteral("insert into CZYK (F107_01, F107_02, F107_04) values (:c, '某', :r)"),
            {{QStringLiteral("c"), code},
             {QStringLiteral("r"), rights ? QVariant(QString::fromUtf8(rights)) : QVariant()}});
    }
    QString rightsOf(int code) {
        return scalarOf(QStringLiteral("select F107_04 from CZYK where F107_01 = :c"),
                        {{QStringLiteral("c"), code}})
            .toString();
    }
    // The log's grants, "operator right" in log order ("- right" when nobody received it).
    QStringList grantsLogged() {
        QStringList out;
        QSqlQuery q = db.run(QStringLiteral("select F114_03, F114_06, F114_02 from DLRZK where F114_05 = :g "
                                            "order by F114_01"),
                             {{QStringLiteral("g"), kLoginRightGranted}});
        while (q.next()) {
            const QString who = q.value(0).toString();
            out << (who.isEmpty() ? QStringLiteral("-") : who) + QLatin1Char(' ') + q.value(1).toString();
            EXPECT_EQ(platform::Connection::dateTimeFromStorage(q.value(2)), kUpgradeDay);
        }
        return out;
    }
    QString state() {
        return rowsOf({"select F107_01, F107_04 from CZYK order by F107_01",
                       "select F114_01, F114_03, F114_05, F114_06 from DLRZK order by F114_01"});
    }
};

// Who holds a right's group gets it, nobody else: each new right against each operator.
TEST_P(OperatorRightsTest, TheFirstStartUpGivesEachNewWindowToTheHoldersOfItsGroup) {
    // A log of the version before its detail column, as start-up meets it.
    run(QStringLiteral("ALTER TABLE DLRZK DROP COLUMN F114_06"));
    {
        ScopedClock clock(kUpgradeDay);
        CompleteDatabase(dm->DBConn);
    }
    struct Case {
        const char *right;
        bool manager, clerk, cashier;
    };
    const Case cases[] = {
        {"房态日历", true, false, false},
        {"客房预订", true, true, false},
        {"预订查询", true, true, false},
        {"今日抵离", true, true, false},
        {"消费入帐", true, true, false},
        {"经营指标", true, false, false},
        {"收款日报表", true, false, true},
        {"交班报表", true, false, true},
        {"登录日志", true, false, false},
        {"客房清洁", true, false, false},
        {"夜审", false, false, true}, // who checks guests out, not every clerk of the front desk
        // Open to everyone before: given with 编辑客房 (held by nobody here) and 操作员设置.
        {"消费项目设置", false, false, false},
        {"设置数据库连接", true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.right);
        const QString right = QString::fromUtf8(c.right);
        EXPECT_EQ(RightAllowed(right, rightsOf(1001)), c.manager);
        EXPECT_EQ(RightAllowed(right, rightsOf(1002)), c.clerk);
        EXPECT_EQ(RightAllowed(right, rightsOf(1003)), c.cashier);
        EXPECT_FALSE(RightAllowed(right, rightsOf(1004)));
    }
    // What they held stays as it was, the new rights after it.
    EXPECT_TRUE(rightsOf(1002).startsWith(QString::fromUtf8(kClerk)));
    EXPECT_EQ(rightsOf(1003), QString::fromUtf8(kCashier) + QStringLiteral("收款日报表;交班报表;夜审;"));
    EXPECT_TRUE(scalarOf(QStringLiteral("select F107_04 from CZYK where F107_01 = 1004")).isNull());
    EXPECT_EQ(
        grantsLogged(),
        QStringList({"1001 房态日历",     "1001 客房清洁",     "1001 客房预订",      "1002 客房预订",
                     "1001 预订查询",     "1002 预订查询",     "1001 今日抵离",      "1002 今日抵离",
                     "1001 消费入帐",     "1002 消费入帐",     "1001 经营指标",      "1001 收款日报表",
                     "1003 收款日报表",   "1001 交班报表",     "1003 交班报表",      "1001 登录日志",
                     "1001 旅客信息上传", "1002 旅客信息上传", "1001 查看证件号码",  "1002 查看证件号码",
                     "1003 夜审",         "- 消费项目设置",    "1001 设置数据库连接"}));
}

// Given once per database: a right an administrator took away, or an operator added later with the
// group only, stays as the administrator left it; a right nobody held the group of is not given to a
// later holder either. A right added to the table afterwards is given at the next start.
TEST_P(OperatorRightsTest, EachRightIsGivenOnceAndALaterRightAtTheNextStart) {
    run(QStringLiteral("update CZYK set F107_04 = '系统维护;口令设置;' where F107_01 = 1001")); // no 报表 yet
    ScopedClock clock(kUpgradeDay);
    GrantNewRights(dm->DBConn, Now());
    EXPECT_TRUE(grantsLogged().contains(QStringLiteral("- 经营指标"))); // nobody held 经理查询
    run(QStringLiteral("update CZYK set F107_04 = :r where F107_01 = 1002"),
        {{"r", QString::fromUtf8(kClerk)}});
    run(QStringLiteral("update CZYK set F107_04 = '经理查询;报表;' where F107_01 = 1001"));
    addOperator(1005, "销售管理;");
    const QString before = state();
    EXPECT_TRUE(GrantNewRights(dm->DBConn, Now()).isEmpty());
    CompleteDatabase(dm->DBConn);
    EXPECT_EQ(state(), before);

    QList<NewRight> later = NewRights();
    later << NewRight{QStringLiteral("夜间稽核"), QStringLiteral("前台收银")};
    const QList<RightGrant> given = GrantNewRights(dm->DBConn, Now(), later);
    ASSERT_EQ(given.size(), 1);
    EXPECT_EQ(given[0].caption, QStringLiteral("夜间稽核"));
    EXPECT_EQ(given[0].operators, QStringList({QStringLiteral("1002")}));
    EXPECT_EQ(rightsOf(1002), QString::fromUtf8(kClerk) + QStringLiteral("夜间稽核;"));
    EXPECT_EQ(grantsLogged().last(), QStringLiteral("1002 夜间稽核"));
    EXPECT_TRUE(GrantNewRights(dm->DBConn, Now(), later).isEmpty());
}

TEST_P(OperatorRightsTest, AFaultAnywhereLeavesRightsAndLogAsTheyWere) {
    ScopedClock clock(kUpgradeDay);
    const int faults = faultAtEachStatement(
        [&] {
            GrantNewRights(dm->DBConn, Now());
            return true;
        },
        [&] { return state(); });
    EXPECT_GE(faults, 5);
    EXPECT_EQ(grantsLogged().size(), 23);
    run(QStringLiteral("delete from DLRZK"));
    run(QStringLiteral("update CZYK set F107_04 = :r where F107_01 = 1003"),
        {{"r", QString::fromUtf8(kCashier)}});
    const QString before = state();
    dm->DBConn.failNextCommits(1);
    EXPECT_THROW(GrantNewRights(dm->DBConn, Now()), platform::DbError);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(GrantNewRights(dm->DBConn, Now()).size(), NewRights().size());
    EXPECT_EQ(rightsOf(1003), QString::fromUtf8(kCashier) + QStringLiteral("收款日报表;交班报表;夜审;"));
}

LUMVARD_ON_BOTH_ENGINES(OperatorRightsTest);

} // namespace
} // namespace lumvard::test
