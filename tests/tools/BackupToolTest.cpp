// lumvard-backup, run as the systemd timer and the service's socket run it: a verified backup of the
// configured local database under its time, a copy in the second folder, the backups pruned, and a
// failure told by the exit code. The program folder's configuration, which the lumvard group can
// change, cannot take the backup outside the program's folders (root's backup configuration can); a
// backup configuration others can change is refused; the passphrase is read, never taken from the
// command line, and encrypts the copies.
#include "data/backup/BackupCrypto.h"
#include "data/backup/BackupService.h"
#include "data/backup/BackupSet.h"
#include "foundation/XIniDec.h"
#include "platform/Connection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ToolPaths.h"
#include "support/ToolRun.h"

using namespace lumvard;

namespace {

const QString kPassphrase = QStringLiteral("柜台后面的保险箱第三格");

// The tool with the backup configuration at `config` (none there: nothing configured).
test::ToolRun runBackup(const QStringList &args, const QString &config, const QByteArray &input = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMVARD_BACKUP_CONFIG"), config);
    return test::runTool(QStringLiteral(LUMVARD_BACKUP_PATH), args, 60000, input, env);
}

void writeConfig(const QString &dir, const QList<QPair<QString, QString>> &keys) {
    TXIni ini;
    ini.CreateEmpty();
    for (const auto &[k, v] : keys)
        ini.WriteValue(k, v);
    ini.Save(QDir(dir).filePath(QStringLiteral("Quarn.XIX")), 1, QStringLiteral("Quarn.XIX"));
}

void writeText(const QString &path, const QString &text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

QString readText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A database made by lumvard-mkdb holding one operator named `who`.
void makeDatabase(const QString &file, const QString &who) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    ASSERT_EQ(test::runTool(QStringLiteral(LUMVARD_MKDB_PATH), {file}).exitCode, 0);
    platform::ConnectionSettings s;
    s.filePath = file;
    platform::Connection db;
    ASSERT_TRUE(db.open(s));
    db.run(QStringLiteral("insert into CZYK (F107_01, F107_02) values (1001, :n)"),
           {{QStringLiteral("n"), who}})
        .finish();
}

bool holdsOperator(const QString &file, const QString &who) {
    platform::ConnectionSettings s;
    s.filePath = file;
    platform::Connection db;
    if (!db.open(s)) return false;
    QSqlQuery q =
        db.run(QStringLiteral("select count(*) from CZYK where F107_02 = :n"), {{QStringLiteral("n"), who}});
    const bool found = q.next() && q.value(0).toInt() == 1;
    q.finish();
    return found;
}

QStringList backupsIn(const QString &dir) {
    return QDir(dir).entryList({QStringLiteral("*.mdb"), QStringLiteral("*.enc")}, QDir::Files);
}

// A program folder with Hotel.mdb, its mode as given (0700: a folder of one's own; 02770: the
// package's, which every member of the group can change).
class BackupToolTest : public ::testing::Test {
protected:
    void makeProgram(mode_t mode) {
        dir = tmp.filePath(QStringLiteral("program"));
        makeDatabase(QDir(dir).filePath(QStringLiteral("Hotel.mdb")), QStringLiteral("张三"));
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), mode), 0);
    }
    QString backupDir() const { return QDir(dir).filePath(QStringLiteral("Backup")); }
    QString config() const { return tmp.filePath(QStringLiteral("etc/lumvard-backup.conf")); }
    void writeBackupConfig(const QString &text) {
        ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("etc"))));
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.filePath(QStringLiteral("etc"))).constData(), 0755), 0);
        writeText(config(), text);
        ASSERT_EQ(::chmod(QFile::encodeName(config()).constData(), 0640), 0);
    }

    QTemporaryDir tmp;
    QString dir;
};

TEST_F(BackupToolTest, BacksUpTheConfiguredDatabaseIntoBothFoldersAndPrunes) {
    makeProgram(0700);
    const QString usb = tmp.filePath(QStringLiteral("usb"));
    writeConfig(dir, {{QStringLiteral("DBType"), QStringLiteral("Access")},
                      {QStringLiteral("XDBName"), QStringLiteral("Hotel")},
                      {QStringLiteral("BackupCopyDir"), usb}});
    // Only this account can change its configuration: it is followed wherever it leads.
    ASSERT_TRUE(QFile::setPermissions(QDir(dir).filePath(QStringLiteral("Quarn.XIX")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QDir().mkpath(backupDir()));
    // Thirty old daily backups (any bytes: pruning goes by the name).
    for (int day = 1; day <= 30; ++day) {
        QFile f(QDir(backupDir())
                    .filePath(QStringLiteral("Hotel-202511%1-030000.mdb").arg(day, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    const test::ToolRun r = runBackup({dir}, config());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList written = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(written.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(written[0].startsWith(QDir(backupDir()).filePath(QStringLiteral("Hotel-"))));
    EXPECT_TRUE(written[1].startsWith(QDir(usb).filePath(QStringLiteral("Hotel-"))));
    EXPECT_EQ(backup::checkLocalBackup(written[0]).error, QString());
    EXPECT_EQ(backup::checkLocalBackup(written[1]).error, QString());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(written[0]).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0007, 0u) << std::oct << st.st_mode;
    // The new one, and of November's: the last 6 days (7 days in all), 3 more Sundays, the month's newest.
    const QList<backup::KeptBackup> kept =
        backup::ListBackups(backupDir(), QStringLiteral("Hotel"), QStringLiteral(".mdb"));
    EXPECT_LE(kept.size(), 1 + backup::kKeepDaily + backup::kKeepWeekly + backup::kKeepMonthly);
    EXPECT_LT(kept.size(), 31);
    EXPECT_EQ(kept.first().path, written[0]);
}

TEST_F(BackupToolTest, FailsWithoutAConfigurationOrADatabase) {
    const test::ToolRun none = runBackup({tmp.path()}, config());
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("Quarn.XIX"))) << none.err.toStdString();
    writeConfig(tmp.path(), {{QStringLiteral("DBType"), QStringLiteral("Access")},
                             {QStringLiteral("XDBName"), QStringLiteral("Missing")}});
    const test::ToolRun missing = runBackup({tmp.path()}, config());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(QDir(tmp.filePath(QStringLiteral("Backup"))).isEmpty());
    EXPECT_EQ(runBackup({QStringLiteral("--bogus")}, config()).exitCode, 2);
}

// The attack: in the package's program folder, which any member of the group can change, XDBName
// named a file outside it (a file only root could read went into a backup the group reads) and
// BackupCopyDir a folder anywhere. A database or second folder outside the program's folders is now
// followed only when root's backup configuration names it.
TEST_F(BackupToolTest, TheGroupsConfigurationCannotTakeTheBackupOutsideTheProgramFolder) {
    makeProgram(02770);
    makeDatabase(tmp.filePath(QStringLiteral("secret/Other.mdb")), QStringLiteral("机密"));
    ASSERT_TRUE(QFile::link(tmp.filePath(QStringLiteral("secret/Other.mdb")),
                            QDir(dir).filePath(QStringLiteral("Linked.mdb"))));
    const QString outside = tmp.filePath(QStringLiteral("outside"));
    struct Case {
        const char *what;
        QString dbName, copyDir, rootConfig;
        int exitCode;
        const char *said; // in the error output
        QString backedUp; // the operator the backup holds (empty: no backup)
        bool copied;
    };
    const QString other = tmp.filePath(QStringLiteral("secret/Other.mdb"));
    const QList<Case> cases = {
        {"XDBName leading out", QStringLiteral("../secret/Other"), {}, {}, 1, "不在程序目录", {}, false},
        {"XDBName naming a link out", QStringLiteral("Linked"), {}, {}, 1, "不在程序目录", {}, false},
        {"BackupCopyDir outside",
         QStringLiteral("Hotel"),
         outside,
         {},
         1,
         "CopyDir=",
         QStringLiteral("张三"),
         false},
        {"root's CopyDir",
         QStringLiteral("Hotel"),
         {},
         QStringLiteral("CopyDir=") + outside,
         0,
         "",
         QStringLiteral("张三"),
         true},
        {"root's Database",
         QStringLiteral("Other"),
         {},
         QStringLiteral("Database=") + other,
         0,
         "",
         QStringLiteral("机密"),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(backupDir()).removeRecursively();
        QDir(outside).removeRecursively();
        QFile::remove(config());
        if (!c.rootConfig.isEmpty()) writeBackupConfig(c.rootConfig + QLatin1Char('\n'));
        QList<QPair<QString, QString>> keys{{QStringLiteral("DBType"), QStringLiteral("Access")},
                                            {QStringLiteral("XDBName"), c.dbName}};
        if (!c.copyDir.isEmpty()) keys.append({QStringLiteral("BackupCopyDir"), c.copyDir});
        writeConfig(dir, keys);
        const test::ToolRun r = runBackup({dir}, config());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.said))) << r.err.toStdString();
        const QStringList made = backupsIn(backupDir());
        ASSERT_EQ(made.size(), c.backedUp.isEmpty() ? 0 : 1) << made.join(QLatin1Char(' ')).toStdString();
        if (!made.isEmpty()) {
            EXPECT_TRUE(holdsOperator(QDir(backupDir()).filePath(made.first()), c.backedUp));
        }
        EXPECT_EQ(backupsIn(outside).size(), c.copied ? 1 : 0);
    }
}

// Only root (and the backup's own account) may change what the backup follows: a configuration that
// others can change, itself or through its folder, is refused with what to run.
TEST_F(BackupToolTest, ABackupConfigurationOthersCanChangeIsRefused) {
    makeProgram(02770);
    writeConfig(dir, {{QStringLiteral("DBType"), QStringLiteral("Access")},
                      {QStringLiteral("XDBName"), QStringLiteral("Hotel")}});
    for (const auto &[file, folder] : {std::pair{0664, 0755}, std::pair{0640, 0775}, std::pair{0640, 0757}}) {
        SCOPED_TRACE(QStringLiteral("%1 in %2").arg(file, 0, 8).arg(folder, 0, 8).toStdString());
        writeBackupConfig(QStringLiteral("CopyDir=/tmp\n"));
        ASSERT_EQ(::chmod(QFile::encodeName(config()).constData(), mode_t(file)), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.filePath(QStringLiteral("etc"))).constData(), mode_t(folder)),
                  0);
        const test::ToolRun r = runBackup({dir}, config());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("chmod 0640"))) << r.err.toStdString();
        EXPECT_TRUE(backupsIn(backupDir()).isEmpty());
    }
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.filePath(QStringLiteral("etc"))).constData(), 0755), 0);
    writeBackupConfig(QStringLiteral("CopyDri=/tmp\n"));
    const test::ToolRun typo = runBackup({dir}, config());
    EXPECT_EQ(typo.exitCode, 1);
    EXPECT_TRUE(typo.err.contains(QStringLiteral("CopyDri"))) << typo.err.toStdString();
}

// The passphrase is read twice from the input (a terminal without echo), checked, and only its key is
// kept, in a configuration readable by root and the backup's group; the copies are encrypted with it
// and open under it. Taking it away keeps the rest of the configuration.
TEST_F(BackupToolTest, APassphraseEncryptsTheCopies) {
    makeProgram(02770);
    writeConfig(dir, {{QStringLiteral("DBType"), QStringLiteral("Access")},
                      {QStringLiteral("XDBName"), QStringLiteral("Hotel")}});
    const QString usb = tmp.filePath(QStringLiteral("usb"));
    writeBackupConfig(QStringLiteral("# the USB disk\nCopyDir=%1\n").arg(usb));
    const QByteArray twice = (kPassphrase + QLatin1Char('\n') + kPassphrase + QLatin1Char('\n')).toUtf8();
    for (const auto &[input, why] :
         {std::pair{QByteArray("short\nshort\n"), QStringLiteral("至少")},
          std::pair{QByteArray("one long passphrase\nanother long one\n"), QStringLiteral("不同")}}) {
        const test::ToolRun r = runBackup({QStringLiteral("--set-passphrase")}, config(), input);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(why)) << r.err.toStdString();
    }
    const test::ToolRun set = runBackup({QStringLiteral("--set-passphrase")}, config(), twice);
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    const QString text = readText(config());
    EXPECT_TRUE(text.contains(QStringLiteral("\nKey="))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CopyDir=") + usb));
    EXPECT_FALSE(text.contains(kPassphrase));
    EXPECT_EQ(QFile::permissions(config()) &
                  (QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    const test::ToolRun r = runBackup({dir}, config());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList written = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(written.size(), 2);
    EXPECT_FALSE(backup::IsEncryptedBackup(written[0]));
    ASSERT_TRUE(written[1].endsWith(backup::kEncryptedSuffix));
    const QString plain = tmp.filePath(QStringLiteral("opened.mdb"));
    writeText(plain, {});
    ASSERT_TRUE(backup::DecryptBackupFile(written[1], kPassphrase, plain).ok);
    EXPECT_TRUE(holdsOperator(plain, QStringLiteral("张三")));

    ASSERT_EQ(runBackup({QStringLiteral("--remove-passphrase")}, config()).exitCode, 0);
    EXPECT_EQ(readText(config()), QStringLiteral("# the USB disk\nCopyDir=%1\n").arg(usb));
}

// The timer's backup and workstations' requests may come at once, within one second: they take turns
// at the folder, each backup is whole and none takes another's place.
TEST_F(BackupToolTest, BackupsMadeAtOnceTakeTurns) {
    makeProgram(02770);
    writeConfig(dir, {{QStringLiteral("DBType"), QStringLiteral("Access")},
                      {QStringLiteral("XDBName"), QStringLiteral("Hotel")}});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMVARD_BACKUP_CONFIG"), config());
    constexpr int kAtOnce = 4;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < kAtOnce; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->setProcessEnvironment(env);
        runs.back()->start(QStringLiteral(LUMVARD_BACKUP_PATH), {dir});
    }
    QStringList written;
    for (auto &p : runs) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        written << QString::fromUtf8(p->readAllStandardOutput()).trimmed();
    }
    written.removeDuplicates();
    EXPECT_EQ(written.size(), kAtOnce);
    const QStringList made = backupsIn(backupDir());
    ASSERT_EQ(made.size(), kAtOnce) << made.join(QLatin1Char(' ')).toStdString();
    for (const QString &f : made)
        EXPECT_TRUE(holdsOperator(QDir(backupDir()).filePath(f), QStringLiteral("张三"))) << f.toStdString();
}

// As the socket's service runs it: the request on its input, the answer on its output.
TEST_F(BackupToolTest, AnswersARequestOnItsInput) {
    makeProgram(02770);
    writeConfig(dir, {{QStringLiteral("DBType"), QStringLiteral("Access")},
                      {QStringLiteral("XDBName"), QStringLiteral("Hotel")}});
    const test::ToolRun r = runBackup({QStringLiteral("--serve"), dir}, config(), "backup\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const backup::BackupRun run = backup::ParseServiceAnswer(r.out.toUtf8());
    ASSERT_TRUE(run.outcome.ok) << r.out.toStdString();
    EXPECT_TRUE(holdsOperator(run.file, QStringLiteral("张三")));
    for (const QByteArray &request : {QByteArray("backup-safety\n"), QByteArray("rm -rf /\n")}) {
        const test::ToolRun refused = runBackup({QStringLiteral("--serve"), dir}, config(), request);
        EXPECT_NE(refused.exitCode, 0);
        EXPECT_FALSE(backup::ParseServiceAnswer(refused.out.toUtf8()).outcome.ok)
            << refused.out.toStdString();
    }
    EXPECT_EQ(backupsIn(backupDir()).size(), 1);
}

} // namespace
