// lumvard-soak — several workstations (separate processes, separate connections) sell the same few
// rooms at random through the data layer of the sales windows; afterwards the invariants of the
// sales tables are checked against what each workstation was told.
//
//   lumvard-soak run   [--engine sqlite|postgres] [--workers N] [--rounds N] [--rooms N] [--seed N]
//                      [--think-ms N] [--keep] [--status-dialog-as-is]
//   lumvard-soak check --engine sqlite|postgres --db FILE|NAME [--today YYYY-MM-DD] LOG...
//   lumvard-soak race  --engine sqlite|postgres --db FILE|NAME [--scenario NAME[,NAME...]] [--rounds N]
//                      (two workstations racing for the room calendar, see SoakRace.h)
//
// PostgreSQL is reached through LUMVARD_TEST_PG ("host port user password"); each run creates a
// database of its own and drops it afterwards. Exit codes: 0 sound, 1 violations or a failed
// workstation, 2 usage, 3 set-up failure, 77 no PostgreSQL configured (a skipped run).
#include "SoakCheck.h"
#include "SoakDatabase.h"
#include "SoakLog.h"
#include "SoakRace.h"
#include "SoakWorker.h"

#include "data/DM.h"
#include "data/calendar/RoomNights.h"
#include "foundation/Clock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>
#include <memory>

using namespace lumvard;
using namespace lumvard::soak;

namespace {

constexpr int kViolations = 1;
constexpr int kUsage = 2;
constexpr int kSetup = 3;
constexpr int kSkipped = 77;

// One stderr stream is shared by usage and setupFailure. usage flushes it explicitly, while
// setupFailure's Qt::endl flushes it.
QTextStream &err() {
    static QTextStream s(stderr);
    return s;
}

// Callers write `return usage(...)` to print the message and the synopsis and then exit with
// kUsage. The synopsis leaves out the worker and race-side modes, which only runSoak and RunRace
// start.
int usage(const QString &message) {
    err()
        << "lumvard-soak: " << message << "\n"
        << "usage: lumvard-soak run [--engine sqlite|postgres] [--workers N] [--rounds N] [--rooms N]\n"
        << "                        [--seed N] [--think-ms N] [--keep] [--status-dialog-as-is]\n"
        << "       lumvard-soak check --engine sqlite|postgres --db FILE|NAME [--today YYYY-MM-DD] LOG...\n"
        << "       lumvard-soak race --engine sqlite|postgres --db FILE|NAME [--scenario NAME,...] [--rounds "
           "N]\n";
    err().flush();
    return kUsage;
}

int setupFailure(const QString &message) {
    err() << "lumvard-soak: " << message << Qt::endl;
    return kSetup;
}

// The match is exact and case-sensitive. Any other spelling yields nullopt, and each mode turns
// that into a usage error.
std::optional<platform::Engine> engineNamed(const QString &name) {
    if (name == QLatin1String("sqlite")) return platform::Engine::SQLite;
    if (name == QLatin1String("postgres")) return platform::Engine::PostgreSQL;
    return std::nullopt;
}

// A single parser holds the options of every mode, so an option meant for another mode is accepted
// and simply ignored.
struct Args {
    QCommandLineParser parser;
    QCommandLineOption engine{QStringLiteral("engine"), QStringLiteral("sqlite or postgres"),
                              QStringLiteral("engine"), QStringLiteral("sqlite")};
    QCommandLineOption workers{QStringLiteral("workers"), QStringLiteral("workstations"),
                               QStringLiteral("n")};
    QCommandLineOption rounds{QStringLiteral("rounds"), QStringLiteral("rounds per workstation"),
                              QStringLiteral("n"), QStringLiteral("100")};
    QCommandLineOption rooms{QStringLiteral("rooms"), QStringLiteral("rooms on sale"), QStringLiteral("n"),
                             QStringLiteral("6")};
    QCommandLineOption seed{QStringLiteral("seed"), QStringLiteral("random seed"), QStringLiteral("n")};
    QCommandLineOption thinkMs{QStringLiteral("think-ms"), QStringLiteral("longest pause before a write"),
                               QStringLiteral("ms"), QStringLiteral("2")};
    QCommandLineOption keep{QStringLiteral("keep"), QStringLiteral("keep the database and logs")};
    QCommandLineOption asIs{QStringLiteral("status-dialog-as-is"),
                            QStringLiteral("housekeeping writes the room word without looking at it")};
    QCommandLineOption db{QStringLiteral("db"), QStringLiteral("database file or name"),
                          QStringLiteral("name")};
    QCommandLineOption index{QStringLiteral("index"), QStringLiteral("workstation index"),
                             QStringLiteral("n")};
    QCommandLineOption log{QStringLiteral("log"), QStringLiteral("event log"), QStringLiteral("file")};
    QCommandLineOption scenario{QStringLiteral("scenario"), QStringLiteral("race scenario"),
                                QStringLiteral("name")};
    QCommandLineOption side{QStringLiteral("side"), QStringLiteral("race side (0 or 1)"),
                            QStringLiteral("n")};
    QCommandLineOption today{QStringLiteral("today"), QStringLiteral("the day the workstations worked on"),
                             QStringLiteral("date")};

    Args() {
        parser.addOptions({engine, workers, rounds, rooms, seed, thinkMs, keep, asIs, db, index, log,
                           scenario, side, today});
        // Only "mode" is described, but check also takes its log paths as further positional
        // arguments.
        parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("run or check"));
    }
    // A whole number of at least `low`; nullopt (after the usage message) otherwise.
    std::optional<qint64> number(const QCommandLineOption &o, qint64 low, qint64 fallback) const {
        // An unset option with no default returns `fallback` without checking it against `low`.
        // For example, an unset --index gives -1, which runWorker rejects itself. Options that
        // have a default, such as --rounds ("100") or --rooms ("6"), go on to parse that default,
        // so their fallback is never used.
        if (!parser.isSet(o) && o.defaultValues().isEmpty()) return fallback;
        bool ok = false;
        const qint64 v = parser.value(o).toLongLong(&ok);
        // A value that is not a whole number, or one below `low` (for example "--rooms 0" against
        // low 1), gives nullopt. The callers then print the usage message.
        if (!ok || v < low) return std::nullopt;
        return v;
    }
};

// The workstations' clock at the first round: they share it (see RunWorker).
const QDateTime kClockStart(QDate(2026, 3, 2), QTime(8, 0));

// Events are concatenated in path order. Each log is named "worker i" by its position. Unreadable
// entries go into `bad`, which checkAndReport passes as its violation list, so a damaged log fails
// the check.
QList<Event> readLogs(const QStringList &paths, QStringList &bad) {
    QList<Event> events;
    for (int i = 0; i < paths.size(); ++i)
        events += readEvents(paths[i], QStringLiteral("worker %1").arg(i), bad);
    return events;
}

// Checks the database against the logs and prints the outcome; returns the exit code.
int checkAndReport(platform::Engine engine, const QString &name, const QStringList &logs,
                   const QDate &today = Today(), bool carry = false) {
    QString error;
    const auto settings = settingsFor(engine, name, error);
    if (!settings) return setupFailure(error);
    QStringList violations;
    // The logs are read before the database is opened. A problem in a log is therefore reported as
    // a violation even if the check of the tables later succeeds.
    const QList<Event> events = readLogs(logs, violations);
    platform::Connection db;
    if (!db.open(*settings)) return setupFailure(db.lastError());
    try {
        // After a run, the calendar as a list opened at the end would read it: carried forward to the
        // last day the workstations worked on (a check of a database as it is carries nothing).
        if (carry) {
            // The carry runs in its own transaction and is committed before CheckInvariants reads
            // the tables, so the check sees the carried-forward nights.
            platform::Transaction t(db);
            CarryNightsForward(db, today);
            t.commit();
        }
        violations += CheckInvariants(db, events, today);
    } catch (const std::exception &e) {
        db.close();
        return setupFailure(
            QStringLiteral("cannot read the tables: %1").arg(QString::fromStdString(e.what())));
    }
    db.close();
    // Error events from the workstations are added after the table check. A failed operation
    // therefore fails the outcome even when every table invariant holds.
    for (const Event &e : events)
        if (e.kind == EventKind::Error)
            violations << QStringLiteral("%1: an operation failed: %2").arg(e.source, e.text);
    QTextStream out(stdout);
    if (violations.isEmpty()) {
        out << "invariants hold (" << events.size() << " events)" << Qt::endl;
        return 0;
    }
    out << violations.size() << " violation(s):" << Qt::endl;
    for (const QString &v : violations)
        out << "  " << v << Qt::endl;
    return kViolations;
}

// This is the hidden mode that runSoak starts once per workstation. Each worker process opens its
// own TFDM connection, so the workstations contend through separate connections.
int runWorker(const Args &a) {
    const auto engine = engineNamed(a.parser.value(a.engine));
    // The fallback -1 for --index and --seed marks "not given". The check below rejects it by
    // testing `*index < 0` and `*seed < 0`.
    const auto index = a.number(a.index, 0, -1);
    const auto seed = a.number(a.seed, 0, -1);
    const auto rounds = a.number(a.rounds, 1, 0);
    const auto think = a.number(a.thinkMs, 0, 0);
    if (!engine || !index || *index < 0 || !seed || *seed < 0 || !rounds || !think || !a.parser.isSet(a.db) ||
        !a.parser.isSet(a.log))
        return usage(
            QStringLiteral("worker: --engine, --db, --index, --seed, --rounds and --log are needed"));
    QString error;
    const auto settings = settingsFor(*engine, a.parser.value(a.db), error);
    if (!settings) return setupFailure(error);
    QFile logFile(a.parser.value(a.log));
    // The log is opened in Append mode, so a worker pointed at an existing file adds its events to
    // what is already there.
    if (!logFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return setupFailure(QStringLiteral("cannot write %1").arg(logFile.fileName()));
    QTextStream log(&logFile);

    TFDM dm;
    if (!dm.OpenConnection(dm.DBConn, *settings)) return setupFailure(dm.lastError());
    WorkerPlan plan;
    plan.index = int(*index);
    plan.seed = quint64(*seed);
    plan.rounds = int(*rounds);
    plan.thinkMs = int(*think);
    plan.statusDialogAsIs = a.parser.isSet(a.asIs);
    plan.clockStart = kClockStart;
    // An invalid --workers value falls back to 1 here instead of failing. runSoak always passes
    // the value it validated.
    plan.workers = int(a.number(a.workers, 1, 1).value_or(1));
    const WorkerTally tally = RunWorker(dm, plan, log);
    QTextStream(stdout) << "worker " << plan.index << ": " << tally.accepted << " accepted, " << tally.refused
                        << " refused, " << tally.idle << " idle, " << tally.errors << " errors" << Qt::endl
                        << "worker " << plan.index
                        << " by operation (accepted/refused/idle/errors): " << OperationSummary(tally)
                        << Qt::endl;
    // The exit code is 0 whatever tally.errors holds. runSoak counts a worker as failed only on a
    // nonzero exit code or a crash.
    return 0;
}

int runSoak(const Args &a) {
    const auto engine = engineNamed(a.parser.value(a.engine));
    if (!engine) return usage(QStringLiteral("--engine is sqlite or postgres"));
    const bool pg = *engine == platform::Engine::PostgreSQL;
    // When --workers is not given, PostgreSQL gets 4 workstations and SQLite gets 2. --rounds and
    // --rooms always parse their defaults (100 and 6).
    const auto workers = a.number(a.workers, 1, pg ? 4 : 2);
    const auto rounds = a.number(a.rounds, 1, 0);
    const auto rooms = a.number(a.rooms, 1, 0);
    const auto think = a.number(a.thinkMs, 0, 0);
    // An unseeded run takes the current milliseconds modulo 1000000, giving 0 to 999999. The seed
    // is printed below and in the reproduce line, so the run can be repeated.
    const auto seed = a.number(a.seed, 0, QDateTime::currentMSecsSinceEpoch() % 1000000);
    if (!workers || *workers > 64 || !rounds || !rooms || *rooms > 99 || !think || !seed)
        return usage(QStringLiteral(
            "--workers (1-64), --rounds, --rooms (1-99), --think-ms and --seed take whole numbers"));

    if (pg && !serverFromEnvironment()) {
        // A non-empty LUMVARD_REQUIRE_PG turns the skip (77) into a set-up failure (3).
        if (!qEnvironmentVariableIsEmpty("LUMVARD_REQUIRE_PG"))
            return setupFailure(QStringLiteral("PostgreSQL is required but LUMVARD_TEST_PG is not set"));
        QTextStream(stdout) << "skipped: no PostgreSQL (LUMVARD_TEST_PG)" << Qt::endl;
        return kSkipped;
    }

    QTemporaryDir dir;
    if (!dir.isValid()) return setupFailure(QStringLiteral("no temporary directory"));
    const bool keep = a.parser.isSet(a.keep);
    // With --keep the temporary directory, which holds the SQLite file and all logs, is left in
    // place.
    dir.setAutoRemove(!keep);
    QString name = dir.filePath(QStringLiteral("soak.mdb"));
    if (pg) {
        // Id128 renders the UUID as 32 hex digits without braces or dashes. Taking the first 20
        // gives a 25-character name, so each run gets its own database.
        name = QStringLiteral("soak_") + QUuid::createUuid().toString(QUuid::Id128).left(20);
        QString error;
        if (!createServerDatabase(name, error)) return setupFailure(error);
    } else {
        QFile file(name);
        // NewOnly creates an empty file and fails if one already exists.
        if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly)) return setupFailure(file.errorString());
    }
    struct DropAtEnd {
        QString name;
        // The destructor runs on every return after this point, including the set-up failures
        // below. An empty name (SQLite, or --keep) drops nothing.
        ~DropAtEnd() {
            if (!name.isEmpty()) dropServerDatabase(name);
        }
    } drop{pg && !keep ? name : QString()};

    QString error;
    {
        const auto settings = settingsFor(*engine, name, error);
        platform::Connection db;
        if (!settings || !db.open(*settings)) return setupFailure(settings ? db.lastError() : error);
        if (!prepareTables(db, int(*rooms), error)) return setupFailure(error);
        db.close();
    }

    QTextStream out(stdout);
    out << "soak on " << (pg ? "PostgreSQL" : "SQLite") << ": " << *workers << " workstations, " << *rounds
        << " rounds, " << *rooms << " rooms, seed " << *seed << Qt::endl;
    QElapsedTimer timer;
    timer.start();
    // The processes are held through unique_ptr because QProcess can be neither copied nor moved.
    std::vector<std::unique_ptr<QProcess>> processes;
    QStringList logs;
    for (int i = 0; i < *workers; ++i) {
        logs << dir.filePath(QStringLiteral("worker-%1.log").arg(i));
        auto p = std::make_unique<QProcess>();
        // With forwarded channels, each worker's tally lines appear directly on this process's
        // console.
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        // All workstations get the same seed. Only --index tells them apart.
        QStringList args{QStringLiteral("worker"),
                         QStringLiteral("--engine"),
                         a.parser.value(a.engine),
                         QStringLiteral("--db"),
                         name,
                         QStringLiteral("--index"),
                         QString::number(i),
                         QStringLiteral("--seed"),
                         QString::number(*seed),
                         QStringLiteral("--rounds"),
                         QString::number(*rounds),
                         QStringLiteral("--workers"),
                         QString::number(*workers),
                         QStringLiteral("--think-ms"),
                         QString::number(*think),
                         QStringLiteral("--log"),
                         logs.last()};
        if (a.parser.isSet(a.asIs)) args << QStringLiteral("--status-dialog-as-is");
        // The workstations re-run this same executable in worker mode.
        p->start(QCoreApplication::applicationFilePath(), args);
        processes.push_back(std::move(p));
    }
    int failedWorkers = 0;
    // The workers were all started above and run concurrently. They are awaited in index order,
    // with no time limit.
    for (int i = 0; i < int(processes.size()); ++i) {
        QProcess &p = *processes[i];
        p.waitForFinished(-1);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            ++failedWorkers;
            out << "worker " << i << " failed ("
                << (p.exitStatus() == QProcess::NormalExit ? "exit code " : "crashed ") << p.exitCode() << ")"
                << Qt::endl;
        }
    }
    out << "workstations done in " << timer.elapsed() << " ms" << Qt::endl;
    // The last day the workstations' clock reached (the last round of all).
    const WorkerPlan last;
    // The last day is found by advancing kClockStart by (workers·rounds − 1) · minutesPerRound ·
    // 60 / workers seconds, using integer division. With 4 workers and 100 rounds this is 399 ·
    // minutesPerRound · 15 seconds, just short of 100 rounds of clock.
    const QDate lastDay =
        kClockStart.addSecs((qint64(*workers) * *rounds - 1) * last.minutesPerRound * 60 / *workers).date();
    // Only this call carries the nights forward. A standalone check reads the tables as they are.
    const int result = checkAndReport(*engine, name, logs, lastDay, true);
    if (keep) out << "kept: database " << name << ", logs in " << dir.path() << Qt::endl;
    // The reproduce line repeats every setting, including the seed that was chosen at random.
    if (result != 0 || failedWorkers > 0)
        out << "reproduce: lumvard-soak run --engine " << a.parser.value(a.engine) << " --workers "
            << *workers << " --rounds " << *rounds << " --rooms " << *rooms << " --seed " << *seed
            << " --think-ms " << *think << (a.parser.isSet(a.asIs) ? " --status-dialog-as-is" : "")
            << Qt::endl;
    // A set-up failure during the check keeps exit code 3. Otherwise, violations or a failed
    // workstation give 1.
    if (result == kSetup) return kSetup;
    return result != 0 || failedWorkers > 0 ? kViolations : 0;
}

int runCheck(const Args &a) {
    const auto engine = engineNamed(a.parser.value(a.engine));
    // Everything after "check" is a log path. main lets only this mode take extra positional
    // arguments.
    const QStringList logs = a.parser.positionalArguments().mid(1);
    if (!engine || !a.parser.isSet(a.db)) return usage(QStringLiteral("check: --engine and --db are needed"));
    // An unparsable --today gives an invalid QDate, which is reported as a usage error just below.
    const QDate today =
        a.parser.isSet(a.today) ? QDate::fromString(a.parser.value(a.today), Qt::ISODate) : Today();
    if (!today.isValid()) return usage(QStringLiteral("check: --today is a date (YYYY-MM-DD)"));
    return checkAndReport(*engine, a.parser.value(a.db), logs, today);
}

// The races: an orchestrator and its two sides.
int runRace(const Args &a) {
    const auto engine = engineNamed(a.parser.value(a.engine));
    const QStringList scenarios = a.parser.value(a.scenario).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // --rounds has the default "100", so number() alone would never fall back. Testing isSet makes
    // 6 the race default.
    const auto rounds = a.parser.isSet(a.rounds) ? a.number(a.rounds, 1, 0) : std::optional<qint64>(6);
    bool known = true;
    // Every listed name must be a known scenario. An unset --scenario gives an empty list, which
    // passes this check.
    for (const QString &s : scenarios)
        known = known && RaceScenarios().contains(s);
    if (!engine || !a.parser.isSet(a.db) || !rounds || !known)
        return usage(QStringLiteral("race: --engine and --db are needed; scenarios: %1")
                         .arg(RaceScenarios().join(QStringLiteral(", "))));
    // Unlike run, the race mode treats a missing server as a set-up failure, not a skip.
    if (*engine == platform::Engine::PostgreSQL && !serverFromEnvironment())
        return setupFailure(QStringLiteral("LUMVARD_TEST_PG is not set"));
    // The executable's own path is passed so that RunRace can start the two race-side processes.
    return RunRace(QCoreApplication::applicationFilePath(), *engine, a.parser.value(a.db), scenarios,
                   int(*rounds));
}

int runRaceSide(const Args &a) {
    const auto engine = engineNamed(a.parser.value(a.engine));
    const auto side = a.number(a.side, 0, -1);
    // A side takes exactly one scenario name, and its index must be 0 or 1.
    if (!engine || !a.parser.isSet(a.db) || !side || *side > 1 ||
        !RaceScenarios().contains(a.parser.value(a.scenario)))
        return usage(QStringLiteral("race-side: --engine, --db, --scenario and --side are needed"));
    QString error;
    const auto settings = settingsFor(*engine, a.parser.value(a.db), error);
    if (!settings) return setupFailure(error);
    TFDM dm;
    if (!dm.OpenConnection(dm.DBConn, *settings)) return setupFailure(dm.lastError());
    // The exit code is whatever RunRaceSide returns.
    return RunRaceSide(dm, a.parser.value(a.scenario), int(*side));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Args a;
    // An unknown option or a missing option value ends with the parser's own error text.
    if (!a.parser.parse(QCoreApplication::arguments())) return usage(a.parser.errorText());
    const QStringList positional = a.parser.positionalArguments();
    const QString mode = positional.value(0);
    if (mode == QLatin1String("run") && positional.size() == 1) return runSoak(a);
    if (mode == QLatin1String("worker") && positional.size() == 1) return runWorker(a);
    if (mode == QLatin1String("check")) return runCheck(a);
    if (mode == QLatin1String("race") && positional.size() == 1) return runRace(a);
    if (mode == QLatin1String("race-side") && positional.size() == 1) return runRaceSide(a);
    // A known mode given with extra positional arguments (other than check) also ends up here.
    return usage(QStringLiteral("the mode is run, check or race"));
}
