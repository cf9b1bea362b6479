#pragma once
// One workstation of the soak: for a number of rounds it picks a sales operation at random, picks a
// room or check-in the way the operator would (from what the database shows now), waits a moment as
// the operator would, and writes through the data layer the windows use. Every accepted write is
// logged; a refusal because another workstation was quicker is the expected outcome of a race.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QTextStream>

namespace lumvard {
class TFDM;
}

namespace lumvard::soak {

struct WorkerPlan {
    int index = 0;
    quint64 seed = 1;
    int rounds = 100;
    int thinkMs = 2;          // the longest pause between the pick and the write
    QDateTime clockStart;     // the workstations' clock at the first round
    int minutesPerRound = 53; // how far the clock moves per round of one workstation
    int workers = 1;          // how many workstations share the clock (see RunWorker)
    // Housekeeping sets a cleaned room vacant with the room-status dialog's own statement, which
    // does not look at the word it replaces (to reproduce what that dialog does under a race).
    bool statusDialogAsIs = false;
};

struct OperationTally {
    int accepted = 0;
    int refused = 0; // another workstation changed the room or row first
    int idle = 0;    // nothing to pick for the operation drawn
    int errors = 0;  // a database error or a refusal the operator could not understand
};

struct WorkerTally : OperationTally {
    QList<QPair<QString, OperationTally>> byOperation; // in the order of the operations' table
};

// "reserve 3/1/0/0, ..." (accepted/refused/idle/errors per operation).
QString OperationSummary(const WorkerTally &tally);

// Runs the rounds on the open data module; events go to `log`, one line each.
WorkerTally RunWorker(TFDM &dm, const WorkerPlan &plan, QTextStream &log);

} // namespace lumvard::soak
