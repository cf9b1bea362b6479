// Two kinds of writes several workstations make at the same moment, each workstation a process of its
// own on one database (both engines): starting up on a database of the previous version (the
// passwords' move to hashes, the log's detail column, the rights to the windows added since) and
// writing the login log. Every workstation comes through, every log row is there under its own number,
// every password is moved once and still admits, and every new right is given and logged once.
#include "data/SchemaCompletion.h"
#include "data/security/LoginLog.h"
#include "data/security/OperatorPasswords.h"
#include "data/security/OperatorRights.h"
#include "support/DataModuleTest.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>

namespace lumvard::test {
namespace {

constexpr int kWorkstations = 4;
constexpr int kRowsEach = 15;
constexpr int kOperators = 12;
const char *const kWorkerVariable = "LUMVARD_LOGIN_RACE_WORKER";

// One workstation: start-up's completion of the database, then its logins. Runs only in a child.
TEST(LoginRaceWorker, StartUpAndLog) {
    const QByteArray plan = qgetenv(kWorkerVariable);
    if (plan.isEmpty()) GTEST_SKIP() << "runs as a workstation of LoginRaceTest";
    // The database's place, then "|" and the workstation's number.
    const QString whereAndWho = QString::fromUtf8(plan);
    const qsizetype bar = whereAndWho.lastIndexOf(QLatin1Char('|'));
    const QString who = whereAndWho.mid(bar + 1);
    const std::optional<platform::ConnectionSettings> s = PlaceSettings(whereAndWho.left(bar));
    ASSERT_TRUE(s);
    platform::Connection conn;
    ASSERT_TRUE(conn.open(*s)) << conn.lastError().toStdString();
    CompleteDatabase(conn);
    for (int i = 0; i < kRowsEach; ++i)
        WriteLoginLog(conn, who, kLoginWrongPassword, QDateTime(QDate(2026, 12, 13), QTime(9, 0, i)),
                      QStringLiteral("ws-") + who);
    conn.close();
}

class LoginRaceTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("DLRZK")});
        // The operator table of the previous version, passwords as typed.
        run(QStringLiteral(
            "CREATE TABLE CZYK (F107_01 int NOT NULL DEFAULT 1000, F107_02 varchar(8) NOT NULL "
            "DEFAULT '新操作员', F107_03 varchar(12) NULL, F107_04 text NULL, "
            "CONSTRAINT PK_CZYK PRIMARY KEY (F107_01))"));
        // Every other operator sells rooms: each of them is to get the new sales windows, once.
        for (int i = 0; i < kOperators; ++i)
            run(QStringLiteral("insert into CZYK (F107_01, F107_03, F107_04) values (:c, :p, :r)"),
                {{QStringLiteral("c"), 1001 + i},
                 {QStringLiteral("p"), QStringLiteral("pw%1").arg(i)},
                 {QStringLiteral("r"),
                  i % 2 ? QStringLiteral("销售管理;客房预定;") : QStringLiteral("报表;")}});
        run(QStringLiteral("ALTER TABLE DLRZK DROP COLUMN F114_06")); // a log from before its detail
        dm->DBConn.close();                                           // the workstations are the children
    }
};

TEST_P(LoginRaceTest, WorkstationsStartingAndLoggingAtOnceAllComeThrough) {
    const QString where = DatabasePlace(*scratch);
    std::vector<std::unique_ptr<QProcess>> children;
    for (int w = 0; w < kWorkstations; ++w) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kWorkerVariable), where + QStringLiteral("|%1").arg(w + 1));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=LoginRaceWorker.StartUpAndLog")});
        children.push_back(std::move(p));
    }
    for (auto &p : children) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    const int grants = scalarOf(QStringLiteral("select count(*) from DLRZK where F114_05 = :g"),
                                {{QStringLiteral("g"), kLoginRightGranted}})
                           .toInt();
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from DLRZK")).toInt(),
              kWorkstations * kRowsEach + grants);
    EXPECT_EQ(scalarOf(QStringLiteral("select count(distinct F114_01) from DLRZK")).toInt(),
              kWorkstations * kRowsEach + grants);
    // Each right once: to each seller the three sales windows, to each of the others the two reports,
    // and one row for each right nobody's group held.
    EXPECT_EQ(grants, kOperators / 2 * 3 + kOperators / 2 * 2 + (int(NewRights().size()) - 5));
    for (int i = 0; i < kOperators; ++i) {
        const QString rights = scalarOf(QStringLiteral("select F107_04 from CZYK where F107_01 = :c"),
                                        {{QStringLiteral("c"), 1001 + i}})
                                   .toString();
        const bool seller = i % 2 == 1;
        for (const auto &[caption, sales] :
             {std::pair{"客房预订", true}, std::pair{"预订查询", true}, std::pair{"今日抵离", true},
              std::pair{"收款日报表", false}, std::pair{"交班报表", false}})
            EXPECT_EQ(rights.count(QString::fromUtf8(caption)), sales == seller ? 1 : 0)
                << i << " " << caption << " " << rights.toStdString();
    }
    for (int w = 1; w <= kWorkstations; ++w)
        EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from DLRZK where F114_03 = :c"),
                           {{QStringLiteral("c"), QString::number(w)}})
                      .toInt(),
                  kRowsEach);
    db.forgetSchemas();
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from CZYK where F107_03 is not null")).toInt(), 0);
    for (int i = 0; i < kOperators; ++i)
        EXPECT_EQ(CheckPassword(ReadOperatorPassword(db, 1001 + i), QStringLiteral("pw%1").arg(i)),
                  PasswordCheck::Match)
            << i;
}

LUMVARD_ON_BOTH_ENGINES(LoginRaceTest);

} // namespace
} // namespace lumvard::test
