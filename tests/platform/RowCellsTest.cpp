/*
 * Checks parseNumberText against std::strtod as the reference. Each text is read by both, and the
 * quick reading must accept exactly the texts strtod consumes whole, giving identical bits. A
 * fixed list covers signs, bare points, long digit runs, exponents, words and stray characters. A
 * seeded generator adds fifty thousand plain decimals.
 */
#include "platform/RowCells.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

using lumvard::platform::cells::parseNumberText;

namespace {

// What strtod makes of the whole text: the reference the quick reading must match bit for bit.
bool byStrtod(const std::string &text, double *value) {
    // end is left where strtod stopped reading, which is how the whole-text rule below is checked.
    char *end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // An empty text is refused although strtod yields 0 for it. Any trailing character, such as
    // the space in "5 ", leaves end short of the text's size.
    return !text.empty() && end == text.c_str() + text.size();
}

void expectAsStrtod(const std::string &text) {
    SCOPED_TRACE(text);
    double expected = 0, got = 0;
    const bool ok = byStrtod(text, &expected);
    // Acceptance must agree before any value is compared; ASSERT stops here, so a refused text
    // never reaches the byte comparison.
    ASSERT_EQ(parseNumberText(text.c_str(), text.size(), &got), ok);
    if (ok) {
        // memcmp instead of == so that -0 and 0 count as different, which == would not notice.
        EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << expected << " read as " << got;
    }
}

TEST(NumberText, ReadsWhatStrtodReadsAndRefusesWhatItRefuses) {
    for (const char *text : {"0",
                             "-0",
                             "+7",
                             "128",
                             "0.9",
                             "115.2",
                             "153.9",
                             "0.1",
                             "19.99",
                             "-12.50",
                             "5.",
                             ".5",
                             "007.250",
                             "9007199254740991",
                             "9007199254740993",
                             "90071992547409930",
                             "0.1234567890123456789012",
                             "0.12345678901234567890123",
                             "123456789012.345678",
                             "1e5",
                             "2.5E-3",
                             "inf",
                             "NaN",
                             " 5",
                             "5 ",
                             "",
                             "-",
                             "+",
                             ".",
                             "1.2.3",
                             "12a",
                             "0x10",
                             "--1"})
        expectAsStrtod(text);
}

TEST(NumberText, AgreesWithStrtodOnManyDecimals) {
    // Fixed seed: every run draws the same texts, so a failure repeats.
    std::mt19937_64 random(20261213);
    for (int i = 0; i < 50000; ++i) {
        const int intDigits = int(random() % 12), fracDigits = int(random() % 9);
        std::string text = random() % 4 == 0 ? "-" : "";
        for (int d = 0; d < intDigits; ++d)
            text += char('0' + random() % 10);
        // No integer digits still writes a single 0, so texts look like "0.37" or "-0", never a
        // bare ".37".
        if (intDigits == 0) text += '0';
        if (fracDigits > 0) {
            text += '.';
            for (int d = 0; d < fracDigits; ++d)
                text += char('0' + random() % 10);
        }
        expectAsStrtod(text);
        // Stops at the first mismatch instead of reporting up to fifty thousand.
        if (HasFailure()) return;
    }
}

} // namespace
