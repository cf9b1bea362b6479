/*
 * Exercises TXFile, a container that puts a little-endian header ahead of a payload, and PackFile,
 * which converts between plain files and containers. The header is read in a fixed order: a
 * length-prefixed GBK title, an 8-byte version, compression and option words, a length-prefixed
 * note, a length-prefixed source name and two reserved words. When every text is empty the header
 * is 36 bytes. Tests build the expected bytes with le32 and le64, save through SaveContainer or
 * SavePlain, reload into a fresh TXFile and compare fields. Each fixture's temporary directory
 * holds the files.
 */
#include "foundation/XFiles.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace lumvard;

namespace {

// Encodes v as four little-endian bytes, the form every length and word of the header takes;
// le32(6) gives 06 00 00 00.
QByteArray le32(qint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

// Copies the double's raw bits into an integer before byte-swapping, so the version field is
// written as the bit pattern of the double in little-endian order, not as a converted integer.
QByteArray le64(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    QByteArray b(8, '\0');
    qToLittleEndian<quint64>(bits, b.data());
    return b;
}

class XFileTest : public ::testing::Test {
protected:
    // Each test gets a fresh directory that QTemporaryDir removes with the fixture, so names such
    // as "c.x" can be reused across tests and loop passes.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes bytes under name and returns the full path; the open is checked with EXPECT, so a
    // failure is reported without aborting the test.
    QString write(const QString &name, const QByteArray &bytes) const {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    }
    static QByteArray read(const QString &p) {
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

} // namespace

TEST_F(XFileTest, EmptyHeaderIs36BytesFollowedByStoredPayload) {
    TXFile xf;
    xf.setPayload("abc");
    // SaveContainer returns the size of the written file: 36 header bytes plus three payload bytes
    // give 39, whereas LoadContainer below returns only the payload size.
    EXPECT_EQ(xf.SaveContainer(path("a.x")), 39);
    // A default TXFile writes version 1.0 and zero for every length and word, so its header is
    // exactly the 36-byte minimum.
    const QByteArray expected =
        le32(0) + le64(1.0) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0) + "abc";
    EXPECT_EQ(read(path("a.x")), expected);

    TXFile back;
    EXPECT_EQ(back.LoadContainer(path("a.x")), 3);
    // HeaderLength counts the bytes consumed before the payload, here the full 36.
    EXPECT_EQ(back.HeaderLength(), 36);
    EXPECT_EQ(back.Payload(), QByteArray("abc"));
    EXPECT_EQ(back.PayloadPosition(), 0);
    EXPECT_EQ(back.Version(), 1.0);
}

TEST_F(XFileTest, HeaderFieldsAreGbkLittleEndianInLayoutOrder) {
    TXFile xf;
    xf.setTitle(QStringLiteral("新楼层"));
    xf.setVersion(2.5);
    xf.setCompression(0);
    xf.setOption(-7);
    xf.setNote(QStringLiteral("注"));
    xf.setSourceName(QStringLiteral("C:\\data\\Quarn.XIX"));
    // setSourceName keeps only the part after the last backslash, so the directory never reaches
    // the file.
    EXPECT_EQ(xf.SourceName(), QStringLiteral("Quarn.XIX"));
    xf.setPayload(QByteArray("\x00\x01", 2));
    xf.SaveContainer(path("h.x"));

    // Lengths count encoded bytes, not characters: three GBK characters take 6 bytes and one takes
    // 2, and compression 0 leaves the payload stored as is after the two zero reserved words.
    const QByteArray expected = le32(6) + toGbk(QStringLiteral("新楼层")) + le64(2.5) + le32(0) + le32(-7) +
                                le32(2) + toGbk(QStringLiteral("注")) + le32(9) + "Quarn.XIX" + le32(0) +
                                le32(0) + QByteArray("\x00\x01", 2);
    EXPECT_EQ(read(path("h.x")), expected);

    TXFile back;
    back.LoadContainer(path("h.x"));
    EXPECT_EQ(back.Title(), QStringLiteral("新楼层"));
    EXPECT_EQ(back.Version(), 2.5);
    EXPECT_EQ(back.Option(), -7);
    EXPECT_EQ(back.Note(), QStringLiteral("注"));
    EXPECT_EQ(back.SourceName(), QStringLiteral("Quarn.XIX"));
    EXPECT_EQ(back.Payload(), QByteArray("\x00\x01", 2));
}

TEST_F(XFileTest, CompressionLevelsWriteZlibStreamsThatReadBack) {
    // Repetitive text of several kilobytes, so every real deflate level shrinks it below half,
    // while level 0 must make it grow.
    QByteArray payload;
    for (int i = 0; i < 5000; ++i)
        payload += QByteArray::number(i % 97) + ',';
    const struct {
        qint32 compression;
        int level;
    } cases[] = {{1, -1}, {2, 1}, {3, 9}, {7, 0}, {-1, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(zlibLevelFor(c.compression), c.level);
        TXFile xf;
        xf.setCompression(c.compression);
        xf.setPayload(payload);
        const qint64 size = xf.SaveContainer(path("c.x"));
        const QByteArray file = read(path("c.x"));
        ASSERT_EQ(size, file.size());
        // With no title, note or source name the header is 36 bytes, so the zlib stream starts
        // right there.
        const QByteArray stream = file.mid(36);
        // zlib header: CM 8, and the check bits make the first two bytes a multiple of 31.
        EXPECT_EQ(quint8(stream[0]) & 0x0F, 8) << c.compression;
        EXPECT_EQ(((quint8(stream[0]) << 8) | quint8(stream[1])) % 31, 0) << c.compression;
        // The level shows in the FLEVEL bits (0 fastest/stored, 2 default, 3 best).
        const int flevel = quint8(stream[1]) >> 6;
        // Level 1 and level 0 both report FLEVEL 0, so this check tells only the default and best
        // levels apart from the rest.
        EXPECT_EQ(flevel, c.level == -1 ? 2 : c.level == 9 ? 3 : 0) << c.compression;
        // Level 0 wraps the data in stored blocks plus the zlib header and checksum, so its stream
        // is longer than the payload.
        if (c.level == 0)
            EXPECT_GT(stream.size(), payload.size());
        else
            EXPECT_LT(stream.size(), payload.size() / 2);

        TXFile back;
        EXPECT_EQ(back.LoadContainer(path("c.x")), payload.size());
        EXPECT_EQ(back.Payload(), payload);
        // The compression word reads back unchanged, even for values that zlibLevelFor treats as
        // level 0.
        EXPECT_EQ(back.Compression(), c.compression);
    }
}

TEST_F(XFileTest, ShortAndLyingHeadersLeaveTheRestAsPayload) {
    // Reading walks the header field by field; when a length is negative or a field does not fit
    // in what is left, it stops, and everything from that offset becomes the payload. For "no room
    // for the version", the 4-byte length and the 2-byte title are consumed (6), which leaves 7
    // bytes, one short of the 8-byte version.
    const struct {
        const char *name;
        QByteArray bytes;
        qint64 headerLength;
        QByteArray payload;
        QString title;
    } cases[] = {
        {"under 4 bytes", QByteArray("\x05\x00\x41", 3), 0, QByteArray("\x05\x00\x41", 3), {}},
        {"empty file", QByteArray(), 0, QByteArray(), {}},
        {"title longer than the rest", le32(100) + "abcdef", 4, "abcdef", {}},
        {"negative title length", le32(-5) + "abc", 4, "abc", {}},
        {"no room for the version", le32(2) + "ab" + "1234567", 6, "1234567", QStringLiteral("ab")},
        {"note longer than the rest",
         le32(0) + le64(1.0) + le32(0) + le32(0) + le32(50) + "xyz",
         24,
         "xyz",
         {}},
        {"reserved words missing",
         le32(0) + le64(1.0) + le32(0) + le32(0) + le32(0) + le32(0) + "1234567",
         28,
         "1234567",
         {}},
    };
    for (const auto &c : cases) {
        TXFile xf;
        // A non-empty title and payload beforehand show that loading resets every field; no case
        // carries a nonzero compression word, so the leftover bytes are taken as stored.
        xf.setTitle(QStringLiteral("old"));
        xf.setPayload("old");
        // LoadContainer returns the payload size; for a file under 4 bytes that is the whole file,
        // and for an empty file it is 0.
        EXPECT_EQ(xf.LoadContainer(write(QStringLiteral("s.x"), c.bytes)), c.payload.size()) << c.name;
        EXPECT_EQ(xf.HeaderLength(), c.headerLength) << c.name;
        EXPECT_EQ(xf.Payload(), c.payload) << c.name;
        EXPECT_EQ(xf.Title(), c.title) << c.name;
        EXPECT_EQ(xf.Compression(), 0) << c.name;
    }
}

TEST_F(XFileTest, ReservedWordsAndSourceDirectoryAreDroppedOnReading) {
    // Empty title, version 3.0, compression 0, option 9, empty note, then a source name of length
    // 10 that takes in the "X", then reserved words 11 and 12 and a one-byte payload.
    const QByteArray bytes = le32(0) + le64(3.0) + le32(0) + le32(9) + le32(0) + le32(10) + "dir\\a.dat" +
                             "X" + le32(11) + le32(12) + "P";
    // A 10-byte SourceName "dir\a.datX"; reserved words are read and not kept as meaningful.
    TXFile xf;
    xf.LoadContainer(write(QStringLiteral("r.x"), bytes));
    // The directory up to the backslash is dropped on reading as well, which leaves "a.datX".
    EXPECT_EQ(xf.SourceName(), QStringLiteral("a.datX"));
    EXPECT_EQ(xf.Option(), 9);
    EXPECT_EQ(xf.Payload(), QByteArray("P"));
    xf.SaveContainer(path("r2.x"));
    // The last 9 bytes are the two reserved words and the payload "P"; the reserved words come
    // back as zeros, so 11 and 12 are not kept.
    EXPECT_EQ(read(path("r2.x")).mid(read(path("r2.x")).size() - 9, 8), le32(0) + le32(0));
}

TEST_F(XFileTest, InflationErrorsNameTheFileSizeAndEmptyThePayload) {
    TXFile xf;
    xf.setCompression(1);
    // A compressible 2004-byte payload at compression 1 gives a good file whose stream can be cut
    // short or replaced.
    xf.setPayload(QByteArray(2000, 'q') + "tail");
    xf.SaveContainer(path("z.x"));
    const QByteArray good = read(path("z.x"));

    // Every variant keeps the 36-byte header with compression 1, so loading must inflate whatever
    // follows it: a stream missing its last 6 bytes, bytes that are not zlib at all, or nothing.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"truncated stream", good.left(good.size() - 6)},
        {"garbage instead of a stream", good.left(36) + "not a zlib stream"},
        {"no payload at all", good.left(36)},
    };
    for (const auto &c : cases) {
        TXFile back;
        // A stale payload shows that a failed inflation clears the payload instead of leaving the
        // old one in place.
        back.setPayload("stale");
        try {
            back.LoadContainer(write(QStringLiteral("bad.x"), c.bytes));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Error &e) {
            // The message starts with a fixed prefix that carries the whole file's byte length and
            // ends in CR LF, and the next check requires more detail after that prefix.
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("解压缓冲区出错! (长度 = %1):\r\n").arg(c.bytes.size())))
                << c.name << ": " << e.message().toStdString();
            EXPECT_GT(e.message().size(),
                      QStringLiteral("解压缓冲区出错! (长度 = %1):\r\n").arg(c.bytes.size()).size());
        }
        EXPECT_TRUE(back.Payload().isEmpty()) << c.name;
    }
}

TEST_F(XFileTest, MissingFilesAndUnwritablePathsRaise) {
    TXFile xf;
    // Unlike PackFile, the load and save methods raise Error on a missing file or on a directory
    // that does not exist.
    EXPECT_THROW(xf.LoadContainer(path("nope.x")), Error);
    EXPECT_THROW(xf.LoadPlain(path("nope.x")), Error);
    EXPECT_THROW(xf.SaveContainer(path("no/such/dir/f.x")), Error);
    EXPECT_THROW(xf.SavePlain(path("no/such/dir/f.x")), Error);
    // An emoji has no GBK encoding, so saving this title raises Error and leaves no file behind.
    xf.setTitle(QStringLiteral("房😀"));
    EXPECT_THROW(xf.SaveContainer(path("emoji.x")), Error);
    EXPECT_FALSE(QFile::exists(path("emoji.x")));
}

TEST_F(XFileTest, PlainLoadAndSaveSetTheSourceName) {
    TXFile xf;
    xf.setTitle(QStringLiteral("keep"));
    // LoadPlain takes the whole file as payload, returns its size and sets SourceName to the file
    // name without the directory; the title is left alone.
    EXPECT_EQ(xf.LoadPlain(write(QStringLiteral("data.bin"), "plain bytes")), 11);
    EXPECT_EQ(xf.SourceName(), QStringLiteral("data.bin"));
    EXPECT_EQ(xf.Title(), QStringLiteral("keep"));
    // SavePlain writes only the payload, with no header, and renames SourceName after the
    // destination.
    EXPECT_EQ(xf.SavePlain(path("copy.bin")), 11);
    EXPECT_EQ(xf.SourceName(), QStringLiteral("copy.bin"));
    EXPECT_EQ(read(path("copy.bin")), QByteArray("plain bytes"));
}

TEST_F(XFileTest, PackFileToADirectoryNamesTheOutputFromTheSource) {
    // A record file whose SourceName is empty: the output is TempX + "X".
    TXFile src;
    src.setTitle(QStringLiteral("t"));
    src.setPayload("payload");
    src.SaveContainer(path("src.x"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));

    // A destination ending in either delimiter is treated as a directory: PackFile appends
    // SourceName plus "X" and rewrites the reference into the full path, so both forms end at the
    // same file.
    for (const QString &delimiter : {QStringLiteral("\\"), QStringLiteral("/")}) {
        QFile::remove(path("out/TempXX"));
        QString destination = path("out") + delimiter;
        // Here the source is a container, the output is a container, compression is 0 and the
        // title is empty, so the source's title "t" is kept; an empty SourceName becomes "TempX",
        // which is also stored in the output, so the file is named "TempXX".
        const qint64 size = PackFile(path("src.x"), true, true, 0, QString(), destination);
        EXPECT_EQ(destination, path("out/TempXX"));
        ASSERT_TRUE(QFile::exists(path("out/TempXX")));
        // PackFile returns the size of the file it wrote.
        EXPECT_EQ(size, QFileInfo(path("out/TempXX")).size());
        TXFile back;
        back.LoadContainer(destination);
        EXPECT_EQ(back.SourceName(), QStringLiteral("TempX"));
        EXPECT_EQ(back.Title(), QStringLiteral("t"));
        EXPECT_EQ(back.Payload(), QByteArray("payload"));
    }
}

TEST_F(XFileTest, PackFilePacksAndUnpacksPlainFiles) {
    write(QStringLiteral("report.txt"), QByteArray(3000, 'r'));
    QString packed = path("packed.x");
    // Packing a plain file: compression 3 and the title come from the arguments, and SourceName
    // comes from the source's file name.
    ASSERT_GT(PackFile(path("report.txt"), false, true, 3, QStringLiteral("报表"), packed), 0);
    EXPECT_EQ(packed, path("packed.x"));
    TXFile back;
    back.LoadContainer(packed);
    EXPECT_EQ(back.Title(), QStringLiteral("报表"));
    EXPECT_EQ(back.Compression(), 3);
    EXPECT_EQ(back.SourceName(), QStringLiteral("report.txt"));

    // Unpacking into the same directory: "report.txt" + "X".
    QString unpacked = dir.path() + QLatin1Char('/');
    // Unpacking to plain output returns the payload size, 3000, and names the file "report.txtX"
    // after the stored SourceName.
    EXPECT_EQ(PackFile(packed, true, false, 0, QString(), unpacked), 3000);
    EXPECT_EQ(unpacked, path("report.txtX"));
    EXPECT_EQ(read(unpacked), QByteArray(3000, 'r'));

    // Failures are -1, silently.
    QString missing = path("m.x");
    EXPECT_EQ(PackFile(path("absent"), false, true, 0, QString(), missing), -1);
    // 36 zero bytes with byte 12 set to 1; byte 12 is the low byte of the compression word, after
    // the 4-byte title length and the 8-byte version. "junk" then fails to inflate, and PackFile
    // reports -1 instead of raising.
    write(QStringLiteral("broken.x"), QByteArray(36, '\0').replace(12, 1, "\x01", 1) + "junk");
    QString out = path("o.x");
    EXPECT_EQ(PackFile(path("broken.x"), true, true, 0, QString(), out), -1);
}

TEST_F(XFileTest, PackFileWithEmptyDestinationWritesInTheWorkingDirectory) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    write(QStringLiteral("in.txt"), "x");
    QString destination;
    // With an empty destination the output is named from the source alone and written relative to
    // the working directory, which is why the test switches into the temporary directory and
    // restores the old one afterwards.
    EXPECT_EQ(PackFile(QStringLiteral("in.txt"), false, false, 0, QString(), destination), 1);
    EXPECT_EQ(destination, QStringLiteral("in.txtX"));
    EXPECT_TRUE(QFile::exists(path("in.txtX")));
    QDir::setCurrent(before);
}

// A small file must not inflate into gigabytes: past the limit, inflation stops with the inflation
// error and the payload stays empty; stored payloads and files too big to hold an allowed payload are
// refused the same way.
TEST_F(XFileTest, PayloadsPastTheLimitAreRefused) {
    // A limit of 100000 bytes keeps the files small, and the cases sit one byte on either side of
    // it.
    constexpr qint64 limit = 100000;
    const QByteArray inside(limit, 'a');
    const QByteArray beyond(limit + 1, 'a');
    auto saved = [&](const QString &name, const QByteArray &payload, qint32 compression) {
        TXFile xf;
        xf.setCompression(compression);
        xf.setPayload(payload);
        xf.SaveContainer(path(name));
        return path(name);
    };
    // The "huge.s" case stores three times the limit, so the file alone is larger than any payload
    // the limit allows.
    const struct {
        const char *name;
        QString file;
        bool accepted;
    } cases[] = {
        {"inflates to the limit", saved("in.z", inside, 3), true},
        {"inflates past the limit", saved("out.z", beyond, 3), false},
        {"stored at the limit", saved("in.s", inside, 0), true},
        {"stored past the limit", saved("out.s", beyond, 0), false},
        {"file larger than any allowed payload", saved("huge.s", QByteArray(3 * limit, 'a'), 0), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TXFile xf;
        // The limit is set before LoadContainer because it governs both inflated and stored
        // payloads during that call.
        xf.setPayloadLimit(limit);
        if (c.accepted) {
            EXPECT_EQ(xf.LoadContainer(c.file), limit);
            continue;
        }
        try {
            xf.LoadContainer(c.file);
            ADD_FAILURE() << "no error";
        } catch (const Error &e) {
            // Refusals reuse the inflation error's prefix, and the message names the limit.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("解压缓冲区出错! (长度 = ")));
            EXPECT_TRUE(e.message().contains(QString::number(limit))) << e.message().toStdString();
        }
        EXPECT_TRUE(xf.Payload().isEmpty());
    }
    // A default-constructed TXFile starts with DefaultPayloadLimit.
    EXPECT_EQ(TXFile().PayloadLimit(), TXFile::DefaultPayloadLimit);
}
