// The program's start: the data module (configuration, connection, operator table), the About box,
// the login and, once a password was accepted, the main window. Every failure before the login ends
// the process after its one message; that end unwinds to here as lumvard::ProgramEnded.
#include "shell/Main.h"
#include "data/DM.h"
#include "foundation/ProgramEnd.h"
#include "foundation/XFuncs.h"
#include "foundation/gui/DialogPresenter.h"
#include "shell/About.h"
#include "shell/Pass.h"
#include "shell/QtTranslations.h"
#include "shell/SetDataCon.h"
#include "shell/Snapshot.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

namespace {

const char *const Help =
    "用法: lumvard [--version] [--help]\n"
    "\n"
    "Lumvard 宾馆前台管理系统。程序目录存放配置文件 Quarn.XIX、本地数据库和\n"
    "Backup、Excel、Trans、MainImg 文件夹;默认是程序文件所在的目录,安装的软件包\n"
    "使用 /var/lib/lumvard。\n"
    "\n"
    "环境变量:\n"
    "  LUMVARD_PROGRAM_DIR     另一个程序目录\n"
    "  LUMVARD_SETTINGS_FILE   另一个数据库连接设置文件 (默认 /etc/lumvard/settings.ini)\n"
    "\n"
    "建立配置和本地数据库: lumvard-config init [程序目录]\n";

// Answers that need no window and no display.
bool answerCommandLine(int argc, char **argv, int &exitCode) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("lumvard %s\n", LUMVARD_VERSION);
            exitCode = 0;
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Help, stdout);
            exitCode = 0;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    if (int exitCode = 0; answerCommandLine(argc, argv, exitCode)) return exitCode;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumvard"));
    lumvard::shell::installQtTranslations(app); // before any dialog: the start-up errors too
    lumvard::initProgramDir();
    lumvard::installDialogPresenter();
    lumvard::shell::installSnapshotHook();
    try {
        lumvard::StartupHooks hooks;
        hooks.askServerSettings = &lumvard::shell::askServerSettings;
        std::unique_ptr<lumvard::TFDM> dm = lumvard::TFDM::create(hooks);
        lumvard::shell::showAbout();
        if (!lumvard::shell::runLogin(*dm)) return 0;
        lumvard::shell::TMainForm mainForm(*dm);
        mainForm.show();
        mainForm.openHome();
        return app.exec();
    } catch (const lumvard::ProgramEnded &end) {
        return end.exitCode;
    }
}
