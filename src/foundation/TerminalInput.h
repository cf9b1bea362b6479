#pragma once
// Reading a line a person types for a command-line tool: from the terminal with the echo off for a
// secret, or from standard input when that is a pipe (a script), never from the command line, where
// other accounts could see it.
#include <QString>
#include <optional>

namespace lumvard {

// Writes the prompt to standard output and reads one line; nullopt at the end of the input.
std::optional<QString> ReadInputLine(const QString &prompt, bool secret);

} // namespace lumvard
