/*
 * Builds a BIFF8 Excel workbook from XlsSheet tables and wraps it as the "Workbook" stream of a
 * compound file. planSheets first gives each sheet a cleaned, unique name and splits any sheet
 * longer than kXlsRowsPerSheet rows into parts. One SheetWriter then writes every planned sheet
 * into its own buffer, filling the shared string table as it goes. Only after that are the
 * workbook globals written: fonts, formats, cell formats, sheet entries and the string table. Each
 * sheet entry is then patched with the stream position its sheet takes once the buffers are
 * appended. The map from decimals to cell-format index is built first and read by both stages.
 */
#include "platform/XlsWriter.h"

#include "foundation/Errors.h"
#include "foundation/PrivateFile.h"
#include "platform/CompoundFile.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <cmath>
#include <cstring>
#include <map>

namespace lumvard::platform {
namespace {

// ---- little-endian byte buffer ---------------------------------------------------------------------

struct Bytes {
    // Every value goes out little-endian: u16(0x1234) appends 34 12. put16 and put32 overwrite
    // bytes already written, for lengths and offsets known only later.
    QByteArray data;
    void u8(quint8 v) { data.append(char(v)); }
    void u16(quint16 v) {
        u8(quint8(v));
        u8(quint8(v >> 8));
    }
    void u32(quint32 v) {
        u16(quint16(v));
        u16(quint16(v >> 16));
    }
    // The IEEE bits of the double, low word first.
    void f64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(quint32(bits));
        u32(quint32(bits >> 32));
    }
    void zeros(int n) { data.append(n, '\0'); }
    qsizetype size() const { return data.size(); }
    void put16(qsizetype at, quint16 v) {
        data[at] = char(v);
        data[at + 1] = char(v >> 8);
    }
    void put32(qsizetype at, quint32 v) {
        put16(at, quint16(v));
        put16(at + 2, quint16(v >> 16));
    }
};

// ---- BIFF8 records ---------------------------------------------------------------------------------

constexpr int kMaxRecordBody = 8224; // longer bodies continue in CONTINUE records
// Enforced by planSheets. kMaxCellText is enforced per cell by SheetWriter::cell.
constexpr int kMaxColumns = 256;
constexpr int kMaxCellText = 32767;

enum Record : quint16 {
    rBOF = 0x0809,
    rEOF = 0x000A,
    rCodePage = 0x0042,
    rWindow1 = 0x003D,
    rDateMode = 0x0022,
    rFont = 0x0031,
    rFormat = 0x041E,
    rXF = 0x00E0,
    rStyle = 0x0293,
    rBoundSheet = 0x0085,
    rSST = 0x00FC,
    rContinue = 0x003C,
    rExtSST = 0x00FF,
    rDimensions = 0x0200,
    rColInfo = 0x007D,
    rWindow2 = 0x023E,
    rLabelSST = 0x00FD,
    rNumber = 0x0203,
};

// The header is the type and then the body length, each 16 bits, followed by the body. The body
// size is cut to 16 bits, so only SharedStrings::write, which splits its own record, produces long
// bodies.
void record(Bytes &out, quint16 type, const Bytes &body) {
    out.u16(type);
    out.u16(quint16(body.size()));
    out.data.append(body.data);
}

// Characters up to U+00FF can be stored one byte each in the compressed form.
bool fitsLatin1(const QString &s) {
    for (QChar c : s)
        if (c.unicode() > 0xFF) return false;
    return true;
}

// Unicode string with a 1-byte (short) or 2-byte length, compressed to one byte per character when
// every character fits.
void unicodeString(Bytes &b, const QString &s, bool shortLength) {
    // The length counts UTF-16 units, and a flag byte follows: 0 for one byte per character, 1 for
    // two. "Arial" with a short length gives 05 00 A r i a l.
    if (shortLength)
        b.u8(quint8(s.size()));
    else
        b.u16(quint16(s.size()));
    const bool compressed = fitsLatin1(s);
    b.u8(compressed ? 0x00 : 0x01);
    for (QChar c : s) {
        if (compressed)
            b.u8(quint8(c.unicode()));
        else
            b.u16(c.unicode());
    }
}

// As used here, kind 0x0005 opens the workbook globals and 0x0010 a worksheet.
void bof(Bytes &out, quint16 kind) {
    Bytes b;
    b.u16(0x0600); // BIFF8
    b.u16(kind);
    b.u16(0x0DBB); // build
    b.u16(0x07CC); // year
    b.u32(0);
    b.u32(0x06);
    record(out, rBOF, b);
}

void eof(Bytes &out) {
    record(out, rEOF, {});
}

// Cell formats: the fifteen style formats and the default cell format every workbook starts with,
// then one format per kind of cell this writer produces.
enum FixedXf : quint16 { xfDefault = 15, xfTitle = 16, xfDate = 17, xfDateTime = 18, xfFirstNumber = 19 };

QString numberFormat(int decimals) {
    // 0 decimals gives "#,##0" and 2 gives "#,##0.00".
    return decimals == 0 ? QStringLiteral("#,##0") : QStringLiteral("#,##0.") + QString(decimals, u'0');
}

// Decimals above this are clamped in every place they are used, so the map, the format codes and
// the rounding agree.
constexpr int kMaxDecimals = 15;

// ---- the shared string table -----------------------------------------------------------------------

class SharedStrings {
public:
    // Each call counts toward m_total, the number of uses the SST header reports, but stores a
    // string only once. "a", "b", "a" yield 0, 1, 0 with a total of 3 and 2 distinct strings.
    quint32 indexOf(const QString &s) {
        ++m_total;
        auto it = m_index.constFind(s);
        if (it != m_index.constEnd()) return *it;
        const quint32 i = quint32(m_strings.size());
        m_index.insert(s, i);
        m_strings.append(s);
        return i;
    }

    // SST with its CONTINUE records, then EXTSST pointing at the first string of each bucket. `out` is the
    // workbook globals, which start the stream, so its positions are stream positions.
    void write(Bytes &out) const {
        qsizetype recordStart = out.size(); // header position of the record being filled
        out.u16(rSST);
        // A length placeholder, patched by closeRecord once the body is complete.
        out.u16(0);
        out.u32(m_total);
        out.u32(quint32(m_strings.size()));
        // The bytes still free in the body of the record being filled.
        auto room = [&] { return kMaxRecordBody - int(out.size() - recordStart - 4); };
        auto closeRecord = [&] { out.put16(recordStart + 2, quint16(out.size() - recordStart - 4)); };
        auto openContinue = [&] {
            closeRecord();
            recordStart = out.size();
            out.u16(rContinue);
            out.u16(0);
        };

        // EXTSST is one record: at most 1024 buckets of eight bytes, so buckets grow with the table.
        constexpr qsizetype kMaxBuckets = 1024;
        // Example: 5000 strings give (5000 + 1023) / 1024 = 5, raised to 8 per bucket. 20000
        // strings give 20 per bucket and 1000 buckets.
        const qsizetype kBucket = std::max<qsizetype>(8, (m_strings.size() + kMaxBuckets - 1) / kMaxBuckets);
        struct Entry {
            quint32 pos;
            quint16 offset;
        };
        std::vector<Entry> buckets;
        for (qsizetype i = 0; i < m_strings.size(); ++i) {
            const QString &s = m_strings[i];
            const bool compressed = fitsLatin1(s);
            const int charBytes = compressed ? 1 : 2;
            // The length and flags never split from the first character.
            if (room() < 3 + charBytes) openContinue();
            // The entry is taken after any CONTINUE was opened, so it points at the string's real
            // header: its stream position and its offset from the start of the current record.
            if (i % kBucket == 0) buckets.push_back({quint32(out.size()), quint16(out.size() - recordStart)});
            out.u16(quint16(s.size()));
            out.u8(compressed ? 0x00 : 0x01);
            qsizetype done = 0;
            while (done < s.size()) {
                if (room() < charBytes) {
                    openContinue();
                    out.u8(compressed ? 0x00 : 0x01); // the rest of a split string restates its flags
                }
                // Dividing room by charBytes never splits a two-byte character. Example: a
                // compressed string of 250 characters with room 100 writes 100 characters, then
                // the other 150 after a CONTINUE header and flag byte.
                const qsizetype n = std::min<qsizetype>(s.size() - done, room() / charBytes);
                for (qsizetype k = 0; k < n; ++k) {
                    const char16_t c = s[done + k].unicode();
                    if (compressed)
                        out.u8(quint8(c));
                    else
                        out.u16(c);
                }
                done += n;
            }
        }
        // Patches the length of the last SST or CONTINUE record.
        closeRecord();

        // EXTSST holds the bucket size, then eight bytes per bucket: the position, the offset and
        // two reserved bytes.
        Bytes ext;
        ext.u16(quint16(kBucket));
        for (const Entry &e : buckets) {
            ext.u32(e.pos);
            ext.u16(e.offset);
            ext.u16(0);
        }
        record(out, rExtSST, ext);
    }

private:
    QHash<QString, quint32> m_index;
    QStringList m_strings;
    quint32 m_total = 0;
};

// ---- sheets ----------------------------------------------------------------------------------------

struct PlannedSheet {
    QString name;
    const XlsSheet *source;
    size_t firstRow; // first data row of the source on this sheet
    size_t rowCount;
};

// Characters not allowed in sheet names and control characters become '_', and so does a leading
// quote; "a/b" becomes "a_b".
QString cleanSheetName(QString name) {
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (QChar &c : name)
        if (forbidden.contains(c) || c.unicode() < 0x20) c = u'_';
    name = name.trimmed();
    if (name.startsWith(u'\'')) name[0] = u'_';
    return name;
}

QList<PlannedSheet> planSheets(const QList<XlsSheet> &sheets) {
    QList<PlannedSheet> plan;
    QSet<QString> used; // sheet names are unique ignoring letter case
    // Tries suffix numbers from part upward, with no suffix for 1, and cuts base so base and
    // suffix fit 31 characters. Two sheets named "Data" become "Data" and "Data (2)", compared
    // with letter case folded.
    auto unique = [&](QString base, int part) {
        constexpr int kMaxName = 31;
        for (int n = part;; ++n) {
            const QString suffix = n > 1 ? QStringLiteral(" (%1)").arg(n) : QString();
            const QString name = base.left(kMaxName - int(suffix.size())) + suffix;
            if (!used.contains(name.toCaseFolded())) {
                used.insert(name.toCaseFolded());
                return name;
            }
        }
    };
    for (int s = 0; s < sheets.size(); ++s) {
        const XlsSheet &sheet = sheets[s];
        if (sheet.columns.size() > kMaxColumns)
            throw Error(QStringLiteral("工作表“%1”有%2列, 超过了%3列的限制")
                            .arg(sheet.name)
                            .arg(sheet.columns.size())
                            .arg(kMaxColumns));
        QString base = cleanSheetName(sheet.name);
        // A name left empty by cleaning becomes SheetN, N being the sheet's position counted from
        // 1.
        if (base.isEmpty()) base = QStringLiteral("Sheet%1").arg(s + 1);
        const size_t rows = sheet.rows.size();
        int part = 1;
        size_t first = 0;
        // The do-while gives a sheet with no rows one planned sheet that still carries its titles.
        // Rows equal to 2.5 times the limit give three parts.
        do {
            const size_t n = std::min<size_t>(rows - first, kXlsRowsPerSheet);
            plan.append({unique(base, part), &sheet, first, n});
            first += n;
            ++part;
        } while (first < rows);
    }
    // An empty list of sheets yields one empty "Sheet1", so the workbook always has at least one
    // sheet.
    if (plan.isEmpty()) plan.append({QStringLiteral("Sheet1"), nullptr, 0, 0});
    return plan;
}

// 1900 date system: day 1 is 1900-01-01, and the system counts a 29 February 1900 that never was, so
// serials from 1900-03-01 on are days since 1899-12-30. Earlier dates have no faithful serial.
const qint64 kSerialBase = QDate(1899, 12, 30).toJulianDay();
const QDate kFirstFaithfulDate(1900, 3, 1);

double roundTo(double v, int decimals) {
    // Round as the decimal text reads (0.285 is 0.28499999... in binary but means 0.285).
    const double scale = std::pow(10.0, decimals);
    // Example: 0.285 to 2 decimals scales to 28.499999..., which reads back as 28.5 at 15
    // significant digits, rounds to 29 and gives 0.29.
    const double scaled = QString::number(v * scale, 'g', 15).toDouble();
    return std::round(scaled) / scale;
}

// The string table is shared across all sheets, so string indexes are valid workbook-wide.
// m_numberXf must hold every clamped decimals a column uses, or at() throws.
class SheetWriter {
public:
    SheetWriter(SharedStrings &sst, const std::map<int, quint16> &numberXf)
        : m_sst(sst)
        , m_numberXf(numberXf) {}

    // Record order: BOF, DIMENSIONS, one COLINFO per sized column, WINDOW2, then the cells and
    // EOF. Titles take row 0 and data rows start at 1.
    void write(Bytes &out, const PlannedSheet &p, bool first) {
        bof(out, 0x0010);
        const int cols = p.source ? int(p.source->columns.size()) : 0;
        Bytes dim;
        dim.u32(0);
        // The row bound is exclusive and includes the title row; a sheet without columns declares
        // no rows.
        dim.u32(cols > 0 ? quint32(p.rowCount + 1) : 0);
        dim.u16(0);
        dim.u16(quint16(cols));
        dim.u16(0);
        record(out, rDimensions, dim);
        for (int c = 0; c < cols; ++c) {
            const int width = p.source->columns[c].widthChars;
            if (width <= 0) continue;
            Bytes ci;
            ci.u16(quint16(c));
            ci.u16(quint16(c));
            // Width in 1/256 of a character, capped at 255 characters: 12 gives 3072.
            ci.u16(quint16(std::min(width, 255) * 256));
            ci.u16(xfDefault);
            ci.u16(0);
            ci.u16(0);
            record(out, rColInfo, ci);
        }
        Bytes w2;
        w2.u16(first ? 0x06B6 : 0x00B6); // grid, headers, zeros shown; the first sheet selected
        w2.u16(0);
        w2.u16(0);
        w2.u16(0x40);
        w2.u16(0);
        w2.u16(0);
        w2.u16(0);
        w2.u32(0);
        record(out, rWindow2, w2);

        for (int c = 0; c < cols; ++c)
            label(out, 0, c, xfTitle, p.source->columns[c].title);
        for (size_t r = 0; r < p.rowCount; ++r) {
            const QVariantList &row = p.source->rows[p.firstRow + r];
            // A row shorter than the columns leaves trailing cells empty, and values beyond the
            // columns are ignored.
            const int n = std::min(cols, int(row.size()));
            for (int c = 0; c < n; ++c)
                cell(out, quint16(r + 1), c, p.source->columns[c], row[c], p, r);
        }
        eof(out);
    }

private:
    void label(Bytes &out, quint16 row, int col, quint16 xf, const QString &text) {
        // Empty text writes no cell at all. The LABELSST body is row, column, format and string
        // index, 10 bytes.
        if (text.isEmpty()) return;
        out.u16(rLabelSST);
        out.u16(10);
        out.u16(row);
        out.u16(quint16(col));
        out.u16(xf);
        out.u32(m_sst.indexOf(text));
    }
    // The NUMBER body is row, column, format and the double, 14 bytes.
    void number(Bytes &out, quint16 row, int col, quint16 xf, double v) {
        out.u16(rNumber);
        out.u16(14);
        out.u16(row);
        out.u16(quint16(col));
        out.u16(xf);
        out.f64(v);
    }

    void cell(Bytes &out, quint16 row, int col, const XlsColumn &column, const QVariant &v,
              const PlannedSheet &p, size_t r) {
        // Null values leave the cell empty.
        if (!v.isValid() || v.isNull()) return;
        switch (v.typeId()) {
        case QMetaType::QString: {
            const QString text = v.toString();
            if (text.size() > kMaxCellText)
                throw Error(QStringLiteral("第%1行“%2”列的文字有%3个字符, 超过了单元格%4个字符的限制")
                                .arg(p.firstRow + r + 1)
                                .arg(column.title)
                                .arg(text.size())
                                .arg(kMaxCellText));
            label(out, row, col, xfDefault, text);
            return;
        }
        case QMetaType::QDate:
            date(out, row, col, v.toDate(), QTime(0, 0), false);
            return;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            // A date-time at midnight is written as a plain date.
            date(out, row, col, dt.date(), dt.time(), dt.time() != QTime(0, 0));
            return;
        }
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
        // bool becomes the number 0 or 1.
        case QMetaType::Bool: {
            double d = v.toDouble();
            if (!std::isfinite(d)) return; // no spreadsheet number stands for it
            quint16 xf = xfDefault;
            // A negative decimals keeps the default format and the unrounded value.
            if (column.decimals >= 0) {
                const int decimals = std::min(column.decimals, kMaxDecimals);
                d = roundTo(d, decimals);
                xf = m_numberXf.at(decimals);
            }
            number(out, row, col, xf, d);
            return;
        }
        default:
            // Any other type is written as its text.
            label(out, row, col, xfDefault, v.toString());
        }
    }

    void date(Bytes &out, quint16 row, int col, const QDate &d, const QTime &t, bool withTime) {
        if (!d.isValid()) return;
        // The existing comment names the choice; the text form also keeps the time when there is
        // one.
        if (d < kFirstFaithfulDate) { // kept as text rather than as a wrong day
            label(out, row, col, xfDefault,
                  withTime ? QDateTime(d, t).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                           : d.toString(QStringLiteral("yyyy-MM-dd")));
            return;
        }
        // Example: 2024-01-01 gives serial 45292, and a time of 12:00 adds 0.5.
        double serial = double(d.toJulianDay() - kSerialBase);
        if (withTime && t.isValid()) serial += t.msecsSinceStartOfDay() / 86400000.0;
        number(out, row, col, withTime ? xfDateTime : xfDate, serial);
    }

    SharedStrings &m_sst;
    const std::map<int, quint16> &m_numberXf;
};

// ---- workbook globals ------------------------------------------------------------------------------

void font(Bytes &out, bool bold) {
    Bytes b;
    // The size is in twentieths of a point.
    b.u16(200); // 10 pt
    b.u16(0);
    b.u16(0x7FFF); // automatic colour
    b.u16(bold ? 700 : 400);
    b.u16(0);
    b.u8(0);
    b.u8(0);
    b.u8(1); // default character set
    b.u8(0);
    unicodeString(b, QStringLiteral("Arial"), true);
    record(out, rFont, b);
}

// The formats here use only font 0 (for normal cells) and font 5 (for titles).
void xf(Bytes &out, quint16 fontIndex, quint16 formatIndex, bool style) {
    Bytes b;
    b.u16(fontIndex);
    b.u16(formatIndex);
    b.u16(style ? 0xFFF5 : 0x0001); // locked; style formats have no parent
    b.u8(0x20);                     // general alignment, bottom
    b.u8(0);
    b.u8(0);
    b.u8(style ? 0xF4 : 0xF8);
    b.u32(0);
    b.u32(0);
    b.u16(0x20C0); // automatic pattern colours
    record(out, rXF, b);
}

void formatRecord(Bytes &out, quint16 index, const QString &code) {
    Bytes b;
    b.u16(index);
    unicodeString(b, code, false);
    record(out, rFormat, b);
}

} // namespace

QByteArray XlsWorkbookBytes(const QList<XlsSheet> &sheets) {
    const QList<PlannedSheet> plan = planSheets(sheets);

    // One number format per number of decimals in use.
    std::map<int, quint16> numberXf;
    // std::map orders by decimals, so decimals {2, 0} get formats 0→19 and 2→20 and number-format
    // codes 166 and 167.
    for (const XlsSheet &s : sheets)
        for (const XlsColumn &c : s.columns)
            if (c.decimals >= 0) numberXf.emplace(std::min(c.decimals, kMaxDecimals), 0);
    quint16 nextXf = xfFirstNumber;
    for (auto &[decimals, index] : numberXf)
        index = nextXf++;

    // Cells first: they fill the shared string table that the globals hold.
    SharedStrings sst;
    // The sheets must be written before the globals, since sst.write needs every string the cells
    // added.
    SheetWriter writer(sst, numberXf);
    std::vector<Bytes> sheetStreams(plan.size());
    for (qsizetype i = 0; i < plan.size(); ++i)
        writer.write(sheetStreams[i], plan[i], i == 0);

    Bytes g;
    bof(g, 0x0005);
    {
        Bytes b;
        b.u16(1200); // UTF-16
        record(g, rCodePage, b);
    }
    {
        Bytes b;
        for (quint16 v : {0x01E0, 0x005A, 0x3FCF, 0x2A4E, 0x0038, 0, 0, 1, 0x0258})
            b.u16(v);
        record(g, rWindow1, b);
    }
    {
        Bytes b;
        b.u16(0); // 1900 date system
        record(g, rDateMode, b);
    }
    for (int i = 0; i < 4; ++i)
        font(g, false); // fonts 0-3 (there is no font 4)
    font(g, true);      // font 5: titles
    constexpr quint16 kFmtDate = 164, kFmtDateTime = 165, kFmtFirstNumber = 166;
    formatRecord(g, kFmtDate, QStringLiteral("yyyy-mm-dd"));
    formatRecord(g, kFmtDateTime, QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    for (const auto &[decimals, index] : numberXf)
        formatRecord(g, quint16(kFmtFirstNumber + index - xfFirstNumber), numberFormat(decimals));
    // These calls must run in this order to match FixedXf: 15 style formats, then default 15,
    // title 16, date 17, date-time 18, then numbers from 19.
    for (int i = 0; i < 15; ++i)
        xf(g, 0, 0, true);
    xf(g, 0, 0, false);
    xf(g, 5, 0, false);
    xf(g, 0, kFmtDate, false);
    xf(g, 0, kFmtDateTime, false);
    for (const auto &[decimals, index] : numberXf)
        xf(g, 0, quint16(kFmtFirstNumber + index - xfFirstNumber), false);
    {
        Bytes b;
        b.u16(0x8000); // built-in style "Normal" on format 0
        b.u8(0);
        b.u8(0xFF);
        record(g, rStyle, b);
    }
    std::vector<qsizetype> sheetOffsetAt;
    for (const PlannedSheet &p : plan) {
        Bytes b;
        b.u32(0); // stream position of the sheet, filled in below
        b.u8(0);
        b.u8(0);
        unicodeString(b, p.name, true);
        // Records the position of the offset field, 4 bytes past the record header, to be patched
        // once the globals' size is known.
        sheetOffsetAt.push_back(g.size() + 4);
        record(g, rBoundSheet, b);
    }
    sst.write(g);
    eof(g);

    // The sheets follow the globals in plan order, so each offset is the size of the globals plus
    // that of the sheets before it.
    qsizetype pos = g.size();
    for (size_t i = 0; i < sheetStreams.size(); ++i) {
        g.put32(sheetOffsetAt[i], quint32(pos));
        pos += sheetStreams[i].size();
    }
    // Sheet positions are stored in 32 bits.
    if (pos > qsizetype(0xFFFFFFF0)) throw Error(QStringLiteral("工作簿太大, 无法写成Excel文件"));
    QByteArray stream = std::move(g.data);
    stream.reserve(pos);
    for (Bytes &s : sheetStreams) {
        stream.append(s.data);
        s.data.clear();
    }
    return CompoundFileWithStream(QStringLiteral("Workbook"), std::move(stream));
}

void WriteXlsWorkbook(const QString &path, const QList<XlsSheet> &sheets) {
    // The whole workbook is built before the file is opened. QSaveFile replaces path only on
    // commit, so an error leaves any existing file as it was.
    const QByteArray bytes = XlsWorkbookBytes(sheets);
    QSaveFile file(path);
    // Not creatable (no such directory, no right to write there) or not written to the end.
    // Rows of guests: the owner's and the group's only, whatever the umask.
    if (!file.open(QIODevice::WriteOnly) || !RestrictToPrivate(file, path))
        throw FileError(FileError::Kind::Create,
                        QStringLiteral("无法写入文件“%1”: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(FileError::Kind::Write,
                        QStringLiteral("无法写入文件“%1”: %2").arg(path, file.errorString()));
}

} // namespace lumvard::platform
