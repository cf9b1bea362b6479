/*
 * Builds the plan for a backup run by the service. It checks who can change the backup
 * configuration, reads that file and the program folder's Quarn.XIX, picks PostgreSQL or SQLite
 * from the configured type, and fills in the connection and the backup set. Paths taken from
 * Quarn.XIX are followed outside the program folder only when ChangeableByOthers finds no other
 * account able to change that file. Returns false with the reason in error, or true with plan
 * filled.
 */
#include "data/backup/ServicePlan.h"

#include "data/backup/ServerTools.h"
#include "foundation/XFuncs.h"
#include "foundation/XIniDec.h"

#include <QDir>
#include <QFileInfo>

namespace lumvard::backup {

bool PlanServiceBackup(const QString &programDir, const QString &configPath, uid_t uid, ServicePlan &plan,
                       QString &error) {
    // The plan is reset first, so nothing from an earlier call survives.
    plan = ServicePlan{};
    const QDir dir(programDir);
    BackupConfig config;
    // Refused before the configuration is read when accounts other than root and the backup
    // account can change it.
    if (const QString others = ChangeableByOthers(configPath, uid); !others.isEmpty()) {
        error = QStringLiteral(
                    "备份配置 %1 可以被 root 和备份账户以外的账户修改: %2。请执行: chown root:lumvard-backup "
                    "%1 && chmod 0640 %1,并让它所在的各级目录只有 root 可以写入")
                    .arg(configPath, others);
        return false;
    }
    if (!LoadBackupConfig(configPath, config, error)) return false;

    const QString quarn = dir.filePath(QStringLiteral("Quarn.XIX"));
    if (!QFileInfo(quarn).isFile()) {
        error = QStringLiteral("缺少配置文件: %1").arg(quarn);
        return false;
    }
    TXIni ini;
    ini.setFileName(quarn);
    if (ini.LoadResult() < 0) {
        error = QStringLiteral("配置文件无法读取: %1").arg(quarn);
        return false;
    }
    const QString dbName = ini.ReadValue(QStringLiteral("XDBName"));
    const QString dbType = ini.ReadValue(QStringLiteral("DBType"));
    const QString quarnCopy = ini.ReadValue(kSecondFolderKey).trimmed();
    // "SQL2000" and "SQL7" select the server engine and "Access" the local one; any other type is
    // refused.
    plan.server = dbType == QLatin1String("SQL2000") || dbType == QLatin1String("SQL7");
    if (!plan.server && dbType != QLatin1String("Access")) {
        error = QStringLiteral("配置的数据库类型无法备份: \"%1\"").arg(dbType);
        return false;
    }
    // Whether the program folder's configuration speaks for root (or for the account itself).
    const QString quarnOthers = ChangeableByOthers(quarn, uid);
    const QString rootOnly = QStringLiteral("(程序目录以外的%1只能由 root 在 %2 中用 %3= 指定)");

    if (plan.server) {
        // Checked before the name is used as a settings key and as the database name.
        if (!IsPlainDatabaseName(dbName)) {
            error = QStringLiteral("数据库名只能由字母、数字和下划线组成: \"%1\"").arg(dbName);
            return false;
        }
        SettingsStore store;
        const QString key = SettingsStore::settingsKeyFor(dbName);
        plan.database.engine = platform::Engine::PostgreSQL;
        plan.database.password = store.readScrambled(key, QStringLiteral("Password"));
        plan.database.user = store.readScrambled(key, QStringLiteral("User ID"));
        plan.database.setDataSource(store.readScrambled(key, QStringLiteral("Data Source")));
        // The SSL mode is set only when one is stored; otherwise the settings' default stays.
        if (const QString ssl = store.readString(key, QStringLiteral("SSL Mode")); !ssl.isEmpty())
            plan.database.sslMode = ssl;
        plan.database.database = dbName;
    } else {
        plan.database.engine = platform::Engine::SQLite;
        // A database path from the backup configuration wins; otherwise the path is the configured
        // name plus ".mdb" in the program folder.
        plan.database.filePath =
            config.database.isEmpty() ? dir.filePath(dbName + QStringLiteral(".mdb")) : config.database;
        // The program-folder default is refused outside that folder only when others can change
        // Quarn.XIX; a path from the backup configuration is not checked here.
        if (config.database.isEmpty() && !quarnOthers.isEmpty() &&
            !IsInsideFolder(plan.database.filePath, programDir)) {
            error = QStringLiteral("数据库文件 %1 不在程序目录 %2 中,不备份 %3")
                        .arg(plan.database.filePath, programDir,
                             rootOnly.arg(QStringLiteral("数据库"), configPath, QStringLiteral("Database")));
            return false;
        }
        if (!QFileInfo(plan.database.filePath).isFile()) {
            error = QStringLiteral("数据库文件不存在: %1").arg(plan.database.filePath);
            return false;
        }
    }

    plan.set.dir = dir.filePath(QStringLiteral("Backup"));
    plan.set.dbName = dbName;
    plan.set.extension = BackupExtension(plan.server);
    plan.set.key = config.key;
    plan.set.encryptAll = config.encryptAll;
    // The second folder comes from the backup configuration first. Quarn.XIX's value is used only
    // when it lies inside the program folder or no other account can change that file; otherwise
    // copyRefusal records why no copy is made, and the plan still succeeds.
    if (!config.copyDir.isEmpty()) {
        plan.set.secondDir = config.copyDir;
    } else if (!quarnCopy.isEmpty()) {
        if (quarnOthers.isEmpty() || IsInsideFolder(quarnCopy, programDir))
            plan.set.secondDir = quarnCopy;
        else
            plan.copyRefusal = QStringLiteral("第二个备份目录 %1 不在程序目录中,没有复制 %2")
                                   .arg(quarnCopy, rootOnly.arg(QStringLiteral("目录"), configPath,
                                                                QStringLiteral("CopyDir")));
    }
    return true;
}

} // namespace lumvard::backup
