/*
 * Prints the prompt and turns echo off only when a secret is read from a real terminal. It then
 * reads bytes up to a newline and restores the saved settings.
 */
#include "foundation/TerminalInput.h"

#include <QByteArray>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace lumvard {

std::optional<QString> ReadInputLine(const QString &prompt, bool secret) {
    std::fputs(prompt.toUtf8().constData(), stdout);
    std::fflush(stdout);
    termios saved{};
    const bool hide = secret && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hide) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QByteArray line;
    int c = 0;
    while ((c = std::getchar()) != EOF && c != '\n')
        line.append(char(c));
    if (hide) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stdout);
        std::fflush(stdout);
    }
    // An empty line still yields an empty string; only end of input with nothing read yields
    // nullopt.
    if (c == EOF && line.isEmpty()) return std::nullopt;
    if (line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace lumvard
