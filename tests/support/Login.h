#pragma once
// Who is logged in while a test runs. A window checks the operator's right where each action runs
// (data/security/RightsTable.h): tests that are not about rights run as the super operator, who holds
// every right; a test about rights logs in an operator of its own.
#include <QString>

namespace lumvard::test {

// The super operator, as the login leaves it (the other fields of the context are kept).
void LogInSuperOperator();

// Installed by the test mains: every test starts logged in as the super operator.
void LogInSuperOperatorBeforeEachTest();

// A rights string holding every right a window or action of the table takes.
QString EveryRight();

} // namespace lumvard::test
