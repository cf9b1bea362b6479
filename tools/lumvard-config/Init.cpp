#include "Init.h"

#include "data/LocalDatabase.h"
#include "foundation/XDias.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace lumvard::config {

namespace {

// One line of standard input; nullopt at its end. Echo is off while a password is typed at a terminal.
std::optional<QString> ask(const QString &prompt, bool secret = false) {
    QTextStream(stdout) << prompt << Qt::flush;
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
        QTextStream(stdout) << Qt::endl;
    }
    if (c == EOF && line.isEmpty()) return std::nullopt;
    if (line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

int failed(const QString &message) {
    ShowWarning(message);
    return 1;
}

} // namespace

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
    if (!QDir().mkpath(dir)) return failed(QStringLiteral("无法建立程序目录: %1").arg(dir));
    const QDir programDir(dir);
    const QString configPath = programDir.filePath(QStringLiteral("Quarn.XIX"));
    if (QFileInfo::exists(configPath) && !force)
        return failed(QStringLiteral("配置文件已存在: %1 (重新建立请加 --force)").arg(configPath));

    QTextStream out(stdout);
    out << "在 " << QDir(dir).absolutePath() << " 建立 Lumvard 本地安装。" << Qt::endl;
    std::optional<QString> org;
    while (!org || org->trimmed().isEmpty()) {
        org = ask(QStringLiteral("单位名称: "));
        if (!org) return failed(QStringLiteral("没有输入单位名称。"));
    }
    std::optional<QString> password, again;
    for (;;) {
        password = ask(QStringLiteral("超级操作员口令: "), true);
        again = ask(QStringLiteral("再输入一次: "), true);
        if (!password || !again) return failed(QStringLiteral("没有输入超级操作员口令。"));
        if (password->isEmpty())
            out << "口令不能为空。" << Qt::endl;
        else if (*password != *again)
            out << "两次输入的口令不同,请重新输入。" << Qt::endl;
        else
            break;
    }
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    QString dbName;
    for (;;) {
        const std::optional<QString> name = ask(QStringLiteral("数据库名称 [Lumvard]: "));
        dbName = name ? name->trimmed() : QString();
        if (dbName.isEmpty()) dbName = QStringLiteral("Lumvard");
        if (plainName.match(dbName).hasMatch()) break;
        if (!name) return failed(QStringLiteral("数据库名称只能由字母、数字和下划线组成,以字母开头。"));
        out << "数据库名称只能由字母、数字和下划线组成,以字母开头。" << Qt::endl;
    }

    for (const char *sub : {"Trans", "Backup", "MainImg", "Excel", "Temp"})
        programDir.mkpath(QString::fromLatin1(sub));
    const QString dbPath = programDir.filePath(dbName + QStringLiteral(".mdb"));
    if (QFileInfo::exists(dbPath)) {
        out << "保留已有的数据库: " << dbPath << Qt::endl;
    } else {
        const QString error = CreateLocalDatabase(dbPath);
        if (!error.isEmpty()) return failed(QStringLiteral("无法建立数据库: %1").arg(error));
        out << "已建立数据库: " << dbPath << Qt::endl;
    }

    TXIni ini;
    ini.CreateEmpty();
    ini.WriteValue(QStringLiteral("DBType"), QStringLiteral("Access"));
    ini.WriteValue(QStringLiteral("XDBName"), dbName);
    ini.WriteValue(QStringLiteral("DanWeiMingCheng"), org->trimmed());
    ini.WriteValue(QStringLiteral("SuperOperPassword"), *password);
    save(ini, configPath);
    out << "已写出配置文件: " << configPath << Qt::endl
        << "现在可以启动 lumvard,用超级操作员口令登录,在“系统维护 → 操作员设置”中添加操作员。" << Qt::endl;
    return 0;
}

} // namespace lumvard::config
