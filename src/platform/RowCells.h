#pragma once
// How the row cache packs the values of a row: the cells one after the other, each a tag byte and its
// payload, so that a row costs about as much memory as its text on the wire. Used by the dataset only.
#include "platform/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QVariant>
#include <cmath>
#include <cstring>
#include <string>

namespace lumvard::platform::cells {

// Cells of a cached row are packed one after the other, each a tag byte and its payload, so that a
// row costs about as much memory as its text on the wire.
enum CellTag : quint8 {
    TagNull = 0,
    TagText = 1,     // varint byte count + UTF-8
    TagDouble = 2,   // 8 bytes
    TagWhole = 3,    // a double holding a whole number: zig-zag varint
    TagInteger = 4,  // zig-zag varint
    TagDateTime = 5, // varint seconds since 0001-01-01 (local wall clock)
};

inline void putVarint(std::string &out, quint64 v) {
    while (v >= 0x80) {
        out.push_back(char(quint8(v) | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

inline quint64 getVarint(const char *&p) {
    quint64 v = 0;
    int shift = 0;
    for (;;) {
        const quint8 b = quint8(*p++);
        v |= quint64(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
        shift += 7;
    }
}

inline quint64 zigzag(qint64 v) {
    return (quint64(v) << 1) ^ quint64(v >> 63);
}
inline qint64 unzigzag(quint64 v) {
    return qint64(v >> 1) ^ -qint64(v & 1);
}

inline const qint64 kEpochDay = QDate(1, 1, 1).toJulianDay();

inline void putText(std::string &out, const char *utf8, qsizetype size) {
    out.push_back(char(TagText));
    putVarint(out, quint64(size));
    out.append(utf8, size_t(size));
}

inline void putDouble(std::string &out, double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15 && !(v == 0 && std::signbit(v))) {
        out.push_back(char(TagWhole));
        putVarint(out, zigzag(qint64(v)));
        return;
    }
    out.push_back(char(TagDouble));
    char b[8];
    std::memcpy(b, &v, 8);
    out.append(b, 8);
}

inline void putInteger(std::string &out, qint64 v) {
    out.push_back(char(TagInteger));
    putVarint(out, zigzag(v));
}

inline void putDateTime(std::string &out, const QDateTime &dt) {
    out.push_back(char(TagDateTime));
    const qint64 secs =
        (dt.date().toJulianDay() - kEpochDay) * 86400 + dt.time().msecsSinceStartOfDay() / 1000;
    putVarint(out, quint64(secs));
}

inline void putDateTimeSecs(std::string &out, qint64 secs) {
    out.push_back(char(TagDateTime));
    putVarint(out, quint64(secs));
}

// Stores a value as the column's type wants it; values that do not fit the type keep their own form.
void putCell(std::string &out, const QVariant &v, ColumnType type, bool native);
void skipCell(const char *&p);
// The value of the cell at p; a null comes back as a null of the column's type.
QVariant readCell(const char *p, ColumnType type);
const char *cellAt(const std::string &data, int column);
// The cell as it is bound for writing: date-times as 'yyyy-MM-dd hh:mm:ss' text, built without
// QDateTime (whose local-time conversions cost more than the statement).
QVariant storageCell(const char *p);
// Seconds since 0001-01-01 as 'yyyy-MM-dd hh:mm:ss' in buf (at least 32 bytes); its length.
int dateTimeText(qint64 secs, char *buf);
// 'yyyy-MM-dd[ hh:mm:ss[.fff]]' as the engines hand it back, without building a QDateTime.
bool parseDateTimeText(const char *p, size_t n, qint64 *secs);
// A whole text (NUL-terminated after its n bytes) as the number strtod reads in it, bit for bit, found
// without strtod for the plain decimals the engines hand back; false when the text is no number.
bool parseNumberText(const char *p, size_t n, double *value);

} // namespace lumvard::platform::cells
