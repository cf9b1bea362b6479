#pragma once
// The data module of a window test: TFDM on a scratch database holding the tables the test needs,
// created with the engine's own statements.
#include "data/DM.h"
#include "support/Engines.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace lumvard::test {

// Opens the data module's connection on the scratch database and creates `tables` there.
::testing::AssertionResult OpenWithTables(TFDM &dm, const ScratchDatabase &scratch, platform::Engine engine,
                                          const QStringList &tables);

// Creates `tables` on the data module's open connection; a journal that holds rooms for nights (RZK,
// KRYDK, YDDK) brings the room calendar FJRQK and the ledger's SKLSK and XFRZK, which its operations
// write with it.
::testing::AssertionResult CreateTables(TFDM &dm, platform::Engine engine, const QStringList &tables);

} // namespace lumvard::test
