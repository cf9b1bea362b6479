// lumvard --version and --help answer on the command line and end, without a window: they must work
// where no display can be opened (a terminal over ssh, a package check).
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "ToolPaths.h"
#include "support/ToolRun.h"

using namespace lumvard;

namespace {

test::ToolRun runProgram(const QString &option) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A platform that cannot start here: the answer must come before any window system is touched.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return test::runTool(QStringLiteral(LUMVARD_PATH), {option}, 30000, {}, env);
}

TEST(ProgramCommandLine, VersionAndHelpAnswerWithoutADisplay) {
    const QString version = QStringLiteral("lumvard %1\n").arg(QStringLiteral(LUMVARD_PROJECT_VERSION));
    for (const char *option : {"--version", "-v"}) {
        SCOPED_TRACE(option);
        const test::ToolRun r = runProgram(QString::fromLatin1(option));
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, version);
    }
    for (const char *option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const test::ToolRun r = runProgram(QString::fromLatin1(option));
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("用法: lumvard"))) << r.out.toStdString();
        // How to get a first configuration, and how to point the program at another directory.
        EXPECT_TRUE(r.out.contains(QStringLiteral("lumvard-config init"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("LUMVARD_PROGRAM_DIR"))) << r.out.toStdString();
    }
}

} // namespace
