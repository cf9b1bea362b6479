#pragma once
// lumvard-config server-roles DATABASE [options]: the server database's owner role and workstation
// login, set up by an administrator (see data/security/ServerRoles.h).
#include <QStringList>

namespace lumvard::config {

// Parses the options, reads the passwords it needs from the terminal or standard input, sets the
// roles up and says what it did. The exit code (0, 1 failed, 2 usage).
int RunServerRoles(const QStringList &args);

} // namespace lumvard::config
