#pragma once
// Races of the room calendar between two workstations (two processes, two connections, one database):
// each round the database is set to the scenario's start, both workstations pick what they act on,
// then write — one after the other in both orders, or both at once. Exactly one wins; the other is
// told why (the night and its holder, or that the booking or room changed), and the invariants hold
// after every round.
//
//   lumvard-soak race --engine sqlite|postgres --db FILE|NAME [--scenario NAME[,NAME...]] [--rounds N]
//
// Scenarios (SoakRaceScenarios.cpp): overlap (two bookings of overlapping nights of one room), walkin (a
// booking against a walk-in whose stay covers its arrival), takeup (a take-up against a booking of
// tonight or tomorrow), cancel (a cancellation against a check-in of the booking), move (one stay moved
// to two free rooms), moveinto (two stays moved into one free room), movebook (a move against a booking
// of the new room from tonight or tomorrow), movewalkin (a move against a walk-in into the new room), repair
// (a "维修" closure against a booking of its nights), moveapart (two stays moved to two rooms) and
// movedeposit (a move at the new room's price against a supplement of the stay's deposit): these two come
// through both; cleancheckout (the housekeeper's mark of an occupied room against its checkout: the mark
// comes through only before the checkout, and the room ends "脏" either way). After each round the invariants
// hold, the room words are those the winners' writes leave and the change log holds their moves.
#include "platform/Connection.h"

#include <QString>
#include <QStringList>

namespace lumvard {
class TFDM;
}

namespace lumvard::soak {

QStringList RaceScenarios();

// The orchestrator (of every scenario, or of those named): prepares the tables on the (empty) database, runs
// the two sides as processes of `program`, prints each round and a summary. Returns 0 when every round went
// as it must, 1 otherwise, 3 on a set-up failure.
int RunRace(const QString &program, platform::Engine engine, const QString &db, const QStringList &scenarios,
            int rounds);

// One side: reads "pick ROUND LOG", "go" and "quit" from standard input and answers each.
int RunRaceSide(TFDM &dm, const QString &scenario, int side);

} // namespace lumvard::soak
