/*
 * Checks the summary text shown under grids: FormatSummary puts a number into the digit pattern of
 * a format and keeps the text around it. SummaryAccumulator adds row values and prints its total
 * through the same kind of format. ToMillionths turns a double into whole millionths of the
 * decimal it prints as. The cases pin rounding half away from zero on that decimal, thousands
 * grouping from a leading comma, and whole-number output for formats without decimals.
 */
#include "platform/gui/GridSummary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace lumvard::platform;

namespace {

// One row of the table: the format, the number put into it, and the exact text wanted.
struct FormatCase {
    const char16_t *format;
    double value;
    const char16_t *expected;
};

class SummaryFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SummaryFormat, FormatsTheNumberAmongLiteralText) {
    const FormatCase &c = GetParam();
    EXPECT_EQ(FormatSummary(QString::fromUtf16(c.format), c.value), QString::fromUtf16(c.expected))
        << QString::fromUtf16(c.format).toStdString() << " " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SummaryFormat,
    ::testing::Values(FormatCase{u"共0个房间", 5, u"共5个房间"}, FormatCase{u"共0条记录", 0, u"共0条记录"},
                      FormatCase{u"共0条记录", 123456, u"共123456条记录"},
                      FormatCase{u"小计,0.00元", 12345.6, u"小计12,345.60元"},
                      FormatCase{u"定金小计,0.00元", 0, u"定金小计0.00元"},
                      FormatCase{u"小计,0.00元", 1234567.891, u"小计1,234,567.89元"},
                      FormatCase{u"小计,0.00元", 999.995, u"小计1,000.00元"}, // half away from zero
                      FormatCase{u"小计,0.00元", 2.675, u"小计2.68元"},       // the decimal, not the double
                      FormatCase{u"小计,0.00元", -1234.5, u"小计-1,234.50元"},
                      FormatCase{u"小计,0.00元", -0.004, u"小计0.00元"}, // no negative zero
                      FormatCase{u"0.00", 0.1 + 0.2, u"0.30"}, FormatCase{u",0", 1234567, u"1,234,567"},
                      FormatCase{u"0.##", 1.5, u"1.5"}, FormatCase{u"0.##", 2, u"2"},
                      FormatCase{u"", 12.5, u"12.5"}, FormatCase{u"", 0.1 + 0.2, u"0.3"},
                      FormatCase{u"合计", 3, u"合计"}));

TEST(SummaryAccumulator, MoneyAddsUpToTheCent) {
    struct Case {
        double value;
        int rows;
        const char16_t *expected;
    };
    // Repeated addition of doubles would drift, yet 0.01 added 100000 times must read exactly
    // 1,000.00, and 1,000,000.07 added 100000 times must read 100,000,007,000.00.
    for (const Case &c :
         {Case{0.1, 100, u"小计10.00元"}, Case{19.99, 3, u"小计59.97元"},
          Case{0.01, 100000, u"小计1,000.00元"}, Case{1e6 + 0.07, 100000, u"小计100,000,007,000.00元"}}) {
        SummaryAccumulator sum(SummaryKind::Sum);
        for (int i = 0; i < c.rows; ++i)
            sum.add(c.value);
        EXPECT_EQ(sum.text(QStringLiteral("小计,0.00元")), QString::fromUtf16(c.expected))
            << c.value << " x " << c.rows;
    }
    // Texts, nulls and numbers stored as text count as what they read.
    SummaryAccumulator mixed(SummaryKind::Sum);
    // 19.99 + 5 + 2 = 26.99, and the null and "abc" add nothing. count() is still 5, so every add
    // is counted.
    for (const QVariant &v : {QVariant(QStringLiteral("19.99")), QVariant(), QVariant(QStringLiteral("abc")),
                              QVariant(5), QVariant(qint64(2))})
        mixed.add(v);
    EXPECT_EQ(mixed.text(QStringLiteral("0.00")), QStringLiteral("26.99"));
    EXPECT_EQ(mixed.count(), 5);
    EXPECT_EQ(mixed.text(QStringLiteral("共0条记录")),
              QStringLiteral("共27条记录")); // a sum shown without decimals
}

// A value turns into the millionths of the decimal it stands for (15 significant digits), on the
// quick path as on the written-out one: checked against that decimal on edge cases and on 200 000
// values of money, rates and half-millionths.
TEST(SummaryAccumulator, MillionthsAreThoseOfTheDecimalTheValueStandsFor) {
    // The reference prints the double to 15 significant digits, reads that decimal back and rounds
    // its millionths with llround, which rounds halves away from zero.
    auto viaDecimal = [](double v) {
        return qint64(std::llround(QString::number(v, 'g', 15).toDouble() * 1e6));
    };
    struct Case {
        double value;
        qint64 expected;
    };
    // Halves go away from zero on either sign: 2.0000005 gives 2000001 and -2.0000005 gives
    // -2000001. -0.0000004999 is under half a millionth and gives 0. 199.99 * 0.9 only lands near
    // 179.991 as a double, yet must give 179991000.
    for (const Case &c : {Case{19.99, 19990000}, Case{0.1 + 0.2, 300000}, Case{2.0000005, 2000001},
                          Case{-2.0000005, -2000001}, Case{0.0000005, 1}, Case{199.99 * 0.9, 179991000},
                          Case{1e6 + 0.0000005, 1000000000001}, Case{-0.0000004999, 0}})
        EXPECT_EQ(ToMillionths(c.value), c.expected) << c.value;
    std::mt19937_64 random(20261213);
    for (int i = 0; i < 200000; ++i) {
        const qint64 units = qint64(random() % 2000000000000ULL) - 1000000000000LL; // +-1e6 in millionths
        const double values[] = {double(units) / 1e6, double(units / 10000) / 100 * 0.9,
                                 (double(units) + 0.5) / 1e6, double(units) / 1e7 + 5e-7};
        for (double v : values)
            ASSERT_EQ(ToMillionths(v), viaDecimal(v)) << QString::number(v, 'g', 17).toStdString();
    }
}

} // namespace
