#include "support/DataModuleFixture.h"

#include <algorithm>

#include "data/SqlCreateTable.h"

namespace lumvard::test {

::testing::AssertionResult OpenWithTables(TFDM &dm, const ScratchDatabase &scratch, platform::Engine engine,
                                          const QStringList &tables) {
    if (!dm.OpenConnection(dm.DBConn, scratch.settings()))
        return ::testing::AssertionFailure() << dm.lastError().toStdString();
    return CreateTables(dm, engine, tables);
}

::testing::AssertionResult CreateTables(TFDM &dm, platform::Engine engine, const QStringList &requested) {
    // The journals that hold rooms for nights write the room calendar with their rows, and the sales
    // journals write the money ledger (the checkout reads the stay's charges, a deposit kept is a
    // settlement row): they come with them, as they do in every database of the program. The calendar
    // reads the rooms and every holder of nights (an open stay or reservation is carried forward to
    // tonight), so those come too, the rooms first; every row of the ledger belongs to a business day
    // (YYRK, empty: today's).
    QStringList tables = requested;
    const bool holdsNights = std::any_of(tables.cbegin(), tables.cend(), [](const QString &t) {
        return t == QLatin1String("RZK") || t == QLatin1String("KRYDK") || t == QLatin1String("YDDK");
    });
    if (holdsNights)
        for (const QString &companion :
             {QStringLiteral("FJK"), QStringLiteral("RZK"), QStringLiteral("KRYDK"), QStringLiteral("YDDK"),
              QStringLiteral("FJRQK"), QStringLiteral("SKLSK"), QStringLiteral("XFRZK"),
              QStringLiteral("KRXFK"), QStringLiteral("YYRK")})
            if (!tables.contains(companion)) tables << companion;
    const QStringList present = dm.DBConn.userTables();
    // The rooms keep their history with them (data/rooms/RoomHistory).
    if (tables.contains(QLatin1String("FJK")) && !tables.contains(QLatin1String("FBDK")))
        tables << QStringLiteral("FBDK");
    for (const QString &table : tables) {
        if (present.contains(table, Qt::CaseInsensitive)) continue; // came with a journal before
        QStringList create;
        if (!BuildCreateStatements(table, engine, create))
            return ::testing::AssertionFailure() << "no statements for " << table.toStdString();
        for (const QString &sql : create)
            if (!dm.ExecCommand(sql))
                return ::testing::AssertionFailure()
                       << table.toStdString() << ": " << dm.lastError().toStdString();
    }
    return ::testing::AssertionSuccess();
}

} // namespace lumvard::test
