/*
 * Sets the shared application context to the super operator, either before one test or, through a
 * listener appended to gtest's global list, before every test. It also builds a rights string that
 * covers both rights tables.
 */
#include "support/Login.h"

#include "data/AppContext.h"
#include "data/security/LoginLog.h"
#include "data/security/OperatorRights.h"
#include "data/security/RightsTable.h"

#include <QSet>
#include <gtest/gtest.h>

namespace lumvard::test {

namespace {

class SuperOperatorAtEachStart : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { LogInSuperOperator(); }
};

} // namespace

void LogInSuperOperator() {
    AppContextRecord &ctx = AppContext();
    ctx.OperatorName = kSuperOperatorCode;
    ctx.LoggedIn = true;
}

void LogInSuperOperatorBeforeEachTest() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SuperOperatorAtEachStart);
}

// Rights are joined with ';' and deduplicated, so the rights "A", "A" and an empty one give "A;".
// Captions from ActionRights that were already taken from GuardedActions are skipped.
QString EveryRight() {
    QString out;
    QSet<QString> seen;
    for (const GuardedAction &a : GuardedActions())
        if (!a.right.isEmpty() && !seen.contains(a.right)) {
            seen.insert(a.right);
            out += a.right + QLatin1Char(';');
        }
    for (const ActionRight &a : ActionRights())
        if (!seen.contains(a.caption)) out += a.caption + QLatin1Char(';');
    return out;
}

} // namespace lumvard::test
