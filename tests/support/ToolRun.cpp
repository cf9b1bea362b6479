/*
 * Runs a program to completion with an optional standard input and environment, and returns its
 * exit code and both outputs as UTF-8 text.
 */
#include "support/ToolRun.h"

#include <QProcess>

namespace lumvard::test {

ToolRun runTool(const QString &program, const QStringList &args, int timeoutMs, const QByteArray &input,
                const std::optional<QProcessEnvironment> &environment) {
    QProcess p;
    if (environment) p.setProcessEnvironment(*environment);
    p.start(program, args);
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    ToolRun r;
    // On a timeout, or when the program never started, it is killed and the empty result with exit
    // code -1 is returned.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace lumvard::test
