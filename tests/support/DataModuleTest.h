#pragma once
// A database test of the data layer: the data module `dm` opened on the scratch database of either
// engine with the tables the test names, and the fixture's own connection `db` as a second
// workstation.
#include "data/DM.h"
#include "foundation/Errors.h"
#include "platform/Command.h"
#include "support/DataModuleFixture.h"
#include "support/Engines.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

namespace lumvard::test {

class DataModuleTest : public EngineTest {
protected:
    // Call from SetUp: opens the data module and creates `tables`.
    void openWith(const QStringList &tables) {
        dm = std::make_unique<TFDM>();
        ASSERT_TRUE(OpenWithTables(*dm, *scratch, engine(), tables));
    }
    void TearDown() override {
        if (dm) {
            dm->QADO.close();
            dm->QADOT.close();
            dm->DBConn.close();
        }
        dm.reset();
        EngineTest::TearDown();
    }

    // A statement from the other workstation.
    int run(const QString &sql, const QVariantMap &params = {}) {
        return platform::Command::run(db, sql, params);
    }

    QVariant scalarOf(const QString &sql, const QVariantMap &params = {}) {
        QSqlQuery q = db.run(sql, params);
        QVariant v = q.next() ? q.value(0) : QVariant();
        q.finish();
        return v;
    }

    // The rows the statements read, on the other workstation, as one text ("a|b|\n" per row): what
    // an operation wrote, to compare before and after it.
    QString rowsOf(std::initializer_list<const char *> statements) {
        QString out;
        for (const char *sql : statements) {
            QSqlQuery q = db.run(QString::fromLatin1(sql));
            while (q.next()) {
                for (int c = 0; c < q.record().count(); ++c)
                    out += q.value(c).toString() + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
            q.finish();
        }
        return out;
    }

    // Runs `operation` with a fault at its first statement on the data module's connection, then at its
    // second, and so on, until it runs past its last one. After each fault (raised, or told as a
    // refusal: `operation` returned false) `state()` reads as before and no transaction is left open.
    // Returns how many faults it met; the operation has then run once, whole, and returned true.
    int faultAtEachStatement(const std::function<bool()> &operation, const std::function<QString()> &state) {
        int faults = 0;
        for (int skip = 0;; ++skip) {
            const QString before = state();
            dm->DBConn.failStatementAfter(skip);
            bool done = false;
            try {
                done = operation();
            } catch (const Error &e) {
                if (dm->DBConn.statementFaultPending()) { // not the fault: the operation itself refused
                    dm->DBConn.failStatementAfter(-1);
                    ADD_FAILURE() << "raised before its fault: " << e.message().toStdString();
                    return faults;
                }
                ++faults;
                EXPECT_EQ(state(), before) << "fault at statement " << skip + 1;
                EXPECT_EQ(dm->DBConn.transactionDepth(), 0);
                continue;
            }
            const bool faulted = !dm->DBConn.statementFaultPending();
            dm->DBConn.failStatementAfter(-1);
            if (faulted) {
                ++faults;
                EXPECT_FALSE(done) << "statement " << skip + 1;
                EXPECT_EQ(state(), before);
                continue;
            }
            EXPECT_TRUE(done);
            return faults;
        }
    }

    std::unique_ptr<TFDM> dm;
};

} // namespace lumvard::test
