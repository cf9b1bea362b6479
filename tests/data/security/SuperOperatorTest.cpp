// The super operator's password in the database, on both engines: at least 8 characters, stored as
// a hash and replaced whole; a configuration's password is taken over once, only from a configuration
// root alone can write, and never over the one the database holds, so that a private configuration
// (or one a group member put in place through the shared folder) pointed at the database gains
// nothing.
#include "data/security/SuperOperator.h"

#include "data/security/PasswordHash.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "support/DataModuleTest.h"

#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace lumvard::test {
namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 0));

class SuperOperatorTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("CZYK"), kSuperPasswordTable});
        ASSERT_TRUE(dir.isValid());
    }
    // A configuration file with the mode given, owned by root unless `owner` says otherwise.
    QString configFile(mode_t mode, uid_t owner = 0) {
        const QString path = dir.filePath(QStringLiteral("Quarn.XIX"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.close();
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(QFile::encodeName(path).constData(), owner, 0), 0);
        }
        return path;
    }
    int rows() { return scalarOf(QStringLiteral("select count(*) from CJKLK")).toInt(); }

    QTemporaryDir dir;
};

TEST_P(SuperOperatorTest, APasswordOfEightOrMoreIsStoredAsAHashAndReplacedWhole) {
    EXPECT_FALSE(SuperPasswordSet(dm->DBConn));
    EXPECT_FALSE(VerifySuperPassword(dm->DBConn, QString())); // none stored: nobody
    EXPECT_THROW(SetSuperPassword(dm->DBConn, QStringLiteral("1234567"), kNow), Error);
    EXPECT_EQ(rows(), 0);
    SetSuperPassword(dm->DBConn, QStringLiteral("12345678"), kNow);
    EXPECT_TRUE(SuperPasswordSet(dm->DBConn));
    EXPECT_TRUE(VerifySuperPassword(dm->DBConn, QStringLiteral("12345678")));
    EXPECT_FALSE(VerifySuperPassword(dm->DBConn, QStringLiteral("12345678 ")));
    EXPECT_TRUE(IsPasswordHash(scalarOf(QStringLiteral("select F119_02 from CJKLK")).toString()));
    SetSuperPassword(dm->DBConn, QStringLiteral("another one"), kNow);
    EXPECT_EQ(rows(), 1);
    EXPECT_FALSE(VerifySuperPassword(dm->DBConn, QStringLiteral("12345678")));
    EXPECT_TRUE(VerifySuperPassword(dm->DBConn, QStringLiteral("another one")));
    // The table holds the super operator's row only.
    EXPECT_THROW(run(QStringLiteral("insert into CJKLK (F119_01, F119_02, F119_03) values ('1001', 'x', :t)"),
                     {{QStringLiteral("t"), kNow}}),
                 platform::DbError);
}

TEST_P(SuperOperatorTest, AConfiguredPasswordIsTakenOverOnlyFromRootsConfigurationAndOnlyOnce) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of other owners need root to make";
    const QString hash = HashPassword(QStringLiteral("from the file"));
    struct Case {
        const char *what;
        mode_t mode;
        uid_t owner;
    };
    // The group may write it, others may, or it is an account's own (a private copy, or one put in
    // place through the group's folder).
    for (const Case c : {Case{"group-writable", 0660, 0}, Case{"world-writable", 0646, 0},
                         Case{"an account's own", 0640, 65534}}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(AdoptConfiguredSuperPassword(dm->DBConn, hash, configFile(c.mode, c.owner), kNow));
        EXPECT_EQ(rows(), 0);
    }
    // As the package installs it: taken over (a value an older tool wrote as typed becomes a hash).
    EXPECT_TRUE(AdoptConfiguredSuperPassword(dm->DBConn, QStringLiteral("as typed"), configFile(0640), kNow));
    EXPECT_TRUE(VerifySuperPassword(dm->DBConn, QStringLiteral("as typed")));
    EXPECT_TRUE(IsPasswordHash(scalarOf(QStringLiteral("select F119_02 from CJKLK")).toString()));
    // Once: another configuration never replaces it.
    EXPECT_FALSE(AdoptConfiguredSuperPassword(dm->DBConn, hash, configFile(0640), kNow));
    EXPECT_FALSE(VerifySuperPassword(dm->DBConn, QStringLiteral("from the file")));
    EXPECT_TRUE(VerifySuperPassword(dm->DBConn, QStringLiteral("as typed")));
}

LUMVARD_ON_BOTH_ENGINES(SuperOperatorTest);

} // namespace
} // namespace lumvard::test
