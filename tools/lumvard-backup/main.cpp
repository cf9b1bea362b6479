// lumvard-backup: the same verified backup as "备份" in the program, made without anyone remembering
// (the package's systemd timer runs it daily at 03:00 as the user lumvard-backup): a timestamped file
// in the program directory's Backup folder, a copy in the second folder when one is configured
// (encrypted when a passphrase is set), and both folders pruned (data/backup/BackupSet.h). Run by the
// service's socket (--serve) it makes the backup a workstation asks for. The database and the second
// folder are planned by data/backup/ServicePlan.h; --set-passphrase sets the backups' passphrase.
#include "data/backup/BackupService.h"
#include "data/backup/Restore.h"
#include "data/backup/ServicePlan.h"
#include "foundation/Clock.h"
#include "foundation/TerminalInput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumvard;
using namespace lumvard::backup;

namespace {

const char *const Usage =
    "用法: lumvard-backup [程序目录]\n"
    "      lumvard-backup --serve [程序目录]\n"
    "      lumvard-backup --set-passphrase | --remove-passphrase\n"
    "备份程序目录中配置的数据库 (程序目录默认为 $LUMVARD_PROGRAM_DIR, 否则 /var/lib/lumvard)。\n"
    "备份文件写入 程序目录/Backup,名为 数据库名-年月日-时分秒.mdb (服务器数据库为 .dat);\n"
    "第二个目录 (U盘或网络共享) 也得到一份。每个目录保留最近24小时的全部备份,\n"
    "以及最近7天、4周和12个月各自最新的一份。\n"
    "备份自己的配置是 /etc/lumvard-backup.conf ($LUMVARD_BACKUP_CONFIG),只有 root 可以修改:\n"
    "  CopyDir=目录        第二个备份目录 (程序目录以外的目录只能在这里指定)\n"
    "  Database=文件       程序目录以外的本地数据库\n"
    "  Encrypt=copy|all    设了备份口令时加密第二个目录中的备份 (copy, 默认) 或所有备份 (all)\n"
    "--serve              回答备份服务套接字上的一个请求 (由 lumvard-backup@.service 运行)\n"
    "--set-passphrase     设置备份口令 (root; 从终端读入两次,或从标准输入读两行)\n"
    "--remove-passphrase  取消备份口令 (以后的备份不再加密)\n"
    "退出码: 0 成功, 1 失败, 2 用法错误。\n";

int fail(const QString &message) {
    QTextStream(stderr) << "lumvard-backup: " << message << Qt::endl;
    return 1;
}

// A backup folder the group can write is one where any of its members can delete every backup.
void warnIfOthersWrite(const QString &dir) {
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)))
        QTextStream(stderr) << "lumvard-backup: "
                            << QStringLiteral("备份目录 %1 其他账户也可以写入 (也就能删除备份);"
                                              "请执行: chmod 2750 %1")
                                   .arg(dir)
                            << Qt::endl;
}

BackupRun runBackup(const ServicePlan &plan, BackupRequest request) {
    platform::Connection conn;
    platform::ConnectionSettings database = plan.database;
    if (request == BackupRequest::SafetyCopy) {
        if (!plan.server) {
            BackupRun run;
            run.outcome = Outcome::failure(QStringLiteral("只有服务器数据库的恢复会留下要备份的数据库"));
            return run;
        }
        database.database = safetyDatabaseName(plan.database.database);
    }
    if (!plan.server && !conn.open(database)) {
        BackupRun run;
        run.outcome = Outcome::failure(QStringLiteral("无法打开数据库: %1").arg(conn.lastError()));
        return run;
    }
    if (!plan.server) {
        // A database no program of this version has opened yet gets its identity, which its backups carry.
        try {
            DatabaseIdentity(conn);
        } catch (const std::exception &) {
        }
    }
    const auto make = [&](const QString &target) {
        return plan.server ? backupServer(database, target) : backupLocal(conn, target);
    };
    BackupRun run = MakeKeptBackup(make, plan.set, Now());
    if (run.outcome.ok && !plan.copyRefusal.isEmpty()) run.copyError = plan.copyRefusal;
    return run;
}

int setPassphrase(bool remove) {
    const QString path = DefaultBackupConfigPath();
    QString error;
    if (remove) {
        if (!StoreBackupKey(path, std::nullopt, error)) return fail(error);
        QTextStream(stdout) << QStringLiteral(
                                   "备份口令已取消: 以后的备份不再加密。已加密的备份仍需原来的口令才能恢复。")
                            << Qt::endl;
        return 0;
    }
    const std::optional<QString> first = ReadInputLine(QStringLiteral("新的备份口令: "), true);
    const std::optional<QString> second = ReadInputLine(QStringLiteral("再输入一次: "), true);
    if (!first || !second) return fail(QStringLiteral("没有读到口令"));
    if (*first != *second) return fail(QStringLiteral("两次输入的口令不同"));
    if (first->size() < kMinPassphraseLength)
        return fail(QStringLiteral("备份口令至少要%1个字符").arg(kMinPassphraseLength));
    const BackupKey key = NewBackupKey(*first);
    if (!StoreBackupKey(path, key, error)) return fail(error);
    QTextStream(stdout)
        << QStringLiteral("备份口令已设置 (%1)。请把口令另外妥善保存: 没有它,加密的备份无法恢复。").arg(path)
        << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Backups hold guests' ID numbers: the owner's and the group's only.
    ::umask(027);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool serve = !args.isEmpty() && args.first() == QLatin1String("--serve");
    if (serve) args.removeFirst();
    if (args.size() == 1 &&
        (args[0] == QLatin1String("--set-passphrase") || args[0] == QLatin1String("--remove-passphrase")))
        return setPassphrase(args[0] == QLatin1String("--remove-passphrase"));
    if (args.size() > 1 || (!args.isEmpty() && args[0].startsWith(QLatin1Char('-')))) {
        const bool help = args.value(0) == QLatin1String("--help");
        QTextStream(help ? stdout : stderr) << QString::fromUtf8(Usage);
        return help ? 0 : 2;
    }
    const QString dir = args.isEmpty()
                            ? qEnvironmentVariable("LUMVARD_PROGRAM_DIR", QStringLiteral("/var/lib/lumvard"))
                            : args[0];

    BackupRequest request = BackupRequest::Current;
    if (serve) {
        // One line from the socket, the request; the answer goes back the same way.
        QFile in;
        in.open(stdin, QIODevice::ReadOnly);
        const std::optional<BackupRequest> asked = ParseServiceRequest(in.readLine(64));
        if (!asked) {
            QFile out;
            out.open(stdout, QIODevice::WriteOnly);
            out.write("error\t" + QStringLiteral("不认识的请求").toUtf8() + '\n');
            return 2;
        }
        request = *asked;
    }
    ServicePlan plan;
    QString error;
    BackupRun run;
    if (!PlanServiceBackup(dir, DefaultBackupConfigPath(), ::geteuid(), plan, error)) {
        run.outcome = Outcome::failure(error);
    } else {
        warnIfOthersWrite(plan.set.dir);
        run = runBackup(plan, request);
    }
    if (serve) {
        QFile out;
        out.open(stdout, QIODevice::WriteOnly);
        out.write(ServiceAnswer(run));
        out.flush();
    }
    if (!run.outcome.ok) return fail(QStringLiteral("备份失败: %1").arg(run.outcome.error));
    if (!serve) QTextStream(stdout) << run.file << Qt::endl;
    if (!run.copyError.isEmpty()) return fail(run.copyError);
    if (!serve && !run.copy.isEmpty()) QTextStream(stdout) << run.copy << Qt::endl;
    return 0;
}
