#pragma once
// lumvard-config init [DIR]: a working local installation in one go, asking for what it needs.
#include "foundation/XIniDec.h"

#include <QStringList>
#include <functional>

namespace lumvard::config {

using SaveConfig = std::function<void(TXIni &ini, const QString &path)>;

// Asks on standard input for the organisation name, the super-operator password (twice) and the
// database name, then writes DIR/Quarn.XIX for the local database and creates DIR/<name>.mdb and
// the program's folders. DIR defaults to $LUMVARD_PROGRAM_DIR, else /var/lib/lumvard.
// An existing configuration is kept unless --force is given; an existing database file is kept.
// The super-operator password (at least 8 characters) goes into the database as its hash.
int RunInit(const QStringList &args, const SaveConfig &save);

// "set SuperOperPassword": reads the password (twice) from the terminal or standard input and
// stores it in the local database the configuration names; a password an older version kept in the
// configuration is removed from it. A server database's is set in the program. The exit code.
int SetSuperPasswordOf(TXIni &ini, const QString &configPath, const SaveConfig &save);

// The key of the super-operator password (letter case ignored).
bool IsSuperPasswordKey(const QString &key);

} // namespace lumvard::config
