/*
 * Runs the server-roles command, setting up the PostgreSQL roles that own and use a database.
 * Connection settings start from libpq's environment variables and are overridden by options, the
 * first bare argument naming the database. A --password option is refused outright. Both role
 * names are checked, then a connection without a database name finds which roles are missing, and
 * passwords are asked only for those. The plan then goes to SetUpServerRoles, whose lines are
 * printed. The exit code is 0 on success, 1 on connection, input or Error failures, and 2 on usage
 * problems.
 */
#include "ServerRolesCommand.h"

#include "data/security/ServerRoles.h"
#include "foundation/Errors.h"
#include "foundation/TerminalInput.h"
#include "foundation/XDias.h"

#include <QTextStream>
#include <cstdio>
#include <optional>

namespace lumvard::config {

namespace {

// Length is checked before the two entries are compared, so a short pair is refused even when both
// entries match.
constexpr int kMinRolePasswordLength = 8;

void sayLine(const QString &text) {
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// A role's password typed twice; nullopt at the end of the input.
std::optional<QString> askRolePassword(const QString &role) {
    // Loops until a pair is accepted; a short or mismatched pair prints the reason and asks for
    // both again.
    for (;;) {
        const std::optional<QString> password =
            ReadInputLine(QStringLiteral("角色 %1 的口令: ").arg(role), true);
        const std::optional<QString> again = ReadInputLine(QStringLiteral("再输入一次: "), true);
        // If either read reaches the end of input, asking stops, so piped input that runs out
        // cannot loop forever.
        if (!password || !again) return std::nullopt;
        if (password->size() < kMinRolePasswordLength)
            sayLine(QStringLiteral("口令至少要%1个字符。").arg(kMinRolePasswordLength));
        else if (*password != *again)
            sayLine(QStringLiteral("两次输入的口令不同,请重新输入。"));
        else
            return password;
    }
}

int usage() {
    QTextStream(stderr)
        << "usage: lumvard-config server-roles DATABASE [--host HOST] [--port PORT] [--user ADMIN]\n"
           "       [--sslmode MODE] [--owner ROLE] [--workstation ROLE] [--owner-login]"
        << Qt::endl;
    return 2;
}

} // namespace

int RunServerRoles(const QStringList &args) {
    ServerRolesPlan plan;
    platform::ConnectionSettings server;
    server.engine = platform::Engine::PostgreSQL;
    // As libpq has them: the environment, else its own defaults (the local socket, the account's name).
    server.host = qEnvironmentVariable("PGHOST");
    server.user = qEnvironmentVariable("PGUSER");
    // A PGPORT that is not a number reads as 0 and is then refused by the port check below.
    server.port = qEnvironmentVariableIsSet("PGPORT") ? qEnvironmentVariableIntValue("PGPORT") : 5432;
    server.sslMode = qEnvironmentVariable("PGSSLMODE", QStringLiteral("prefer"));
    server.connectTimeoutSeconds = 30;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes the next argument as this option's value and moves i past it; nullopt when the
        // option is the last argument.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        std::optional<QString> v;
        // Order matters here: flags without a value come first, and the first bare argument
        // becomes the database. Any other argument must be followed by a value. For "db extra x",
        // "extra" consumes "x" as its value, matches no option and gives the usage message.
        if (a == QLatin1String("--owner-login"))
            plan.ownerLogin = true;
        else if (a == QLatin1String("--password") || a.startsWith(QLatin1String("--password="))) {
            ShowWarning(
                QStringLiteral("口令不能写在命令行上: 管理员的口令由 libpq 的 PGPASSWORD 或 ~/.pgpass 给出,"
                               "角色的口令在提示下输入 (或从标准输入读入)。"));
            return 2;
        } else if (!a.startsWith(QLatin1Char('-')) && plan.database.isEmpty())
            plan.database = a;
        else if (!(v = value()))
            return usage();
        else if (a == QLatin1String("--host"))
            server.host = *v;
        else if (a == QLatin1String("--port"))
            server.port = v->toInt();
        else if (a == QLatin1String("--user"))
            server.user = *v;
        else if (a == QLatin1String("--sslmode"))
            server.sslMode = *v;
        else if (a == QLatin1String("--owner"))
            plan.owner = *v;
        else if (a == QLatin1String("--workstation"))
            plan.workstation = *v;
        else
            return usage();
    }
    // A port of 0 or less comes from a non-numeric --port or PGPORT.
    if (plan.database.isEmpty() || server.port <= 0) return usage();
    for (const QString &role : {plan.owner, plan.workstation})
        if (const QString refusal = RoleNameRefusal(role); !refusal.isEmpty()) {
            ShowWarning(refusal);
            return 2;
        }
    try {
        // Which passwords are needed: those of the roles still to be created.
        {
            // The database name is cleared so this connection does not name the target database,
            // and the enclosing block ends its lifetime before SetUpServerRoles runs.
            platform::ConnectionSettings maintenance = server;
            maintenance.database.clear();
            platform::Connection admin;
            if (!admin.open(maintenance)) {
                ShowWarning(
                    QStringLiteral("无法连接服务器: %1\n管理员的口令由 PGPASSWORD 或 ~/.pgpass 给出。")
                        .arg(admin.lastError()));
                return 1;
            }
            // The owner's password is needed only when the owner is to log in and does not exist
            // yet; the workstation role's password is asked whenever that role is missing.
            if (plan.ownerLogin && !RoleExists(admin, plan.owner)) {
                const std::optional<QString> pw = askRolePassword(plan.owner);
                if (!pw) {
                    ShowWarning(QStringLiteral("没有输入所有者角色的口令。"));
                    return 1;
                }
                plan.ownerPassword = *pw;
            }
            if (!RoleExists(admin, plan.workstation)) {
                const std::optional<QString> pw = askRolePassword(plan.workstation);
                if (!pw) {
                    ShowWarning(QStringLiteral("没有输入工作站登录的口令。"));
                    return 1;
                }
                plan.workstationPassword = *pw;
            }
        }
        // An Error thrown while the roles are set up ends in exit code 1 with its message.
        for (const QString &line : SetUpServerRoles(server, plan))
            sayLine(line);
        sayLine(QStringLiteral("完成。各工作站在“设置数据库连接”中用登录 %1 连接数据库 %2。")
                    .arg(plan.workstation, plan.database));
        return 0;
    } catch (const Error &e) {
        ShowWarning(QStringLiteral("没有完成: ") + e.message());
        return 1;
    }
}

} // namespace lumvard::config
