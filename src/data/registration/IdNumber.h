#pragma once
// The number of a 居民身份证 as GB 11643 defines it: 6 digits of the administrative division, 8 of the
// birth date (yyyyMMdd), 3 of the order (odd for men, even for women) and a check character of
// ISO 7064 MOD 11-2 ("0"-"9" or "X"). Sex and birth date are read from a valid number.
//
// Numbers of 15 digits (the first-generation card: yyMMdd of the 1900s, no check character) ceased
// to be valid documents on 2013-01-01: they are recognised, their 18-digit form is worked out, and
// a registration refuses them with a message saying so.
#include <QDate>
#include <QString>

namespace lumvard::registration {

enum class IdCheck {
    Valid,
    WrongLength,  // neither 18 nor 15 characters
    NotDigits,    // a character other than digits (and a final X)
    BadBirthDate, // no such day, before 1900 or after today
    WrongCheckDigit,
    OldFifteen, // a well-formed first-generation number
};

struct IdNumberInfo {
    IdCheck result = IdCheck::WrongLength;
    QString number;   // as checked: blanks dropped, a final "x" as "X"; 18 characters for OldFifteen too
    QDate birthDate;  // valid for Valid and OldFifteen
    QString sex;      // "1" male, "2" female (Valid and OldFifteen)
    QString division; // the first six digits
};

// The check character of the first 17 digits (ISO 7064 MOD 11-2).
QChar IdCheckCharacter(const QString &first17);

// Checks a typed number against `today` (a birth date after it is impossible).
IdNumberInfo CheckIdNumber(const QString &typed, const QDate &today);

inline const QString kIdCheckDigitMessage = QStringLiteral("身份证号码校验位不符,请核对");
// The operator's message for a number that is not Valid; empty for Valid.
QString IdCheckMessage(const IdNumberInfo &info);

} // namespace lumvard::registration
