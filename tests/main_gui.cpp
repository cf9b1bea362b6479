#include "data/security/PasswordHash.h"
#include "support/Login.h"
#include "support/ScratchInMemory.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <sys/stat.h>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // also covers test discovery
    lumvard::test::KeepScratchFilesInMemory();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumvard"));
    lumvard::test::installStrictMessages();
    lumvard::UseMinimumHashCostForTests();
    lumvard::test::LogInSuperOperatorBeforeEachTest();
    // As the program runs under its wrapper: what it creates is the owner's and the group's only.
    ::umask(007);
    return RUN_ALL_TESTS();
}
