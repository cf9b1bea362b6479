#pragma once
// The races' scenarios, one row each: the rows a round starts from, what each side picks and writes,
// and what the loser may be told. The orchestrator and the sides (SoakRace.cpp) run any row alike.
#include "SoakLog.h"

#include "platform/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace lumvard {
class TFDM;
}

namespace lumvard::soak {

// The day every round is played on: the sides' clocks and the start rows are of this day.
inline const QDate kRaceToday(2026, 3, 2);

// What a side's write came to: won (and the events it logs) or lost (and what the operator is told).
struct Reply {
    bool won = false;
    QString message;
    QList<Event> events;
};
using RaceWrite = std::function<Reply()>;

struct RaceScenario {
    QString name;
    // Fills the emptied sales tables (every room "空房间") with the round's start; returns the log
    // lines that explain its rows.
    QStringList (*start)(platform::Connection &db);
    // What the side picks from what it reads now, ready to write on "go". Raises on a start it
    // cannot pick from.
    RaceWrite (*pick)(TFDM &dm, int side, int round);
    // What the loser may be told, given the winner and what it logged; unused when both must win.
    QStringList (*refusals)(int round, int winner, const QList<Event> &won);
    // The side that must win the round whatever the order, or -1.
    int (*mustWin)(int round);
    // Two writes that do not conflict: both must come through.
    bool bothWin = false;
    // The second write may come through after the first, or be refused (a mark against a checkout):
    // one at least wins, and a loser is told one of `refusals`.
    bool secondMayWin = false;
    // The scenario's own check of what the round left, beside the invariants; violations, none when sound.
    QStringList (*after)(platform::Connection &db, const QList<Event> &won) = nullptr;
};

const QList<RaceScenario> &RaceScenarioTable();
const RaceScenario *FindRaceScenario(const QString &name);

// Empties the sales tables, sets every room "空房间" and the scenario's start, in one transaction.
QStringList StartRound(platform::Connection &db, const RaceScenario &scenario);

} // namespace lumvard::soak
