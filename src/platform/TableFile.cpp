/*
 * Saves and loads a table, meaning its column definitions and rows of values, in two forms. The
 * binary form is little-endian, with a header, the counts, the cells and a trailing CRC-32. The
 * XML form holds one element per column and per row. TableFileFromQuery copies an open query into
 * TableFileData. TableFileBytes and WriteTableFile pick the form by the path's extension, and
 * TableFileFromBytes and ReadTableFile pick the parser from the leading bytes. Both writers pass
 * every cell through normalised, so each value is written as its column's type. Both readers check
 * counts, tags and types, and throw a read FileError on any mismatch.
 */
#include "platform/TableFile.h"

#include "foundation/Errors.h"
#include "foundation/PrivateFile.h"
#include "platform/Query.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstring>
#include <zlib.h>

namespace lumvard::platform {
namespace {

// ---- binary form -----------------------------------------------------------------------------------

constexpr char kMagic[8] = {'L', 'V', 'X', 'A', '1', '\r', '\n', '\x1A'};
// Written into both forms; both readers refuse any other value.
constexpr quint32 kVersion = 1;
// ReadTableFile checks this limit before reading a file into memory.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;
const QString kXmlRoot = QStringLiteral("lumvard-table");

// Every format problem becomes a read-kind FileError carrying its reason.
FileError corrupt(const QString &why) {
    return FileError(FileError::Kind::Read, QStringLiteral("表文件已损坏或不是表文件: %1").arg(why));
}

// These codes are written into the binary form; typeFromCode and typeName index their tables by
// them, so the three must keep the same order.
quint8 typeCode(ColumnType t) {
    switch (t) {
    case ColumnType::Text:
        return 0;
    case ColumnType::Float:
        return 1;
    case ColumnType::Integer:
        return 2;
    case ColumnType::DateTime:
        return 3;
    case ColumnType::Memo:
        return 4;
    }
    return 0;
}

// Codes from 5 upward are refused instead of indexing past the table.
bool typeFromCode(quint8 code, ColumnType *t) {
    static const ColumnType types[] = {ColumnType::Text, ColumnType::Float, ColumnType::Integer,
                                       ColumnType::DateTime, ColumnType::Memo};
    if (code >= std::size(types)) return false;
    *t = types[code];
    return true;
}

QString typeName(ColumnType t) {
    static const char *const names[] = {"text", "float", "integer", "datetime", "memo"};
    return QString::fromLatin1(names[typeCode(t)]);
}

// Tries each of the five codes through typeName; the match is exact and case-sensitive.
bool typeFromName(QStringView name, ColumnType *t) {
    for (quint8 c = 0; c < 5; ++c) {
        ColumnType candidate;
        typeFromCode(c, &candidate);
        if (name == typeName(candidate)) {
            *t = candidate;
            return true;
        }
    }
    return false;
}

// The value as the column's type keeps it; null stays null. Throws when it does not convert.
QVariant normalised(const QVariant &v, const TableFileColumn &column, size_t row) {
    // Null and invalid values both come back invalid, which both writers store as null.
    if (!v.isValid() || v.isNull()) return {};
    bool ok = true;
    QVariant out;
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        out = v.toString();
        break;
    case ColumnType::Float:
        out = v.toDouble(&ok);
        break;
    case ColumnType::Integer:
        out = v.toLongLong(&ok);
        break;
    case ColumnType::DateTime: {
        const QDateTime dt =
            v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
        ok = dt.isValid();
        out = dt;
        break;
    }
    }
    // The row number in the message counts from 1.
    if (!ok)
        throw ConversionError(QStringLiteral("第%1行“%2”列的值“%3”不是%4类型")
                                  .arg(row + 1)
                                  .arg(column.name, v.toString(), typeName(column.type)));
    return out;
}

struct Writer {
    QByteArray out;
    void u8(quint8 v) { out.append(char(v)); }
    // Low byte first; u64 writes its low half first.
    void u32(quint32 v) {
        for (int i = 0; i < 4; ++i)
            u8(quint8(v >> (8 * i)));
    }
    void u64(quint64 v) {
        u32(quint32(v));
        u32(quint32(v >> 32));
    }
    // UTF-16 code units as they are: every QString comes back exactly, lone surrogates included.
    void text(const QString &s) {
        // The length counts UTF-16 code units, not bytes: "Ab" becomes 02 00 00 00 41 00 62 00.
        u32(quint32(s.size()));
        for (QChar c : s) {
            u8(quint8(c.unicode()));
            u8(quint8(c.unicode() >> 8));
        }
    }
};

// in must outlive the reader; end limits every read, so the trailing CRC is never taken as data.
struct Reader {
    const QByteArray &in;
    qsizetype pos = 0;
    qsizetype end;
    qsizetype left() const { return end - pos; }
    // Throws on a negative count or one larger than what is left before end.
    void need(qsizetype n) const {
        if (n < 0 || left() < n) throw corrupt(QStringLiteral("文件不完整"));
    }
    quint8 u8() {
        need(1);
        return quint8(in[pos++]);
    }
    quint32 u32() {
        need(4);
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v |= quint32(quint8(in[pos + i])) << (8 * i);
        pos += 4;
        return v;
    }
    quint64 u64() {
        const quint64 lo = u32();
        return lo | quint64(u32()) << 32;
    }
    QString text() {
        const quint32 n = u32();
        // The whole text must fit before the string is allocated, so a forged length cannot make
        // it allocate more than the file holds.
        need(2 * qsizetype(n));
        QString s(qsizetype(n), Qt::Uninitialized);
        for (quint32 i = 0; i < n; ++i)
            s[i] = QChar(char16_t(quint8(in[pos + 2 * i]) | quint8(in[pos + 2 * i + 1]) << 8));
        pos += 2 * qsizetype(n);
        return s;
    }
};

quint32 crcOf(const char *data, qsizetype n) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (n > 0) {
        // zlib takes uInt lengths, so larger buffers are fed in pieces of at most 1 << 30 bytes.
        const uInt chunk = uInt(std::min<qsizetype>(n, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(data), chunk);
        data += chunk;
        n -= chunk;
    }
    return quint32(crc);
}

// Callers pass a value already normalised and not null.
void writeValue(Writer &w, const QVariant &v, ColumnType type) {
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        w.text(v.toString());
        break;
    case ColumnType::Float: {
        const double d = v.toDouble();
        quint64 bits;
        // Raw IEEE bits, so NaN, the infinities and -0 come back exactly.
        std::memcpy(&bits, &d, sizeof bits);
        w.u64(bits);
        break;
    }
    case ColumnType::Integer:
        w.u64(quint64(v.toLongLong()));
        break;
    case ColumnType::DateTime: {
        const QDateTime dt = v.toDateTime();
        // The Julian day as u64 and the milliseconds of the day as u32: 12 bytes, and no time zone
        // is kept.
        w.u64(quint64(dt.date().toJulianDay()));
        w.u32(quint32(dt.time().msecsSinceStartOfDay()));
        break;
    }
    }
}

QDateTime dateTimeOf(qint64 julianDay, qint64 msecs) {
    const QDate d = QDate::fromJulianDay(julianDay);
    // An invalid day, or milliseconds outside 0 to 86399999, gives an invalid QDateTime, which the
    // caller rejects.
    if (!d.isValid() || msecs < 0 || msecs >= 86400000) return {};
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

QVariant readValue(Reader &r, ColumnType type) {
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return r.text();
    case ColumnType::Float: {
        const quint64 bits = r.u64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    case ColumnType::Integer:
        // Casting the stored bits back to qint64 restores negative values.
        return qint64(r.u64());
    case ColumnType::DateTime: {
        const qint64 day = qint64(r.u64());
        const QDateTime dt = dateTimeOf(day, r.u32());
        if (!dt.isValid()) throw corrupt(QStringLiteral("日期无效"));
        return dt;
    }
    }
    return {};
}

QByteArray binaryBytes(const TableFileData &data) {
    Writer w;
    // Layout: header, version, column count, row count; per column its type byte, width and name;
    // per cell a presence byte and its value; then the CRC of all earlier bytes.
    w.out.append(kMagic, sizeof kMagic);
    w.u32(kVersion);
    w.u32(quint32(data.columns.size()));
    w.u32(quint32(data.rows.size()));
    for (const TableFileColumn &c : data.columns) {
        w.u8(typeCode(c.type));
        // A negative width is written as 0.
        w.u32(quint32(std::max(0, c.width)));
        w.text(c.name);
    }
    for (size_t r = 0; r < data.rows.size(); ++r) {
        const QVariantList &row = data.rows[r];
        for (qsizetype c = 0; c < data.columns.size(); ++c) {
            // A short row is padded with nulls; values beyond the column count are not written.
            const QVariant v = normalised(c < row.size() ? row[c] : QVariant(), data.columns[c], r);
            w.u8(v.isValid() ? 1 : 0);
            if (v.isValid()) writeValue(w, v, data.columns[c].type);
        }
    }
    w.u32(crcOf(w.out.constData(), w.out.size()));
    return w.out;
}

TableFileData binaryData(const QByteArray &bytes) {
    // Header bytes, then the version and the two counts (12 bytes) and the CRC (4 bytes): no valid
    // file is shorter.
    constexpr qsizetype kFixed = sizeof kMagic + 12 + 4;
    if (bytes.size() < kFixed) throw corrupt(QStringLiteral("文件不完整"));
    // The CRC is checked against every byte before it, before any field is parsed.
    Reader crc{bytes, bytes.size() - 4, bytes.size()};
    if (crc.u32() != crcOf(bytes.constData(), bytes.size() - 4))
        throw corrupt(QStringLiteral("校验和不符 (文件不完整或被改动)"));
    Reader r{bytes, sizeof kMagic, bytes.size() - 4};
    if (const quint32 version = r.u32(); version != kVersion)
        throw corrupt(QStringLiteral("不支持的版本 %1").arg(version));
    const quint32 columns = r.u32();
    const quint32 rows = r.u32();
    // Lengths are checked against what is left before anything is reserved for them.
    constexpr qsizetype kMinColumnBytes = 9;
    if (qsizetype(columns) > r.left() / kMinColumnBytes || (columns == 0 && rows != 0) ||
        (columns && qsizetype(rows) > r.left() / qsizetype(columns)))
        throw corrupt(QStringLiteral("长度无效"));
    TableFileData data;
    for (quint32 c = 0; c < columns; ++c) {
        TableFileColumn column;
        if (!typeFromCode(r.u8(), &column.type)) throw corrupt(QStringLiteral("列类型无效"));
        const quint32 width = r.u32();
        // The width must fit in an int.
        if (width > quint32(std::numeric_limits<int>::max())) throw corrupt(QStringLiteral("列宽无效"));
        column.width = int(width);
        column.name = r.text();
        data.columns.append(column);
    }
    data.rows.reserve(rows);
    for (quint32 i = 0; i < rows; ++i) {
        QVariantList row;
        row.reserve(columns);
        for (const TableFileColumn &c : std::as_const(data.columns)) {
            const quint8 tag = r.u8();
            // Tag 0 is null and 1 is a value; anything else is refused.
            if (tag > 1) throw corrupt(QStringLiteral("单元格标记无效"));
            row.append(tag ? readValue(r, c.type) : QVariant());
        }
        data.rows.push_back(std::move(row));
    }
    // Every byte before the CRC must have been used.
    if (r.left() != 0) throw corrupt(QStringLiteral("文件末尾有多余的数据"));
    return data;
}

// ---- XML form --------------------------------------------------------------------------------------

// Characters an XML text node cannot carry as they are (control characters, lone surrogates) or that
// a reader would change (a carriage return becomes a line feed).
bool needsEncoding(const QString &s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        // Tab and line feed pass as they are; carriage return and other control characters need
        // encoding.
        if (c < 0x20 && c != u'\t' && c != u'\n') return true;
        // These two code points are not allowed in XML text.
        if (c == 0xFFFE || c == 0xFFFF) return true;
        // A valid surrogate pair is passed over as one character; a lone half needs encoding.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= s.size() || !QChar::isLowSurrogate(s[i + 1].unicode())) return true;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return true;
        }
    }
    return false;
}

QString xmlText(const QVariant &v, ColumnType type) {
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return v.toString();
    case ColumnType::Float:
        // The shortest digits that read back as the same double.
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case ColumnType::Integer:
        return QString::number(v.toLongLong());
    case ColumnType::DateTime: {
        const QDateTime dt = v.toDateTime();
        // Millisecond precision with a 'T' between date and time; no time zone is written.
        return dt.date().toString(Qt::ISODate) + u'T' + dt.time().toString(QStringLiteral("HH:mm:ss.zzz"));
    }
    }
    return {};
}

QVariant xmlValue(const QString &text, ColumnType type) {
    bool ok = true;
    QVariant v;
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return text;
    case ColumnType::Float:
        v = text.toDouble(&ok);
        break;
    case ColumnType::Integer:
        v = text.toLongLong(&ok);
        break;
    case ColumnType::DateTime: {
        // Split at the first 'T'; a missing or leading 'T' fails the t > 0 test below.
        const qsizetype t = text.indexOf(u'T');
        const QDate d = QDate::fromString(text.left(t), Qt::ISODate);
        const QTime time = QTime::fromString(text.mid(t + 1), QStringLiteral("HH:mm:ss.zzz"));
        ok = t > 0 && d.isValid() && time.isValid();
        v = QDateTime(d, time);
        break;
    }
    }
    if (!ok) throw corrupt(QStringLiteral("值“%1”不是%2类型").arg(text.left(40), typeName(type)));
    return v;
}

// The root element has a version attribute, then one empty column element per column with name,
// type and width. Each row then holds one v or null element per column.
QByteArray xmlBytes(const TableFileData &data) {
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement(kXmlRoot);
    x.writeAttribute(QStringLiteral("version"), QString::number(kVersion));
    for (const TableFileColumn &c : data.columns) {
        x.writeEmptyElement(QStringLiteral("column"));
        x.writeAttribute(QStringLiteral("name"), c.name);
        x.writeAttribute(QStringLiteral("type"), typeName(c.type));
        x.writeAttribute(QStringLiteral("width"), QString::number(std::max(0, c.width)));
    }
    for (size_t r = 0; r < data.rows.size(); ++r) {
        const QVariantList &row = data.rows[r];
        x.writeStartElement(QStringLiteral("row"));
        for (qsizetype c = 0; c < data.columns.size(); ++c) {
            const QVariant v = normalised(c < row.size() ? row[c] : QVariant(), data.columns[c], r);
            if (!v.isValid()) {
                x.writeEmptyElement(QStringLiteral("null"));
                continue;
            }
            const QString text = xmlText(v, data.columns[c].type);
            x.writeStartElement(QStringLiteral("v"));
            if (needsEncoding(text)) {
                // The raw UTF-16 bytes in memory order, as base64; xmlData reads them back in the
                // same order.
                x.writeAttribute(QStringLiteral("utf16"), QStringLiteral("base64"));
                x.writeCharacters(QString::fromLatin1(
                    QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2).toBase64()));
            } else {
                x.writeCharacters(text);
            }
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndDocument();
    return out;
}

TableFileData xmlData(const QByteArray &bytes) {
    QXmlStreamReader x(bytes);
    TableFileData data;
    // Adds the reader's current line number to the reason.
    auto fail = [&](const QString &why) -> FileError {
        return corrupt(QStringLiteral("%1 (第%2行)").arg(why).arg(x.lineNumber()));
    };
    // The first element must be the root, and its version attribute must equal kVersion as text.
    if (!x.readNextStartElement() || x.name() != kXmlRoot) throw fail(QStringLiteral("不是表文件"));
    if (x.attributes().value(QStringLiteral("version")) != QString::number(kVersion))
        throw fail(QStringLiteral("不支持的版本"));
    while (x.readNextStartElement()) {
        if (x.name() == QLatin1String("column")) {
            // All columns must come before the first row, because values are typed by their
            // position.
            if (!data.rows.empty()) throw fail(QStringLiteral("列定义出现在数据行之后"));
            const QXmlStreamAttributes a = x.attributes();
            TableFileColumn c;
            c.name = a.value(QStringLiteral("name")).toString();
            const bool typeOk = typeFromName(a.value(QStringLiteral("type")), &c.type);
            bool widthOk = false;
            c.width = a.value(QStringLiteral("width")).toInt(&widthOk);
            if (!typeOk || !widthOk || c.width < 0) throw fail(QStringLiteral("列定义无效"));
            data.columns.append(c);
            // Skips to the element's end, so anything inside a column element is ignored.
            x.skipCurrentElement();
        } else if (x.name() == QLatin1String("row")) {
            QVariantList row;
            while (x.readNextStartElement()) {
                // A value past the last column is refused.
                if (row.size() >= data.columns.size()) throw fail(QStringLiteral("数据行的值多于列"));
                const ColumnType type = data.columns[row.size()].type;
                if (x.name() == QLatin1String("null")) {
                    row.append(QVariant());
                    x.skipCurrentElement();
                } else if (x.name() == QLatin1String("v")) {
                    const bool encoded =
                        x.attributes().value(QStringLiteral("utf16")) == QLatin1String("base64");
                    // A nested element makes this an XML error; breaking out lets the check after
                    // the loop report it.
                    QString text = x.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                    if (x.hasError()) break;
                    if (encoded) {
                        const auto decoded = QByteArray::fromBase64Encoding(
                            text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                        // An odd byte count cannot be UTF-16.
                        if (!decoded || decoded.decoded.size() % 2)
                            throw fail(QStringLiteral("编码的文字无效"));
                        text = QString(reinterpret_cast<const QChar *>(decoded.decoded.constData()),
                                       decoded.decoded.size() / 2);
                    }
                    row.append(xmlValue(text, type));
                } else {
                    throw fail(QStringLiteral("未知的元素“%1”").arg(x.name().toString()));
                }
            }
            if (x.hasError()) break;
            // Each row must give a value or null for every column.
            if (row.size() != data.columns.size()) throw fail(QStringLiteral("数据行的值少于列"));
            data.rows.push_back(std::move(row));
        } else {
            throw fail(QStringLiteral("未知的元素“%1”").arg(x.name().toString()));
        }
    }
    // After the root closes, any further start element counts as content after the root.
    if (!x.hasError()) { // nothing may follow the root element
        while (!x.atEnd() && x.readNext() != QXmlStreamReader::StartElement) {
        }
    }
    if (x.hasError()) throw fail(x.errorString());
    if (x.tokenType() == QXmlStreamReader::StartElement) throw fail(QStringLiteral("根元素之后还有内容"));
    return data;
}

} // namespace

TableFileData TableFileFromQuery(const Query &query, const QStringList &leftOut) {
    // Only an active query can be copied.
    if (!query.isActive()) throw Error(QStringLiteral("数据集没有打开"));
    TableFileData data;
    QList<int> fields; // of the query, in the order of the file's columns
    for (int f = 0; f < query.fieldCount(); ++f) {
        // Field names in leftOut are matched without regard to case.
        if (leftOut.contains(query.fieldName(f), Qt::CaseInsensitive)) continue;
        const ColumnInfo info = query.columnInfo(f);
        // Only Text columns keep their width; all other types get 0.
        data.columns.append({query.fieldName(f), info.type, info.type == ColumnType::Text ? info.width : 0});
        fields << f;
    }
    const int columns = int(fields.size());
    const int rows = query.recordCount();
    data.rows.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(normalised(query.value(r, fields[c]), data.columns[c], size_t(r)));
        data.rows.push_back(std::move(row));
    }
    return data;
}

QByteArray TableFileBytes(const TableFileData &data, bool xml) {
    return xml ? xmlBytes(data) : binaryBytes(data);
}

TableFileData TableFileFromBytes(const QByteArray &bytes) {
    // The exact header selects the binary form; otherwise a '<' after leading whitespace selects
    // XML.
    if (bytes.startsWith(QByteArray(kMagic, sizeof kMagic))) return binaryData(bytes);
    if (bytes.trimmed().startsWith('<')) return xmlData(bytes);
    throw corrupt(QStringLiteral("不认识的文件格式"));
}

void WriteTableFile(const QString &path, const TableFileData &data) {
    // A path ending in .xml, in any case, gets the XML form; every other path gets the binary
    // form.
    const QByteArray bytes = TableFileBytes(data, path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive));
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier file
    // unchanged.
    QSaveFile file(path);
    // Rows of guests: the owner's and the group's only, whatever the umask.
    if (!file.open(QIODevice::WriteOnly) || !RestrictToPrivate(file, path) ||
        file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(FileError::Kind::Write,
                        QStringLiteral("无法写入文件“%1”: %2").arg(path, file.errorString()));
}

TableFileData ReadTableFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(FileError::Kind::Open,
                        QStringLiteral("无法读取文件“%1”: %2").arg(path, file.errorString()));
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > kMaxFileBytes) throw Error(QStringLiteral("文件“%1”太大, 不是表文件").arg(path));
    const QByteArray bytes = file.readAll();
    // readAll does not throw, so a read failure is caught here through error().
    if (file.error() != QFileDevice::NoError)
        throw FileError(FileError::Kind::Read,
                        QStringLiteral("无法读取文件“%1”: %2").arg(path, file.errorString()));
    return TableFileFromBytes(bytes);
}

} // namespace lumvard::platform
