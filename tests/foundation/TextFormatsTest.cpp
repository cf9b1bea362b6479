/*
 * Checks the text helpers used for display and input: GBK encoding and its byte length, a shortest
 * general number form, money rounding and printing, format patterns for grid summaries, date and
 * month strings, and strict parsing of typed numbers. Most tests are tables of value and expected
 * text, run in a loop that streams the input on failure so a broken case names itself. Money
 * rounding is checked two ways, against fixed cents and against what the "0.00" pattern prints, so
 * rounding and printing must agree.
 */
#include "foundation/TextFormats.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace lumvard;

TEST(TextFormats, GbkLengthCountsBytesAndRefusesNonGbk) {
    EXPECT_EQ(toGbk(QStringLiteral("新楼层")).toHex(), QByteArray("d0c2c2a5b2e3"));
    // The Latin letter takes one byte and the CJK character two, giving 3; text with a character
    // GBK cannot encode, such as the emoji, gives -1 instead of a length.
    EXPECT_EQ(gbkLength(QStringLiteral("A新")), 3);
    EXPECT_EQ(gbkLength(QStringLiteral("房😀")), -1);
    // A lone surrogate is no character: refused wherever it stands, also at the very end.
    const QChar high(0xd87a), low(0xdc00);
    // Three placements: a high surrogate at the very end, a high surrogate followed by an ordinary
    // character, and a lone low surrogate; the streamed size shows which case failed.
    for (const QString &lone :
         {QStringLiteral("-") + high, high + QStringLiteral("-"), QStringLiteral("-") + low})
        EXPECT_EQ(gbkLength(lone), -1) << lone.size();
    // Decoding the same bytes gives the text back, so encoding and decoding agree.
    EXPECT_EQ(fromGbk(QByteArray::fromHex("d0c2c2a5b2e3")), QStringLiteral("新楼层"));
}

// At most fifteen significant digits, no trailing zeros, and exponent form written with "E" once
// the magnitude is too large or too small: 1e14 still prints plainly, 1e20 does not; 0.0001 is
// plain, 0.00001 is "1E-5". Negative zero prints as "0".
TEST(TextFormats, GeneralFormIsShortestWithFifteenDigits) {
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {180 * 0.85, "153"},
        {168 * 0.85, "142.8"},
        {0.1 + 0.2, "0.3"},
        {1234567.5, "1234567.5"},
        {-0.0, "0"},
        {-12.5, "-12.5"},
        {1.0 / 3.0, "0.333333333333333"},
        {100000000000000.0, "100000000000000"},
        {1e20, "1E20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatGeneral(c.value), QString::fromUtf8(c.text)) << c.value;
}

// The yuan sign comes first and a minus sign after it; 123456789.125 rounds up to .13.
TEST(TextFormats, MoneyIsYuanSignAndTwoDecimalsTrimmed) {
    EXPECT_EQ(formatMoney(168), QStringLiteral("￥168.00"));
    EXPECT_EQ(formatMoney(142.8), QStringLiteral("￥142.80"));
    EXPECT_EQ(formatMoney(123456789.125), QStringLiteral("￥123456789.13"));
    EXPECT_EQ(formatMoney(-5), QStringLiteral("￥-5.00"));
}

TEST(TextFormats, MoneyRoundsToTheCentHalfAwayFromZeroAsTheValueReads) {
    struct Case {
        double value;
        double cents;
    };
    const Case cases[] = {
        {199.99 * 0.9, 179.99}, // 179.991
        {84.5775, 84.58},       // a half cent, up
        {184.7025, 184.70},     // 184.7025 reads below the half
        {1.005, 1.01},          // stored as 1.00499…: rounds as it reads
        {0.125, 0.13},          // "%.2f" gives 0.12 (half to even)
        {-2.675, -2.68},        // away from zero
        {268.5, 268.5},         // already to the cent
        {0.004, 0},
        {12345678.905, 12345678.91},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(roundMoney(c.value), c.cents) << c.value;
        // formatMoney must print exactly what roundMoney gives, case by case.
        EXPECT_EQ(formatMoney(c.value), formatMoney(c.cents)) << c.value;
    }
    // Rounding a tiny negative amount to zero must give positive zero, so formatting can never
    // show a minus sign before 0.00.
    EXPECT_FALSE(std::signbit(roundMoney(-0.004))); // no "-0.00"
    EXPECT_EQ(formatMoney(0.125), QStringLiteral("￥0.13"));
}

TEST(TextFormats, AmountsAlreadyInCentsRoundAsTheirDigitsDo) {
    // Whole cents (and a hair off them, as sums of binary fractions are) give what rounding their
    // digits gives, which is what every printed amount shows.
    for (qint64 k = -300000; k <= 300000; k += 37)
        for (const double hair : {0.0, 1e-9, -1e-9, 3e-7, -3e-7}) {
            // k runs from -3000.00 to 3000.00 in steps of 0.37, and each amount is nudged by a
            // hair in both directions to mimic drift from binary sums.
            const double value = double(k) / 100 + hair;
            // The "0.00" pattern serves as the reference: roundMoney must land on the value its
            // printed digits read.
            EXPECT_EQ(roundMoney(value), formatPattern(QStringLiteral("0.00"), value).toDouble()) << value;
        }
    // Sums that drift in binary and amounts large enough to near the limit of a double's
    // precision.
    for (const double value : {0.07 * 3, 0.1 + 0.2, 999999999999.99, -4503599627.37, 9999999.99 * 3})
        EXPECT_EQ(roundMoney(value), formatPattern(QStringLiteral("0.00"), value).toDouble()) << value;
    EXPECT_FALSE(std::signbit(roundMoney(-1e-9)));
}

// In a pattern "," turns on thousands grouping and is not printed itself, "0" is a required digit,
// "#" an optional one, quoted text is literal, a pattern with no digit placeholder prints as
// written, and an empty pattern falls back to the general form. 999.995 carries into a new group,
// and -0.001 prints without a minus sign.
TEST(TextFormats, PatternsOfGridSummaries) {
    const struct {
        const char *pattern;
        double value;
        const char *text;
    } cases[] = {
        {"共0条记录", 0, "共0条记录"},
        {"共0条记录", 12, "共12条记录"},
        {"小计0个", 3, "小计3个"},
        {"小计,0.00元", 12345.6, "小计12,345.60元"},
        {"小计,0.00元", 0, "小计0.00元"},
        {"定金小计,0.00元", 1234567.891, "定金小计1,234,567.89元"},
        {"小计,0.00", 999.995, "小计1,000.00"},
        {"小计,0.00元", -1500, "小计-1,500.00元"},
        {"小计,0.00元", -0.001, "小计0.00元"},
        {",0", 1280, "1,280"},
        {",0", 1279.5, "1,280"},
        {",0", -1279.5, "-1,280"},
        {",0", 999, "999"},
        {"0.00", 1.005, "1.01"}, // stored as 1.00499…: rounds as read
        {"0.00", 0.125, "0.13"},
        {"#.##", 0.5, ".5"},
        {"0.0#", 2.5, "2.5"},
        {"0.0#", 2.567, "2.57"},
        {"000", 7, "007"},
        {"\"0=\"0", 5, "0=5"},
        {"合计", 5, "合计"},
        {"", 142.8, "142.8"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatPattern(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.text))
            << c.pattern << " " << c.value;
}

// Dates and times are zero-padded with "-" and ":" separators; an invalid date or date-time gives
// an empty string, not a placeholder.
TEST(TextFormats, DatesAndMonths) {
    const QDateTime t(QDate(2026, 3, 7), QTime(9, 5, 2));
    EXPECT_EQ(formatDate(t.date()), QStringLiteral("2026-03-07"));
    EXPECT_EQ(formatDateTime(t), QStringLiteral("2026-03-07 09:05:02"));
    EXPECT_EQ(formatMonth(t.date()), QStringLiteral("2026-03"));
    EXPECT_EQ(formatDate(QDate()), QString());
    EXPECT_EQ(formatDateTime(QDateTime()), QString());
}

// Surrounding blanks, a leading dot and an exponent are accepted; empty or blank text, grouping or
// decimal commas, trailing letters, nan, inf and full-width digits are refused, and a refused text
// gives 0.
TEST(TextFormats, ParseNumberAcceptsOnlyPlainDecimalNumbers) {
    const struct {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {"168", true, 168},  {" 142.8 ", true, 142.8}, {"-3.5", true, -3.5}, {"1e3", true, 1000},
        {".5", true, 0.5},   {"", false, 0},           {"  ", false, 0},     {"1,280", false, 0},
        {"142,8", false, 0}, {"12a", false, 0},        {"nan", false, 0},    {"inf", false, 0},
        {"１２", false, 0},
    };
    for (const auto &c : cases) {
        // ok starts as the opposite of the expected result, so the test proves parseNumber writes
        // it on success and on refusal alike.
        bool ok = !c.ok;
        const double v = parseNumber(QString::fromUtf8(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
}
