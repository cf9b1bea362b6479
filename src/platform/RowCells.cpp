/*
 * Packs and unpacks the cells of a cached row, and converts engine text to numbers and seconds
 * without building QDateTime objects. putCell picks a tag from the column's declared type and
 * falls back to the value's own meta-type. readCell and storageCell turn one cell back into a
 * QVariant. Cells vary in length and a row has no index, so skipCell and cellAt reach a column by
 * walking every cell before it. parseDateTimeText, parseNumberText and dateTimeText convert
 * between text and seconds or doubles, using strtod only when the fast decimal path cannot take
 * the text.
 */
#include "platform/RowCells.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace lumvard::platform::cells {

namespace {

// Reads exactly n decimal digits, so "07" gives 7; any non-digit gives -1, which callers treat as
// invalid.
inline int digits(const char *p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

} // namespace

void putCell(std::string &out, const QVariant &v, ColumnType type, bool native) {
    // Invalid and null values both become a single TagNull byte with no payload.
    if (!v.isValid() || v.isNull()) {
        out.push_back(char(TagNull));
        return;
    }
    const int id = v.metaType().id();
    // On a failed conversion the break falls to the meta-type switch below, so "abc" in an Integer
    // column is stored as text.
    if (!native) {
        switch (type) {
        case ColumnType::DateTime: {
            const QDateTime dt = Connection::dateTimeFromStorage(v);
            if (dt.isValid()) {
                putDateTime(out, dt);
                return;
            }
            break;
        }
        case ColumnType::Float: {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok) {
                putDouble(out, d);
                return;
            }
            break;
        }
        case ColumnType::Integer: {
            bool ok = false;
            const qlonglong i = v.toLongLong(&ok);
            if (ok) {
                putInteger(out, i);
                return;
            }
            break;
        }
        // Text and Memo are always stored as text, with no fallback.
        case ColumnType::Text:
        case ColumnType::Memo: {
            const QByteArray u = v.toString().toUtf8();
            putText(out, u.constData(), u.size());
            return;
        }
        }
    }
    switch (id) {
    case QMetaType::Double:
    case QMetaType::Float:
        putDouble(out, v.toDouble());
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    // A bool is stored as the integer 0 or 1.
    case QMetaType::Bool:
        putInteger(out, v.toLongLong());
        return;
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const QDateTime dt = Connection::dateTimeFromStorage(v);
        if (dt.isValid()) {
            putDateTime(out, dt);
            return;
        }
        break;
    }
    default:
        break;
    }
    // Any other type, and a date that did not convert, is kept as its string form in UTF-8.
    const QByteArray u = v.toString().toUtf8();
    putText(out, u.constData(), u.size());
}

void skipCell(const char *&p) {
    // The tag byte is consumed first; the payload length then depends on the tag.
    switch (quint8(*p++)) {
    case TagNull:
        return;
    case TagText: {
        const quint64 n = getVarint(p);
        p += n;
        return;
    }
    case TagDouble:
        p += 8;
        return;
    // TagWhole, TagInteger and TagDateTime each carry one varint.
    default:
        getVarint(p);
        return;
    }
}

QVariant readCell(const char *p, ColumnType type) {
    switch (quint8(*p++)) {
    case TagNull:
        // A null comes back typed by the column, so the fields still know its type; Text and Memo
        // take the QString default.
        switch (type) {
        case ColumnType::Float:
            return QVariant(QMetaType::fromType<double>());
        case ColumnType::Integer:
            return QVariant(QMetaType::fromType<int>());
        case ColumnType::DateTime:
            return QVariant(QMetaType::fromType<QDateTime>());
        default:
            return QVariant(QMetaType::fromType<QString>());
        }
    case TagText: {
        const quint64 n = getVarint(p);
        return QString::fromUtf8(p, qsizetype(n));
    }
    case TagDouble: {
        double d;
        std::memcpy(&d, p, 8);
        return d;
    }
    // putDouble writes whole doubles this way, so they are read back as double: 3.0 is stored as
    // the zig-zag varint 6 and returns 3.0.
    case TagWhole:
        return double(unzigzag(getVarint(p)));
    case TagInteger: {
        const qint64 v = unzigzag(getVarint(p));
        // A value that fits int comes back as int; 5000000000 comes back as qlonglong.
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) return int(v);
        return qlonglong(v);
    }
    case TagDateTime: {
        const qint64 secs = qint64(getVarint(p));
        // Splits the seconds into whole days and seconds of the day: 90061 gives day 1 after the
        // epoch day and 3661 s, which is 01:01:01.
        return QDateTime(QDate::fromJulianDay(kEpochDay + secs / 86400),
                         QTime::fromMSecsSinceStartOfDay(int(secs % 86400) * 1000));
    }
    }
    // A tag above TagDateTime yields an invalid QVariant.
    return {};
}

// Cost grows with column, because every earlier cell must be skipped; column must lie within the
// row.
const char *cellAt(const std::string &data, int column) {
    const char *p = data.data();
    for (int i = 0; i < column; ++i)
        skipCell(p);
    return p;
}

bool parseDateTimeText(const char *p, size_t n, qint64 *secs) {
    // The date needs at least 10 characters, with dashes at offsets 4 and 7.
    if (n < 10 || p[4] != '-' || p[7] != '-') return false;
    const int y = digits(p, 4), mo = digits(p + 5, 2), d = digits(p + 8, 2);
    // y < 1 rejects year 0 and non-digits; mo and d below 0 mean non-digits; QDate::isValid
    // rejects a month of 13 or a day past the month's end.
    if (y < 1 || mo < 0 || d < 0 || !QDate::isValid(y, mo, d)) return false;
    int h = 0, mi = 0, se = 0;
    // A time part needs the full 19 characters, with a space or 'T' at offset 10. Anything after
    // the seconds must start with '.'; those digits are not read, so only whole seconds are kept.
    if (n > 10) {
        if (n < 19 || (p[10] != ' ' && p[10] != 'T') || p[13] != ':' || p[16] != ':' ||
            (n > 19 && p[19] != '.'))
            return false;
        h = digits(p + 11, 2), mi = digits(p + 14, 2), se = digits(p + 17, 2);
        if (h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 59) return false;
    }
    *secs = (QDate(y, mo, d).toJulianDay() - kEpochDay) * 86400 + h * 3600 + mi * 60 + se;
    return true;
}

bool parseNumberText(const char *p, size_t n, double *value) {
    // A decimal of at most 15 digits is m / 10^f with m < 2^53 and f <= 15, both exact doubles, and
    // IEEE division rounds correctly: the very double strtod finds. Anything else (an exponent, more
    // digits, spaces, "NaN") goes to strtod.
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char *s = p, *const end = p + n;
    const bool negative = s < end && *s == '-';
    if (s < end && (*s == '-' || *s == '+')) ++s;
    quint64 m = 0; // wraps harmlessly past 19 digits: such a text is not taken here
    const char *const whole = s;
    // Subtracting '0' and comparing unsigned tests for a digit in one step, because any other
    // character wraps to a large value.
    while (s < end && unsigned(*s - '0') < 10)
        m = m * 10 + unsigned(*s++ - '0');
    ptrdiff_t digitCount = s - whole, fractionDigits = 0;
    if (s < end && *s == '.') {
        const char *const fraction = ++s;
        while (s < end && unsigned(*s - '0') < 10)
            m = m * 10 + unsigned(*s++ - '0');
        fractionDigits = s - fraction;
        digitCount += fractionDigits;
    }
    // Fast path only when the whole text was consumed and it holds 1 to 15 digits: "-12.50" gives
    // m = 1250 and f = 2, so 1250 / 100 = 12.5, negated.
    if (s == end && digitCount > 0 && digitCount <= 15) {
        const double v = double(m) / kPow10[fractionDigits];
        *value = negative ? -v : v;
        return true;
    }
    char *stop = nullptr;
    // strtod relies on the NUL after the n bytes; the text is accepted only when strtod stops
    // exactly at end, and n == 0 is refused outright.
    const double v = std::strtod(p, &stop);
    if (n == 0 || stop != end) return false;
    *value = v;
    return true;
}

int dateTimeText(qint64 secs, char *buf) {
    const QDate d = QDate::fromJulianDay(kEpochDay + secs / 86400);
    // The remainder is the seconds of the day, split below into hours, minutes and seconds.
    const int t = int(secs % 86400);
    return std::snprintf(buf, 32, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t / 3600,
                         t / 60 % 60, t % 60);
}

QVariant storageCell(const char *p) {
    // q walks ahead while p stays on the tag, so the fallback can hand the whole cell to readCell.
    const char *q = p;
    switch (quint8(*q++)) {
    case TagDateTime: {
        char buf[32];
        const int n = dateTimeText(qint64(getVarint(q)), buf);
        return QString::fromLatin1(buf, n);
    }
    case TagNull:
        return QVariant();
    default:
        // readCell uses the type only for nulls, which were handled above, so numbers keep their
        // numeric variant here.
        return readCell(p, ColumnType::Text);
    }
}

} // namespace lumvard::platform::cells
