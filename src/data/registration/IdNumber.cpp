/*
 * Checks a typed 居民身份证 number. CheckIdNumber normalizes the text, then takes the 18-digit or the
 * 15-digit path by its length, and stops at the first fault with an IdCheck result. IdCheckMessage
 * turns that result into the operator's text. A 15-digit number is rebuilt as 18 digits by
 * inserting the century and appending the character from IdCheckCharacter, so both paths end by
 * reading sex and division from an 18-character number.
 */
#include "data/registration/IdNumber.h"

namespace lumvard::registration {

namespace {

// An empty string is rejected, so an empty first17 never passes as digits.
bool allDigits(const QString &s) {
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return !s.isEmpty();
}

// Reads the first eight characters as year, month and day. Text that is not a real day gives an
// invalid QDate, which callers report as BadBirthDate.
QDate birthOf(const QString &yyyymmdd, const QDate &today) {
    const QDate d(yyyymmdd.left(4).toInt(), yyyymmdd.mid(4, 2).toInt(), yyyymmdd.mid(6, 2).toInt());
    if (!d.isValid() || d.year() < 1900 || d > today) return {};
    return d;
}

} // namespace

QChar IdCheckCharacter(const QString &first17) {
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    int sum = 0;
    // The bound on size keeps a short argument from being read past its end; both callers pass
    // exactly 17 digits.
    for (int i = 0; i < 17 && i < first17.size(); ++i)
        sum += (first17.at(i).unicode() - '0') * weights[i];
    return QLatin1Char(checks[sum % 11]);
}

IdNumberInfo CheckIdNumber(const QString &typed, const QDate &today) {
    IdNumberInfo info;
    QString n = typed;
    n.remove(QLatin1Char(' '));
    // Only an 18-character number has a final lowercase x made upper, and only after blanks are
    // removed.
    if (n.size() == 18 && n.endsWith(QLatin1Char('x'))) n[17] = QLatin1Char('X');
    info.number = n;
    if (n.size() == 15) {
        if (!allDigits(n)) {
            info.result = IdCheck::NotDigits;
            return info;
        }
        // Example: 110105491231002 becomes 11010519491231002, whose birth date is 19491231.
        const QString first17 = n.left(6) + QStringLiteral("19") + n.mid(6);
        info.birthDate = birthOf(first17.mid(6, 8), today);
        if (!info.birthDate.isValid()) {
            info.result = IdCheck::BadBirthDate;
            return info;
        }
        info.number = first17 + IdCheckCharacter(first17);
        info.result = IdCheck::OldFifteen;
    } else if (n.size() == 18) {
        const QString first17 = n.left(17);
        const QChar last = n.at(17);
        if (!allDigits(first17) || !(last.isDigit() || last == QLatin1Char('X'))) {
            info.result = IdCheck::NotDigits;
            return info;
        }
        // The check character first: a typing error anywhere, in the date too, shows as it.
        if (IdCheckCharacter(first17) != last) {
            info.result = IdCheck::WrongCheckDigit;
            return info;
        }
        info.birthDate = birthOf(n.mid(6, 8), today);
        if (!info.birthDate.isValid()) {
            info.result = IdCheck::BadBirthDate;
            return info;
        }
        info.result = IdCheck::Valid;
    } else {
        info.result = IdCheck::WrongLength;
        return info;
    }
    // The order's last digit: odd for men, even for women.
    const int order = info.number.at(16).unicode() - '0';
    info.sex = order % 2 == 1 ? QStringLiteral("1") : QStringLiteral("2");
    info.division = info.number.left(6);
    return info;
}

QString IdCheckMessage(const IdNumberInfo &info) {
    switch (info.result) {
    case IdCheck::Valid:
        return {};
    case IdCheck::WrongLength:
        return QStringLiteral("身份证号码应为18位,请核对");
    case IdCheck::NotDigits:
        return QStringLiteral("身份证号码只能由数字和末位的X组成,请核对");
    case IdCheck::BadBirthDate:
        return QStringLiteral("身份证号码中的出生日期不存在,请核对");
    case IdCheck::WrongCheckDigit:
        return kIdCheckDigitMessage;
    case IdCheck::OldFifteen:
        return QStringLiteral("15位身份证已停止使用,请登记18位号码(对应号码%1)").arg(info.number);
    }
    return {};
}

} // namespace lumvard::registration
