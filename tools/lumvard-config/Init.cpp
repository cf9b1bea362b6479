#include "Init.h"

#include "data/LocalDatabase.h"
#include "data/security/SuperOperator.h"
#include "foundation/XDias.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace lumvard::config {

namespace {

// Written at once, so that prompts and what comes between them keep their order.
void say(const QString &text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// One line of standard input; nullopt at its end. Echo is off while a password is typed at a terminal.
std::optional<QString> ask(const QString &prompt, bool secret = false) {
    say(prompt);
    termios saved{};
    const bool hide = secret && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hide) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QByteArray line;
    int c = 0;
    while ((c = std::getchar()) != EOF && c != '\n')
        line.append(char(c));
    if (hide) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        say(QStringLiteral("\n"));
    }
    if (c == EOF && line.isEmpty()) return std::nullopt;
    if (line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

int failed(const QString &message) {
    ShowWarning(message);
    return 1;
}

// The super operator's password, typed twice, as long as the rule asks; nullopt at the input's end.
std::optional<QString> askSuperPassword() {
    for (;;) {
        const std::optional<QString> password = ask(QStringLiteral("超级操作员口令: "), true);
        const std::optional<QString> again = ask(QStringLiteral("再输入一次: "), true);
        if (!password || !again) return std::nullopt;
        if (const QString refusal = SuperPasswordRefusal(*password); !refusal.isEmpty())
            say(refusal + QLatin1Char('\n'));
        else if (*password != *again)
            say(QStringLiteral("两次输入的口令不同,请重新输入。\n"));
        else
            return password;
    }
}

// The front-desk users of the program directory's group write there too, and nobody else reads it (it
// holds guests' ID numbers): what init creates gets the directory's group and a mode for the owner and
// the group only (the mode is set, not left to the umask). An empty text, or why it failed.
QString shareWithGroup(const QString &path, mode_t mode) {
    const QByteArray file = QFile::encodeName(path);
    struct stat dir {};
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &dir) != 0 ||
        ::chown(file.constData(), uid_t(-1), dir.st_gid) != 0 || ::chmod(file.constData(), mode) != 0)
        return QStringLiteral("无法让目录的组写入 %1: %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

} // namespace

int SetSuperPasswordOf(TXIni &ini, const QString &configPath, const SaveConfig &save) {
    const QString type = ini.ReadValue(QStringLiteral("DBType"));
    if (type.compare(QLatin1String("Access"), Qt::CaseInsensitive) != 0)
        return failed(
            QStringLiteral("服务器数据库的超级操作员口令由超级操作员在程序的“系统维护 → 口令设置”中修改。"));
    const QString name = ini.ReadValue(QStringLiteral("XDBName"));
    const QString dbPath = QFileInfo(configPath).absoluteDir().filePath(name + QStringLiteral(".mdb"));
    if (name.isEmpty() || !QFileInfo(dbPath).isFile())
        return failed(QStringLiteral("配置文件指定的本地数据库不存在: %1").arg(dbPath));
    const std::optional<QString> password = askSuperPassword();
    if (!password) return failed(QStringLiteral("没有输入超级操作员口令。"));
    if (const QString error = SetLocalSuperPassword(dbPath, *password); !error.isEmpty())
        return failed(QStringLiteral("无法保存超级操作员口令: %1").arg(error));
    // The older place of the password holds none any more.
    if (ini.RemoveValue(QStringLiteral("SuperOperPassword"))) save(ini, configPath);
    say(QStringLiteral("超级操作员口令已存入数据库: %1\n").arg(dbPath));
    return 0;
}

bool IsSuperPasswordKey(const QString &key) {
    return key.compare(QLatin1String("SuperOperPassword"), Qt::CaseInsensitive) == 0;
}

int RunInit(const QStringList &args, const SaveConfig &save) {
    bool force = false;
    QString dir;
    for (const QString &a : args) {
        if (a == QLatin1String("--force"))
            force = true;
        else if (dir.isEmpty() && !a.startsWith(QLatin1Char('-')))
            dir = a;
        else {
            QTextStream(stderr) << "usage: lumvard-config init [DIR] [--force]" << Qt::endl;
            return 2;
        }
    }
    if (dir.isEmpty()) dir = qEnvironmentVariable("LUMVARD_PROGRAM_DIR", QStringLiteral("/var/lib/lumvard"));
    // As the lumvard wrapper starts the program: what is created here is the group's, never others'.
    ::umask(007);
    if (!QDir().mkpath(dir)) return failed(QStringLiteral("无法建立程序目录: %1").arg(dir));
    const QDir programDir(dir);
    const QString configPath = programDir.filePath(QStringLiteral("Quarn.XIX"));
    if (QFileInfo::exists(configPath) && !force)
        return failed(QStringLiteral("配置文件已存在: %1 (重新建立请加 --force)").arg(configPath));

    say(QStringLiteral("在 %1 建立 Lumvard 本地安装。\n").arg(QDir(dir).absolutePath()));
    std::optional<QString> org;
    while (!org || org->trimmed().isEmpty()) {
        org = ask(QStringLiteral("单位名称: "));
        if (!org) return failed(QStringLiteral("没有输入单位名称。"));
    }
    const std::optional<QString> password = askSuperPassword();
    if (!password) return failed(QStringLiteral("没有输入超级操作员口令。"));
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    QString dbName;
    for (;;) {
        const std::optional<QString> name = ask(QStringLiteral("数据库名称 [Lumvard]: "));
        dbName = name ? name->trimmed() : QString();
        if (dbName.isEmpty()) dbName = QStringLiteral("Lumvard");
        if (plainName.match(dbName).hasMatch()) break;
        if (!name) return failed(QStringLiteral("数据库名称只能由字母、数字和下划线组成,以字母开头。"));
        say(QStringLiteral("数据库名称只能由字母、数字和下划线组成,以字母开头。\n"));
    }

    // A folder that exists keeps what an administrator gave it; a new one is the group's, as the
    // package makes them (files made in it later keep its group).
    for (const char *sub : {"Trans", "Backup", "MainImg", "Excel", "Temp"}) {
        const QString folder = programDir.filePath(QString::fromLatin1(sub));
        if (QFileInfo(folder).isDir()) continue;
        if (!programDir.mkpath(folder)) return failed(QStringLiteral("无法建立目录: %1").arg(folder));
        if (const QString shared = shareWithGroup(folder, 02770); !shared.isEmpty()) return failed(shared);
    }
    const QString dbPath = programDir.filePath(dbName + QStringLiteral(".mdb"));
    if (QFileInfo::exists(dbPath)) {
        say(QStringLiteral("保留已有的数据库: %1\n").arg(dbPath));
    } else {
        const QString error = CreateLocalDatabase(dbPath);
        if (!error.isEmpty()) return failed(QStringLiteral("无法建立数据库: %1").arg(error));
        if (const QString shared = shareWithGroup(dbPath, 0660); !shared.isEmpty()) return failed(shared);
        say(QStringLiteral("已建立数据库: %1\n").arg(dbPath));
    }
    if (const QString error = SetLocalSuperPassword(dbPath, *password); !error.isEmpty())
        return failed(QStringLiteral("无法保存超级操作员口令: %1").arg(error));

    TXIni ini;
    ini.CreateEmpty();
    ini.WriteValue(QStringLiteral("DBType"), QStringLiteral("Access"));
    ini.WriteValue(QStringLiteral("XDBName"), dbName);
    ini.WriteValue(QStringLiteral("DanWeiMingCheng"), org->trimmed());
    save(ini, configPath);
    if (const QString shared = shareWithGroup(configPath, 0640); !shared.isEmpty()) return failed(shared);
    say(QStringLiteral("已写出配置文件: %1\n现在可以启动 lumvard,用超级操作员口令登录,"
                       "在“系统维护 → 操作员设置”中添加操作员。\n")
            .arg(configPath));
    return 0;
}

} // namespace lumvard::config
