// The workbook is read back by an independent BIFF8 reader (xlrd 1.2), cell by cell.
#include "platform/XlsWriter.h"
#include "foundation/Errors.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace lumvard;
using namespace lumvard::platform;

namespace {

// Dumps every sheet: name, column widths, and each cell as [type, value, number format]; dates as
// ISO text through xlrd's own date conversion.
const char *const kDumpScript = R"PY(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = []
for sh in book.sheets():
    rows = []
    for r in range(sh.nrows):
        row = []
        for c in sh.row(r):
            fmt = book.format_map[book.xf_list[c.xf_index].format_key].format_str
            value = c.value
            if c.ctype == xlrd.XL_CELL_DATE:
                t = xlrd.xldate_as_tuple(value, book.datemode)
                value = "%04d-%02d-%02d %02d:%02d:%02d" % t
            row.append([c.ctype, value, fmt])
        rows.append(row)
    widths = {str(k): v.width for k, v in sh.colinfo_map.items()}
    out.append({"name": sh.name, "rows": rows, "widths": widths})
json.dump(out, sys.stdout)
)PY";

// Cell kinds as the dump script reports them from xlrd's ctype: 0 empty, 1 text, 2 number, 3 date.
enum CellType { Empty = 0, Text = 1, Number = 2, Date = 3 };

// One dumped cell. A default one, Empty with no value, stands for a cell beyond the data read.
struct ReadCell {
    int type = Empty;
    QJsonValue value;
    QString format;
};

struct ReadSheet {
    QString name;
    std::vector<std::vector<ReadCell>> rows;
    // Column widths keyed by column index as text, only for columns given a width; units are 1/256
    // of a character, as the 12 * 256 check below shows.
    QJsonObject widths;
    ReadCell at(int r, int c) const {
        // A missing row or cell reads as an Empty default cell instead of indexing past the end.
        if (r >= int(rows.size()) || c >= int(rows[r].size())) return {};
        return rows[r][c];
    }
};

class XlsWriterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("book.xls")); }

    // Writes the sheets, runs the dump script in python3 with the file path as its argument, and
    // turns the JSON it prints into ReadSheets. If the script fails, its standard error appears in
    // the failed expectation and the returned list is empty.
    std::vector<ReadSheet> writeAndRead(const QList<XlsSheet> &sheets) {
        WriteXlsWorkbook(path(), sheets);
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(kDumpScript), path()});
        // Waits up to two minutes for the script to finish before any output is read.
        EXPECT_TRUE(py.waitForFinished(120000));
        const QByteArray err = py.readAllStandardError();
        EXPECT_EQ(py.exitCode(), 0) << err.constData();
        std::vector<ReadSheet> out;
        for (const QJsonValue &s : QJsonDocument::fromJson(py.readAllStandardOutput()).array()) {
            // Rows are filled in below, hence the empty middle member.
            ReadSheet sheet{s[QLatin1String("name")].toString(), {}, s[QLatin1String("widths")].toObject()};
            for (const QJsonValue &r : s[QLatin1String("rows")].toArray()) {
                std::vector<ReadCell> row;
                for (const QJsonValue &c : r.toArray())
                    row.push_back({c[0].toInt(), c[1], c[2].toString()});
                sheet.rows.push_back(std::move(row));
            }
            out.push_back(std::move(sheet));
        }
        return out;
    }
};

struct CellCase {
    const char *what;
    int decimals;
    QVariant value;
    int type;
    QJsonValue expected;
    const char *format;
};

TEST_F(XlsWriterTest, EveryKindOfCellReadsBackAsItsKind) {
    const QString longChinese = QString(40, u'客') + QString(300, u'x') + QStringLiteral("房间");
    const QString veryLong = QString(5000, u'楼'); // longer than a record: the string table continues
    // Each case is one column: its title, the case name, goes in row 0 and its value in row 1.
    // Null, typed null, empty text and NaN must leave the cell empty. Decimals of -1 keep General.
    // With 2 the format is #,##0.00 and the value rounds half away from zero as written: 0.285,
    // stored just below, gives 0.29, and -1.005 gives -1.01. With 0, #,##0 turns 2.5 into 3.
    const std::vector<CellCase> cases = {
        {"null", -1, QVariant(), Empty, QString(), "General"},
        {"typed null", -1, QVariant(QMetaType(QMetaType::Double)), Empty, QString(), "General"},
        {"empty text", -1, QString(), Empty, QString(), "General"},
        {"text", -1, QStringLiteral("abc"), Text, QStringLiteral("abc"), "General"},
        {"Chinese", -1, QStringLiteral("客房信息表"), Text, QStringLiteral("客房信息表"), "General"},
        {"over 255 characters", -1, longChinese, Text, longChinese, "General"},
        {"over a record", -1, veryLong, Text, veryLong, "General"},
        {"text with line break", -1, QStringLiteral("a\r\nb"), Text, QStringLiteral("a\r\nb"), "General"},
        {"int", -1, 42, Number, 42, "General"},
        {"qint64", -1, qint64(1234567890123), Number, 1234567890123.0, "General"},
        {"double", -1, -3.25, Number, -3.25, "General"},
        {"not a number", -1, std::nan(""), Empty, QString(), "General"},
        {"money rounds to the cent", 2, 12.345, Number, 12.35, "#,##0.00"},
        {"money half cent in binary", 2, 0.285, Number, 0.29, "#,##0.00"},
        {"negative money", 2, -1.005, Number, -1.01, "#,##0.00"},
        {"integer money", 2, 168, Number, 168, "#,##0.00"},
        {"no decimals", 0, 2.5, Number, 3, "#,##0"},
        {"date", -1, QDate(2024, 2, 29), Date, QStringLiteral("2024-02-29 00:00:00"), "yyyy-mm-dd"},
        {"date-time", -1, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)), Date,
         QStringLiteral("2024-12-31 23:59:58"), "yyyy-mm-dd hh:mm:ss"},
        {"date-time at midnight", -1, QDateTime(QDate(2025, 1, 1), QTime(0, 0)), Date,
         QStringLiteral("2025-01-01 00:00:00"), "yyyy-mm-dd"},
        {"first faithful date", -1, QDate(1900, 3, 1), Date, QStringLiteral("1900-03-01 00:00:00"),
         "yyyy-mm-dd"},
        {"date before the serials are right", -1, QDate(1900, 2, 28), Text, QStringLiteral("1900-02-28"),
         "General"},
    };
    // One sheet whose single data row is built up column by column from the cases; the third
    // member starts as one empty row.
    XlsSheet sheet{QStringLiteral("值"), {}, {{}}};
    for (const CellCase &c : cases) {
        // Every column gets width 10 and the case's decimals.
        sheet.columns.append({QString::fromUtf8(c.what), 10, c.decimals});
        sheet.rows[0].append(c.value);
    }
    const auto book = writeAndRead({sheet});
    ASSERT_EQ(book.size(), 1u);
    // The title row plus the one value row.
    ASSERT_EQ(book[0].rows.size(), 2u);
    for (size_t i = 0; i < cases.size(); ++i) {
        const CellCase &c = cases[i];
        SCOPED_TRACE(c.what);
        // Each title must read back as the case's own name.
        EXPECT_EQ(book[0].at(0, int(i)).value.toString(), QString::fromUtf8(c.what));
        const ReadCell cell = book[0].at(1, int(i));
        EXPECT_EQ(cell.type, c.type);
        // Numbers compare with EXPECT_DOUBLE_EQ, within four units in the last place. Anything
        // else compares as text, and a failure shows at most 60 characters of the value.
        if (c.expected.isDouble())
            EXPECT_DOUBLE_EQ(cell.value.toDouble(), c.expected.toDouble());
        else
            EXPECT_EQ(cell.value.toString(), c.expected.toString())
                << cell.value.toString().left(60).toStdString();
        // An empty cell has no format to check.
        if (c.type != Empty) {
            EXPECT_EQ(cell.format, QString::fromUtf8(c.format));
        }
    }
}

TEST_F(XlsWriterTest, KeepsColumnWidthsAndGivesSheetsValidUniqueNames) {
    // A column is name, width in characters and decimals; width 0 leaves the sheet's default
    // width.
    XlsColumn wide{QStringLiteral("房号"), 12, -1};
    XlsColumn narrow{QStringLiteral("价格"), 3, 2};
    XlsColumn defaultWidth{QStringLiteral("备注"), 0, -1};
    const std::vector<QVariantList> rows = {{QStringLiteral("0101"), 168.0, QStringLiteral("朝南")}};
    const QList<XlsSheet> sheets = {
        {QStringLiteral("客房信息表"), {wide, narrow, defaultWidth}, rows},
        {QStringLiteral("a/b:c*d?[e]"), {wide}, {}},
        {QStringLiteral("客房信息表"), {wide}, {}},
        {QString(), {}, {}},
        {QString(40, u'长'), {wide}, {}},
    };
    const auto book = writeAndRead(sheets);
    ASSERT_EQ(book.size(), 5u);
    EXPECT_EQ(book[0].name, QStringLiteral("客房信息表"));
    // Each of / : * ? [ ] becomes an underscore.
    EXPECT_EQ(book[1].name, QStringLiteral("a_b_c_d__e_"));
    // A repeated name gets " (2)" appended. An empty name becomes Sheet plus the sheet's position
    // counting from 1. A name over 31 characters is cut to 31.
    EXPECT_EQ(book[2].name, QStringLiteral("客房信息表 (2)"));
    EXPECT_EQ(book[3].name, QStringLiteral("Sheet4"));
    EXPECT_EQ(book[4].name, QString(31, u'长'));
    // Widths are stored in 256ths of a character, so 12 gives 3072 and 3 gives 768. The width-0
    // column has no entry at all.
    EXPECT_EQ(book[0].widths.value(QStringLiteral("0")).toInt(), 12 * 256);
    EXPECT_EQ(book[0].widths.value(QStringLiteral("1")).toInt(), 3 * 256);
    EXPECT_FALSE(book[0].widths.contains(QStringLiteral("2")));
    EXPECT_EQ(book[0].at(1, 2).value.toString(), QStringLiteral("朝南"));
    // A sheet given no rows still holds its title row.
    EXPECT_EQ(book[1].rows.size(), 1u); // the title row alone
}

// Every row is checked, by the reader's side (a cell-by-cell dump of 130 000 rows is slow).
const char *const kSequenceScript = R"PY(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
out = {"names": [], "titles": [], "rows": [], "bad": None}
n = 0
for sh in book.sheets():
    out["names"].append(sh.name)
    out["titles"].append(sh.row_values(0))
    out["rows"].append(sh.nrows - 1)
    codes = sh.col_values(0, 1)
    amounts = sh.col_values(1, 1)
    for code, amount in zip(codes, amounts):
        if out["bad"] is None and (code != "号%d" % n or amount != n + 0.5):
            out["bad"] = [sh.name, n, code, amount]
        n += 1
json.dump(out, sys.stdout)
)PY";

// Writes 2 × kXlsRowsPerSheet + 3 rows to one sheet. The result must be three sheets, 流水, 流水 (2)
// and 流水 (3), each opening with the title row and holding kXlsRowsPerSheet, kXlsRowsPerSheet and 3
// data rows. Codes and amounts must continue in order across sheets, and the script reports only
// the first row out of place.
TEST_F(XlsWriterTest, MoreRowsThanASheetHoldsContinueOnNumberedSheets) {
    XlsSheet sheet{
        QStringLiteral("流水"), {{QStringLiteral("编号"), 10, -1}, {QStringLiteral("金额"), 10, 2}}, {}};
    const int total = 2 * kXlsRowsPerSheet + 3;
    for (int i = 0; i < total; ++i)
        sheet.rows.push_back({QStringLiteral("号%1").arg(i), i + 0.5});
    WriteXlsWorkbook(path(), {sheet});
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QString::fromUtf8(kSequenceScript), path()});
    // ASSERT so that a hung or failed script ends the test before its output is parsed.
    ASSERT_TRUE(py.waitForFinished(120000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
    const QJsonObject out = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    EXPECT_EQ(out[QLatin1String("names")].toVariant().toStringList(),
              QStringList({QStringLiteral("流水"), QStringLiteral("流水 (2)"), QStringLiteral("流水 (3)")}));
    for (const QJsonValue &titles : out[QLatin1String("titles")].toArray())
        EXPECT_EQ(titles.toVariant().toStringList(),
                  QStringList({QStringLiteral("编号"), QStringLiteral("金额")}));
    EXPECT_EQ(out[QLatin1String("rows")].toVariant().toList(),
              QVariantList({kXlsRowsPerSheet, kXlsRowsPerSheet, 3}));
    EXPECT_TRUE(out[QLatin1String("bad")].isNull())
        << QJsonDocument(out[QLatin1String("bad")].toArray()).toJson().constData();
}

TEST_F(XlsWriterTest, RefusesWhatAWorkbookCannotHoldAndLeavesTheOldFile) {
    // An existing three-byte file that each refused workbook must leave as it was.
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // 257 columns, one more than the 256 that exactlyFull below is allowed.
    XlsSheet tooWide{QStringLiteral("宽"), QList<XlsColumn>(257, XlsColumn{QStringLiteral("c"), 5, -1}), {}};
    // A single text of 32768 characters, one more than the 32767 accepted below.
    XlsSheet tooLong{QStringLiteral("长"), {{QStringLiteral("备注"), 10, -1}}, {{QString(32768, u'x')}}};
    for (const XlsSheet &s : {tooWide, tooLong}) {
        SCOPED_TRACE(s.name.toStdString());
        EXPECT_THROW(WriteXlsWorkbook(path(), {s}), Error);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old"));
        old.close();
    }
    // A workbook that cannot fit is refused with Error even when its directory is missing as well.
    EXPECT_THROW(WriteXlsWorkbook(dir.filePath(QStringLiteral("missing/book.xls")), {tooLong}), Error);
    // A workbook that fits but whose file cannot be created is a file error.
    const XlsSheet small{QStringLiteral("小"), {{QStringLiteral("c"), 5, -1}}, {{1}}};
    EXPECT_THROW(WriteXlsWorkbook(dir.filePath(QStringLiteral("missing/book.xls")), {small}), FileError);
    // 256 columns and a 32767-character text sit exactly at the limits and must be written.
    XlsSheet exactlyFull{QStringLiteral("满"),
                         QList<XlsColumn>(256, XlsColumn{QStringLiteral("c"), 5, -1}),
                         {{QString(32767, u'x')}}};
    EXPECT_NO_THROW(WriteXlsWorkbook(path(), {exactlyFull}));
}

TEST_F(XlsWriterTest, AnEmptyWorkbookStillOpens) {
    // Writing no sheets still gives a workbook with one sheet, and that sheet is empty.
    const auto book = writeAndRead({});
    ASSERT_EQ(book.size(), 1u);
    EXPECT_TRUE(book[0].rows.empty());
}

} // namespace
