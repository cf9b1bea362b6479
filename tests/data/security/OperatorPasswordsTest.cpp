// The operators' passwords move to hashes: a database of the previous version at start-up (all its
// passwords at once, in one transaction), and a password written as typed since (by an older
// workstation or a tool) at the next start-up or login; both engines.
#include "data/security/OperatorPasswords.h"
#include "data/SchemaCompletion.h"
#include "data/security/PasswordHash.h"
#include "support/DataModuleTest.h"

#include <QSqlQuery>

namespace lumvard::test {
namespace {

class OperatorPasswordsTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("CZYK")});
    }
    // The operator table as the previous version made it: no hash column, passwords as typed.
    void makePreviousVersionTable() {
        run(QStringLiteral("DROP TABLE CZYK"));
        run(QStringLiteral(
            "CREATE TABLE CZYK (F107_01 int NOT NULL DEFAULT 1000, F107_02 varchar(8) NOT NULL "
            "DEFAULT '新操作员', F107_03 varchar(12) NULL, F107_04 text NULL, "
            "CONSTRAINT PK_CZYK PRIMARY KEY (F107_01))"));
        run(QStringLiteral(
            "insert into CZYK (F107_01, F107_02, F107_03, F107_04) values "
            "(1001, '张三', 'Zhang 3', '报表;'), (1002, '李四', NULL, ''), (1003, '王五', '', '')"));
        dm->DBConn.forgetSchemas();
    }
    PasswordCheck check(int code, const QString &typed) {
        return CheckPassword(ReadOperatorPassword(db, code), typed);
    }
    int rowsKeptAsTyped() {
        return scalarOf(QStringLiteral("select count(*) from CZYK where F107_03 is not null")).toInt();
    }
    bool hasHashColumn() {
        db.forgetSchemas();
        return db.tableSchema(QStringLiteral("CZYK")).indexOf(kPasswordHashColumn) >= 0;
    }
};

// Every operator of the previous version still logs in with the same password, and no password is
// left as typed. An empty or missing one is no password: nothing typed logs that operator in.
TEST_P(OperatorPasswordsTest, StartUpMovesAPreviousVersionsPasswordsToHashes) {
    makePreviousVersionTable();
    CompleteDatabase(dm->DBConn);
    EXPECT_TRUE(hasHashColumn());
    EXPECT_EQ(rowsKeptAsTyped(), 0);
    EXPECT_EQ(check(1001, QStringLiteral("Zhang 3")), PasswordCheck::Match);
    EXPECT_EQ(check(1001, QStringLiteral("zhang 3")), PasswordCheck::Mismatch);
    for (const int code : {1002, 1003}) {
        EXPECT_EQ(check(code, QString()), PasswordCheck::NotSet) << code;
        EXPECT_EQ(check(code, QStringLiteral(" ")), PasswordCheck::NotSet) << code;
        EXPECT_TRUE(
            scalarOf(QStringLiteral("select F107_05 from CZYK where F107_01 = :c"), {{"c", code}}).isNull())
            << code;
    }
    // The rights stay (the windows added since follow them: OperatorRightsTest).
    EXPECT_TRUE(scalarOf(QStringLiteral("select F107_04 from CZYK where F107_01 = 1001"))
                    .toString()
                    .startsWith(QStringLiteral("报表;")));
    // A second start finds nothing to do.
    EXPECT_EQ(MovePasswordsToHashes(dm->DBConn), 0);
}

// Once the database has hashes, a row with no password at all (an import, an operator added without
// one) stays without: a later start-up does not turn it into the empty password. A password an older
// workstation wrote as typed meanwhile is moved, and is the one that counts; an empty one written so
// takes the password away.
TEST_P(OperatorPasswordsTest, LaterStartUpsMoveOnlyPasswordsWrittenAsTyped) {
    makePreviousVersionTable();
    CompleteDatabase(dm->DBConn);
    run(QStringLiteral("insert into CZYK (F107_01, F107_02) values (1004, '赵六')"));
    run(QStringLiteral("update CZYK set F107_03 = 'older ws' where F107_01 = 1001"));
    run(QStringLiteral("update CZYK set F107_03 = '', F107_05 = :h where F107_01 = 1002"),
        {{"h", HashPassword(QStringLiteral("li"))}});
    EXPECT_EQ(check(1001, QStringLiteral("older ws")), PasswordCheck::Match);
    EXPECT_EQ(check(1001, QStringLiteral("Zhang 3")), PasswordCheck::Mismatch);
    EXPECT_EQ(check(1002, QString()), PasswordCheck::NotSet);
    EXPECT_EQ(check(1002, QStringLiteral("li")), PasswordCheck::NotSet);
    EXPECT_EQ(MovePasswordsToHashes(dm->DBConn), 2);
    EXPECT_EQ(rowsKeptAsTyped(), 0);
    EXPECT_EQ(check(1001, QStringLiteral("older ws")), PasswordCheck::Match);
    EXPECT_EQ(check(1002, QStringLiteral("li")), PasswordCheck::NotSet);
    EXPECT_EQ(check(1004, QString()), PasswordCheck::NotSet);
    EXPECT_EQ(check(1005, QString()), PasswordCheck::NotFound);
}

// The move is one transaction: a refused commit leaves the previous version's table exactly as it
// was (no column, every password as typed), and the next start-up moves everything.
TEST_P(OperatorPasswordsTest, ARefusedCommitLeavesThePreviousVersionsTableAsItWas) {
    makePreviousVersionTable();
    dm->DBConn.failNextCommits(1);
    EXPECT_THROW(MovePasswordsToHashes(dm->DBConn), platform::DbError);
    EXPECT_FALSE(hasHashColumn());
    EXPECT_EQ(rowsKeptAsTyped(), 2);
    EXPECT_EQ(MovePasswordsToHashes(dm->DBConn), 3);
    EXPECT_EQ(check(1001, QStringLiteral("Zhang 3")), PasswordCheck::Match);
}

// A login checks the row as it is, and moves a password kept as typed to a hash only while the row
// still holds it: a change made in between wins.
TEST_P(OperatorPasswordsTest, ALoginMovesThePasswordItCheckedAndNothingElse) {
    run(QStringLiteral("insert into CZYK (F107_01, F107_02, F107_03) values (1001, '张三', 'abc')"));
    EXPECT_EQ(CheckOperatorLogin(dm->DBConn, 1001, QStringLiteral("abd")), PasswordCheck::Mismatch);
    EXPECT_EQ(rowsKeptAsTyped(), 1); // a wrong password moves nothing
    EXPECT_EQ(CheckOperatorLogin(dm->DBConn, 1001, QStringLiteral("abc")), PasswordCheck::Match);
    EXPECT_EQ(rowsKeptAsTyped(), 0);
    const QString hash = ReadOperatorPassword(db, 1001).hash.toString();
    EXPECT_TRUE(IsPasswordHash(hash));
    EXPECT_FALSE(hash.contains(QStringLiteral("abc")));
    EXPECT_EQ(CheckOperatorLogin(dm->DBConn, 1001, QStringLiteral("abc")), PasswordCheck::Match);
    // Two hashes of one password differ (salted).
    EXPECT_NE(HashPassword(QStringLiteral("abc")), HashPassword(QStringLiteral("abc")));
    EXPECT_FALSE(VerifyPasswordHash(QString(), QString()));
    EXPECT_FALSE(VerifyPasswordHash(QStringLiteral("abc"), QStringLiteral("abc")));
}

// The configured super-operator password: a hash verifies, a value an older tool wrote as typed is
// compared exactly, and an empty one admits nobody.
TEST(ConfiguredPasswordTest, HashOrAsTypedAndNeverEmpty) {
    const QString hash = HashPassword(QStringLiteral("boss"));
    EXPECT_TRUE(VerifyConfiguredPassword(QStringLiteral("boss"), hash));
    EXPECT_FALSE(VerifyConfiguredPassword(QStringLiteral("Boss"), hash));
    EXPECT_FALSE(VerifyConfiguredPassword(hash, hash));
    EXPECT_TRUE(VerifyConfiguredPassword(QStringLiteral("boss"), QStringLiteral("boss")));
    EXPECT_FALSE(VerifyConfiguredPassword(QString(), QString()));
    EXPECT_FALSE(VerifyConfiguredPassword(QStringLiteral("x"), QString()));
}

LUMVARD_ON_BOTH_ENGINES(OperatorPasswordsTest);

} // namespace
} // namespace lumvard::test
