#include "platform/gui/GridSummary.h"

#include <QDateTime>
#include <cmath>

namespace lumvard::platform {

namespace {

constexpr qint64 kUnit = 1000000; // millionths

struct Pattern {
    int start = -1; // where the number pattern begins in the format; -1: no pattern
    int length = 0;
    bool thousands = false;
    int minInteger = 0;  // '0's before the point
    int minDecimals = 0; // '0's after the point
    int maxDecimals = 0; // '0's and '#'s after the point
};

bool isPatternChar(QChar c) {
    return c == u'0' || c == u'#' || c == u',' || c == u'.';
}

// The first run of pattern characters holding a digit place ("0" or "#").
Pattern parse(const QString &format) {
    Pattern p;
    for (int i = 0; i < format.size(); ++i) {
        if (!isPatternChar(format[i])) continue;
        int j = i;
        bool digit = false;
        while (j < format.size() && isPatternChar(format[j])) {
            digit = digit || format[j] == u'0' || format[j] == u'#';
            ++j;
        }
        if (!digit) {
            i = j;
            continue;
        }
        p.start = i;
        p.length = j - i;
        bool afterPoint = false;
        for (int k = i; k < j; ++k) {
            const QChar c = format[k];
            if (c == u',')
                p.thousands = true;
            else if (c == u'.')
                afterPoint = true;
            else if (afterPoint) {
                ++p.maxDecimals;
                if (c == u'0') p.minDecimals = p.maxDecimals;
            } else if (c == u'0')
                ++p.minInteger;
        }
        return p;
    }
    return p;
}

QString groupThousands(const QString &digits) {
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += u',';
        out += digits[i];
    }
    return out;
}

// The general form: shortest text, no grouping, no trailing zeros.
QString generalText(qint64 millionths) {
    const bool negative = millionths < 0;
    const quint64 a = negative ? quint64(-(millionths + 1)) + 1 : quint64(millionths);
    QString text = QString::number(a / kUnit);
    QString frac = QStringLiteral("%1").arg(a % kUnit, 6, 10, QLatin1Char('0'));
    while (frac.endsWith(u'0'))
        frac.chop(1);
    if (!frac.isEmpty()) text += u'.' + frac;
    return negative && text != QStringLiteral("0") ? u'-' + text : text;
}

} // namespace

qint64 ToMillionths(double value) {
    if (!std::isfinite(value)) return 0;
    // The decimal the value stands for (15 significant digits), then rounded to millionths: 19.99
    // is 19990000, not 19989999. Below a million that decimal lies within 5e-4 millionths of the
    // value itself, so only a value that close to half a millionth needs the decimal written out.
    const double direct = value * double(kUnit);
    if (std::fabs(value) < 1e6) {
        const double fraction = std::fabs(direct - std::trunc(direct));
        if (std::fabs(fraction - 0.5) > 1e-3) return qint64(std::llround(direct));
    }
    const double scaled = QString::number(value, 'g', 15).toDouble() * double(kUnit);
    return qint64(std::llround(scaled));
}

qint64 MillionthsOfCell(const QVariant &cell) {
    if (!cell.isValid() || cell.isNull()) return 0;
    switch (cell.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return cell.toLongLong() * kUnit;
    case QMetaType::Double:
    case QMetaType::Float:
        return ToMillionths(cell.toDouble());
    default: {
        bool ok = false;
        const double v = cell.toString().trimmed().toDouble(&ok);
        return ok ? ToMillionths(v) : 0;
    }
    }
}

QString FormatSummaryMillionths(const QString &format, qint64 millionths) {
    const Pattern p = parse(format);
    if (p.start < 0) return format.isEmpty() ? generalText(millionths) : format;

    const bool negative = millionths < 0;
    quint64 a = negative ? quint64(-(millionths + 1)) + 1 : quint64(millionths);
    const int decimals = qMin(p.maxDecimals, 6);
    quint64 step = 1;
    for (int i = decimals; i < 6; ++i)
        step *= 10;
    a = (a + step / 2) / step; // half away from zero, in units of the last decimal shown
    quint64 pow = 1;
    for (int i = 0; i < decimals; ++i)
        pow *= 10;
    QString digits = QString::number(a / pow);
    if (digits.size() < p.minInteger) digits = QString(p.minInteger - digits.size(), u'0') + digits;
    if (p.minInteger == 0 && digits == QStringLiteral("0") && decimals > 0) digits.clear();
    QString number = p.thousands ? groupThousands(digits) : digits;
    if (decimals > 0) {
        QString frac = QStringLiteral("%1").arg(a % pow, decimals, 10, QLatin1Char('0'));
        while (frac.size() > p.minDecimals && frac.endsWith(u'0'))
            frac.chop(1);
        if (!frac.isEmpty()) number += u'.' + frac;
    }
    if (number.isEmpty()) number = QStringLiteral("0");
    if (negative && a != 0) number.prepend(u'-');
    return format.left(p.start) + number + format.mid(p.start + p.length);
}

QString FormatSummary(const QString &format, double value) {
    return FormatSummaryMillionths(format, ToMillionths(value));
}

QString FormatSummaryCount(const QString &format, qint64 count) {
    return FormatSummaryMillionths(format, count * kUnit);
}

} // namespace lumvard::platform
