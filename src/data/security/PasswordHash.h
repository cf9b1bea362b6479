#pragma once
// Passwords are kept as salted, memory-hard hashes (Argon2id through libsodium), never as the text
// typed. A stored hash names its own costs, so a hash made at any cost is verified the same way.
#include <QString>

namespace lumvard {

// The Argon2id hash of the password (UTF-8), in libsodium's self-describing text form
// ("$argon2id$v=19$m=...,t=...,p=1$salt$hash"). Raises lumvard::Error when libsodium cannot run or
// the memory cannot be had.
QString HashPassword(const QString &password);

// Whether the stored text is a hash made by HashPassword (rather than a password kept as typed).
bool IsPasswordHash(const QString &stored);

// Whether the typed password is the one the hash was made from. False for anything that is not a
// hash: an empty hash admits nobody.
bool VerifyPasswordHash(const QString &typed, const QString &hash);

// The super-operator password of the configuration against the typed text: a hash is verified; a
// value an older configuration tool wrote as typed is compared exactly. An empty or missing
// configured password admits nobody.
bool VerifyConfiguredPassword(const QString &typed, const QString &configured);

// Test seam: hashes made from now on use libsodium's minimum costs (fast, and as safe to verify),
// so that a suite making hundreds of them stays quick. Never called by the program.
void UseMinimumHashCostForTests();
// Whether the seam above is on (keys drawn from passphrases follow it too).
bool UsingMinimumHashCost();

} // namespace lumvard
