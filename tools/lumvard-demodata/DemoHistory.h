#pragma once
// A year of plausible front-desk history for the rooms of a database: reservations (most taken up,
// a few cancelled), check-ins with deposits and settled checkouts, written in time order and numbered
// as the windows number them, ending in a present that matches the rooms' status words: an occupied
// room has its open check-in, a reserved room its open reservation, a room just left is being cleaned,
// and a room under repair stays so. The same seed and the same "now" give the same rows.
#include "platform/Connection.h"

#include <QDateTime>
#include <QString>

namespace lumvard::demo {

struct HistoryOptions {
    QDateTime now;     // the end of the history (nothing is written after it)
    int days = 365;    // how far back it starts
    quint32 seed = 13; // the random sequence
};

struct HistoryCounts {
    int reservations = 0;
    int checkIns = 0;
    int settlements = 0;
};

// Writes the history into the journals (which must be empty) and sets the rooms' status words, in one
// transaction. Raises lumvard::Error (DbError) on failure; nothing is then written.
HistoryCounts WriteDemoHistory(platform::Connection &db, const HistoryOptions &options);

} // namespace lumvard::demo
