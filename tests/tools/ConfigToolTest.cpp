/*
 * Runs the lumvard-config program as a child process against a Quarn.XIX file in a fresh temporary
 * folder, and judges each run by its exit code, its output and what is on disk afterwards. Results
 * are read back independently, through TXIni, raw bytes, TXFile or a database connection, rather
 * than taken from the tool's own report. Across these tests, exit code 0 means done, 1 a refused
 * or failed change and 2 a usage error. A byte snapshot taken before a refused command must match
 * afterwards, which is how the tests show that nothing was half-written.
 */
#include "data/LocalDatabase.h"
#include "data/security/PasswordHash.h"
#include "data/security/SuperOperator.h"
#include "foundation/TextFormats.h"
#include "foundation/XFiles.h"
#include "foundation/XIniDec.h"
#include "platform/Connection.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ToolPaths.h"
#include "support/ToolRun.h"

using namespace lumvard;

namespace {

using test::ToolRun;

class ConfigToolTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Every command in a test works on this one fixed name inside the test's own folder.
    QString file() const { return dir.filePath(QStringLiteral("Quarn.XIX")); }

    // Thirty seconds per run, with no standard input and the inherited environment.
    static ToolRun run(const QStringList &args) {
        return test::runTool(QStringLiteral(LUMVARD_CONFIG_PATH), args, 30000);
    }
    ToolRun on(const QStringList &args) const { return run(QStringList{file()} + args); }

    // A missing or unreadable file gives an empty array, the same as an empty file.
    static QByteArray bytes(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ConfigToolTest, WritesAFileTheProgramReads) {
    ASSERT_EQ(on({QStringLiteral("create")}).exitCode, 0);
    const QList<QPair<QString, QString>> keys = {
        {QStringLiteral("XDBName"), QStringLiteral("Hotel")},
        {QStringLiteral("DBType"), QStringLiteral("SQL2000")},
        {QStringLiteral("DanWeiMingCheng"), QStringLiteral("顺达宾馆")},
        {QStringLiteral("ODBCDSN"), QStringLiteral("dsn")},
        {QStringLiteral("DanWeiDaiMa"), QStringLiteral("0101")},
    };
    // The keys are written in mixed case; the reads below use other cases to show lookups ignore
    // case.
    for (const auto &[key, value] : keys)
        ASSERT_EQ(on({QStringLiteral("set"), key, value}).exitCode, 0) << key.toStdString();
    // Setting a key again, in another letter case, replaces its value.
    ASSERT_EQ(on({QStringLiteral("set"), QStringLiteral("dbtype"), QStringLiteral("Access")}).exitCode, 0);

    TXIni ini;
    ini.setFileName(file());
    // Five keys were set and the sixth set only changed DBType, so the count stays 5; a duplicate
    // entry would make it 6.
    EXPECT_EQ(ini.LoadResult(), 5);
    EXPECT_EQ(ini.ReadValue(QStringLiteral("xdbname")), QStringLiteral("Hotel"));
    EXPECT_EQ(ini.ReadValue(QStringLiteral("DBType")), QStringLiteral("Access"));
    EXPECT_EQ(ini.ReadValue(QStringLiteral("DanWeiMingCheng")), QStringLiteral("顺达宾馆"));
    EXPECT_EQ(ini.ReadValue(QStringLiteral("DanWeiDaiMa")), QStringLiteral("0101"));
    const ToolRun get = on({QStringLiteral("get"), QStringLiteral("DANWEIMINGCHENG")});
    EXPECT_EQ(get.exitCode, 0);
    // get prints only the value, with a trailing newline.
    EXPECT_EQ(get.out, QStringLiteral("顺达宾馆\n"));

    const ToolRun list = on({QStringLiteral("list")});
    EXPECT_EQ(list.exitCode, 0);
    // The key keeps the spelling of its first set, XDBName, not that of any later lookup.
    EXPECT_TRUE(list.out.contains(QStringLiteral("XDBName=Hotel\n")));

    EXPECT_EQ(on({QStringLiteral("unset"), QStringLiteral("odbcdsn")}).exitCode, 0);
    // A key that is not present makes get exit 1, not 2, since the command itself was well formed.
    EXPECT_EQ(on({QStringLiteral("get"), QStringLiteral("ODBCDSN")}).exitCode, 1);
}

// The super operator's password: never from the command line (the process list and the shell's
// history show it), at least 8 characters, into the database the configuration names; an older
// configuration's copy is removed.
TEST_F(ConfigToolTest, TheSuperPasswordIsReadFromStandardInputIntoTheDatabase) {
    ASSERT_EQ(on({QStringLiteral("create")}).exitCode, 0);
    // The configuration names an Access database Hotel; the test creates Hotel.mdb beside the file
    // for the tool to find.
    for (const auto &[key, value] : {std::pair{"DBType", "Access"}, std::pair{"XDBName", "Hotel"}})
        ASSERT_EQ(on({QStringLiteral("set"), QString::fromLatin1(key), QString::fromLatin1(value)}).exitCode,
                  0);
    const QString dbPath = dir.filePath(QStringLiteral("Hotel.mdb"));
    // An empty string means the database was created.
    ASSERT_EQ(CreateLocalDatabase(dbPath), QString());
    // What an older version wrote.
    {
        TXIni ini;
        ini.setFileName(file());
        ASSERT_GE(ini.LoadResult(), 0);
        ini.WriteValue(QStringLiteral("SuperOperPassword"), HashPassword(QStringLiteral("old-one!")));
        ini.Save(file(), 1, QStringLiteral("Quarn.XIX"));
    }
    // A new connection per check, so it sees whatever the tool committed; the super password is
    // verified against the database, not the configuration file.
    const auto verifies = [&](const QString &typed) {
        platform::ConnectionSettings s;
        s.filePath = dbPath;
        platform::Connection db;
        EXPECT_TRUE(db.open(s));
        const bool ok = VerifySuperPassword(db, typed);
        db.close();
        return ok;
    };
    const QByteArray before = bytes(file());
    // The key is given in lower case, so the command-line ban cannot be dodged by changing its
    // spelling.
    const ToolRun onLine =
        on({QStringLiteral("set"), QStringLiteral("superoperpassword"), QStringLiteral("s3cret-s3cret")});
    EXPECT_EQ(onLine.exitCode, 2);
    EXPECT_TRUE(onLine.err.contains(QStringLiteral("不能写在命令行上"))) << onLine.err.toStdString();
    EXPECT_EQ(bytes(file()), before);
    EXPECT_FALSE(verifies(QStringLiteral("s3cret-s3cret")));

    const auto fromInput = [&](const QByteArray &input) {
        return test::runTool(QStringLiteral(LUMVARD_CONFIG_PATH),
                             {file(), QStringLiteral("set"), QStringLiteral("SuperOperPassword")}, 30000,
                             input);
    };
    // Too short, then two that differ, then the end of the input: nothing stored.
    EXPECT_EQ(fromInput("short\nshort\nlong-enough\nlong-enougX\n").exitCode, 1);
    EXPECT_FALSE(verifies(QStringLiteral("long-enough")));
    EXPECT_EQ(bytes(file()), before);

    const ToolRun set = fromInput("long-enough\nlong-enough\n");
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString() << set.out.toStdString();
    EXPECT_TRUE(verifies(QStringLiteral("long-enough")));
    // The old hash lived only in the configuration, so it must not carry over into the database.
    EXPECT_FALSE(verifies(QStringLiteral("old-one!")));
    // The stored form is not the typed text, so the plain password must not appear anywhere in the
    // database file.
    EXPECT_FALSE(bytes(dbPath).contains("long-enough"));
    TXIni after;
    after.setFileName(file());
    ASSERT_GE(after.LoadResult(), 0);
    // The older copy is removed from the configuration once the database holds the password, while
    // unrelated keys stay.
    EXPECT_TRUE(after.ReadValue(QStringLiteral("SuperOperPassword")).isEmpty());
    EXPECT_EQ(after.ReadValue(QStringLiteral("XDBName")), QStringLiteral("Hotel"));
}

// A change keeps the file's owner and mode, whoever runs the tool; one that could not keep them is
// refused and leaves the file as it was.
TEST_F(ConfigToolTest, SetKeepsTheFilesOwnerAndMode) {
    // Giving the file to another owner and later switching user both need root.
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another owner needs root to make";
    ASSERT_EQ(on({QStringLiteral("create")}).exitCode, 0);
    const QByteArray f = QFile::encodeName(file());
    ASSERT_EQ(::chown(f.constData(), 0, 65534), 0);
    // Owner root, group 65534, mode 0640: the group can read but not write.
    ASSERT_EQ(::chmod(f.constData(), 0640), 0);
    ASSERT_EQ(on({QStringLiteral("set"), QStringLiteral("XDBName"), QStringLiteral("Hotel")}).exitCode, 0);
    struct stat st {};
    ASSERT_EQ(::stat(f.constData(), &st), 0);
    // The mask keeps the setuid, setgid and sticky bits too, so any change to them would also
    // fail.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 65534u);
    // Run by an account that may write the folder but does not own the file: refused.
    ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0770), 0);
    const QByteArray before = bytes(file());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // setpriv drops to uid and gid 65534 with no supplementary groups before running the tool.
    const test::ToolRun other =
        test::runTool(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups"), QStringLiteral(LUMVARD_CONFIG_PATH), file(),
                       QStringLiteral("set"), QStringLiteral("XDBName"), QStringLiteral("Other")},
                      30000, {}, env);
    EXPECT_EQ(other.exitCode, 1) << other.err.toStdString();
    EXPECT_EQ(bytes(file()), before);
    ASSERT_EQ(::stat(f.constData(), &st), 0);
    // The file is still root's, so no replacement under another owner happened.
    EXPECT_EQ(st.st_uid, 0u);
}

TEST_F(ConfigToolTest, RefusesChangesThatWouldLoseData) {
    ASSERT_EQ(on({QStringLiteral("create")}).exitCode, 0);
    ASSERT_EQ(on({QStringLiteral("set"), QStringLiteral("XDBName"), QStringLiteral("Hotel")}).exitCode, 0);
    const QByteArray good = bytes(file());

    // create on an existing file fails rather than wiping it; --force is needed, as at the end of
    // this test.
    EXPECT_EQ(on({QStringLiteral("create")}).exitCode, 1);                                          // exists
    EXPECT_EQ(on({QStringLiteral("set"), QStringLiteral("X"), QStringLiteral("房😀")}).exitCode, 1); // not GBK
    // A blank key is refused.
    EXPECT_EQ(on({QStringLiteral("set"), QStringLiteral(" "), QStringLiteral("v")}).exitCode, 1);
    EXPECT_EQ(bytes(file()), good);
    // The tool writes through a .tmp file; a refusal must not leave it behind.
    EXPECT_FALSE(QFile::exists(file() + QStringLiteral(".tmp")));

    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Cutting the last 4 bytes damages the file, and a set on it must fail with a message and
    // leave even the damaged bytes untouched.
    f.write(good.left(good.size() - 4));
    f.close();
    const QByteArray broken = bytes(file());
    const ToolRun set = on({QStringLiteral("set"), QStringLiteral("DBType"), QStringLiteral("Access")});
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_FALSE(set.err.isEmpty());
    EXPECT_EQ(bytes(file()), broken);

    EXPECT_EQ(on({QStringLiteral("create"), QStringLiteral("--force")}).exitCode, 0);
    TXIni ini;
    ini.setFileName(file());
    // After a forced create the file loads with no keys.
    EXPECT_EQ(ini.LoadResult(), 0);
}

// The money keys are checked before they are written: a method that does not fit the ledger's method
// column would stop every payment by it at the desk, a list without cash leaves the shift report
// without a drawer, a limit that is no amount would leave the default in force unnoticed.
TEST_F(ConfigToolTest, RefusesMoneySettingsTheProgramCouldNotWorkWith) {
    ASSERT_EQ(on({QStringLiteral("create")}).exitCode, 0);
    struct Case {
        const char *key, *value;
        // Each refused case must leave the file as it was before that case; accepted cases become
        // the next case's baseline.
        const char *told; // part of the message; nullptr: accepted
    };
    const Case cases[] = {
        {"ShouKuanFangShi", "现金;银行卡;微信;支付宝;其他", nullptr},
        {"ShouKuanFangShi", "现金;银联卡挂帐", nullptr},            // 10 bytes: fits
        {"shoukuanfangshi", "现金;银联卡挂帐转账", "最多10个字节"}, // 14 bytes
        {"ShouKuanFangShi", "现金;CreditCard1", "CreditCard1"},
        {"ShouKuanFangShi", "银行卡;微信", "必须有\"现金\""},
        {"JinEShangXian", "500000", nullptr},
        {"JinEShangXian", "99999999999.99", nullptr},
        {"jineshangxian", "abc", "金额上限\"abc\"无效"},
        {"JinEShangXian", "0", "金额上限\"0\"无效"},
        {"JinEShangXian", "100.005", "金额上限\"100.005\"无效"},
        {"JinEShangXian", "123456789012345678", "金额上限\"123456789012345678\"无效"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        const QByteArray before = bytes(file());
        const ToolRun set = on({QStringLiteral("set"), QString::fromUtf8(c.key), QString::fromUtf8(c.value)});
        if (!c.told) {
            EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
            TXIni ini;
            ini.setFileName(file());
            ASSERT_GE(ini.LoadResult(), 0);
            EXPECT_EQ(ini.ReadValue(QString::fromUtf8(c.key)), QString::fromUtf8(c.value));
            continue;
        }
        EXPECT_EQ(set.exitCode, 1);
        // The message may go to either stream, so both are searched together.
        EXPECT_TRUE((set.err + set.out).contains(QString::fromUtf8(c.told)))
            << (set.err + set.out).toStdString();
        EXPECT_EQ(bytes(file()), before) << "a refused value is not written";
    }
}

TEST_F(ConfigToolTest, UsageAndMissingFiles) {
    const ToolRun help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("lumvard-config FILE set KEY VALUE")));
    // No arguments, an unknown command and set without a value are usage errors (exit 2); get on a
    // file that does not exist yet exits 1.
    EXPECT_EQ(run({}).exitCode, 2);
    EXPECT_EQ(on({QStringLiteral("frobnicate")}).exitCode, 2);
    EXPECT_EQ(on({QStringLiteral("set"), QStringLiteral("K")}).exitCode, 2);
    EXPECT_EQ(on({QStringLiteral("get"), QStringLiteral("XDBName")}).exitCode, 1); // no file yet
    // A directory names the Quarn.XIX inside it.
    EXPECT_EQ(run({dir.path(), QStringLiteral("create")}).exitCode, 0);
    EXPECT_TRUE(QFile::exists(file()));
}

// The header's source name is the file as the administrator named it, whatever temporary file the
// tool wrote through: read from the header bytes (length at offset 24+T+N, after empty title and note).
TEST_F(ConfigToolTest, HeaderNamesTheFileNotTheTemporaryOne) {
    // A non-ASCII name checks that the header stores the name in GBK, not just ASCII bytes.
    for (const QString &name : {QStringLiteral("Quarn.XIX"), QStringLiteral("分店.XIX")}) {
        SCOPED_TRACE(name.toStdString());
        const QString target = dir.filePath(name);
        ASSERT_EQ(run({target, QStringLiteral("create")}).exitCode, 0);
        // The set rewrites the file through a temporary one, which is what the header must not
        // name.
        ASSERT_EQ(
            run({target, QStringLiteral("set"), QStringLiteral("XDBName"), QStringLiteral("H")}).exitCode, 0);
        const QByteArray b = bytes(target);
        ASSERT_GE(b.size(), 36);
        // Reads a little-endian 32-bit integer starting at byte offset at.
        const auto le32 = [&b](int at) {
            return qint32(quint8(b[at]) | quint8(b[at + 1]) << 8 | quint8(b[at + 2]) << 16 |
                          quint8(b[at + 3]) << 24);
        };
        ASSERT_EQ(le32(0), 0) << "empty title";
        ASSERT_EQ(le32(20), 0) << "empty note";
        // With title and note both empty (T = N = 0), the name's length sits at 24 + 0 + 0 = 24
        // and its bytes start at 28.
        const qint32 length = le32(24);
        ASSERT_LE(28 + length, b.size());
        EXPECT_EQ(fromGbk(b.mid(28, length)), name);
        TXFile xf;
        xf.LoadContainer(target);
        EXPECT_EQ(xf.SourceName(), name);
        QString destination = dir.path() + QLatin1Char('/');
        // destination goes in as the folder and comes back as the path written; the unpacked file
        // is named after the header's source name with an X appended.
        ASSERT_GT(PackFile(target, true, false, 0, QString(), destination), 0);
        EXPECT_EQ(destination, target + QLatin1Char('X')) << "unpacked under its own name";
    }
}

} // namespace
