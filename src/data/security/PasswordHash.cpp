/*
 * Hashes passwords with Argon2id through libsodium and checks typed text against a stored hash or
 * a configured super-operator password. libsodium is started lazily, on the first call that needs
 * it, through a function-local static. A process-wide flag chooses the cost of new hashes, while
 * verification reads the costs named inside each hash.
 */
#include "data/security/PasswordHash.h"

#include "foundation/Errors.h"

#include <sodium.h>

namespace lumvard {

namespace {

// Read by HashPassword on every call; hashes made before it was switched keep the costs they name,
// so they still verify.
bool g_minimumCost = false;

void ensureSodium() {
    // The static runs sodium_init once per process; a failed start is remembered, so every later
    // call throws again rather than retrying.
    static const int started = sodium_init(); // 0 first time, 1 when already started, -1 failure
    if (started < 0) throw Error(QStringLiteral("无法初始化口令加密库(libsodium)!"));
}

} // namespace

QString HashPassword(const QString &password) {
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const unsigned long long ops =
        g_minimumCost ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = g_minimumCost ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Error(QStringLiteral("口令加密失败(内存不足)!"));
    // libsodium writes a NUL-terminated ASCII string into out, so fromLatin1 stops at the
    // terminator and the result holds only the hash text.
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString &stored) {
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX));
}

bool VerifyPasswordHash(const QString &typed, const QString &hash) {
    // HashPassword's buffer holds at most crypto_pwhash_STRBYTES - 1 characters before the
    // terminator, so longer text cannot be one of its hashes and is refused before libsodium reads
    // it.
    if (!IsPasswordHash(hash) || hash.size() >= crypto_pwhash_STRBYTES) return false;
    ensureSodium();
    const QByteArray stored = hash.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

bool VerifyConfiguredPassword(const QString &typed, const QString &configured) {
    if (configured.isEmpty()) return false;
    if (IsPasswordHash(configured)) return VerifyPasswordHash(typed, configured);
    // A value without the argon2id prefix is compared as typed: letter case and blanks count, and
    // nothing is trimmed.
    return typed == configured;
}

void UseMinimumHashCostForTests() {
    g_minimumCost = true;
}

bool UsingMinimumHashCost() {
    return g_minimumCost;
}

} // namespace lumvard
