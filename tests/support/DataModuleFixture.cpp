#include "support/DataModuleFixture.h"

#include "data/SqlCreateTable.h"

namespace lumvard::test {

::testing::AssertionResult OpenWithTables(TFDM &dm, const ScratchDatabase &scratch, platform::Engine engine,
                                          const QStringList &tables) {
    if (!dm.OpenConnection(dm.DBConn, scratch.settings()))
        return ::testing::AssertionFailure() << dm.lastError().toStdString();
    return CreateTables(dm, engine, tables);
}

::testing::AssertionResult CreateTables(TFDM &dm, platform::Engine engine, const QStringList &tables) {
    // The sales journals write the money ledger in the same transaction (and the checkout reads the
    // stay's charges): a test of them gets those tables too.
    QStringList all = tables;
    if (tables.contains(QStringLiteral("RZK")) || tables.contains(QStringLiteral("KRYDK")))
        for (const QString &companion : {QStringLiteral("SKLSK"), QStringLiteral("XFRZK")})
            if (!all.contains(companion) && !dm.DBConn.userTables().contains(companion, Qt::CaseInsensitive))
                all << companion;
    for (const QString &table : all) {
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
