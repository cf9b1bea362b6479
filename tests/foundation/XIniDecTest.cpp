/*
 * Exercises TXIni and the TMemTable behind it. TXIni keeps key and value pairs in a TMemTable, and
 * the table's serialized stream becomes the payload of a container with the 36-byte minimum header
 * layout. The stream holds the magic LMT1, a field list of length-prefixed names each followed by
 * a type byte, and a row count; after these, each text cell is a presence flag and a
 * length-prefixed GBK text. Keys live in the IDX column and values in X, lookups ignore letter
 * case, and the first matching row wins. Unreadable files never raise: LoadResult becomes -1 and
 * the table stays closed and empty.
 */
#include "foundation/XIniDec.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace lumvard;

namespace {

class XIniTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

    // A configuration as the administrators write it.
    QString writeConfig(qint32 compression = 1) {
        // Four keys saved under the name Quarn.XIX, which Save also records as the container's
        // source name, so the header is 36 + 9 bytes.
        TXIni ini;
        ini.CreateEmpty();
        ini.WriteValue(QStringLiteral("XDBName"), QStringLiteral("Hotel"));
        ini.WriteValue(QStringLiteral("DBType"), QStringLiteral("SQL2000"));
        ini.WriteValue(QStringLiteral("DanWeiMingCheng"), QStringLiteral("顺达宾馆"));
        ini.WriteValue(QStringLiteral("SuperOperPassword"), QStringLiteral("s3cret"));
        ini.Save(path("Quarn.XIX"), compression);
        return path("Quarn.XIX");
    }
    static QByteArray read(const QString &p) {
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    static void write(const QString &p, const QByteArray &bytes) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray storedContainer(const QByteArray &payload) {
        // Builds a 36-byte header with empty title, note and source name and compression 0, so the
        // table stream follows uncompressed and TXIni reads it exactly as written.
        return QByteArray(4, '\0') + QByteArray::fromHex("000000000000f03f") + QByteArray(24, '\0') + payload;
    }
};

} // namespace

TEST_F(XIniTest, ReadsKeysIgnoringLetterCase) {
    // The same four keys must read back whether the payload is stored (0) or deflated at the
    // default (1) or best (3) level.
    for (qint32 compression : {0, 1, 3}) {
        TXIni ini;
        ini.setFileName(writeConfig(compression));
        EXPECT_EQ(ini.FileName(), path("Quarn.XIX"));
        // LoadResult is the number of rows read when the file name was set.
        EXPECT_EQ(ini.LoadResult(), 4);
        EXPECT_EQ(ini.ReadValue(QStringLiteral("xdbname")), QStringLiteral("Hotel"));
        EXPECT_EQ(ini.ReadValue(QStringLiteral("DBTYPE")), QStringLiteral("SQL2000"));
        EXPECT_EQ(ini.ReadValue(QStringLiteral("DanWeiMingCheng")), QStringLiteral("顺达宾馆"));
        // A key with no row reads as an empty string, not as an error.
        EXPECT_EQ(ini.ReadValue(QStringLiteral("ODBCDSN")), QString());
    }
}

TEST_F(XIniTest, PayloadIsTheDocumentedTableStream) {
    TXIni ini;
    ini.CreateEmpty();
    ini.WriteValue(QStringLiteral("K"), QStringLiteral("值"));
    ini.Save(path("t.XIX"), 0);
    const QByteArray file = read(path("t.XIX"));
    const QByteArray sourceName = "t.XIX";
    // Magic, then two fields "IDX" and "X" each with type byte 1, then one row, then two cells,
    // each flagged present: "K" in 1 byte and "值" in 2 GBK bytes.
    const QByteArray expected = QByteArray("LMT1") + QByteArray::fromHex("02000000") +
                                QByteArray::fromHex("03000000") + "IDX" + '\x01' +
                                QByteArray::fromHex("01000000") + "X" + '\x01' +
                                QByteArray::fromHex("01000000") + '\x01' + QByteArray::fromHex("01000000") +
                                "K" + '\x01' + QByteArray::fromHex("02000000") + toGbk(QStringLiteral("值"));
    // The table stream starts right after the header, whose source name is the 5-byte "t.XIX".
    EXPECT_EQ(file.mid(36 + sourceName.size()), expected);
    // The source name text starts at byte 28, after the title length, version, compression,
    // option, note length and its own length field.
    EXPECT_EQ(file.mid(28, sourceName.size()), sourceName);
}

TEST_F(XIniTest, TheFirstRowOfAKeyWinsAndWritingUpdatesIt) {
    TMemTable t;
    const int idx = t.addField(QStringLiteral("IDX"), TMemTable::FieldType::Text);
    const int x = t.addField(QStringLiteral("X"), TMemTable::FieldType::Text);
    // Field names ignore letter case too: adding "idx" returns the existing column's index,
    // whatever type is asked for, instead of creating a third column.
    EXPECT_EQ(t.addField(QStringLiteral("idx"), TMemTable::FieldType::Integer), idx);
    t.appendRow({QStringLiteral("DBType"), QStringLiteral("Access")});
    t.appendRow({QStringLiteral("dbtype"), QStringLiteral("SQL7")});
    // Two rows whose keys differ only in letter case, written as a stored container.
    write(path("dup.XIX"), storedContainer(t.save()));

    TXIni ini;
    ini.setFileName(path("dup.XIX"));
    EXPECT_EQ(ini.LoadResult(), 2);
    EXPECT_EQ(ini.ReadValue(QStringLiteral("DBTYPE")), QStringLiteral("Access"));
    // Writing updates the first matching row in place: the row count stays 2, and the key keeps
    // its original spelling.
    ini.WriteValue(QStringLiteral("DbType"), QStringLiteral("SQL2000"));
    EXPECT_EQ(ini.MD().rowCount(), 2);
    EXPECT_EQ(ini.MD().text(0, x), QStringLiteral("SQL2000"));
    EXPECT_EQ(ini.MD().text(0, idx), QStringLiteral("DBType"));
    // RemoveValue deletes every row matching the key, both of them here, and returns true.
    EXPECT_TRUE(ini.RemoveValue(QStringLiteral("DBTYPE")));
    EXPECT_EQ(ini.MD().rowCount(), 0);
    // Values must be GBK-encodable, so an emoji raises Error.
    EXPECT_THROW(ini.WriteValue(QStringLiteral("K"), QStringLiteral("😀")), Error);
}

TEST_F(XIniTest, TypedColumnsAndExtraColumnsSurviveAndReadAsText) {
    TMemTable t;
    t.addField(QStringLiteral("IDX"), TMemTable::FieldType::Text);
    t.addField(QStringLiteral("X"), TMemTable::FieldType::Float);
    t.addField(QStringLiteral("N"), TMemTable::FieldType::Integer);
    t.addField(QStringLiteral("B"), TMemTable::FieldType::Boolean);
    // The second row gives only the key, so its other cells are absent.
    t.appendRow({QStringLiteral("rate"), 0.85, 7, true});
    t.appendRow({QStringLiteral("none")});
    write(path("typed.XIX"), storedContainer(t.save()));

    TXIni ini;
    ini.setFileName(path("typed.XIX"));
    ASSERT_EQ(ini.LoadResult(), 2);
    // ReadValue turns a float cell into text, so 0.85 reads as "0.85"; an absent value reads as an
    // empty string.
    EXPECT_EQ(ini.ReadValue(QStringLiteral("RATE")), QStringLiteral("0.85"));
    EXPECT_EQ(ini.ReadValue(QStringLiteral("none")), QString());
    const TMemTable &md = ini.MD();
    // Loading keeps all four fields with their types, not only IDX and X.
    EXPECT_EQ(md.fields().size(), 4);
    EXPECT_EQ(md.fields()[2].type, TMemTable::FieldType::Integer);
    EXPECT_EQ(md.value(0, 2).toLongLong(), 7);
    // A boolean cell reads as "True".
    EXPECT_EQ(md.text(0, 3), QStringLiteral("True"));
    EXPECT_FALSE(md.value(1, 2).isValid());
}

TEST_F(XIniTest, BrokenFilesNeverRaiseAndEveryLookupIsEmpty) {
    const QByteArray good = read(writeConfig(1));
    const QByteArray stored = read(writeConfig(0));
    const qsizetype headerLength = 36 + 9; // SourceName "Quarn.XIX"
    // Overwriting the first byte of the stream breaks the magic.
    QByteArray wrongMagic = stored;
    wrongMagic[headerLength] = 'X';
    QByteArray hugeText = stored;
    // The first row's IDX text length, after magic, field list and row count (4+4+8+6+4 bytes) and
    // the presence flag.
    qToLittleEndian<quint32>(0x7FFFFFF0u, hugeText.data() + headerLength + 4 + 4 + 8 + 6 + 4 + 1);

    // Compressed and stored files cut short, a broken magic, a text length far past the data,
    // extra bytes after the last row, and files with no table at all must all load nothing; a
    // stream that leaves bytes unread counts as broken.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"truncated compressed file", good.left(good.size() - 5)},
        {"truncated stored table", stored.left(stored.size() - 3)},
        {"wrong magic", wrongMagic},
        {"text length beyond the end", hugeText},
        {"trailing bytes after the rows", stored + "zz"},
        {"empty file", QByteArray()},
        {"only a header", good.left(headerLength)},
        {"random bytes", QByteArray::fromHex("deadbeef00112233445566778899aabbccddeeff")},
    };
    for (const auto &c : cases) {
        write(path("bad.XIX"), c.bytes);
        TXIni ini;
        ini.setFileName(path("bad.XIX"));
        EXPECT_EQ(ini.LoadResult(), -1) << c.name;
        // A failed load leaves MD closed, so a partial table is never shown as loaded.
        EXPECT_FALSE(ini.MD().isOpen()) << c.name;
        EXPECT_EQ(ini.ReadValue(QStringLiteral("XDBName")), QString()) << c.name;
    }

    // A missing file is handled like a broken one, with no exception, unlike the TXFile loaders.
    TXIni missing;
    missing.setFileName(path("absent.XIX"));
    EXPECT_EQ(missing.LoadResult(), -1);
    EXPECT_EQ(missing.ReadValue(QStringLiteral("XDBName")), QString());
}

TEST_F(XIniTest, LoadingAnotherFileReplacesTheRows) {
    TXIni ini;
    ini.setFileName(writeConfig());
    ASSERT_EQ(ini.ReadValue(QStringLiteral("XDBName")), QStringLiteral("Hotel"));
    write(path("bad.XIX"), "junk");
    // Setting a new file name reloads at once, and a failed load drops the rows of the previous
    // file.
    ini.setFileName(path("bad.XIX"));
    EXPECT_EQ(ini.ReadValue(QStringLiteral("XDBName")), QString());
    EXPECT_EQ(ini.MD().rowCount(), 0);
}

TEST_F(XIniTest, PartialTableKeepsRowsReadBeforeTheFaultButStaysClosed) {
    TMemTable t;
    t.addField(QStringLiteral("IDX"), TMemTable::FieldType::Text);
    t.addField(QStringLiteral("X"), TMemTable::FieldType::Text);
    t.appendRow({QStringLiteral("a"), QStringLiteral("1")});
    t.appendRow({QStringLiteral("b"), QStringLiteral("2")});
    const QByteArray stream = t.save();
    TMemTable partial;
    // Cutting the last 2 bytes breaks the second row: the first row stays in the table, but the
    // load reports -1 and the table is not open.
    EXPECT_EQ(partial.load(stream.left(stream.size() - 2)), -1);
    EXPECT_EQ(partial.rowCount(), 1);
    EXPECT_FALSE(partial.isOpen());
    TMemTable whole;
    EXPECT_EQ(whole.load(stream), 2);
}

TEST_F(XIniTest, RowCountsBeyondTheStreamAreRefusedAtOnce) {
    // A billion announced rows must neither be read nor make room for them.
    const QByteArray noColumns =
        QByteArray("LMT1") + QByteArray::fromHex("00000000") + QByteArray::fromHex("00ca9a3b");
    // The first stream announces a billion rows with no columns, so a row would hold no bytes; the
    // second has one text column and the same count, followed by only 16 bytes. Both are refused.
    const QByteArray oneColumn = QByteArray("LMT1") + QByteArray::fromHex("01000000") +
                                 QByteArray::fromHex("01000000") + "X" + '\x01' +
                                 QByteArray::fromHex("00ca9a3b") + QByteArray(16, '\0');
    for (const QByteArray &stream : {noColumns, oneColumn}) {
        TMemTable t;
        EXPECT_EQ(t.load(stream), -1);
        // The refusal comes before any row is appended, so the row count stays 0.
        EXPECT_EQ(t.rowCount(), 0);
    }
    TMemTable empty;
    // Zero fields and zero rows make a valid empty table, which loads with result 0 rather than
    // -1.
    EXPECT_EQ(empty.load(QByteArray("LMT1") + QByteArray(8, '\0')), 0);
}

// A valid configuration table whose payload inflates past the configuration limit (a crafted file
// of a few kilobytes): nothing is loaded and every lookup is empty, as for any unreadable file.
TEST_F(XIniTest, AConfigurationInflatingPastItsLimitLoadsNothing) {
    const QString big = path(QStringLiteral("big.XIX"));
    TXIni writer;
    writer.CreateEmpty();
    writer.WriteValue(QStringLiteral("XDBName"), QStringLiteral("Hotel"));
    // A value of ConfigPayloadLimit single-byte characters pushes the table stream past the limit,
    // yet at compression 3 the file stays under 64 KiB.
    writer.WriteValue(QStringLiteral("Padding"), QString(int(TXIni::ConfigPayloadLimit), u'x'));
    const qint64 size = writer.Save(big, 3);
    EXPECT_LT(size, 64 * 1024) << "the file itself is small";

    TXIni ini;
    ini.setFileName(big);
    // The limit refusal looks like any broken file: -1, an empty lookup and a closed table.
    EXPECT_EQ(ini.LoadResult(), -1);
    EXPECT_TRUE(ini.ReadValue(QStringLiteral("XDBName")).isEmpty());
    EXPECT_FALSE(ini.MD().isOpen());

    // The same keys with a small padding load.
    writer.WriteValue(QStringLiteral("Padding"), QString(1000, u'x'));
    // The writer still holds its table, so the WriteValue above updated the existing Padding row
    // before this save over the same file.
    writer.Save(big, 3);
    ini.setFileName(big);
    EXPECT_EQ(ini.LoadResult(), 2);
    EXPECT_EQ(ini.ReadValue(QStringLiteral("XDBName")), QStringLiteral("Hotel"));
}
