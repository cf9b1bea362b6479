#pragma once
// Running one of the built command-line programs from a test, as a user's shell would.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace lumvard::test {

struct ToolRun {
    int exitCode = -1; // -1: it crashed or did not finish in time (then it was killed)
    QString out;
    QString err;
};

// `input` is written to its standard input, which then closes; without `environment` it has the test's.
ToolRun runTool(const QString &program, const QStringList &args, int timeoutMs = 60000,
                const QByteArray &input = {}, const std::optional<QProcessEnvironment> &environment = {});

} // namespace lumvard::test
