/*
 * Maps stored operator codes to names for grids and drop-downs, reading the F107_01 code and
 * F107_02 name columns of an open operator query. Display matching compares digit strings with
 * their leading zeros stripped, so a cell "007" finds the operator stored as "7". A drop-down item
 * is "code|name", and OperatorCodeOfChoice recovers the code from it. An inactive query or a
 * missing column yields no items, and numbers are shown plain.
 */
#include "data/journals/OperatorColumn.h"

namespace lumvard {

namespace {

bool isWholeNumber(const QString &text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Digits without their leading zeros ("0012" → "12", "000" → "0"): compared as text so that codes
// longer than any integer type still compare by value.
QString withoutLeadingZeros(const QString &digits) {
    qsizetype i = 0;
    // Stops one character before the end, so an all-zero string keeps a single "0" instead of
    // becoming empty.
    while (i + 1 < digits.size() && digits.at(i) == u'0')
        ++i;
    return digits.mid(i);
}

} // namespace

QString OperatorDisplayText(const platform::Query &operators, const QString &cell) {
    if (!isWholeNumber(cell)) return cell;
    const QString number = withoutLeadingZeros(cell);
    if (!operators.isActive()) return number;
    const int code = operators.fieldIndex(QStringLiteral("F107_01"));
    const int name = operators.fieldIndex(QStringLiteral("F107_02"));
    if (code < 0 || name < 0) return number;
    for (int r = 0; r < operators.recordCount(); ++r) {
        // The stored code is read as its displayed text and trimmed, so a padded code still
        // matches. The first matching row wins.
        const QString stored = operators.displayText(r, code).trimmed();
        if (isWholeNumber(stored) && withoutLeadingZeros(stored) == number)
            return operators.value(r, name).toString().trimmed();
    }
    return number;
}

QStringList OperatorChoices(const platform::Query &operators) {
    QStringList items;
    if (!operators.isActive()) return items;
    const int code = operators.fieldIndex(QStringLiteral("F107_01"));
    const int name = operators.fieldIndex(QStringLiteral("F107_02"));
    if (code < 0 || name < 0) return items;
    for (int r = 0; r < operators.recordCount(); ++r)
        items << operators.displayText(r, code) + u'|' + operators.value(r, name).toString();
    return items;
}

QString OperatorCodeOfChoice(const QString &item) {
    // When the item holds no "|", the whole item comes back as the code.
    return item.section(u'|', 0, 0);
}

} // namespace lumvard
