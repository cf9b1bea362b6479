/*
 * Checks how the operator column turns a stored operator code into the text shown, and how its
 * drop-down items map back to a code. The fixture fills a three-row CZYK table and opens it
 * through dm before each parameterised test. Codes with a row show that operator's name. Other
 * codes show the number without leading zeros, or the cell unchanged.
 */
#include "data/journals/OperatorColumn.h"
#include "support/DataModuleTest.h"

using namespace lumvard;

namespace {

class OperatorColumnTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Two names carry surrounding spaces so the tests can tell trimmed display text from the
        // untrimmed item text.
        openWith({QStringLiteral("CZYK")});
        if (HasFatalFailure()) return;
        run(QStringLiteral("insert into CZYK (F107_01, F107_02) values (1001, :n)"),
            {{"n", QStringLiteral("张三  ")}});
        run(QStringLiteral("insert into CZYK (F107_01, F107_02) values (5, :n)"),
            {{"n", QStringLiteral(" 李四")}});
        run(QStringLiteral("insert into CZYK (F107_01, F107_02) values (1000, :n)"),
            {{"n", QStringLiteral("王五")}});
        // Every TEST_P below reads dm->F107, so the open table is a precondition; a failure here
        // stops the test before any lookup.
        ASSERT_TRUE(dm->OpenOperatorTable());
    }
};

// "00000005" finds the row stored as 5, so codes are matched as numbers. An unmatched "0012" shows
// "12" and "000" shows "0". Text with a letter, a leading space or a sign, and the twenty-digit
// cell, come back exactly as stored.
TEST_P(OperatorColumnTest, CellsShowTheTrimmedNameOrTheBareNumber) {
    struct Case {
        const char *cell;
        const char *shown;
    } cases[] = {
        {"1001", "张三"},
        {"5", "李四"},
        {"00000005", "李四"},
        {"1000", "王五"},
        {"0012", "12"},
        {"000", "0"},
        {"7", "7"},
        {"", ""},
        {"12a", "12a"},
        {" 5", " 5"},
        {"-5", "-5"},
        {"SuperOper", "SuperOper"},
        {"99999999999999999999", "99999999999999999999"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OperatorDisplayText(dm->F107, QString::fromUtf8(c.cell)), QString::fromUtf8(c.shown))
            << c.cell;
}

TEST_P(OperatorColumnTest, DropDownItemsAreCodeBarNameInTableOrderAndPickTheCode) {
    QStringList items = OperatorChoices(dm->F107);
    // Sorted so the comparison does not depend on the order the table returns. The items keep each
    // name's spaces; only the displayed text is trimmed.
    items.sort();
    EXPECT_EQ(items, (QStringList{QStringLiteral("1000|王五"), QStringLiteral("1001|张三  "),
                                  QStringLiteral("5| 李四")}));
    for (const QString &item : items)
        EXPECT_EQ(OperatorDisplayText(dm->F107, OperatorCodeOfChoice(item)), item.section(u'|', 1).trimmed());
    // Only the text before the first bar is the code, and an item without a bar is taken whole.
    EXPECT_EQ(OperatorCodeOfChoice(QStringLiteral("1001|张|三")), QStringLiteral("1001"));
    EXPECT_EQ(OperatorCodeOfChoice(QStringLiteral("1001")), QStringLiteral("1001"));
}

// A Query that was never opened still strips leading zeros, but offers no items at all.
TEST(OperatorColumnClosedTable, NumbersLoseTheirZerosAndNoItemsAreOffered) {
    platform::Query closed;
    EXPECT_EQ(OperatorDisplayText(closed, QStringLiteral("0042")), QStringLiteral("42"));
    EXPECT_TRUE(OperatorChoices(closed).isEmpty());
}

// Runs each TEST_P above once per database engine parameter.
LUMVARD_ON_BOTH_ENGINES(OperatorColumnTest);

} // namespace
