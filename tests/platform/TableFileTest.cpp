/*
 * Tests the table file: TableFileData with typed columns and rows, written by WriteTableFile and
 * read back by ReadTableFile, plus the in-memory TableFileBytes and TableFileFromBytes. The file's
 * extension picks a binary form or an XML form. Round trips must keep every value exactly. Values
 * that do not fit their column's type, and any truncated, altered or foreign bytes, must raise
 * Error, and a refused write must leave the earlier file untouched. TableFileFromQuery is checked
 * to take column types, widths and pending rows from an open Query on both engines.
 */
#include "platform/TableFile.h"
#include "foundation/Errors.h"
#include "platform/Query.h"
#include "support/Engines.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace lumvard;
using namespace lumvard::platform;

namespace {

// Builds a local date-time as a QVariant; milliseconds default to zero.
QVariant dt(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// A table with every column type, nulls, and values that are easy to lose on the way.
TableFileData sample() {
    TableFileData data;
    // Non-Latin column names must survive too; only the Text column carries a width (4), the
    // others use 0.
    data.columns = {{QStringLiteral("F103_01"), ColumnType::Text, 4},
                    {QStringLiteral("备注"), ColumnType::Memo, 0},
                    {QStringLiteral("F103_05"), ColumnType::Float, 0},
                    {QStringLiteral("N"), ColumnType::Integer, 0},
                    {QStringLiteral("T"), ColumnType::DateTime, 0}};
    // Row 1 holds ordinary values. Row 2 holds empty strings and zeros, which must stay distinct
    // from the all-null row 3. Row 4 has edge spaces, control and XML-special characters, 0.1 +
    // 0.2 (not exactly 0.3), the smallest qint64 and the last millisecond of 9999. Row 5 has a
    // surrogate pair, a lone high surrogate, a tiny negative double, the largest qint64 and year
    // 1. Row 6 has a 70000-character text, the CDATA end sequence and infinity.
    data.rows = {
        {QStringLiteral("0101"), QStringLiteral("朝南, 有阳台"), 168.0, qint64(1), dt(2024, 2, 29, 12, 0, 0)},
        {QString(), QString(), 0.0, qint64(0), dt(1899, 12, 30, 0, 0, 0)},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {QStringLiteral("  lead and trail  "), QStringLiteral("a\r\nb\tc\x01\x1f<&>\"'"), 0.1 + 0.2,
         std::numeric_limits<qint64>::min(), dt(9999, 12, 31, 23, 59, 59, 999)},
        {QStringLiteral("😀"), QString(QChar(0xD800)) + QStringLiteral("lone"), -1e-300,
         std::numeric_limits<qint64>::max(), dt(1, 1, 1, 0, 0, 0, 1)},
        {QString(70000, u'长'), QStringLiteral("]]>"), std::numeric_limits<double>::infinity(), qint64(-7),
         dt(2025, 6, 1, 8, 30, 0)},
    };
    return data;
}

// Compares value by column type: Float and Integer by number, DateTime by QDateTime equality, Text
// and Memo as strings. A value that comes back under another QVariant type still passes if it
// converts equal.
void expectSame(const TableFileData &a, const TableFileData &b) {
    ASSERT_EQ(a.columns.size(), b.columns.size());
    for (qsizetype c = 0; c < a.columns.size(); ++c) {
        EXPECT_EQ(a.columns[c].name, b.columns[c].name);
        EXPECT_EQ(a.columns[c].type, b.columns[c].type);
        EXPECT_EQ(a.columns[c].width, b.columns[c].width);
    }
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (size_t r = 0; r < a.rows.size(); ++r)
        for (qsizetype c = 0; c < a.columns.size(); ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            const QVariant &x = a.rows[r][c];
            const QVariant &y = b.rows[r][c];
            // A null must stay null and a non-null non-null; for nulls nothing more is compared.
            EXPECT_EQ(x.isValid(), y.isValid());
            if (!x.isValid()) continue;
            switch (a.columns[c].type) {
            case ColumnType::Float:
                EXPECT_EQ(x.toDouble(), y.toDouble());
                break;
            case ColumnType::Integer:
                EXPECT_EQ(x.toLongLong(), y.toLongLong());
                break;
            case ColumnType::DateTime:
                EXPECT_EQ(x.toDateTime(), y.toDateTime());
                break;
            default:
                EXPECT_EQ(x.toString(), y.toString());
            }
        }
}

// Parameterised by extension; each test writes a file with a Chinese name inside its own temporary
// directory.
class TableFileForms : public ::testing::TestWithParam<const char *> {
protected:
    QTemporaryDir dir;
    QString path() const {
        return dir.filePath(QStringLiteral("房间信息表_测试") + QString::fromLatin1(GetParam()));
    }
    bool xml() const {
        // Case-insensitive, so both .xml and .XML select the XML form, while .XA1 is the binary
        // one.
        return QString::fromLatin1(GetParam()).endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
    }
    QByteArray fileBytes() const {
        QFile f(path());
        // A file that cannot be opened yields empty bytes instead of failing here.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_P(TableFileForms, KeepsEveryColumnAndRowExactly) {
    const TableFileData data = sample();
    WriteTableFile(path(), data);
    // Only the XML form starts with an XML declaration.
    EXPECT_EQ(fileBytes().startsWith("<?xml"), xml());
    expectSame(ReadTableFile(path()), data);

    // Writing again replaces the file; no columns and no rows is still a table.
    WriteTableFile(path(), TableFileData{});
    const TableFileData none = ReadTableFile(path());
    EXPECT_TRUE(none.columns.isEmpty());
    EXPECT_TRUE(none.rows.empty());
}

TEST_P(TableFileForms, ValuesAreWrittenAsTheirColumnsTypeOrRefused) {
    TableFileData data;
    data.columns = {{QStringLiteral("F"), ColumnType::Float, 0},
                    {QStringLiteral("I"), ColumnType::Integer, 0},
                    {QStringLiteral("T"), ColumnType::DateTime, 0},
                    {QStringLiteral("S"), ColumnType::Text, 8}};
    // Text in the Float and Integer columns, a QDate in the DateTime column and a number in the
    // Text column must each be converted to the column's type on writing. The second row gives one
    // value for four columns.
    data.rows = {{QStringLiteral("12.5"), QStringLiteral("7"), QDate(2024, 1, 2), 5},
                 {1} /* short row: the rest is null */};
    WriteTableFile(path(), data);
    const TableFileData back = ReadTableFile(path());
    ASSERT_EQ(back.rows.size(), 2u);
    EXPECT_EQ(back.rows[0][0].typeId(), QMetaType::Double);
    EXPECT_EQ(back.rows[0][0].toDouble(), 12.5);
    EXPECT_EQ(back.rows[0][1].typeId(), QMetaType::LongLong);
    EXPECT_EQ(back.rows[0][1].toLongLong(), 7);
    // A date alone comes back as midnight of that day.
    EXPECT_EQ(back.rows[0][2].toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
    EXPECT_EQ(back.rows[0][3].typeId(), QMetaType::QString);
    EXPECT_EQ(back.rows[0][3].toString(), QStringLiteral("5"));
    // The short row is padded to the column count with nulls.
    EXPECT_EQ(back.rows[1].size(), 4);
    EXPECT_FALSE(back.rows[1][3].isValid());

    // The good file's bytes, to show that each refused write leaves it as it was.
    const QByteArray before = fileBytes();
    // Each bad row fails in a different column: text that is not a number, not an integer, not a
    // date.
    for (const QVariantList &bad : {QVariantList{QStringLiteral("abc"), 1, QVariant(), QVariant()},
                                    QVariantList{1.0, QStringLiteral("x1"), QVariant(), QVariant()},
                                    QVariantList{1.0, 1, QStringLiteral("not a date"), QVariant()}}) {
        data.rows = {bad};
        EXPECT_THROW(WriteTableFile(path(), data), Error);
        EXPECT_EQ(fileBytes(), before); // the old file stays whole
    }
}

TEST_P(TableFileForms, EveryTruncationAndCorruptionIsRefused) {
    TableFileData data = sample();
    // Only four rows are kept; row four's memo gains a tab and markup.
    data.rows.resize(4);
    data.rows[3][1] = QStringLiteral("tab\tand <b>tag</b>");
    const QByteArray good = TableFileBytes(data, xml());
    ASSERT_NO_THROW(TableFileFromBytes(good));
    // Every proper prefix (the closing tag of an XML file and the newline after it aside).
    const qsizetype complete = xml() ? good.lastIndexOf("</lumvard-table>") + 16 : good.size();
    for (qsizetype n = 0; n < complete; ++n) {
        try {
            TableFileFromBytes(good.left(n));
            ADD_FAILURE() << "prefix of " << n << " bytes read";
            // The test ends at the first prefix that reads, without listing more.
            return;
        } catch (const Error &) {
        }
    }
    if (xml()) return; // a changed XML character may still be a valid file; the table below covers XML
    for (qsizetype at = 0; at < good.size(); ++at) {
        QByteArray bad = good;
        // XOR with 0x20 flips one bit, e.g. 'A' (0x41) becomes 'a' (0x61); every single byte
        // position of the binary file must be caught.
        bad[at] = char(bad[at] ^ 0x20);
        EXPECT_THROW(TableFileFromBytes(bad), Error) << "byte " << at;
    }
    // One stray byte after the end is refused as well.
    EXPECT_THROW(TableFileFromBytes(good + 'x'), Error);
}

std::string formName(const ::testing::TestParamInfo<const char *> &param) {
    // Names the instances Binary, Xml1 and Xml2 from their index.
    return param.index == 0 ? "Binary" : "Xml" + std::to_string(param.index);
}
INSTANTIATE_TEST_SUITE_P(Forms, TableFileForms, ::testing::Values(".XA1", ".xml", ".XML"), formName);

TEST(TableFile, ForeignAndMalformedFilesAreRefused) {
    const QByteArray xmlHead = "<?xml version=\"1.0\"?><lumvard-table version=\"1\">"
                               "<column name=\"A\" type=\"integer\" width=\"0\"/>";
    // Every case must throw Error. The cases are data that is no table file, another root or
    // version, bad column attributes, and rows whose values do not match the single integer
    // column. Misplaced elements, undecodable base64, an impossible date and a binary header with
    // another version word follow.
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"text", "F103_01,F103_02\n0101,标准间\n"},
        {"spreadsheet", QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0')},
        {"other XML", "<?xml version=\"1.0\"?><workbook><row/></workbook>"},
        {"other version", "<lumvard-table version=\"2\"></lumvard-table>"},
        {"unknown type",
         "<lumvard-table version=\"1\"><column name=\"A\" type=\"blob\" width=\"0\"/></lumvard-table>"},
        {"negative width",
         "<lumvard-table version=\"1\"><column name=\"A\" type=\"text\" width=\"-1\"/></lumvard-table>"},
        {"value not a number", xmlHead + "<row><v>12a</v></row></lumvard-table>"},
        {"too many values", xmlHead + "<row><v>1</v><v>2</v></row></lumvard-table>"},
        {"too few values", xmlHead + "<row></row></lumvard-table>"},
        {"unknown element", xmlHead + "<row><x>1</x></row></lumvard-table>"},
        {"element inside a value", xmlHead + "<row><v><b>1</b></v></row></lumvard-table>"},
        {"column after rows",
         xmlHead + "<row><v>1</v></row><column name=\"B\" type=\"text\" width=\"0\"/></lumvard-table>"},
        {"second root", xmlHead + "</lumvard-table><lumvard-table version=\"1\"/>"},
        {"bad base64", xmlHead + "<row><v utf16=\"base64\">!!!</v></row></lumvard-table>"},
        {"bad date", "<lumvard-table version=\"1\"><column name=\"T\" type=\"datetime\" width=\"0\"/>"
                     "<row><v>2024-02-30T00:00:00.000</v></row></lumvard-table>"},
        {"binary of another version", QByteArray("LVXA1\r\n\x1a", 8) + QByteArray::fromHex("02000000")},
    };
    for (const auto &[what, bytes] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(TableFileFromBytes(bytes), Error);
    }
    QTemporaryDir dir;
    // A missing file cannot be read, and a file in a missing directory cannot be written.
    EXPECT_THROW(ReadTableFile(dir.filePath(QStringLiteral("none.XA1"))), Error);
    EXPECT_THROW(WriteTableFile(dir.filePath(QStringLiteral("no/dir.XA1")), sample()), Error);
}

// The binary form's lengths are checked before anything is reserved for them: a file that claims
// four thousand million rows or columns is refused at once.
TEST(TableFile, LyingCountsAreRefusedWithoutAllocating) {
    // Builds a binary header: the eight signature bytes, then the words 1, columns and rows, each
    // as four little-endian bytes (0xFFFFFFFF gives FF FF FF FF). Only 16 zero bytes follow, far
    // fewer than the counts claim.
    auto withCounts = [](quint32 columns, quint32 rows) {
        QByteArray b("LVXA1\r\n\x1a", 8);
        for (quint32 v : {1u, columns, rows})
            for (int i = 0; i < 4; ++i)
                b.append(char(v >> (8 * i)));
        b.append(QByteArray(16, '\0'));
        return b;
    };
    for (const auto &[columns, rows] : {std::pair{0xFFFFFFFFu, 0u}, {0u, 0xFFFFFFFFu}, {1u, 0xFFFFFFFFu}}) {
        SCOPED_TRACE(testing::Message() << columns << " columns, " << rows << " rows");
        EXPECT_THROW(TableFileFromBytes(withCounts(columns, rows)), Error);
    }
}

// Runs each test on both database engines through LUMVARD_ON_BOTH_ENGINES below.
class TableFileQuery : public lumvard::test::EngineTest {};

TEST_P(TableFileQuery, TakesEveryColumnByTypeAndEveryCachedRow) {
    execScript(
        QStringLiteral("CREATE TABLE CZY (F107_01 varchar(4) NOT NULL, F107_02 varchar(8) NULL, "
                       "F107_03 float NULL, F107_04 int NULL, F107_05 %1 NULL, F107_06 text NULL, "
                       "PRIMARY KEY (F107_01));\n"
                       "INSERT INTO CZY VALUES ('0001', '张三', 12.5, 3, '2024-03-01 08:30:00', '备注')")
            .arg(dateTimeType()));
    Query q(&db);
    q.setSql(QStringLiteral("select * from CZY order by F107_01"));
    // Before open() there is no dataset to take, so this is refused.
    EXPECT_THROW(TableFileFromQuery(q), Error);
    q.open();
    q.append(); // a pending row of the batch is part of the dataset
    q.fieldByName(QStringLiteral("F107_01")).setAsString(QStringLiteral("0002"));
    q.post();

    const TableFileData data = TableFileFromQuery(q);
    const QList<std::pair<QString, ColumnType>> columns = {
        {QStringLiteral("F107_01"), ColumnType::Text},     {QStringLiteral("F107_02"), ColumnType::Text},
        {QStringLiteral("F107_03"), ColumnType::Float},    {QStringLiteral("F107_04"), ColumnType::Integer},
        {QStringLiteral("F107_05"), ColumnType::DateTime}, {QStringLiteral("F107_06"), ColumnType::Memo}};
    ASSERT_EQ(data.columns.size(), columns.size());
    for (qsizetype c = 0; c < columns.size(); ++c) {
        // Compared upper-cased, so the case in which an engine reports a name does not matter.
        EXPECT_EQ(data.columns[c].name.toUpper(), columns[c].first);
        EXPECT_EQ(data.columns[c].type, columns[c].second) << c;
    }
    // varchar lengths carry over as Text widths: 4 and 8.
    EXPECT_EQ(data.columns[0].width, 4);
    EXPECT_EQ(data.columns[1].width, 8);
    ASSERT_EQ(data.rows.size(), 2u);
    EXPECT_EQ(data.rows[0][1].toString(), QStringLiteral("张三"));
    EXPECT_EQ(data.rows[0][2].toDouble(), 12.5);
    EXPECT_EQ(data.rows[0][3].toLongLong(), 3);
    EXPECT_EQ(data.rows[0][4].toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(8, 30)));
    EXPECT_EQ(data.rows[0][5].toString(), QStringLiteral("备注"));
    EXPECT_EQ(data.rows[1][0].toString(), QStringLiteral("0002"));
    // Columns the appended row never set come back null.
    EXPECT_FALSE(data.rows[1][2].isValid());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("操作员信息表_x.XA1"));
    // The table taken from the query must also survive a file round trip.
    WriteTableFile(path, data);
    expectSame(ReadTableFile(path), data);
}

LUMVARD_ON_BOTH_ENGINES(TableFileQuery);

} // namespace
