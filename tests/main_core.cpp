#include "data/security/PasswordHash.h"
#include "support/Login.h"
#include "support/ScratchInMemory.h"
#include "support/ScriptedMessages.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <sys/stat.h>

int main(int argc, char **argv) {
    lumvard::test::KeepScratchFilesInMemory();
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumvard"));
    lumvard::test::installStrictMessages();
    lumvard::UseMinimumHashCostForTests();
    lumvard::test::LogInSuperOperatorBeforeEachTest();
    // As the program runs under its wrapper: what it creates is the owner's and the group's only.
    ::umask(007);
    return RUN_ALL_TESTS();
}
