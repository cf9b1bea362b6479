// lumvard-config: writes and reads the configuration file "Quarn.XIX" that the program only reads.
#include "ConfigValues.h"
#include "Init.h"
#include "ServerRolesCommand.h"
#include "foundation/Errors.h"
#include "foundation/XDias.h"
#include "foundation/XIniDec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumvard;

namespace {

// Exit codes shared by run and main: 0 for success, 1 when an operation fails (absent key,
// unreadable file, refused value, or an Error or std::exception reaching main), and 2 when the
// command line does not match any form in Usage.
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Held as UTF-8 bytes and converted with QString::fromUtf8 at each use: sent to stdout with exit 0
// for --help or -h, and to stderr with exit 2 for every malformed command.
const char *const Usage =
    "用法:\n"
    "  lumvard-config FILE create [--force]   新建空的配置文件 (已存在时需要 --force)\n"
    "  lumvard-config FILE set KEY VALUE      设置键值 (键不区分大小写)\n"
    "  lumvard-config FILE set SuperOperPassword\n"
    "                                         设置超级操作员口令 (至少8个字符): 从终端或标准输入读入,\n"
    "                                         存入本地数据库 (只存口令摘要), 并从配置文件中删除旧的口令\n"
    "  lumvard-config FILE get KEY            显示键值; 键不存在时退出码为 1\n"
    "  lumvard-config FILE unset KEY          删除键\n"
    "  lumvard-config FILE list               列出全部键值 (旧配置中的 SuperOperPassword 显示为 ******)\n"
    "  lumvard-config init [DIR] [--force]     交互式建立本地安装: 配置文件、数据库和程序文件夹\n"
    "                                         (DIR 默认为 $LUMVARD_PROGRAM_DIR, 否则 /var/lib/lumvard)\n"
    "  lumvard-config server-roles DATABASE [--host HOST] [--port PORT] [--user ADMIN] [--sslmode MODE]\n"
    "                [--owner ROLE] [--workstation ROLE] [--owner-login]\n"
    "                                         在PostgreSQL服务器上建立数据库的所有者角色 (默认 "
    "lumvard_owner,\n"
    "                                         不能登录; --owner-login 可登录) 和工作站登录 (默认 "
    "lumvard_desk),\n"
    "                                         以所有者建立数据库和全部数据表, 授权工作站登录: "
    "收款流水、登录日志\n"
    "                                         和修改流水只能添加。已有的角色、数据库和数据表都保留, "
    "可重复运行\n"
    "                                         (升级后再运行一次)。由能建立角色和数据库的管理员运行, "
    "其口令由\n"
    "                                         PGPASSWORD 或 ~/.pgpass 给出; "
    "新角色的口令从终端或标准输入读入\n"
    "  lumvard-config --help\n"
    "FILE 为目录时指其中的 Quarn.XIX。系统读取的键: XDBName, DBType (SQL2000, SQL7, Access),\n"
    "DanWeiMingCheng, SuperOperPassword, ODBCDSN, DanWeiDaiMa, BackupCopyDir,\n"
    "ShouKuanFangShi (付款方式, 用;分隔, 须含\"现金\"), JinEShangXian (单笔金额上限, 默认 9999999.99)。\n"
    "退出码: 0 成功, 1 失败, 2 用法错误。\n"
    "\n"
    "例子:\n"
    "  lumvard-config init                                   在 /var/lib/lumvard 建立本地安装\n"
    "  lumvard-config /var/lib/lumvard list                  查看配置\n"
    "  lumvard-config /var/lib/lumvard set DanWeiMingCheng 东湖宾馆\n"
    "  lumvard-config /var/lib/lumvard set DBType SQL2000    改用服务器数据库 (启动时设置连接)\n"
    "  lumvard-config /var/lib/lumvard set ShouKuanFangShi \"现金;银行卡;微信;支付宝\"\n"
    "  lumvard-config /var/lib/lumvard set JinEShangXian 500000\n"
    "  sudo -u postgres lumvard-config server-roles Lumvard  在本机服务器上建立数据库 Lumvard 及其角色\n";

// A directory maps to its Quarn.XIX. For example, "/var/lib/lumvard/" already ends in '/', so
// nothing is inserted; "/var/lib/lumvard", if that directory exists, gets "/" added; both give
// "/var/lib/lumvard/Quarn.XIX". Any other argument, including a directory not yet created and
// written without the trailing slash, is used as the file path itself.
QString configPath(const QString &arg) {
    if (arg.endsWith(QLatin1Char('/')) || QFileInfo(arg).isDir())
        return QFileInfo(arg).filePath() +
               (arg.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
               QStringLiteral("Quarn.XIX");
    return arg;
}

// Loads an existing file; a file that cannot be read is never overwritten by a change.
bool load(TXIni &ini, const QString &path) {
    // Checked before loading so a missing file gets its own message pointing to create, rather
    // than the generic unreadable-file warning.
    if (!QFile::exists(path)) {
        ShowWarning(QStringLiteral("配置文件不存在: %1 (请先用 create 新建)").arg(path));
        return false;
    }
    ini.setFileName(path);
    // A negative LoadResult makes every caller return ExitFailed before save is reached, which is
    // what keeps a damaged file from being replaced.
    if (ini.LoadResult() < 0) {
        ShowWarning(QStringLiteral("配置文件无法读取或已损坏: %1").arg(path));
        return false;
    }
    return true;
}

// Writes next to the file and renames over it, so an interrupted write leaves the old file whole.
// The header names the file as the administrator named it, not the temporary file. The new file
// keeps the old one's owner, group and mode: an account that may only write the folder cannot make
// the configuration its own (nor leave it readable by everyone) by changing a value.
void save(TXIni &ini, const QString &path) {
    // The temporary file sits in the same folder as the target, so the rename below stays within
    // one filesystem.
    const QString temp = path + QStringLiteral(".tmp");
    struct stat before {};
    // When the file does not exist yet (create on a new path), no owner or mode is copied and the
    // new file keeps whatever Save gave it.
    const bool existed = ::stat(QFile::encodeName(path).constData(), &before) == 0;
    try {
        ini.Save(temp, 1, QFileInfo(path).fileName());
        const QByteArray t = QFile::encodeName(temp);
        // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits of st_mode. chmod runs after chown because a chown can clear the setuid
        // and setgid bits.
        if (existed && (::chown(t.constData(), before.st_uid, before.st_gid) != 0 ||
                        ::chmod(t.constData(), before.st_mode & 07777) != 0))
            throw Error(QStringLiteral("无法保持配置文件的所有者和权限 (%1),请以文件的所有者或 root 运行: %2")
                            .arg(QString::fromLocal8Bit(std::strerror(errno)), path));
    } catch (...) {
        // Any failure, including the Error thrown just above, deletes the partial temporary file
        // and rethrows; main then reports it and exits 1 with the old file untouched.
        QFile::remove(temp);
        throw;
    }
    // If rename fails, the original file is left as it was and only the temporary copy is removed.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        throw Error(QStringLiteral("无法写入配置文件: %1").arg(path));
    }
}

// init and server-roles are matched before args[0] is treated as FILE, because neither of them
// takes a configuration file first.
int run(const QStringList &args) {
    QTextStream out(stdout);
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        out << QString::fromUtf8(Usage);
        return ExitOk;
    }
    // save is passed in so the files init writes go through the same temp-and-rename path that
    // keeps owner and mode.
    if (!args.isEmpty() && args[0] == QLatin1String("init")) return config::RunInit(args.mid(1), save);
    if (!args.isEmpty() && args[0] == QLatin1String("server-roles"))
        return config::RunServerRoles(args.mid(1));
    if (args.size() < 2) {
        QTextStream(stderr) << QString::fromUtf8(Usage);
        return ExitUsage;
    }
    const QString path = configPath(args[0]);
    const QString command = args[1];
    // Succeeds only on an exact argument count, counting FILE and the command. For example "FILE
    // get KEY" is 3; otherwise it prints usage and the caller returns ExitUsage.
    const auto arity = [&](qsizetype n) {
        if (args.size() == n) return true;
        QTextStream(stderr) << QString::fromUtf8(Usage);
        return false;
    };

    TXIni ini;
    if (command == QLatin1String("create")) {
        // Only "FILE create" or "FILE create --force" is accepted. "FILE create --force x" has
        // size 4, so force is false and the size is not 2, giving usage exit 2.
        const bool force = args.size() == 3 && args[2] == QLatin1String("--force");
        if (args.size() != 2 && !force) {
            QTextStream(stderr) << QString::fromUtf8(Usage);
            return ExitUsage;
        }
        if (QFile::exists(path) && !force) {
            ShowWarning(QStringLiteral("配置文件已存在: %1 (覆盖请加 --force)").arg(path));
            return ExitFailed;
        }
        // With --force an existing file is replaced by an empty one, yet save still gives it the
        // old owner and mode.
        ini.CreateEmpty();
        save(ini, path);
        return ExitOk;
    }
    if (command == QLatin1String("set")) {
        // The super operator's password goes into the database, read from the terminal or standard
        // input: a command line is seen by every account (the process list) and kept in histories.
        if (args.size() >= 3 && config::IsSuperPasswordKey(args[2])) {
            // This password key is matched before the arity check, so "set SuperOperPassword
            // VALUE" is refused with exit 2 instead of being stored as an ordinary key.
            if (args.size() != 3) {
                ShowWarning(QStringLiteral("超级操作员口令不能写在命令行上: 请用 \"lumvard-config %1 set "
                                           "SuperOperPassword\",再在提示下输入 (或从标准输入读入)。")
                                .arg(args[0]));
                return ExitUsage;
            }
            if (!load(ini, path)) return ExitFailed;
            return config::SetSuperPasswordOf(ini, path, save);
        }
        if (!arity(4)) return ExitUsage;
        // A key that is empty or only whitespace is refused before the file is read.
        if (args[2].trimmed().isEmpty()) {
            ShowWarning(QStringLiteral("键不能为空!"));
            return ExitFailed;
        }
        // A non-empty refusal text means the value is not accepted. It is checked before load, so
        // the file is neither read nor rewritten.
        if (const QString refusal = config::ValueRefusal(args[2], args[3]); !refusal.isEmpty()) {
            ShowWarning(refusal);
            return ExitFailed;
        }
        if (!load(ini, path)) return ExitFailed;
        ini.WriteValue(args[2], args[3]);
        save(ini, path);
        return ExitOk;
    }
    if (command == QLatin1String("unset")) {
        if (!arity(3)) return ExitUsage;
        if (!load(ini, path)) return ExitFailed;
        // RemoveValue returns false for an absent key; exit 1 follows and save is skipped, so the
        // file is not rewritten.
        if (!ini.RemoveValue(args[2])) {
            ShowWarning(QStringLiteral("没有这个键: %1").arg(args[2]));
            return ExitFailed;
        }
        save(ini, path);
        return ExitOk;
    }
    if (command == QLatin1String("get")) {
        if (!arity(3)) return ExitUsage;
        if (!load(ini, path)) return ExitFailed;
        const TMemTable &md = ini.MD();
        // Looking the key up in the IDX column separates an absent key (exit 1) from a key whose
        // value is empty (an empty line, exit 0).
        if (md.findRow(md.fieldIndex(QStringLiteral("IDX")), args[2]) < 0) {
            ShowWarning(QStringLiteral("没有这个键: %1").arg(args[2]));
            return ExitFailed;
        }
        out << ini.ReadValue(args[2]) << Qt::endl;
        return ExitOk;
    }
    if (command == QLatin1String("list")) {
        if (!arity(2)) return ExitUsage;
        if (!load(ini, path)) return ExitFailed;
        const TMemTable &md = ini.MD();
        const int idx = md.fieldIndex(QStringLiteral("IDX"));
        const int x = md.fieldIndex(QStringLiteral("X"));
        // Rows are printed in the memory table's order as KEY=VALUE, and any key
        // IsSuperPasswordKey matches is masked whatever its stored value.
        for (int row = 0; row < md.rowCount(); ++row) {
            const QString key = md.text(row, idx);
            const bool secret = config::IsSuperPasswordKey(key);
            out << key << QLatin1Char('=') << (secret ? QStringLiteral("******") : md.text(row, x))
                << Qt::endl;
        }
        return ExitOk;
    }
    // An unknown command after FILE ends with usage on stderr and exit 2.
    QTextStream(stderr) << QString::fromUtf8(Usage);
    return ExitUsage;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // Drops the program path so args[0] is FILE, a subcommand or --help.
    args.removeFirst();
    // Only Error and std::exception are turned into a warning and exit 1; any other exception type
    // is not caught here.
    try {
        return run(args);
    } catch (const Error &e) {
        ShowWarning(e.message());
        return ExitFailed;
    } catch (const std::exception &e) {
        ShowWarning(QString::fromLocal8Bit(e.what()));
        return ExitFailed;
    }
}
