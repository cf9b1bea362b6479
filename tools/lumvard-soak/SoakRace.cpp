/*
 * Runs calendar races between two processes writing the same database, and checks each round's
 * outcome. RunRace is the orchestrator: it seeds the tables, starts two copies of the program as
 * sides, and for each scenario and round resets the database through StartRound, has both sides
 * pick and then write, and judges the answers, the winners' logs and the database. RunRaceSide is
 * what each side runs: a line protocol on standard input and output in which "pick" prepares one
 * write, "go" performs it and writes its events to the given log, and "quit" ends. Side wraps one
 * child process and that protocol; roomWordsAfter and changeLogAfter compare rooms and the change
 * log with what the winners logged.
 */
#include "SoakRace.h"

#include "SoakCheck.h"
#include "SoakDatabase.h"
#include "SoakLog.h"
#include "SoakRaceScenarios.h"

#include "data/DM.h"
#include "data/calendar/RoomNights.h"
#include "data/rooms/RoomStatus.h"
#include "foundation/Clock.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>
#include <memory>

namespace lumvard::soak {

namespace {

// Answers and logs are split on tabs and lines, so a message must carry neither before it is
// printed.
QString oneLine(QString s) {
    return s.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// --- The orchestrator -------------------------------------------------------------------------------

class Side {
public:
    bool start(const QString &program, const QStringList &args) {
        // The side's standard error goes straight to the orchestrator's, keeping standard output
        // for the protocol's answers.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start(program, args);
        return m_process.waitForStarted(10000);
    }
    void send(const QString &line) {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        m_process.waitForBytesWritten(10000);
    }
    // The next line the side answers; empty when it ended or said nothing within a minute.
    QString answer() {
        // Each wait allows up to a minute with no new data; an ended or silent side yields an
        // empty answer, which no check accepts as "ready" or "won".
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(60000)) return {};
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    void stop() {
        send(QStringLiteral("quit"));
        // A side that has not finished ten seconds after "quit" is killed, and the second wait
        // collects it.
        if (!m_process.waitForFinished(10000)) m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};

// Every room's status word.
QMap<QString, QString> roomWords(platform::Connection &db) {
    QMap<QString, QString> words;
    QSqlQuery q = db.run(QStringLiteral("Select F103_01, F103_04 From FJK"));
    while (q.next())
        words.insert(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
    q.finish();
    return words;
}

// The room words after the round: those at its start, changed only by what the winners logged (a
// check-in's room "入住房"; a moved stay's old room "打扫中", its new one "入住房"; a settled stay's room
// "打扫中").
QStringList roomWordsAfter(platform::Connection &db, QMap<QString, QString> expected,
                           const QList<Event> &won) {
    // Events are applied in list order, so when two winners touch one room the later word counts;
    // a cancellation leaves its room vacant.
    for (const Event &e : won) {
        if (e.kind == EventKind::CheckIn || e.kind == EventKind::TakeUp)
            expected[e.room] = RoomStatusWord::Occupied;
        if (e.kind == EventKind::Settle) expected[e.room] = RoomStatusWord::Cleaning;
        if (e.kind == EventKind::Cancel) expected[e.room] = RoomStatusWord::Vacant;
        if (e.kind == EventKind::Move) {
            expected[e.fromRoom] = RoomStatusWord::Cleaning;
            expected[e.room] = RoomStatusWord::Occupied;
        }
    }
    QStringList out;
    const QMap<QString, QString> now = roomWords(db);
    // A room the winners named but the table lacks reads as an empty word and is reported.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (now.value(it.key()) != *it)
            out << QStringLiteral("room %1 reads %2, not %3").arg(it.key(), now.value(it.key()), *it);
    return out;
}

// Each move the winners logged is in the change log once (its room column); nothing else is.
QStringList changeLogAfter(platform::Connection &db, const QList<Event> &won) {
    QStringList logged, moved;
    QSqlQuery q =
        db.run(QStringLiteral("Select F108_05, F108_08, F108_09 From JLXGK Where F108_07='F104_02'"));
    while (q.next())
        logged << QStringLiteral("%1 %2>%3")
                      .arg(q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                           q.value(2).toString().trimmed());
    q.finish();
    for (const Event &e : won)
        if (e.kind == EventKind::Move) moved << QStringLiteral("%1 %2>%3").arg(e.checkIn, e.fromRoom, e.room);
    // Sorting ignores order but not count: a move logged twice, or a change row with no winning
    // move, makes the lists differ.
    logged.sort();
    moved.sort();
    if (logged == moved) return {};
    return {QStringLiteral("the change log holds the moves [%1], the winners moved [%2]")
                .arg(logged.join(QStringLiteral(", ")), moved.join(QStringLiteral(", ")))};
}

} // namespace

QStringList RaceScenarios() {
    QStringList names;
    for (const RaceScenario &s : RaceScenarioTable())
        names << s.name;
    return names;
}

int RunRaceSide(TFDM &dm, const QString &name, int side) {
    const RaceScenario *scenario = FindRaceScenario(name);
    if (!scenario) return 2;
    // The clock is fixed for the whole side at kRaceToday, 10:00 for side 0 and 10:01 for side 1,
    // so both sides work on the same day.
    ScopedClock clock(QDateTime(kRaceToday, QTime(10, side)));
    QTextStream in(stdin);
    QTextStream out(stdout);
    RaceWrite write;
    QString logPath;
    for (;;) {
        const QStringList words = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString command = words.value(0);
        // readLine gives an empty line at the end of input, so a closed input ends the side just
        // as "quit" does.
        if (command.isEmpty() || command == QLatin1String("quit")) return 0;
        try {
            if (command == QLatin1String("pick") && words.size() == 3) {
                logPath = words[2];
                // pick only prepares the write; nothing reaches the database until "go". words[1]
                // is the round passed to the scenario, words[2] this round's log path.
                write = scenario->pick(dm, side, words[1].toInt());
                out << "ready" << Qt::endl;
            } else if (command == QLatin1String("go") && write) {
                Reply r;
                try {
                    // A NightTaken refusal is a lost race, not an error: its message is what the
                    // orchestrator compares with the scenario's refusals.
                    r = write();
                } catch (const NightTaken &e) {
                    r = Reply{false, e.message(), {}};
                }
                // Each pick allows one go; a second go without a new pick gets the "unexpected
                // command" answer.
                write = nullptr;
                QFile log(logPath);
                // The log is truncated on every go, so it holds only this round's events, none
                // when the write lost.
                if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
                    throw Error(QStringLiteral("cannot write %1").arg(logPath));
                QTextStream logOut(&log);
                for (const Event &e : r.events)
                    writeEvent(logOut, e);
                out << (r.won ? QStringLiteral("won") : QStringLiteral("lost\t") + oneLine(r.message))
                    << Qt::endl;
            } else {
                out << "error\tunexpected command " << command << Qt::endl;
            }
        } catch (const std::exception &e) {
            // Any failure clears the prepared write and is answered as one error line, so the
            // orchestrator still gets an answer.
            write = nullptr;
            out << "error\t" << oneLine(QString::fromStdString(e.what())) << Qt::endl;
        }
    }
}

int RunRace(const QString &program, platform::Engine engine, const QString &dbName, const QStringList &only,
            int rounds) {
    QTextStream out(stdout);
    QString error;
    const auto settings = settingsFor(engine, dbName, error);
    platform::Connection db;
    if (!settings || !db.open(*settings)) {
        out << "lumvard-soak: " << (settings ? db.lastError() : error) << Qt::endl;
        return 3;
    }
    // Four rooms are created once for the whole run; each round's start is then set by StartRound
    // on those tables.
    if (!prepareTables(db, 4, error)) {
        out << "lumvard-soak: " << error << Qt::endl;
        return 3;
    }
    QTemporaryDir dir;
    const QString engineWord =
        engine == platform::Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
    bool sound = true;
    const QStringList scenarios = only.isEmpty() ? RaceScenarios() : only;
    for (const QString &name : scenarios) {
        const RaceScenario *scenario = FindRaceScenario(name);
        if (!scenario) return 3;
        std::unique_ptr<Side> sides[2];
        for (int s = 0; s < 2; ++s) {
            sides[s] = std::make_unique<Side>();
            if (!sides[s]->start(program,
                                 {QStringLiteral("race-side"), QStringLiteral("--engine"), engineWord,
                                  QStringLiteral("--db"), dbName, QStringLiteral("--scenario"), name,
                                  QStringLiteral("--side"), QString::number(s)})) {
                out << "lumvard-soak: cannot start a side" << Qt::endl;
                return 3;
            }
        }
        int wins[2] = {0, 0};
        for (int round = 0; round < rounds; ++round) {
            QStringList violations;
            const QString fixture = dir.filePath(QStringLiteral("fixture.log"));
            {
                QFile f(fixture);
                if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return 3;
                // The file closes at the end of this block, so it is on disk before readEvents
                // reads it back as the "start" events.
                f.write((StartRound(db, *scenario).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            }
            const QMap<QString, QString> startWords = roomWords(db);
            QString logs[2], answers[2];
            for (int s = 0; s < 2; ++s) {
                logs[s] = dir.filePath(QStringLiteral("side-%1.log").arg(s));
                sides[s]->send(QStringLiteral("pick %1 %2").arg(round).arg(logs[s]));
            }
            for (int s = 0; s < 2; ++s)
                if (const QString a = sides[s]->answer(); a != QLatin1String("ready"))
                    violations << QStringLiteral("side %1 did not pick: %2").arg(s).arg(a);
            // One after the other in both orders, then both at once.
            const int order = round % 3;
            QString how;
            // When a side failed to pick, no go is sent and both answers stay empty, so neither
            // counts as a winner.
            if (violations.isEmpty() && order < 2) {
                const int first = order;
                how = QStringLiteral("side %1 first").arg(first);
                sides[first]->send(QStringLiteral("go"));
                answers[first] = sides[first]->answer();
                sides[1 - first]->send(QStringLiteral("go"));
                answers[1 - first] = sides[1 - first]->answer();
            } else if (violations.isEmpty()) {
                how = QStringLiteral("at once");
                // Both gos are sent before either answer is read, so the two writes can overlap in
                // the database.
                sides[0]->send(QStringLiteral("go"));
                sides[1]->send(QStringLiteral("go"));
                answers[0] = sides[0]->answer();
                answers[1] = sides[1]->answer();
            }
            const bool won[2] = {answers[0] == QLatin1String("won"), answers[1] == QLatin1String("won")};
            QList<Event> events = readEvents(fixture, QStringLiteral("start"), violations);
            QList<Event> sideEvents[2];
            // Only winners' logs are read; a losing side's log is left out of every check below.
            for (int s = 0; s < 2; ++s)
                if (won[s])
                    events += sideEvents[s] =
                        readEvents(logs[s], QStringLiteral("side %1").arg(s), violations);
            // The outcome and database checks run only when picking and reading the logs raised no
            // violation.
            if (violations.isEmpty()) {
                if (scenario->bothWin) {
                    if (!won[0] || !won[1])
                        violations
                            << QStringLiteral("both must come through: %1 / %2").arg(answers[0], answers[1]);
                    for (int s = 0; s < 2; ++s)
                        wins[s] += won[s] ? 1 : 0;
                } else if (scenario->secondMayWin && won[0] && won[1]) {
                    ++wins[0];
                    ++wins[1];
                } else if (won[0] == won[1]) {
                    violations << (won[0] ? QStringLiteral("both won") : QStringLiteral("neither won"));
                } else {
                    const int winner = won[0] ? 0 : 1;
                    ++wins[winner];
                    const QString told = answers[1 - winner].section(QLatin1Char('\t'), 1);
                    const QStringList expected = scenario->refusals(round, winner, sideEvents[winner]);
                    // The loser's answer must be "lost", a tab, then one of the texts the scenario
                    // expects for this round, winner and the winner's events.
                    if (!answers[1 - winner].startsWith(QLatin1String("lost\t")) || !expected.contains(told))
                        violations << QStringLiteral("side %1 was told \"%2\", not \"%3\"")
                                          .arg(1 - winner)
                                          .arg(answers[1 - winner],
                                               expected.join(QStringLiteral("\" or \"")));
                    // A negative mustWin means either side may win this round; otherwise it names
                    // the side that had to.
                    if (const int must = scenario->mustWin(round); must >= 0 && winner != must)
                        violations << QStringLiteral("side %1 won, but side %2 held the room first")
                                          .arg(winner)
                                          .arg(must);
                }
                violations += CheckInvariants(db, events);
                // The winners' events together are what the room words and change log must show; a
                // side that lost adds an empty list.
                violations += roomWordsAfter(db, startWords, sideEvents[0] + sideEvents[1]);
                violations += changeLogAfter(db, sideEvents[0] + sideEvents[1]);
                if (scenario->after) violations += scenario->after(db, sideEvents[0] + sideEvents[1]);
            }
            out << name << " round " << round + 1 << " (" << how << "): ";
            if (won[0] != won[1] && !scenario->bothWin) {
                const int winner = won[0] ? 0 : 1;
                out << "side " << winner << " won; side " << 1 - winner
                    << " told: " << answers[1 - winner].section(QLatin1Char('\t'), 1);
            } else {
                out << answers[0] << " / " << answers[1];
            }
            out << Qt::endl;
            for (const QString &v : violations)
                out << "  violation: " << v << Qt::endl;
            // One unsound round makes the whole run unsound and the return code 1.
            sound = sound && violations.isEmpty();
        }
        // The sides are stopped after each scenario's rounds, and new ones are started for the
        // next scenario.
        for (auto &side : sides)
            side->stop();
        out << name << " on " << engineWord << ": " << rounds << " rounds, side 0 won " << wins[0]
            << ", side 1 won " << wins[1] << Qt::endl;
    }
    db.close();
    out << (sound ? "races sound" : "races unsound") << Qt::endl;
    return sound ? 0 : 1;
}

} // namespace lumvard::soak
