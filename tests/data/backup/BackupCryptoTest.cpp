// Encrypted backups: what goes in comes out under the passphrase, across chunk boundaries and for an
// empty file; a wrong passphrase is told as such; a file changed anywhere (a chunk altered, moved,
// taken out or cut off, bytes added at the end) fails as damaged and writes nothing.
#include "data/backup/BackupCrypto.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace lumvard::backup;

namespace {

const QString kPassphrase = QStringLiteral("柜台后面的保险箱");

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray cryptoFileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray randomBytes(qsizetype n) {
    QByteArray b(n, '\0');
    QRandomGenerator gen(35);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(gen.bounded(256));
    return b;
}

// Offsets of the chunks (their length prefixes) of an encrypted file.
QList<qsizetype> chunkOffsets(const QByteArray &file) {
    QList<qsizetype> out;
    for (qsizetype at = 68; at + 4 <= file.size();) {
        out << at;
        at += 4 + qFromLittleEndian<quint32>(file.constData() + at);
    }
    return out;
}

class BackupCrypto : public ::testing::Test {
protected:
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    Outcome decrypt(const QByteArray &encrypted, const QString &passphrase = kPassphrase) {
        writeFile(path("in.enc"), encrypted);
        writeFile(path("out"), "left from before");
        return DecryptBackupFile(path("in.enc"), passphrase, path("out"));
    }
    QTemporaryDir dir;
    BackupKey key = NewBackupKey(kPassphrase);
};

TEST_F(BackupCrypto, WhatGoesInComesOut) {
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(1 << 20), qsizetype((5 << 20) / 2)}) {
        SCOPED_TRACE(size);
        const QByteArray plain = randomBytes(size);
        writeFile(path("plain"), plain);
        ASSERT_TRUE(EncryptBackupFile(path("plain"), path("backup.enc"), key).ok);
        EXPECT_TRUE(IsEncryptedBackup(path("backup.enc")));
        EXPECT_FALSE(IsEncryptedBackup(path("plain")));
        const Outcome o = decrypt(cryptoFileBytes(path("backup.enc")));
        ASSERT_TRUE(o.ok) << o.error.toStdString();
        EXPECT_EQ(cryptoFileBytes(path("out")), plain);
    }
}

TEST_F(BackupCrypto, AWrongPassphraseIsToldAndWritesNothing) {
    writeFile(path("plain"), randomBytes(3000));
    ASSERT_TRUE(EncryptBackupFile(path("plain"), path("backup.enc"), key).ok);
    const Outcome o = decrypt(cryptoFileBytes(path("backup.enc")), QStringLiteral("柜台后面的保险柜"));
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.wrongPassphrase);
    EXPECT_TRUE(o.error.contains(QStringLiteral("备份口令不正确"))) << o.error.toStdString();
    EXPECT_TRUE(cryptoFileBytes(path("out")).isEmpty());
}

TEST_F(BackupCrypto, AChangedFileFailsAsDamaged) {
    writeFile(path("plain"), randomBytes((5 << 20) / 2)); // the key check and three chunks
    ASSERT_TRUE(EncryptBackupFile(path("plain"), path("backup.enc"), key).ok);
    const QByteArray good = cryptoFileBytes(path("backup.enc"));
    const QList<qsizetype> chunks = chunkOffsets(good);
    ASSERT_EQ(chunks.size(), 4);
    const auto flipped = [&](qsizetype at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x01);
        return b;
    };
    // The second and third data chunks change places.
    QByteArray swapped =
        good.left(chunks[2]) + good.mid(chunks[3]) + good.mid(chunks[2], chunks[3] - chunks[2]);
    const QList<std::pair<const char *, QByteArray>> cases = {
        {"a byte of a data chunk", flipped(chunks[2] + 100)},
        {"a length", flipped(chunks[3] + 1)},
        {"chunks moved", swapped},
        {"the last chunk taken out", good.left(chunks[3])},
        {"cut in the middle of a chunk", good.left(chunks[2] + 500)},
        {"bytes added at the end", good + QByteArray("more")},
    };
    for (const auto &[what, bytes] : cases) {
        SCOPED_TRACE(what);
        const Outcome o = decrypt(bytes);
        EXPECT_FALSE(o.ok);
        EXPECT_FALSE(o.wrongPassphrase);
        EXPECT_TRUE(o.error.contains(QStringLiteral("已损坏"))) << o.error.toStdString();
        EXPECT_TRUE(cryptoFileBytes(path("out")).isEmpty());
    }
    // A changed header (its salt or costs) opens under no passphrase.
    const Outcome header = decrypt(flipped(30));
    EXPECT_FALSE(header.ok);
    EXPECT_TRUE(cryptoFileBytes(path("out")).isEmpty());
}

} // namespace
