#pragma once
// The server database's two roles, set up by an administrator with `lumvard-config server-roles`:
// an owner role that holds the database and every table, index, trigger and function of it, and the
// workstations' login, which the operators' "设置数据库连接" uses. The login reads and writes the
// tables but adds rows only to the money ledger SKLSK, the login log DLRZK and the change log JLXGK:
// a change or deletion of their rows is refused by the server (AppendOnlyGuards), except the
// business day an older workstation left empty on a ledger row. It cannot create, alter or drop
// anything. A database made the old way (one login owning everything) keeps working as it was.
#include "platform/Connection.h"

#include <QString>
#include <QStringList>

namespace lumvard {

// The command, as messages name it to the administrator.
inline const QString kServerRolesCommand = QStringLiteral("lumvard-config server-roles");
inline const QString kDefaultOwnerRole = QStringLiteral("lumvard_owner");
inline const QString kDefaultWorkstationRole = QStringLiteral("lumvard_desk");

struct ServerRolesPlan {
    QString database; // as the configuration's XDBName names it (its letter case kept)
    QString owner = kDefaultOwnerRole;
    QString workstation = kDefaultWorkstationRole;
    // The owner may log in (for upgrades run as it): made a login with ownerPassword when it is
    // created; otherwise it is created NOLOGIN. An existing owner role keeps what it is.
    bool ownerLogin = false;
    QString ownerPassword;
    // The workstations' password, used only when the login is created: an existing login keeps its own.
    QString workstationPassword;
};

// Why the text cannot name a role (a plain lower-case name that the server keeps as written), or empty.
QString RoleNameRefusal(const QString &role);

// Whether the role exists on the server the connection reaches. Throws DbError.
bool RoleExists(platform::Connection &conn, const QString &role);

// Sets up the roles and the database on the server `server` reaches (its database left empty: the
// server's "postgres"), connected as a role that may create roles and databases:
//  - creates the owner role and the workstation login, or keeps them when they exist (the login
//    loses any right to create databases or roles, and any membership of the owner role);
//  - creates the database owned by the owner role, or keeps it (a database made the old way, and its
//    program tables and functions, are handed to the owner role);
//  - as the owner, creates every table the program creates, brings an older database up to date as
//    start-up would (CompleteDatabase), and adds the guards of the append-only tables;
//  - grants the login SELECT, INSERT, UPDATE and DELETE on the other tables; SELECT and INSERT on
//    SKLSK, DLRZK and JLXGK, with UPDATE only for the lock their writers take (LOCK TABLE asks for
//    it on the server), which the guards keep from changing a row; usage of the sequences; no
//    creation in the schema public for anybody but the owner.
// Running it again changes nothing that is in place and applies the grants anew (a table added by an
// upgrade gets them). Returns what it did, one line each, for the administrator. Throws
// lumvard::Error (a DbError among them) with what failed.
QStringList SetUpServerRoles(const platform::ConnectionSettings &server, const ServerRolesPlan &plan);

// What the database lacks of what this version of the program creates: tables, columns ("SKLSK.F111_14")
// and schema parts (indexes, checks, the rooms' guard), in catalogue order. Empty for a database that
// holds none of the program's tables. Throws DbError.
QStringList MissingSchema(platform::Connection &conn);

// At start-up on the server, after CompleteDatabase: when the database still lacks something and the
// login may not add it (it does not own the tables), the plain words telling the administrator what
// to run; empty otherwise. Never raises.
QString SchemaUpgradeAdvice(platform::Connection &conn);

} // namespace lumvard
