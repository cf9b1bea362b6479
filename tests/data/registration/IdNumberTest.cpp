// The 居民身份证 check on numbers of the real form: the check character of ISO 7064 MOD 11-2, the
// birth date, sex, the final X, and the first-generation numbers of 15 digits.
#include "data/registration/IdNumber.h"

#include <gtest/gtest.h>

using namespace lumvard::registration;

namespace {

const QDate kToday(2026, 12, 13);

struct ValidCase {
    const char *number;
    const char *birth;
    const char *sex;
};

TEST(IdNumber, ValidNumbersGiveBirthDateAndSex) {
    const ValidCase cases[] = {
        {"11010519491231002X", "1949-12-31", "2"}, // check character X, order 002: a woman
        {"11010519491231002x", "1949-12-31", "2"}, // typed in lower case
        {"330106199003071236", "1990-03-07", "1"},    {"440304198511205615", "1985-11-20", "1"},
        {"510107200002290037", "2000-02-29", "1"}, // a leap day
        {"310115197810152474", "1978-10-15", "1"},    {"33010619900307105X", "1990-03-07", "1"},
        {" 3301061990 03071236 ", "1990-03-07", "1"}, // blanks dropped
    };
    for (const ValidCase &c : cases) {
        const IdNumberInfo info = CheckIdNumber(QString::fromLatin1(c.number), kToday);
        EXPECT_EQ(info.result, IdCheck::Valid) << c.number;
        EXPECT_EQ(info.birthDate, QDate::fromString(QString::fromLatin1(c.birth), Qt::ISODate)) << c.number;
        EXPECT_EQ(info.sex, QString::fromLatin1(c.sex)) << c.number;
        EXPECT_EQ(info.number.size(), 18) << c.number;
        EXPECT_FALSE(info.number.contains(QLatin1Char('x'))) << c.number;
        EXPECT_TRUE(IdCheckMessage(info).isEmpty()) << c.number;
    }
}

TEST(IdNumber, EveryAlteredCharacterIsRefusedAsAWrongCheckCharacter) {
    // Whatever digit is mistyped, the date's too, the check character tells it first.
    for (const char *valid : {"330106199003071236", "11010519491231002X"}) {
        const QString number = QString::fromLatin1(valid);
        for (int i = 0; i < 18; ++i) {
            for (int d = 1; d <= 9; ++d) {
                QString altered = number;
                const QChar c = number.at(i);
                if (i == 17 && c == QLatin1Char('X'))
                    altered[i] = QLatin1Char('0' + d);
                else
                    altered[i] = QLatin1Char('0' + ((c.unicode() - '0' + d) % 10));
                const IdNumberInfo info = CheckIdNumber(altered, kToday);
                EXPECT_EQ(info.result, IdCheck::WrongCheckDigit) << altered.toStdString();
                EXPECT_EQ(IdCheckMessage(info), QStringLiteral("身份证号码校验位不符,请核对"));
            }
        }
    }
}

struct RefusedCase {
    const char *number;
    IdCheck result;
};

TEST(IdNumber, ImpossibleDatesAndMalformedNumbersAreRefused) {
    // Each of these has the right check character for its first 17 digits.
    const RefusedCase cases[] = {
        {"330106199002301239", IdCheck::BadBirthDate}, // 30 February
        {"330106199902291232", IdCheck::BadBirthDate}, // 1999 was no leap year
        {"330106199913011232", IdCheck::BadBirthDate}, // month 13
        {"330106189912311234", IdCheck::BadBirthDate}, // before 1900
        {"33010620991231123X", IdCheck::BadBirthDate}, // not born yet
        {"3301061990030712", IdCheck::WrongLength},
        {"3301061990030712361", IdCheck::WrongLength},
        {"", IdCheck::WrongLength},
        {"33010619900307123A", IdCheck::NotDigits},
        {"3301061990X3071236", IdCheck::NotDigits},
        {"１１０１０５１９４９１２３１００２X", IdCheck::NotDigits}, // full-width digits
        {"11010549123100A", IdCheck::NotDigits},
        {"110105490231002", IdCheck::BadBirthDate}, // 15 digits, 31 February 1949
    };
    for (const RefusedCase &c : cases) {
        const IdNumberInfo info = CheckIdNumber(QString::fromUtf8(c.number), kToday);
        EXPECT_EQ(info.result, c.result) << c.number;
        EXPECT_FALSE(IdCheckMessage(info).isEmpty()) << c.number;
        EXPECT_FALSE(IdCheckMessage(info) == kIdCheckDigitMessage) << c.number;
    }
}

TEST(IdNumber, FifteenDigitNumbersAreRecognisedWithTheirEighteenDigitForm) {
    const IdNumberInfo info = CheckIdNumber(QStringLiteral("110105491231002"), kToday);
    EXPECT_EQ(info.result, IdCheck::OldFifteen);
    EXPECT_EQ(info.number, QStringLiteral("11010519491231002X"));
    EXPECT_EQ(info.birthDate, QDate(1949, 12, 31));
    EXPECT_EQ(info.sex, QStringLiteral("2"));
    EXPECT_EQ(IdCheckMessage(info),
              QStringLiteral("15位身份证已停止使用,请登记18位号码(对应号码11010519491231002X)"));
    const IdNumberInfo man = CheckIdNumber(QStringLiteral("330106900307123"), kToday);
    EXPECT_EQ(man.result, IdCheck::OldFifteen);
    EXPECT_EQ(man.number, QStringLiteral("330106199003071236"));
    EXPECT_EQ(man.sex, QStringLiteral("1"));
}

} // namespace
