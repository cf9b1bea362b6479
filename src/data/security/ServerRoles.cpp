#include "data/security/ServerRoles.h"

#include "data/SchemaCompletion.h"
#include "data/SqlCreateTable.h"
#include "data/backup/ServerTools.h"
#include "foundation/Errors.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace lumvard {

using platform::Connection;
using platform::ConnectionSettings;

namespace {

QString roleId(const QString &role) {
    return QLatin1Char('"') + role + QLatin1Char('"');
}

QVariant roleScalar(Connection &conn, const QString &sql, const QVariantMap &params = {}) {
    QSqlQuery q = conn.run(sql, params);
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

void roleStatement(Connection &conn, const QString &sql) {
    conn.run(sql).finish();
}

// The password clause of CREATE or ALTER ROLE: the verifier made on this side, as a literal (a
// utility statement takes no parameters; the verifier holds no quote).
QString passwordClause(Connection &conn, const QString &role, const QString &password) {
    QString verifier = conn.encryptedPassword(password, role);
    return QStringLiteral(" PASSWORD '%1'").arg(verifier.replace(QLatin1Char('\''), QStringLiteral("''")));
}

// The owner role: created (NOLOGIN, or a login with its password), kept when it exists. The
// administrator becomes its member, so that it may create the database for it and act as it.
void ensureOwner(Connection &admin, const ServerRolesPlan &plan, QStringList &done) {
    if (!RoleExists(admin, plan.owner)) {
        if (plan.ownerLogin && plan.ownerPassword.isEmpty())
            throw Error(QStringLiteral("所有者角色 %1 要能登录,需要它的口令").arg(plan.owner));
        roleStatement(admin,
                      QStringLiteral("CREATE ROLE %1 %2")
                          .arg(roleId(plan.owner),
                               plan.ownerLogin ? QStringLiteral("LOGIN") +
                                                     passwordClause(admin, plan.owner, plan.ownerPassword)
                                               : QStringLiteral("NOLOGIN")));
        done << QStringLiteral("已建立所有者角色 %1 (%2)")
                    .arg(plan.owner, plan.ownerLogin ? QStringLiteral("可登录") : QStringLiteral("不能登录"));
    } else {
        done << QStringLiteral("保留已有的所有者角色 %1").arg(plan.owner);
    }
    if (!roleScalar(admin, QStringLiteral("SELECT pg_has_role(current_user, :r, 'USAGE')"),
                    {{QStringLiteral("r"), plan.owner}})
             .toBool())
        roleStatement(admin, QStringLiteral("GRANT %1 TO CURRENT_USER").arg(roleId(plan.owner)));
}

// The workstations' login: created with its password, or kept with the one it has. Whatever it was
// given before, it may not create databases or roles, nor act as the owner.
void ensureWorkstation(Connection &admin, const ServerRolesPlan &plan, QStringList &done) {
    if (!RoleExists(admin, plan.workstation)) {
        if (plan.workstationPassword.isEmpty())
            throw Error(QStringLiteral("工作站登录 %1 需要口令").arg(plan.workstation));
        roleStatement(admin, QStringLiteral("CREATE ROLE %1 LOGIN NOCREATEDB NOCREATEROLE%2")
                                 .arg(roleId(plan.workstation),
                                      passwordClause(admin, plan.workstation, plan.workstationPassword)));
        done << QStringLiteral("已建立工作站登录 %1").arg(plan.workstation);
        return;
    }
    if (roleScalar(admin, QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname=:r"),
                   {{QStringLiteral("r"), plan.workstation}})
            .toBool())
        throw Error(
            QStringLiteral("工作站登录 %1 是超级用户,不能用作工作站登录:请另选一个名称 (--workstation)")
                .arg(plan.workstation));
    roleStatement(
        admin, QStringLiteral("ALTER ROLE %1 LOGIN NOCREATEDB NOCREATEROLE").arg(roleId(plan.workstation)));
    if (roleScalar(admin, QStringLiteral("SELECT pg_has_role(:w, :o, 'MEMBER')"),
                   {{QStringLiteral("w"), plan.workstation}, {QStringLiteral("o"), plan.owner}})
            .toBool()) {
        roleStatement(admin,
                      QStringLiteral("REVOKE %1 FROM %2").arg(roleId(plan.owner), roleId(plan.workstation)));
        done << QStringLiteral("工作站登录 %1 不再是所有者角色 %2 的成员").arg(plan.workstation, plan.owner);
    }
    done << QStringLiteral("保留已有的工作站登录 %1 (口令不变)").arg(plan.workstation);
}

void ensureDatabase(Connection &admin, const ServerRolesPlan &plan, QStringList &done) {
    const QVariant owner = roleScalar(
        admin,
        QStringLiteral("SELECT r.rolname FROM pg_database d JOIN pg_roles r ON r.oid=d.datdba WHERE "
                       "d.datname=:d"),
        {{QStringLiteral("d"), plan.database}});
    const QString db = backup::QuotedName(plan.database);
    if (!owner.isValid()) {
        roleStatement(admin, QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(db, roleId(plan.owner)));
        done << QStringLiteral("已建立数据库 %1,所有者 %2").arg(plan.database, plan.owner);
        return;
    }
    if (owner.toString() != plan.owner) {
        roleStatement(admin, QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(db, roleId(plan.owner)));
        done << QStringLiteral("数据库 %1 的所有者由 %2 改为 %3")
                    .arg(plan.database, owner.toString(), plan.owner);
    } else {
        done << QStringLiteral("保留已有的数据库 %1").arg(plan.database);
    }
}

// A database made the old way: its program tables and the program's functions
// become the owner role's. The administrator acts as both roles here (a superuser, or a member of
// the old owner).
void handOverObjects(Connection &conn, const ServerRolesPlan &plan, QStringList &done) {
    QStringList tables;
    {
        QSqlQuery q =
            conn.run(QStringLiteral(
                         "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace WHERE "
                         "n.nspname=current_schema() AND c.relkind='r' AND c.relowner<>(SELECT oid FROM "
                         "pg_roles WHERE rolname=:o) ORDER BY c.relname"),
                     {{QStringLiteral("o"), plan.owner}});
        while (q.next())
            for (const TableEntry &e : TableCatalogue())
                if (e.table.compare(q.value(0).toString(), Qt::CaseInsensitive) == 0) tables << e.table;
        q.finish();
    }
    // Its indexes and the sequences of its columns go with each table.
    for (const QString &table : tables)
        roleStatement(conn, QStringLiteral("ALTER TABLE %1 OWNER TO %2").arg(table, roleId(plan.owner)));
    QStringList functions;
    {
        QSqlQuery q = conn.run(
            QStringLiteral("SELECT p.oid::regprocedure::text FROM pg_proc p JOIN pg_namespace n ON "
                           "n.oid=p.pronamespace WHERE n.nspname=current_schema() AND p.proname LIKE "
                           "'lumvard\\_%' AND p.proowner<>(SELECT oid FROM pg_roles WHERE rolname=:o)"),
            {{QStringLiteral("o"), plan.owner}});
        while (q.next())
            functions << q.value(0).toString();
        q.finish();
    }
    for (const QString &f : functions)
        roleStatement(conn, QStringLiteral("ALTER FUNCTION %1 OWNER TO %2").arg(f, roleId(plan.owner)));
    if (!tables.isEmpty() || !functions.isEmpty())
        done << QStringLiteral("%1 个数据表和 %2 个函数交给所有者 %3")
                    .arg(tables.size())
                    .arg(functions.size())
                    .arg(plan.owner);
}

// Nobody but the owner creates anything in the schema (nor temporary tables in the database); the
// workstations' login only uses it. Run as the administrator: the schema public of a database made
// before PostgreSQL 15 is the superuser's, not the database owner's.
void closeSchema(Connection &conn, const ServerRolesPlan &plan) {
    const QString ws = roleId(plan.workstation);
    platform::Transaction tx(conn);
    roleStatement(conn, QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
    roleStatement(
        conn,
        QStringLiteral("REVOKE TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(backup::QuotedName(plan.database)));
    roleStatement(conn, QStringLiteral("REVOKE ALL ON SCHEMA public FROM %1").arg(ws));
    roleStatement(conn, QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(ws));
    roleStatement(conn, QStringLiteral("GRANT USAGE, CREATE ON SCHEMA public TO %1").arg(roleId(plan.owner)));
    tx.commit();
}

// As the owner: every table of the catalogue, what start-up adds to an older database, the guards.
void buildSchema(Connection &conn, QStringList &done) {
    const QStringList present = conn.userTables();
    QStringList created;
    for (const TableEntry &entry : TableCatalogue()) {
        if (present.contains(entry.table, Qt::CaseInsensitive)) continue;
        QStringList statements;
        BuildCreateStatements(entry.table, conn.engine(), statements);
        platform::Transaction tx(conn);
        for (const QString &sql : statements)
            conn.run(sql).finish();
        tx.commit();
        created << entry.table;
    }
    conn.forgetSchemas();
    if (!created.isEmpty())
        done << QStringLiteral("已建立数据表: %1").arg(created.join(QStringLiteral(", ")));
    CompleteDatabase(conn);
    const QStringList missing = MissingSchema(conn);
    if (!missing.isEmpty())
        throw Error(
            QStringLiteral(
                "数据库还缺少: %1 (可能有数据违反了唯一索引,或其他连接占用着数据表,请检查后再运行一次)")
                .arg(missing.join(QStringLiteral(", "))));
    platform::Transaction tx(conn);
    for (const SchemaPart &guard : AppendOnlyGuards())
        conn.run(guard.statement).finish();
    tx.commit();
}

// The workstations' rights, given anew on every run in one transaction: what they had is taken back
// first, so a right given by hand or by an older version does not stay.
void grantRights(Connection &conn, const ServerRolesPlan &plan, QStringList &done) {
    const QString ws = roleId(plan.workstation);
    platform::Transaction tx(conn);
    roleStatement(
        conn, QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2").arg(backup::QuotedName(plan.database), ws));
    roleStatement(
        conn,
        QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(backup::QuotedName(plan.database), ws));
    const QStringList tables = conn.userTables();
    QStringList appendOnly;
    for (const TableEntry &entry : TableCatalogue()) {
        if (!tables.contains(entry.table, Qt::CaseInsensitive)) continue;
        roleStatement(conn, QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(entry.table, ws));
        const bool fixed = AppendOnlyTables().contains(entry.table, Qt::CaseInsensitive);
        // An append-only table's rows are added, never changed or deleted; the ledger's business day
        // alone is filled in where an older workstation left it empty (the close does it, and the
        // table's guard lets nothing else change with it).
        roleStatement(conn,
                      QStringLiteral("GRANT SELECT, INSERT%1 ON %2 TO %3")
                          .arg(fixed ? QString() : QStringLiteral(", UPDATE, DELETE"), entry.table, ws));
        if (entry.table.compare(kLedgerTable, Qt::CaseInsensitive) == 0)
            roleStatement(conn, QStringLiteral("GRANT UPDATE (%1) ON %2 TO %3")
                                    .arg(QStringLiteral("F111_14"), entry.table, ws));
        if (fixed) appendOnly << entry.table;
    }
    roleStatement(conn,
                  QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO %1").arg(ws));
    tx.commit();
    done << QStringLiteral("已授权工作站登录 %1: 读写各数据表,%2 只能添加")
                .arg(plan.workstation, appendOnly.join(QStringLiteral(", ")));
}

} // namespace

QString RoleNameRefusal(const QString &role) {
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    if (plain.match(role).hasMatch() && !role.startsWith(QLatin1String("pg_"))) return {};
    return QStringLiteral("角色名“%1”只能由小写字母、数字和下划线组成,以字母或下划线开头 (不能以 pg_ 开头)")
        .arg(role);
}

bool RoleExists(Connection &conn, const QString &role) {
    return roleScalar(conn, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname=:r"),
                      {{QStringLiteral("r"), role}})
        .isValid();
}

QStringList SetUpServerRoles(const ConnectionSettings &server, const ServerRolesPlan &plan) {
    for (const QString &role : {plan.owner, plan.workstation})
        if (const QString refusal = RoleNameRefusal(role); !refusal.isEmpty()) throw Error(refusal);
    if (plan.owner == plan.workstation) throw Error(QStringLiteral("所有者角色和工作站登录不能是同一个角色"));
    if (!backup::IsPlainDatabaseName(plan.database))
        throw Error(QStringLiteral("数据库名称“%1”只能由字母、数字和下划线组成,以字母或下划线开头")
                        .arg(plan.database));
    QStringList done;
    ConnectionSettings maintenance = server;
    maintenance.database.clear();
    Connection admin;
    if (!admin.open(maintenance)) throw Error(QStringLiteral("无法连接服务器: ") + admin.lastError());
    if (admin.engine() != platform::Engine::PostgreSQL)
        throw Error(QStringLiteral("只能用于PostgreSQL服务器"));
    ensureOwner(admin, plan, done);
    ensureWorkstation(admin, plan, done);
    ensureDatabase(admin, plan, done);
    admin.close();

    ConnectionSettings target = server;
    target.database = plan.database;
    Connection conn;
    if (!conn.open(target))
        throw Error(QStringLiteral("无法连接数据库 %1: %2").arg(plan.database, conn.lastError()));
    handOverObjects(conn, plan, done);
    closeSchema(conn, plan);
    // Everything made from here on is the owner's.
    roleStatement(conn, QStringLiteral("SET ROLE %1").arg(roleId(plan.owner)));
    buildSchema(conn, done);
    grantRights(conn, plan, done);
    roleStatement(conn, QStringLiteral("RESET ROLE"));
    return done;
}

QStringList MissingSchema(Connection &conn) {
    const QStringList tables = conn.userTables();
    QStringList missing;
    if (!tables.contains(QStringLiteral("CZYK"), Qt::CaseInsensitive)) return missing;
    conn.forgetSchemas();
    for (const TableEntry &entry : TableCatalogue()) {
        if (!tables.contains(entry.table, Qt::CaseInsensitive)) {
            missing << entry.table;
            continue;
        }
        const platform::TableSchema &schema = conn.tableSchema(entry.table);
        for (const QString &column : CatalogueColumns(entry.table))
            if (schema.indexOf(column) < 0) missing << entry.table + QLatin1Char('.') + column;
    }
    const QStringList present = PresentSchemaParts(conn);
    for (const SchemaPart &part : SchemaAdditions(conn.engine()))
        if (tables.contains(part.table, Qt::CaseInsensitive) && !present.contains(part.name.toLower()))
            missing << part.name;
    return missing;
}

QString SchemaUpgradeAdvice(Connection &conn) {
    if (conn.engine() != platform::Engine::PostgreSQL) return {};
    try {
        // The owner of the tables (and its members) adds what is missing at its start; a login that
        // does not own them never can.
        QSqlQuery q = conn.run(QStringLiteral(
            "SELECT pg_has_role(current_user, c.relowner, 'USAGE'), current_user, current_database() FROM "
            "pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace WHERE n.nspname=current_schema() AND "
            "c.relname='czyk'"));
        if (!q.next() || q.value(0).toBool()) return {};
        const QString user = q.value(1).toString(), database = q.value(2).toString();
        q.finish();
        const QStringList missing = MissingSchema(conn);
        if (missing.isEmpty()) return {};
        QStringList shown = missing.mid(0, 8);
        if (missing.size() > shown.size()) shown << QStringLiteral("等共%1项").arg(missing.size());
        return QStringLiteral("服务器上的数据库 %1 缺少这个版本的程序需要的部分: %2。\r\n"
                              "数据库登录 %3 不是数据表的所有者,不能添加它们。程序照常启动,"
                              "用到它们的功能可能会出错。\r\n请管理员在服务器上运行:\r\n    %4 %1")
            .arg(database, shown.join(QStringLiteral(", ")), user, kServerRolesCommand);
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace lumvard
