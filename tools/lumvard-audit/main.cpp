// lumvard-audit: the automatic night audit. The package's systemd timer runs it every quarter of an
// hour; at the configured time (YeShenShiJian in the program folder's Quarn.XIX, "04:00" when the key is
// missing, switched off when it is empty) it closes every business day nobody closed, one by one and in
// order, with the safe choices (due arrivals kept for the next day, overstays extended one night), each
// choice written to the day's record for the morning shift; then one backup as "备份" makes it.
#include "data/AppContext.h"
#include "data/DM.h"
#include "data/SchemaCompletion.h"
#include "data/audit/AutoClose.h"
#include "data/audit/BusinessDay.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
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
    "用法: lumvard-audit [程序目录] [--now 年-月-日T时:分]\n"
    "到了配置的夜审时间 (程序目录的 Quarn.XIX 中的 YeShenShiJian,缺省为 04:00,留空则不自动夜审),\n"
    "把没有人夜审的营业日逐日夜审: 应到未到的客人保留到下一天,应离未离的客人续住一晚,\n"
    "每个处理都写进该营业日的记录。程序目录默认为 $LUMVARD_PROGRAM_DIR, 否则 /var/lib/lumvard。\n"
    "--now     按这个时间计算 (检查用)\n"
    "退出码: 0 成功或没有要夜审的营业日, 1 失败, 2 用法错误。\n";

int fail(const QString &message) {
    QTextStream(stderr) << "lumvard-audit: " << message << Qt::endl;
    return 1;
}

bool hasKey(const TXIni &ini, const QString &key) {
    const TMemTable &md = ini.MD();
    const int idx = md.fieldIndex(QStringLiteral("IDX"));
    return idx >= 0 && md.findRow(idx, key) >= 0;
}

// The configured database, as the program opens it.
bool databaseOf(const QString &dir, const TXIni &ini, platform::ConnectionSettings &out, QString &error) {
    AppContextRecord &ctx = AppContext();
    ctx.DbName = ini.ReadValue(QStringLiteral("XDBName"));
    ctx.DbType = ini.ReadValue(QStringLiteral("DBType"));
    if (ctx.isServerDb()) {
        SettingsStore store;
        const QString key = SettingsStore::settingsKeyFor(ctx.DbName);
        out.engine = platform::Engine::PostgreSQL;
        out.password = store.readScrambled(key, QStringLiteral("Password"));
        out.user = store.readScrambled(key, QStringLiteral("User ID"));
        out.setDataSource(store.readScrambled(key, QStringLiteral("Data Source")));
        if (const QString ssl = store.readString(key, QStringLiteral("SSL Mode")); !ssl.isEmpty())
            out.sslMode = ssl;
        out.database = ctx.DbName;
        ctx.SettingsKey = key;
        return true;
    }
    if (!ctx.isLocalDb()) {
        error = QStringLiteral("配置的数据库类型不认识: \"%1\"").arg(ctx.DbType);
        return false;
    }
    out.engine = platform::Engine::SQLite;
    out.filePath = QDir(dir).filePath(ctx.DbName + QStringLiteral(".mdb"));
    if (!QFileInfo(out.filePath).isFile()) {
        error = QStringLiteral("数据库文件不存在: %1").arg(out.filePath);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The backup after the close holds guests' ID numbers: the owner's and the group's only.
    ::umask(027);
    QStringList args = QCoreApplication::arguments().mid(1);
    QDateTime now;
    if (const qsizetype i = args.indexOf(QStringLiteral("--now")); i >= 0) {
        now = QDateTime::fromString(args.value(i + 1), Qt::ISODate);
        if (!now.isValid()) {
            QTextStream(stderr) << QString::fromUtf8(Usage);
            return 2;
        }
        args.remove(i, 2);
    }
    if (args.size() > 1 || (!args.isEmpty() && args[0].startsWith(QLatin1Char('-')))) {
        const bool help = args.value(0) == QLatin1String("--help");
        QTextStream(help ? stdout : stderr) << QString::fromUtf8(Usage);
        return help ? 0 : 2;
    }
    if (now.isValid()) setClockSource([now] { return now; });
    QString dir = args.isEmpty()
                      ? qEnvironmentVariable("LUMVARD_PROGRAM_DIR", QStringLiteral("/var/lib/lumvard"))
                      : args[0];
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');

    const QString quarn = dir + QStringLiteral("Quarn.XIX");
    TXIni ini;
    ini.setFileName(quarn);
    if (!QFileInfo(quarn).isFile() || ini.LoadResult() < 0)
        return fail(QStringLiteral("配置文件无法读取: %1").arg(quarn));
    std::optional<QTime> at;
    try {
        at = ParseAuditTime(ini.ReadValue(kAuditTimeKey), hasKey(ini, kAuditTimeKey));
    } catch (const Error &e) {
        return fail(e.message());
    }
    if (!at) return 0; // switched off

    platform::ConnectionSettings settings;
    QString error;
    if (!databaseOf(dir, ini, settings, error)) return fail(error);
    AppContextRecord &ctx = AppContext();
    ctx.ProgramDir = dir;
    ctx.BackupDir = dir + QStringLiteral("Backup/");
    ctx.TransDir = dir + QStringLiteral("Trans");
    ctx.ExcelDir = dir + QStringLiteral("Excel/");
    ctx.OrgName = ini.ReadValue(QStringLiteral("DanWeiMingCheng"));
    ctx.PaymentMethods = ini.ReadValue(QStringLiteral("ShouKuanFangShi"));
    ctx.AmountLimit = ini.ReadValue(QStringLiteral("JinEShangXian"));
    ctx.BackupCopyDir = ini.ReadValue(QStringLiteral("BackupCopyDir"));
    ctx.KeptYears = ini.ReadValue(QStringLiteral("LvKeZiLiaoBaoLiuNian")).toInt();
    ctx.OperatorCode = kAutomaticCloser;

    TFDM dm;
    if (!dm.OpenConnection(dm.DBConn, settings))
        return fail(QStringLiteral("无法打开数据库: %1").arg(dm.DBConn.lastError()));
    QTextStream out(stdout);
    int failures = 0;
    try {
        // A database no program of this version has opened yet: its business day starts today.
        CompleteDatabase(dm.DBConn);
        const QList<CloseOutcome> outcomes = CloseMissedDays(dm, Now(), *at);
        for (const CloseOutcome &o : outcomes) {
            if (o.result == CloseResult::ClosedElsewhere) continue;
            if (o.result != CloseResult::Closed) {
                ++failures;
                QTextStream(stderr) << "lumvard-audit: " << o.message << Qt::endl;
                continue;
            }
            out << o.message << Qt::endl;
            for (const QString &choice : o.choices)
                out << "  " << choice << Qt::endl;
            if (!o.backupFile.isEmpty()) out << o.backupFile << Qt::endl;
            if (!o.backupError.isEmpty()) {
                ++failures;
                QTextStream(stderr) << "lumvard-audit: " << QStringLiteral("备份失败: %1").arg(o.backupError)
                                    << Qt::endl;
            }
        }
    } catch (const Error &e) {
        return fail(QStringLiteral("夜审失败: %1").arg(e.message()));
    } catch (const std::exception &e) {
        return fail(QStringLiteral("夜审失败: %1").arg(QString::fromUtf8(e.what())));
    }
    return failures == 0 ? 0 : 1;
}
