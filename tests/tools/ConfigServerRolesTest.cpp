// `lumvard-config server-roles` as an administrator runs it: the server's address and its own
// password as libpq takes them (PGPASSWORD), the new login's password on standard input.
#include "data/security/ServerRoles.h"
#include "platform/Connection.h"
#include "support/Engines.h"

#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

#include "ToolPaths.h"
#include "support/ToolRun.h"

using namespace lumvard;

namespace {

// Each test gets names for a database and two roles that no other run shares, and TearDown removes
// them from the test server whether or not the test passed.
class ConfigServerRolesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Empty when no test server is configured; every later step, TearDown included, then does
        // nothing.
        server = test::requiredTestServer();
        if (!server) return;
        // Twelve hex characters of a fresh UUID keep the names of parallel or earlier runs apart.
        const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
        database = QStringLiteral("LvTool_") + id;
        owner = QStringLiteral("lv_town_") + id;
        desk = QStringLiteral("lv_tdesk_") + id;
    }
    void TearDown() override {
        if (!server) return;
        platform::Connection admin;
        if (!admin.open(*server)) return;
        QSqlQuery q(admin.database());
        // The database is quoted because its capitals would otherwise be folded to lower case. It
        // goes before the roles because PostgreSQL refuses to drop a role that still owns a
        // database, and FORCE ends any session the tool left open. Failures are ignored so a test
        // that stopped early still cleans up what exists.
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(database));
        q.exec(QStringLiteral("DROP ROLE IF EXISTS ") + desk);
        q.exec(QStringLiteral("DROP ROLE IF EXISTS ") + owner);
    }

    // The administrator's password travels in the environment, which libpq reads, so no
    // command-line argument carries it; extra arguments follow the fixed ones, and the run gets 60
    // seconds.
    test::ToolRun run(const QStringList &extra, const QByteArray &input) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), server->password);
        return test::runTool(QStringLiteral(LUMVARD_CONFIG_PATH),
                             QStringList{QStringLiteral("server-roles"), database, QStringLiteral("--host"),
                                         server->host, QStringLiteral("--port"),
                                         QString::number(server->port), QStringLiteral("--user"),
                                         server->user, QStringLiteral("--owner"), owner,
                                         QStringLiteral("--workstation"), desk} +
                                 extra,
                             60000, input, env);
    }

    // True only when the role can open the test database with exactly this password; host and port
    // stay those of the administrator's settings.
    bool logsIn(const QString &role, const QString &password) const {
        platform::ConnectionSettings s = *server;
        s.user = role;
        s.password = password;
        s.database = database;
        platform::Connection c;
        return c.open(s);
    }

    std::optional<platform::ConnectionSettings> server;
    QString database, owner, desk;
};

TEST_F(ConfigServerRolesTest, SetsUpTheRolesWithThePasswordsReadFromStandardInput) {
    // The owner's first (--owner-login), then the login's: typed differently the second time, then too
    // short, asked again each time.
    const test::ToolRun first = run({QStringLiteral("--owner-login")},
                                    "owner-pass-1\nowner-pass-1\n"
                                    "desk-pass-1\ndesk-pass-2\nshort\nshort\ndesk-pass-1\ndesk-pass-1\n");
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString() << first.out.toStdString();
    // The second desk line differs from the first, so the tool reports the mismatch and asks
    // again; the two "short" lines are rejected next, and only the last matching pair is stored.
    EXPECT_TRUE(first.out.contains(QStringLiteral("两次输入的口令不同"))) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("已建立工作站登录 ") + desk)) << first.out.toStdString();
    EXPECT_TRUE(logsIn(desk, QStringLiteral("desk-pass-1")));
    // desk-pass-2 was only ever the mistyped repeat, so it must not have become the password.
    EXPECT_FALSE(logsIn(desk, QStringLiteral("desk-pass-2")));
    EXPECT_TRUE(logsIn(owner, QStringLiteral("owner-pass-1")));

    // Again: the roles exist, nothing is read, their passwords stay.
    const test::ToolRun second = run({QStringLiteral("--owner-login")}, {});
    // The input is empty, so success here shows that existing roles are not asked for a password;
    // the logins below prove the first passwords were kept.
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains(QStringLiteral("保留已有的数据库 ") + database))
        << second.out.toStdString();
    EXPECT_TRUE(logsIn(desk, QStringLiteral("desk-pass-1")));
    EXPECT_TRUE(logsIn(owner, QStringLiteral("owner-pass-1")));
}

TEST_F(ConfigServerRolesTest, APasswordIsNeverTakenFromTheCommandLineNorLeftUnasked) {
    // A password on the command line is a usage error (exit 2) even when standard input would also
    // supply one.
    EXPECT_EQ(run({QStringLiteral("--password"), QStringLiteral("desk-pass-1")}, "desk-pass-1\ndesk-pass-1\n")
                  .exitCode,
              2);
    const test::ToolRun noInput = run({}, {});
    // With no input at all the tool fails with 1 instead of creating a login without a password,
    // and no workstation role is left behind.
    EXPECT_EQ(noInput.exitCode, 1);
    EXPECT_TRUE(noInput.err.contains(QStringLiteral("没有输入工作站登录的口令")) ||
                noInput.out.contains(QStringLiteral("没有输入工作站登录的口令")))
        << noInput.err.toStdString();
    platform::Connection admin;
    ASSERT_TRUE(admin.open(*server));
    EXPECT_FALSE(RoleExists(admin, desk));
}

} // namespace
