/*
 * Encrypts and decrypts backup files with libsodium. The key is drawn from a passphrase with
 * Argon2id, and the file is sealed chunk by chunk with the XChaCha20-Poly1305 secret stream. An
 * encrypted file is a fixed header (magic, format and algorithm bytes, the two costs, the salt and
 * the stream header) followed by chunks, each a length prefix and then the sealed bytes. The first
 * chunk holds only a check text, authenticated with the whole header; the last chunk carries the
 * final tag. Decryption rebuilds the key from the header's salt and costs and refuses a file that
 * is cut off or has bytes after the final chunk.
 */
#include "data/backup/BackupCrypto.h"

#include "data/security/PasswordHash.h"
#include "foundation/Errors.h"
#include "foundation/PrivateFile.h"

#include <QFile>
#include <QtEndian>
#include <cstdio>
#include <sodium.h>

namespace lumvard::backup {

namespace {

using Stream = crypto_secretstream_xchacha20poly1305_state;

constexpr char kMagic[8] = {'L', 'V', 'B', 'A', 'K', 'E', 'N', 'C'};
constexpr quint8 kFormatVersion = 1;
constexpr quint8 kArgon2id = 1;
// Header layout: bytes 0-7 are the magic, 8 the format, 9 the algorithm and 10-11 stay zero. The
// costs sit at 12-19 and 20-27, little-endian, and the salt starts at 28. With libsodium's 16-byte
// salt and 24-byte stream header, the stream header starts at 44 and the header is 68 bytes.
constexpr int kSaltOffset = 28;
constexpr int kStreamHeaderOffset = kSaltOffset + crypto_pwhash_SALTBYTES;
constexpr int kHeaderSize = kStreamHeaderOffset + crypto_secretstream_xchacha20poly1305_HEADERBYTES;
// The plaintext of one chunk at most; a length above it is no chunk of ours.
constexpr qint64 kChunkSize = 1 << 20;
// libsodium's tag adds 17 bytes to each sealed chunk, so a length prefix above 1 MiB + 17 is
// refused before anything is read or allocated.
constexpr qint64 kMaxSealed = kChunkSize + crypto_secretstream_xchacha20poly1305_ABYTES;
// The first chunk holds this text only: it fails to open under a wrong key before any data is read,
// so a wrong passphrase is told apart from a damaged file.
const QByteArray kKeyCheck = QByteArrayLiteral("lumvard-backup 1");
// Costs a file may name: libsodium's range, and no more memory than a workstation can give.
constexpr quint64 kMaxMemLimit = quint64(1) << 30;

const QString kDamaged = QStringLiteral("备份文件已损坏(解密时校验失败): ");

void ensureSodium() {
    if (sodium_init() < 0) throw Error(QStringLiteral("无法初始化加密库(libsodium)!"));
}

// A short write counts as a failure, so each caller can chain writes with &&.
bool writeAll(QFile &f, const QByteArray &bytes) {
    return f.write(bytes) == bytes.size();
}

// Four bytes, little-endian; a sealed chunk never exceeds 1 MiB + 17, so it fits in 32 bits.
QByteArray lengthPrefix(qsizetype n) {
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(quint32(n), out.data());
    return out;
}

// Reads exactly n bytes; fewer means the file ended.
bool readExactly(QFile &f, qint64 n, QByteArray &out) {
    out = f.read(n);
    return out.size() == n;
}

} // namespace

// Requires libsodium's sizes (a 32-byte key and a 16-byte salt) and nonzero costs.
bool BackupKey::isValid() const {
    return key.size() == crypto_secretstream_xchacha20poly1305_KEYBYTES &&
           salt.size() == crypto_pwhash_SALTBYTES && opsLimit > 0 && memLimit > 0;
}

BackupKey::~BackupKey() {
    if (!key.isEmpty() && !key.isDetached()) return; // shared: another copy still holds it
    // Only the last holder of the shared buffer wipes it; on an unshared array data() does not
    // copy, so the wipe reaches the real bytes.
    if (!key.isEmpty()) sodium_memzero(key.data(), size_t(key.size()));
}

// The costs may come from a file's header, so they are bounded before hashing. The ops limit must
// lie within libsodium's range and the memory limit between libsodium's minimum and 1 GiB; a
// header naming 4 GiB is refused with an Error rather than attempted.
BackupKey DeriveBackupKey(const QString &passphrase, const QByteArray &salt, quint64 opsLimit,
                          quint64 memLimit) {
    ensureSodium();
    if (salt.size() != crypto_pwhash_SALTBYTES || opsLimit < crypto_pwhash_OPSLIMIT_MIN ||
        opsLimit > crypto_pwhash_OPSLIMIT_MAX || memLimit < crypto_pwhash_MEMLIMIT_MIN ||
        memLimit > kMaxMemLimit)
        throw Error(QStringLiteral("备份口令的参数无效"));
    BackupKey k;
    k.salt = salt;
    k.opsLimit = opsLimit;
    k.memLimit = memLimit;
    k.key.resize(crypto_secretstream_xchacha20poly1305_KEYBYTES);
    const QByteArray utf8 = passphrase.toUtf8();
    if (crypto_pwhash(reinterpret_cast<unsigned char *>(k.key.data()), quint64(k.key.size()),
                      utf8.constData(), quint64(utf8.size()),
                      reinterpret_cast<const unsigned char *>(salt.constData()), opsLimit, size_t(memLimit),
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Error(QStringLiteral("无法由备份口令生成密钥(内存不足)"));
    return k;
}

// Each call draws a fresh random salt, so the same passphrase gives a different key every time.
// The costs are libsodium's minimum when UsingMinimumHashCost() is true and its moderate costs
// otherwise.
BackupKey NewBackupKey(const QString &passphrase) {
    ensureSodium();
    QByteArray salt(crypto_pwhash_SALTBYTES, '\0');
    randombytes_buf(salt.data(), size_t(salt.size()));
    const bool cheap = UsingMinimumHashCost();
    return DeriveBackupKey(passphrase, salt,
                           cheap ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_MODERATE,
                           cheap ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_MODERATE);
}

// False for a file that cannot be opened or is shorter than the eight-byte magic.
bool IsEncryptedBackup(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(sizeof kMagic) == QByteArray(kMagic, sizeof kMagic);
}

Outcome EncryptBackupFile(const QString &plainFile, const QString &target, const BackupKey &key) {
    ensureSodium();
    if (!key.isValid()) return Outcome::failure(QStringLiteral("备份密钥无效"));
    QFile in(plainFile);
    if (!in.open(QIODevice::ReadOnly))
        return Outcome::failure(QStringLiteral("无法读取备份文件: ") + plainFile);
    // The target is written under a ".partial" name and renamed only after success, so it never
    // holds half a file; fail() removes the temporary file.
    const QString temp = target + QStringLiteral(".partial");
    QString why;
    if (!CreatePrivateFile(temp, &why))
        return Outcome::failure(QStringLiteral("无法写入 %1: %2").arg(temp, why));
    QFile out(temp);
    const auto fail = [&](const QString &message) {
        out.close();
        QFile::remove(temp);
        return Outcome::failure(message);
    };
    if (!out.open(QIODevice::WriteOnly)) return fail(QStringLiteral("无法写入 ") + temp);

    // The header is zero-filled, which leaves bytes 10-11 zero.
    QByteArray header(kHeaderSize, '\0');
    memcpy(header.data(), kMagic, sizeof kMagic);
    header[8] = char(kFormatVersion);
    header[9] = char(kArgon2id);
    qToLittleEndian<quint64>(key.opsLimit, header.data() + 12);
    qToLittleEndian<quint64>(key.memLimit, header.data() + 20);
    memcpy(header.data() + kSaltOffset, key.salt.constData(), crypto_pwhash_SALTBYTES);
    Stream st;
    // init_push writes the random stream header into the header buffer before that buffer is
    // written or used as the check chunk's additional data, so both cover it.
    crypto_secretstream_xchacha20poly1305_init_push(
        &st, reinterpret_cast<unsigned char *>(header.data() + kStreamHeaderOffset),
        reinterpret_cast<const unsigned char *>(key.key.constData()));

    QByteArray sealed;
    // One chunk: its length, then the sealed bytes. The first chunk is bound to the header.
    const auto push = [&](const QByteArray &plain, unsigned char tag, const QByteArray &ad) {
        sealed.resize(plain.size() + crypto_secretstream_xchacha20poly1305_ABYTES);
        unsigned long long len = 0;
        crypto_secretstream_xchacha20poly1305_push(
            &st, reinterpret_cast<unsigned char *>(sealed.data()), &len,
            reinterpret_cast<const unsigned char *>(plain.constData()), quint64(plain.size()),
            ad.isEmpty() ? nullptr : reinterpret_cast<const unsigned char *>(ad.constData()),
            quint64(ad.size()), tag);
        return writeAll(out, lengthPrefix(qsizetype(len))) && writeAll(out, sealed.left(qsizetype(len)));
    };
    // Because the check chunk is bound to the header, any change to the costs, salt or stream
    // header makes that chunk fail to open.
    bool ok =
        writeAll(out, header) && push(kKeyCheck, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE, header);
    // Read one chunk ahead: the last one carries the final tag (an empty file ends on an empty chunk).
    QByteArray chunk = in.read(kChunkSize);
    while (ok) {
        // For example, a 2 MiB file reads a full first chunk and a non-empty next one, pushes the
        // first with TAG_MESSAGE, then finds nothing more and pushes the second with TAG_FINAL. An
        // empty file pushes one empty chunk with TAG_FINAL.
        const QByteArray next = chunk.size() == kChunkSize ? in.read(kChunkSize) : QByteArray();
        const bool last = next.isEmpty();
        ok = push(chunk,
                  last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                       : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE,
                  {});
        if (last) break;
        chunk = next;
    }
    sodium_memzero(&st, sizeof st);
    // in.error() catches a read that ended early because of an error rather than the end of the
    // file.
    if (!ok || in.error() != QFileDevice::NoError || !out.flush())
        return fail(QStringLiteral("无法写入加密的备份文件: ") + target);
    out.close();
    // On one filesystem the rename replaces any existing target in a single step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(QStringLiteral("无法写入加密的备份文件: ") + target);
    return Outcome::success();
}

Outcome DecryptBackupFile(const QString &file, const QString &passphrase, const QString &target) {
    ensureSodium();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return Outcome::failure(QStringLiteral("无法读取备份文件: ") + file);
    QFile out(target);
    // On every failure fail() truncates the target to zero, so no partial plaintext is left
    // behind.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Outcome::failure(QStringLiteral("无法写入 ") + target);
    const auto fail = [&](const QString &message) {
        out.resize(0);
        out.close();
        return Outcome::failure(message);
    };
    QByteArray header;
    if (!readExactly(in, kHeaderSize, header) || !header.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return fail(QStringLiteral("不是加密的备份文件: ") + file);
    if (quint8(header[8]) != kFormatVersion || quint8(header[9]) != kArgon2id)
        return fail(QStringLiteral("备份文件的格式版本不认识(由更新的版本写出?): ") + file);
    const quint64 ops = qFromLittleEndian<quint64>(header.constData() + 12);
    const quint64 mem = qFromLittleEndian<quint64>(header.constData() + 20);
    BackupKey key;
    try {
        // A header naming costs outside the allowed range makes DeriveBackupKey throw, and that is
        // reported as damage.
        key = DeriveBackupKey(passphrase, header.mid(kSaltOffset, crypto_pwhash_SALTBYTES), ops, mem);
    } catch (const Error &e) {
        return fail(kDamaged + e.message());
    }
    Stream st;
    if (crypto_secretstream_xchacha20poly1305_init_pull(
            &st, reinterpret_cast<const unsigned char *>(header.constData() + kStreamHeaderOffset),
            reinterpret_cast<const unsigned char *>(key.key.constData())) != 0)
        return fail(kDamaged + file);

    QByteArray sealed, plain;
    // One chunk: false when it is cut off, too long or does not open; its tag in `tag`.
    const auto pull = [&](const QByteArray &ad, unsigned char &tag) {
        QByteArray prefix;
        if (!readExactly(in, 4, prefix)) return false;
        const quint32 len = qFromLittleEndian<quint32>(prefix.constData());
        // A length below 17 cannot hold libsodium's tag; a length above kMaxSealed is no chunk
        // this code writes.
        if (len < crypto_secretstream_xchacha20poly1305_ABYTES || len > kMaxSealed) return false;
        if (!readExactly(in, len, sealed)) return false;
        // The buffer is sized for the largest possible plaintext and trimmed to the length
        // libsodium reports.
        plain.resize(qsizetype(len - crypto_secretstream_xchacha20poly1305_ABYTES));
        unsigned long long plainLen = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(
                &st, reinterpret_cast<unsigned char *>(plain.data()), &plainLen, &tag,
                reinterpret_cast<const unsigned char *>(sealed.constData()), len,
                ad.isEmpty() ? nullptr : reinterpret_cast<const unsigned char *>(ad.constData()),
                quint64(ad.size())) != 0)
            return false;
        plain.resize(qsizetype(plainLen));
        return true;
    };
    unsigned char tag = 0;
    // Only the check chunk is authenticated with the header. It fails under a wrong key, and a
    // header altered after writing fails the same way, so both are reported as a wrong passphrase.
    if (!pull(header, tag) || plain != kKeyCheck ||
        tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) {
        sodium_memzero(&st, sizeof st);
        Outcome o = fail(QStringLiteral("备份口令不正确,备份文件无法解密: ") + file);
        o.wrongPassphrase = true;
        return o;
    }
    bool ended = false;
    while (!ended) {
        if (!pull({}, tag)) {
            sodium_memzero(&st, sizeof st);
            return fail(kDamaged + file);
        }
        // The loop ends only on the final tag, so a file that stops before it fails in pull() and
        // is reported as damaged.
        ended = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
        if (!writeAll(out, plain)) {
            sodium_memzero(&st, sizeof st);
            return fail(QStringLiteral("无法写入 ") + target);
        }
    }
    sodium_memzero(&st, sizeof st);
    sodium_memzero(plain.data(), size_t(plain.size()));
    // Anything after the final chunk was not written by us.
    if (!in.atEnd()) return fail(kDamaged + file);
    if (!out.flush()) return fail(QStringLiteral("无法写入 ") + target);
    return Outcome::success();
}

} // namespace lumvard::backup
