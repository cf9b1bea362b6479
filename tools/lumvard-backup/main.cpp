// lumvard-backup: the same verified backup as "备份" in the program, made without anyone remembering
// (the package's systemd timer runs it daily at 03:00): a timestamped file in the program directory's
// Backup folder, a copy in the second folder when one is configured, and both folders pruned to the
// last 7 daily, 4 weekly and 12 monthly backups.
#include "data/backup/BackupSet.h"
#include "foundation/Clock.h"
#include "foundation/XFuncs.h"
#include "foundation/XIniDec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <sys/stat.h>

using namespace lumvard;

namespace {

const char *const Usage =
    "用法: lumvard-backup [程序目录]\n"
    "备份程序目录中配置的数据库 (程序目录默认为 $LUMVARD_PROGRAM_DIR, 否则 /var/lib/lumvard)。\n"
    "备份文件写入 程序目录/Backup,名为 数据库名-年月日-时分秒.mdb (服务器数据库为 .dat);\n"
    "配置键 BackupCopyDir 指定的第二个目录 (U盘或网络共享) 也得到一份。\n"
    "每个目录保留最近7天、4周和12个月各自最新的一份。\n"
    "退出码: 0 成功, 1 失败, 2 用法错误。\n";

int fail(const QString &message) {
    QTextStream(stderr) << "lumvard-backup: " << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Backups hold guests' ID numbers: the owner's and the group's only.
    ::umask(007);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() > 1 || (!args.isEmpty() && args[0].startsWith(QLatin1Char('-')))) {
        QTextStream(args.value(0) == QLatin1String("--help") ? stdout : stderr) << QString::fromUtf8(Usage);
        return args.value(0) == QLatin1String("--help") ? 0 : 2;
    }
    const QString dir = args.isEmpty()
                            ? qEnvironmentVariable("LUMVARD_PROGRAM_DIR", QStringLiteral("/var/lib/lumvard"))
                            : args[0];
    const QDir programDir(dir);
    const QString configPath = programDir.filePath(QStringLiteral("Quarn.XIX"));
    if (!QFileInfo(configPath).isFile()) return fail(QStringLiteral("缺少配置文件: %1").arg(configPath));
    TXIni ini;
    ini.setFileName(configPath);
    if (ini.LoadResult() < 0) return fail(QStringLiteral("配置文件无法读取: %1").arg(configPath));
    const QString dbName = ini.ReadValue(QStringLiteral("XDBName"));
    const QString dbType = ini.ReadValue(QStringLiteral("DBType"));
    const QString secondDir = ini.ReadValue(backup::kSecondFolderKey).trimmed();
    const bool server = dbType == QLatin1String("SQL2000") || dbType == QLatin1String("SQL7");
    if (!server && dbType != QLatin1String("Access"))
        return fail(QStringLiteral("配置的数据库类型无法备份: \"%1\"").arg(dbType));

    const QString backupDir = programDir.filePath(QStringLiteral("Backup"));
    if (!QDir().mkpath(backupDir)) return fail(QStringLiteral("无法建立备份目录: %1").arg(backupDir));

    platform::ConnectionSettings settings;
    platform::Connection conn;
    if (server) {
        SettingsStore store;
        const QString key = SettingsStore::settingsKeyFor(dbName);
        settings.engine = platform::Engine::PostgreSQL;
        settings.password = store.readScrambled(key, QStringLiteral("Password"));
        settings.user = store.readScrambled(key, QStringLiteral("User ID"));
        settings.setDataSource(store.readScrambled(key, QStringLiteral("Data Source")));
        if (const QString ssl = store.readString(key, QStringLiteral("SSL Mode")); !ssl.isEmpty())
            settings.sslMode = ssl;
        settings.database = dbName;
    } else {
        settings.filePath = programDir.filePath(dbName + QStringLiteral(".mdb"));
        if (!QFileInfo(settings.filePath).isFile())
            return fail(QStringLiteral("数据库文件不存在: %1").arg(settings.filePath));
        if (!conn.open(settings)) return fail(QStringLiteral("无法打开数据库: %1").arg(conn.lastError()));
    }
    const auto make = [&](const QString &target) {
        return server ? backup::backupServer(settings, target) : backup::backupLocal(conn, target);
    };
    const backup::BackupRun run =
        backup::MakeKeptBackup(make, backupDir, secondDir, dbName, backup::BackupExtension(server), Now());
    if (!run.outcome.ok) return fail(QStringLiteral("备份失败: %1").arg(run.outcome.error));
    QTextStream(stdout) << run.file << Qt::endl;
    if (!run.copyError.isEmpty()) return fail(run.copyError);
    if (!run.copy.isEmpty()) QTextStream(stdout) << run.copy << Qt::endl;
    return 0;
}
