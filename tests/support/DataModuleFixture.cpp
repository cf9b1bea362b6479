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
    // settlement row), and every row of the ledger belongs to a business day (YYRK, empty: today's):
    // they come with them, as they do in every database of the program.
    QStringList tables = requested;
    const bool holdsNights = std::any_of(tables.cbegin(), tables.cend(), [](const QString &t) {
        return t == QLatin1String("RZK") || t == QLatin1String("KRYDK") || t == QLatin1String("YDDK");
    });
    if (holdsNights)
        for (const QString &companion :
             {QStringLiteral("FJRQK"), QStringLiteral("SKLSK"), QStringLiteral("XFRZK"),
              QStringLiteral("KRXFK"), QStringLiteral("YYRK")})
            if (!tables.contains(companion) &&
                !dm.DBConn.userTables().contains(companion, Qt::CaseInsensitive))
                tables << companion;
    // The rooms keep their history with them (data/rooms/RoomHistory).
    if (tables.contains(QLatin1String("FJK")) && !tables.contains(QLatin1String("FBDK")) &&
        !dm.DBConn.userTables().contains(QStringLiteral("FBDK"), Qt::CaseInsensitive))
        tables << QStringLiteral("FBDK");
    const QStringList existing = dm.DBConn.userTables();
    for (const QString &table : tables) {
        if (existing.contains(table, Qt::CaseInsensitive)) continue; // came with a journal before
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
