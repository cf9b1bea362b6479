#include "data/DM.h"
#include "data/security/LoginLog.h"
#include "data/security/PrivateFiles.h"
#include "data/security/SuperOperator.h"
#include "foundation/Clock.h"

#include "data/SchemaCompletion.h"
#include "data/SqlCreateTable.h"
#include "data/security/ServerRoles.h"
#include "foundation/ProgramEnd.h"
#include "foundation/XDias.h"
#include "foundation/XFuncs.h"
#include "foundation/XIniDec.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace lumvard {

using platform::ConnectionSettings;
using platform::Engine;

namespace {

// The data modules alive, in the order they were made: a second workstation's module (a test's, a
// tool's) going away gives the first one back.
QList<TFDM *> &aliveModules() {
    static QList<TFDM *> modules;
    return modules;
}

// ---- What start-up reads from outside the database: the program directory, the configuration
// file and the stored server settings. Kept together so the sources can change in one place.

// What the administrator of a new installation does when the configuration is missing.
QString MissingConfigurationHelp(const QString &dir) {
    return QStringLiteral("程序目录: %1\n\n"
                          "建立配置文件和本地数据库:\n    lumvard-config init %1\n\n"
                          "或者设置环境变量 LUMVARD_PROGRAM_DIR,指向已有配置的程序目录。")
        .arg(QDir::toNativeSeparators(dir));
}

QString programDirectory() {
    if (ProgramDir().isEmpty()) initProgramDir();
    QString dir = ProgramDir();
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

struct Configuration {
    QString dbName, dbType, orgName, superPassword, odbcDsn, backupCopyDir, paymentMethods, amountLimit;
    QString uploadFolder, policeCode, uploadLayout, keptYears;
    QString chartAtLogin;
    QString idleLockMinutes;
};

Configuration readConfiguration(const QString &path) {
    TXIni ini;
    ini.setFileName(path);
    Configuration c;
    c.dbName = ini.ReadValue(QStringLiteral("XDBName"));
    c.dbType = ini.ReadValue(QStringLiteral("DBType"));
    c.orgName = ini.ReadValue(QStringLiteral("DanWeiMingCheng"));
    c.superPassword = ini.ReadValue(QStringLiteral("SuperOperPassword"));
    c.odbcDsn = ini.ReadValue(QStringLiteral("ODBCDSN"));
    c.backupCopyDir = ini.ReadValue(QStringLiteral("BackupCopyDir")).trimmed();
    ini.ReadValue(QStringLiteral("DanWeiDaiMa")); // read, without effect
    c.paymentMethods = ini.ReadValue(QStringLiteral("ShouKuanFangShi"));
    c.amountLimit = ini.ReadValue(QStringLiteral("JinEShangXian"));
    c.uploadFolder = ini.ReadValue(QStringLiteral("LvYeShangChuanMuLu")).trimmed();
    c.policeCode = ini.ReadValue(QStringLiteral("LvGuanDaiMa")).trimmed();
    c.uploadLayout = ini.ReadValue(QStringLiteral("LvYeShangChuanGeShi")).trimmed();
    c.keptYears = ini.ReadValue(QStringLiteral("LvKeZiLiaoBaoLiuNian")).trimmed();
    c.chartAtLogin = ini.ReadValue(QStringLiteral("FangTaiRiLiShouYe")).trimmed();
    c.idleLockMinutes = ini.ReadValue(QStringLiteral("SuoDingFenZhong")).trimmed();
    return c;
}

// The server settings stored by the connection dialog: "Data Source" (host[,port]), "User ID",
// "Password". Missing values read as empty text.
ConnectionSettings storedServerSettings(const QString &settingsKey) {
    SettingsStore store;
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.password = store.readScrambled(settingsKey, QStringLiteral("Password"));
    s.user = store.readScrambled(settingsKey, QStringLiteral("User ID"));
    s.setDataSource(store.readScrambled(settingsKey, QStringLiteral("Data Source")));
    // Settings stored before the choice existed: TLS when the server offers it.
    const QString ssl = store.readString(settingsKey, QStringLiteral("SSL Mode"));
    if (!ssl.isEmpty()) s.sslMode = ssl;
    s.database.clear();
    return s;
}

QString settingsKeyFor(const QString &dbName) {
    return SettingsStore::settingsKeyFor(dbName);
}

// ----

// A database name that goes into CREATE DATABASE as it stands must be a plain identifier.
bool isPlainIdentifier(const QString &name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

ConnectionSettings withDatabase(ConnectionSettings server, const QString &dbName) {
    server.database = dbName;
    return server;
}

[[noreturn]] void failStartup(const QString &warning) {
    ShowWarning(warning);
    EndProgram(0);
}

ConnectionSettings askServerSettingsOrEnd(const StartupHooks &hooks) {
    std::optional<ConnectionSettings> s;
    if (hooks.askServerSettings) s = hooks.askServerSettings();
    if (!s) EndProgram(0);
    s->engine = Engine::PostgreSQL;
    s->database.clear();
    return *s;
}

} // namespace

TFDM::TFDM()
    : QADO(&DBConn)
    , QADOT(&DBConn)
    , QADOQ(&DBConn)
    , CADO(&DBConn)
    , F107(&DBConn) {
    CADO.setCommandTimeout(180);
    QADOQ.setSql(QStringLiteral("Select * from KRXFK Where F105_02='A'"));
    F107.setSql(QStringLiteral("select * from CZYK"));
    aliveModules().append(this);
}

TFDM::~TFDM() {
    // Queries go before their connection is closed.
    F107.close();
    QADOQ.close();
    QADOT.close();
    QADO.close();
    DBConn.close();
    aliveModules().removeOne(this);
}

TFDM *TFDM::instance() {
    return aliveModules().isEmpty() ? nullptr : aliveModules().constLast();
}

TFDM &FDM() {
    TFDM *dm = TFDM::instance();
    if (!dm) throw Error(QStringLiteral("数据模块尚未创建!"));
    return *dm;
}

bool TFDM::OpenConnection(platform::Connection &conn, const ConnectionSettings &settings) {
    try {
        if (&conn == &DBConn) {
            F107.close();
            QADOQ.close();
            QADOT.close();
            QADO.close();
        }
        conn.close();
        if (!conn.open(settings) || !conn.isConnected()) {
            setError(conn.lastError());
            return false;
        }
        setError({});
        return true;
    } catch (const std::exception &e) {
        setError(QString::fromStdString(e.what()));
        return false;
    }
}

bool TFDM::OpenSql(platform::Query &query, const QString &sql, const QString &notice) {
    return OpenSql(query, sql, QVariantMap(), notice);
}

bool TFDM::OpenSql(platform::Query &query, const QString &sql, const QVariantMap &params,
                   const QString &notice) {
    return runStatement(sql, notice, [&] {
        prepareQuery(query, sql, params);
        query.open();
    });
}

bool TFDM::ExecSql(platform::Query &query, const QString &sql, const QString &notice) {
    return ExecSql(query, sql, QVariantMap(), notice);
}

bool TFDM::ExecSql(platform::Query &query, const QString &sql, const QVariantMap &params,
                   const QString &notice) {
    return runStatement(sql, notice, [&] {
        prepareQuery(query, sql, params);
        query.execute();
    });
}

bool TFDM::ExecCommand(const QString &sql, const QString &notice) {
    return ExecCommand(sql, QVariantMap(), notice);
}

bool TFDM::ExecCommand(const QString &sql, const QVariantMap &params, const QString &notice) {
    return runStatement(sql, notice, [&] {
        CADO.setSql(sql);
        CADO.clearBindings();
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            CADO.bindValue(it.key(), it.value());
        CADO.execute();
    });
}

void TFDM::prepareQuery(platform::Query &query, const QString &sql, const QVariantMap &params) {
    query.close();
    query.setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.bindValue(it.key(), it.value());
}

// The contract of the operations: an empty statement is refused, a wait notice stands while the
// work runs (closed also on failure), errors are swallowed into a false result and lastError().
bool TFDM::runStatement(const QString &sql, const QString &notice, const std::function<void()> &work) {
    if (sql.trimmed().isEmpty()) {
        setError(QStringLiteral("空语句"));
        return false;
    }
    WaitNotice wait(notice);
    try {
        work();
        setError({});
        return true;
    } catch (const std::exception &e) {
        setError(QString::fromStdString(e.what()));
        return false;
    }
}

bool TFDM::ExecScript(const QStringList &statements, const QString &warning) {
    for (const QString &sql : statements) {
        if (!ExecCommand(sql)) {
            if (!warning.trimmed().isEmpty()) {
                const QString error = lastError();
                ShowWarning(warning);
                setError(error);
            }
            return false;
        }
    }
    return true;
}

bool TFDM::CreateMissingTables() {
    return lumvard::CreateMissingTables(*this);
}

bool TFDM::OpenOperatorTable() {
    try {
        F107.close();
        F107.setSql(QStringLiteral("select * from CZYK"));
        F107.open();
        setError({});
        return true;
    } catch (const std::exception &e) {
        setError(QString::fromStdString(e.what()));
        return false;
    }
}

std::unique_ptr<TFDM> TFDM::create(const StartupHooks &hooks) {
    AppContextRecord &ctx = AppContext();
    const QString dir = programDirectory();

    // Working folders beside the program.
    for (const char *sub : {"Trans", "Backup", "MainImg", "Excel"})
        QDir(dir).mkpath(QString::fromLatin1(sub));

    // The configuration file.
    const QString configPath = dir + QStringLiteral("Quarn.XIX");
    if (!QFileInfo(configPath).isFile()) {
        // A new installation's first start: say where the file is looked for and how to make it.
        ShowSystemBox(QStringLiteral("错误"), QStringLiteral("缺少配置文件,请与管理员联系..."),
                      MessageRequest::Icon::Error, MissingConfigurationHelp(dir));
        EndProgram(0);
    }
    // A folder or configuration any account may write lets any account choose the database and its
    // settings: refused, with what to run.
    for (const QString &shared : {dir, configPath})
        if (WritableByOthers(shared))
            failStartup(QStringLiteral("%1 所有用户都可以写入,不安全,程序不能使用它。\r\n请管理员运行:\r\n"
                                       "    sudo chmod o-w %1")
                            .arg(QDir::toNativeSeparators(shared)));
    const Configuration config = readConfiguration(configPath);
    if (!config.dbName.isEmpty()) ctx.DbName = config.dbName;
    ctx.DbType = config.dbType;
    ctx.OrgName = config.orgName;
    ctx.BackupCopyDir = config.backupCopyDir;
    ctx.PaymentMethods = config.paymentMethods;
    ctx.AmountLimit = config.amountLimit;
    ctx.UploadFolder = config.uploadFolder;
    ctx.PoliceCode = config.policeCode;
    ctx.UploadLayout = config.uploadLayout;
    ctx.KeptYears = config.keptYears.toInt();
    ctx.ChartAtLogin = config.chartAtLogin != QLatin1String("0");
    {
        bool ok = false;
        const int minutes = config.idleLockMinutes.toInt(&ok);
        ctx.IdleLockMinutes = ok && minutes >= 0 ? minutes : 15; // missing or not a number: the default
    }

    auto dm = std::make_unique<TFDM>();
    ctx.ProgramDir = dir;
    ctx.SettingsKey = settingsKeyFor(ctx.DbName);

    if (ctx.isServerDb()) {
        ConnectionSettings server = storedServerSettings(ctx.SettingsKey);
        if (server.user.isEmpty()) server = askServerSettingsOrEnd(hooks); // nothing stored yet
        ctx.ServerConnection = server;
        if (!dm->OpenConnection(dm->DBConn, ctx.ServerConnection)) {
            ctx.ServerConnection = askServerSettingsOrEnd(hooks);
        }
        const ConnectionSettings database = withDatabase(ctx.ServerConnection, ctx.DbName);
        if (!dm->OpenConnection(dm->DBConn, database)) {
            if (!AskConfirm(QStringLiteral("主数据库不存在,是否创建?"))) EndProgram(0);
            // The name goes into the statement as it stands, so only a plain identifier is taken;
            // quoting keeps its letter case, under which the connection looks it up.
            // The message says why, so that the administrator can mend the configuration.
            const QString failed = QStringLiteral("创建数据不成功,退出系统!");
            if (!isPlainIdentifier(ctx.DbName))
                failStartup(failed + QStringLiteral("\r\n数据库名称“%1”只能由字母、数字和下划线组成,"
                                                    "以字母或下划线开头,最多63个字符。")
                                         .arg(ctx.DbName));
            const bool created =
                dm->OpenConnection(dm->DBConn, ctx.ServerConnection) &&
                dm->ExecCommand(QStringLiteral("Create DataBase \"") + ctx.DbName + QStringLiteral("\"")) &&
                dm->OpenConnection(dm->DBConn, database) && dm->CreateMissingTables();
            // A workstation login may create neither; the administrator sets the server up.
            const QString setUp =
                QStringLiteral("\r\n服务器上的数据库由管理员建立,请管理员在服务器上运行:\r\n"
                               "    %1 %2")
                    .arg(kServerRolesCommand, ctx.DbName);
            if (!created)
                failStartup(
                    (dm->lastError().isEmpty() ? failed : failed + QStringLiteral("\r\n") + dm->lastError()) +
                    setUp);
        }
    } else if (ctx.isLocalDb()) {
        ConnectionSettings local;
        local.engine = Engine::SQLite;
        local.filePath = dir + ctx.DbName + QStringLiteral(".mdb");
        if (!QFileInfo(local.filePath).isFile() || !dm->OpenConnection(dm->DBConn, local))
            failStartup(QStringLiteral("Access数据库不存在!"));
        CheckDatabaseIsPrivate(local.filePath);
        dm->UseLock = std::make_unique<DatabaseUseLock>(local.filePath);
    }

    // A database made by an earlier version gets what newer ones are created with.
    if (dm->DBConn.isConnected()) {
        CompleteDatabase(dm->DBConn);
        // A server login that cannot keep the login log would neither pace nor record a password.
        if (const QString refusal = LoginLogRightRefusal(dm->DBConn); !refusal.isEmpty())
            failStartup(refusal);
        // What a login that does not own the tables could not add is the administrator's to add.
        if (const QString advice = SchemaUpgradeAdvice(dm->DBConn); !advice.isEmpty()) ShowWarning(advice);
        AdoptConfiguredSuperPassword(dm->DBConn, config.superPassword, configPath, Now());
    }
    if (!dm->DBConn.isConnected() || !dm->OpenOperatorTable())
        failStartup(QStringLiteral("数据表打开有误,退出程序!"));

    ctx.TransDir = dir + QStringLiteral("Trans");
    ctx.BackupDir = dir + QStringLiteral("Backup/");
    ctx.ExcelDir = dir + QStringLiteral("Excel/");
    ctx.LoggedIn = false;
    ctx.OperatorId = 0;
    ctx.OperatorName.clear();
    return dm;
}

} // namespace lumvard
