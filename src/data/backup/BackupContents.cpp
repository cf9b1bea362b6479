#include "data/backup/BackupContents.h"

#include "data/SqlCreateTable.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <sqlite3.h>

namespace lumvard::backup {

using platform::Engine;

namespace {

// Names an earlier version created and a database may still hold (an index since replaced).
const char *const kRetiredNames[] = {"IX_FJRQK_F110_04"};

QSet<QString> programTables() {
    QSet<QString> out;
    for (const TableEntry &e : TableCatalogue())
        out.insert(e.table.toLower());
    return out;
}

// Every index and constraint name the program creates on either engine (lower case).
QSet<QString> programParts() {
    static const QSet<QString> names = [] {
        QSet<QString> out;
        static const QRegularExpression named(
            QStringLiteral("(?:CONSTRAINT|INDEX(?: IF NOT EXISTS)?)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
            QRegularExpression::CaseInsensitiveOption);
        for (const Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
            QStringList statements;
            for (const TableEntry &e : TableCatalogue())
                BuildCreateStatements(e.table, engine, statements);
            for (const SchemaPart &part : SchemaAdditions(engine)) {
                out.insert(part.name.toLower());
                statements << part.statement;
            }
            for (const QString &sql : statements)
                for (auto it = named.globalMatch(sql); it.hasNext();)
                    out.insert(it.next().captured(1).toLower());
        }
        for (const char *name : kRetiredNames)
            out.insert(QString::fromLatin1(name).toLower());
        return out;
    }();
    return names;
}

// The triggers and functions the program makes on `engine`: the rooms' guard, made with the calendar,
// and on the server the guards of the append-only tables, made with the server's roles.
QList<SchemaPart> programRoutineParts(Engine engine) {
    QList<SchemaPart> out;
    QList<SchemaPart> parts = SchemaAdditions(engine);
    if (engine == Engine::PostgreSQL) parts << AppendOnlyGuards();
    for (const SchemaPart &part : parts)
        if (part.statement.contains(QLatin1String("CREATE TRIGGER")) ||
            part.statement.startsWith(QLatin1String("CREATE OR REPLACE FUNCTION")))
            out << part;
    return out;
}

// Those triggers and functions: lower-case name -> the statement that makes it, on `engine`.
QHash<QString, QString> programRoutines(Engine engine) {
    QHash<QString, QString> out;
    for (const SchemaPart &part : programRoutineParts(engine))
        out.insert(part.name.toLower(), part.statement);
    return out;
}

// Whether `trigger` is one of the program's triggers on `table` (lower case both), on the server: the
// table its statement makes it on (the rooms' guard is made with the calendar, on the rooms table).
bool programTrigger(const QString &trigger, const QString &table) {
    static const QRegularExpression on(QStringLiteral("CREATE TRIGGER \\w+ .* ON (\\w+) FOR EACH ROW"));
    for (const SchemaPart &part : programRoutineParts(Engine::PostgreSQL)) {
        if (part.name.toLower() != trigger) continue;
        const QRegularExpressionMatch m = on.match(part.statement);
        if (m.hasMatch() && m.captured(1).toLower() == table) return true;
    }
    return false;
}

// The body of a function as the server keeps it (prosrc): what stands between its dollar quotes.
QString functionBody(const QString &statement) {
    const qsizetype open = statement.indexOf(QLatin1String("$$")),
                    close = statement.lastIndexOf(QLatin1String("$$"));
    return open >= 0 && close > open ? statement.mid(open + 2, close - open - 2) : QString();
}

QString kindName(const QString &type) {
    static const QList<QPair<QString, QString>> names = {
        {QStringLiteral("trigger"), QStringLiteral("触发器")},
        {QStringLiteral("event trigger"), QStringLiteral("事件触发器")},
        {QStringLiteral("view"), QStringLiteral("视图")},
        {QStringLiteral("materialized view"), QStringLiteral("物化视图")},
        {QStringLiteral("table"), QStringLiteral("数据表")},
        {QStringLiteral("table data"), QStringLiteral("数据表")},
        {QStringLiteral("foreign table"), QStringLiteral("外部表")},
        {QStringLiteral("index"), QStringLiteral("索引")},
        {QStringLiteral("function"), QStringLiteral("函数")},
        {QStringLiteral("procedure"), QStringLiteral("过程")},
        {QStringLiteral("aggregate"), QStringLiteral("聚合函数")},
        {QStringLiteral("sequence"), QStringLiteral("序列")},
        {QStringLiteral("rule"), QStringLiteral("规则")},
        {QStringLiteral("policy"), QStringLiteral("行安全策略")},
        {QStringLiteral("extension"), QStringLiteral("扩展")},
        {QStringLiteral("schema"), QStringLiteral("模式")},
        {QStringLiteral("type"), QStringLiteral("类型")},
        {QStringLiteral("constraint"), QStringLiteral("约束")},
        {QStringLiteral("check constraint"), QStringLiteral("约束")},
        {QStringLiteral("fk constraint"), QStringLiteral("外键约束")},
        {QStringLiteral("comment"), QStringLiteral("注释")},
    };
    for (const auto &[t, name] : names)
        if (t.compare(type, Qt::CaseInsensitive) == 0) return name;
    return type;
}

// The kinds of entry a dump's table of contents holds, longest first so that "TABLE DATA" is not
// read as "TABLE".
const QStringList &archiveKinds() {
    static const QStringList kinds = [] {
        QStringList k{QStringLiteral("TABLE DATA"),
                      QStringLiteral("TABLE"),
                      QStringLiteral("CHECK CONSTRAINT"),
                      QStringLiteral("FK CONSTRAINT"),
                      QStringLiteral("CONSTRAINT"),
                      QStringLiteral("INDEX ATTACH"),
                      QStringLiteral("INDEX"),
                      QStringLiteral("COMMENT"),
                      QStringLiteral("DEFAULT ACL"),
                      QStringLiteral("ACL"),
                      QStringLiteral("SCHEMA"),
                      QStringLiteral("EXTENSION"),
                      QStringLiteral("EVENT TRIGGER"),
                      QStringLiteral("TRIGGER"),
                      QStringLiteral("MATERIALIZED VIEW DATA"),
                      QStringLiteral("MATERIALIZED VIEW"),
                      QStringLiteral("VIEW"),
                      QStringLiteral("FUNCTION"),
                      QStringLiteral("PROCEDURE"),
                      QStringLiteral("AGGREGATE"),
                      QStringLiteral("SEQUENCE OWNED BY"),
                      QStringLiteral("SEQUENCE SET"),
                      QStringLiteral("SEQUENCE"),
                      QStringLiteral("DEFAULT"),
                      QStringLiteral("RULE"),
                      QStringLiteral("POLICY"),
                      QStringLiteral("ROW SECURITY"),
                      QStringLiteral("FOREIGN TABLE"),
                      QStringLiteral("TYPE"),
                      QStringLiteral("DOMAIN"),
                      QStringLiteral("ENCODING"),
                      QStringLiteral("STDSTRINGS"),
                      QStringLiteral("SEARCHPATH"),
                      QStringLiteral("DATABASE PROPERTIES"),
                      QStringLiteral("DATABASE")};
        return k;
    }();
    return kinds;
}

// Whether one entry of a dump's table of contents is the program's: `words` are what follows its kind
// (schema, name or table and name, owner).
bool programEntry(const QString &kind, const QStringList &words) {
    const QSet<QString> tables = programTables();
    const QString first = words.value(1).toLower(), second = words.value(2).toLower();
    if (kind == QLatin1String("TABLE") || kind == QLatin1String("TABLE DATA")) return tables.contains(first);
    if (kind == QLatin1String("CONSTRAINT") || kind == QLatin1String("CHECK CONSTRAINT"))
        return tables.contains(first) &&
               (second == QLatin1String("pk_") + first || programParts().contains(second));
    if (kind == QLatin1String("INDEX")) return programParts().contains(first);
    // The program's guards by name and table here; their bodies are checked in the staged database
    // (ForeignObjectsInServerDatabase).
    if (kind == QLatin1String("TRIGGER")) return programTrigger(second, first);
    if (kind == QLatin1String("FUNCTION"))
        return programRoutines(Engine::PostgreSQL).contains(first.section(QLatin1Char('('), 0, 0));
    // The identity is the rooms table's comment; the public schema's own entries come with every dump.
    if (kind == QLatin1String("COMMENT"))
        return (first == QLatin1String("table") && second == QLatin1String("fjk")) ||
               (first == QLatin1String("schema") && second == QLatin1String("public"));
    if (kind == QLatin1String("SCHEMA")) return first == QLatin1String("public");
    // Grants are not restored (pg_restore --no-privileges); the settings below are the dump's own.
    return kind == QLatin1String("ACL") || kind == QLatin1String("DEFAULT ACL") ||
           kind == QLatin1String("ENCODING") || kind == QLatin1String("STDSTRINGS") ||
           kind == QLatin1String("SEARCHPATH") || kind == QLatin1String("DATABASE PROPERTIES");
}

} // namespace

bool ForeignObjectsInLocalFile(const QString &file, QStringList &foreign, QString &error) {
    foreign.clear();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        return false;
    }
    // Reading the schema runs nothing of it; a backup's schema is not trusted with functions either.
    sqlite3_exec(db, "PRAGMA trusted_schema = OFF", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master", -1, &st, nullptr) !=
        SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return false;
    }
    const QSet<QString> tables = programTables();
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto text = [&](int c) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
        };
        const QString type = text(0), name = text(1), table = text(2);
        const QString lower = name.toLower();
        bool ours = false;
        if (type == QLatin1String("table"))
            ours = tables.contains(lower) || lower == QLatin1String("sqlite_sequence") ||
                   lower.startsWith(QLatin1String("sqlite_stat"));
        else if (type == QLatin1String("index"))
            ours = tables.contains(table.toLower()) &&
                   (programParts().contains(lower) || lower.startsWith(QLatin1String("sqlite_autoindex_")));
        else if (type == QLatin1String("trigger")) {
            // Ours only as the program makes it (the file keeps the statement without IF NOT EXISTS):
            // a trigger of the same name doing anything else is foreign.
            const QString made = programRoutines(Engine::SQLite).value(lower);
            ours = table.compare(QLatin1String("FJK"), Qt::CaseInsensitive) == 0 && !made.isEmpty() &&
                   QString(made).remove(QStringLiteral("IF NOT EXISTS ")) == text(3);
        }
        if (ours) continue;
        foreign << (type == QLatin1String("trigger") || (type == QLatin1String("index") && !table.isEmpty())
                        ? QStringLiteral("%1 %2 (%3)").arg(kindName(type), name, table)
                        : QStringLiteral("%1 %2").arg(kindName(type), name));
    }
    if (rc != SQLITE_DONE) error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return rc == SQLITE_DONE;
}

QStringList ForeignObjectsInArchiveList(const QString &listing) {
    QStringList foreign;
    // "215; 1259 16393 TABLE public czyk tester": number; catalogue and object ids, kind, names, owner.
    static const QRegularExpression entry(QStringLiteral("^\\s*\\d+;\\s*\\d+\\s+\\d+\\s+(.*)$"));
    for (const QString &line : listing.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = entry.match(line.trimmed());
        if (!m.hasMatch()) continue;
        const QString rest = m.captured(1);
        QString kind;
        for (const QString &k : archiveKinds())
            if (rest.startsWith(k + QLatin1Char(' ')) || rest == k) {
                kind = k;
                break;
            }
        const QStringList words = rest.mid(kind.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!kind.isEmpty() && programEntry(kind, words)) continue;
        // Named without the owner: the kind, then the names.
        const QString what = kind.isEmpty() ? rest : kindName(kind);
        const QStringList names = kind.isEmpty() ? QStringList() : words.mid(1, qMax(0, words.size() - 2));
        foreign << (names.isEmpty() ? what : what + QLatin1Char(' ') + names.join(QLatin1Char(' ')));
    }
    return foreign;
}

QStringList ForeignObjectsInServerDatabase(platform::Connection &conn) {
    const QString system = QStringLiteral("('pg_catalog','information_schema','pg_toast')");
    const QString sql =
        QStringLiteral(
            "SELECT 'trigger', t.tgname || ' (' || c.relname || ')', cast(f.proname as text) FROM pg_trigger "
            "t JOIN "
            "pg_class "
            "c ON c.oid=t.tgrelid JOIN pg_proc f ON f.oid=t.tgfoid WHERE NOT t.tgisinternal "
            "UNION ALL SELECT 'event trigger', evtname, NULL FROM pg_event_trigger "
            "UNION ALL SELECT CASE p.prokind WHEN 'p' THEN 'procedure' WHEN 'a' THEN 'aggregate' ELSE "
            "'function' END, p.proname, p.prosrc FROM pg_proc p JOIN pg_namespace n ON n.oid=p.pronamespace "
            "WHERE "
            "n.nspname NOT IN %1 AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.objid=p.oid AND "
            "d.deptype='e') "
            "UNION ALL SELECT CASE c.relkind WHEN 'v' THEN 'view' WHEN 'm' THEN 'materialized view' WHEN 'S' "
            "THEN 'sequence' WHEN 'f' THEN 'foreign table' ELSE 'table' END, c.relname, NULL FROM pg_class c "
            "JOIN "
            "pg_namespace n ON n.oid=c.relnamespace WHERE n.nspname NOT IN %1 AND n.nspname NOT LIKE "
            "'pg_temp%' AND c.relkind IN ('r','p','v','m','S','f') "
            "UNION ALL SELECT 'rule', r.rulename || ' (' || c.relname || ')', NULL FROM pg_rewrite r JOIN "
            "pg_class "
            "c "
            "ON c.oid=r.ev_class JOIN pg_namespace n ON n.oid=c.relnamespace WHERE n.nspname NOT IN %1 AND "
            "r.rulename <> '_RETURN' "
            "UNION ALL SELECT 'policy', pol.polname, NULL FROM pg_policy pol "
            "UNION ALL SELECT 'schema', nspname, NULL FROM pg_namespace WHERE nspname NOT IN %1 AND nspname "
            "<> "
            "'public' AND nspname NOT LIKE 'pg_temp%' AND nspname NOT LIKE 'pg_toast_temp%' "
            "UNION ALL SELECT 'extension', extname, NULL FROM pg_extension WHERE extname <> 'plpgsql'")
            .arg(system);
    QSqlQuery q = conn.run(sql);
    const QSet<QString> tables = programTables();
    QStringList foreign;
    while (q.next()) {
        const QString kind = q.value(0).toString(), name = q.value(1).toString();
        if (kind == QLatin1String("table") && tables.contains(name.toLower())) continue;
        // The program's guards: a trigger on its own table calling the program's function, the function
        // with the program's own body.
        const QHash<QString, QString> routines = programRoutines(Engine::PostgreSQL);
        const QString detail = q.value(2).toString();
        if (kind == QLatin1String("trigger") &&
            programTrigger(
                name.section(QLatin1Char(' '), 0, 0).toLower(),
                name.section(QLatin1Char(' '), 1).remove(QLatin1Char('(')).remove(QLatin1Char(')'))) &&
            routines.contains(detail.toLower()))
            continue;
        if (kind == QLatin1String("function") && routines.contains(name.toLower()) &&
            detail == functionBody(routines.value(name.toLower())))
            continue;
        foreign << kindName(kind) + QLatin1Char(' ') + name;
    }
    q.finish();
    return foreign;
}

QString ForeignObjectsMessage(const QStringList &foreign) {
    return QStringLiteral("备份文件中有本程序不会建立的对象,不能用它恢复: %1\n"
                          "(它们会在恢复后的数据库中继续起作用;请管理员检查这份备份的来历)")
        .arg(foreign.join(QStringLiteral(", ")));
}

} // namespace lumvard::backup
