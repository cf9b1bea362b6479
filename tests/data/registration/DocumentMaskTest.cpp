// Masking of document numbers and the code tables every list, print and export reads.
#include "data/registration/DocumentMask.h"
#include "data/registration/CodeTables.h"
#include "foundation/TextFormats.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace lumvard::registration;

namespace {

// Each case traces one length: eighteen characters keep the first six and the last four around
// eight stars, and fifteen digits keep six and four around five. Nine characters keep two at each
// end, seven keep only the last, three are starred whole, and an empty number stays empty.
TEST(DocumentMask, KeepsLittleOfAnyNumberReadable) {
    const std::pair<const char *, const char *> cases[] = {
        {"330106199003071234", "330106********1234"},
        {"11010519491231002X", "110105********002X"},
        {"110105491231002", "110105*****1002"}, // 15 digits
        {"E12345678", "E1*****78"},             // a passport
        {"H12345678", "H1*****78"},
        {"1234567", "******7"},
        {"ABC", "***"},
        {"", ""},
    };
    for (const auto &[number, shown] : cases) {
        EXPECT_EQ(MaskDocumentNo(QString::fromLatin1(number)), QString::fromLatin1(shown)) << number;
        // With true as its second argument, ShownDocumentNo returns every number unchanged,
        // including the short and empty ones, so the full form can be shown wherever masking is
        // switched off.
        EXPECT_EQ(ShownDocumentNo(QString::fromLatin1(number), true), QString::fromLatin1(number));
    }
}

TEST(CodeTables, HoldTheStandardsCodesOnceEach) {
    EXPECT_EQ(NameOf(Ethnicities(), QStringLiteral("01")), QStringLiteral("汉族"));
    EXPECT_EQ(NameOf(Ethnicities(), QStringLiteral("56")), QStringLiteral("基诺族"));
    EXPECT_EQ(NameOf(Ethnicities(), QStringLiteral("98")), QStringLiteral("外国血统中国籍人士"));
    // CodeOf is the reverse lookup of NameOf, from a name to its code.
    EXPECT_EQ(CodeOf(Ethnicities(), QStringLiteral("维吾尔族")), QStringLiteral("05"));
    EXPECT_EQ(NameOf(Nationalities(), QStringLiteral("CHN")), QStringLiteral("中国"));
    EXPECT_EQ(NameOf(Nationalities(), QStringLiteral("DEU")), QStringLiteral("德国"));
    EXPECT_EQ(NameOf(Nationalities(), QStringLiteral("TWN")), QStringLiteral("中国台湾"));
    // A code that is not in the table gives an empty string, not a fallback name.
    EXPECT_EQ(NameOf(Nationalities(), QStringLiteral("XXX")), QString());
    EXPECT_EQ(NameOf(Sexes(), QStringLiteral("2")), QStringLiteral("女"));
    // No code and no name may appear twice within any of the three tables, so a lookup in either
    // direction has a single answer.
    for (const QList<CodeEntry> *table : {&Ethnicities(), &Nationalities(), &Sexes()}) {
        QSet<QString> codes, names;
        for (const CodeEntry &e : *table) {
            EXPECT_FALSE(codes.contains(e.code)) << e.code.toStdString();
            EXPECT_FALSE(names.contains(e.name)) << e.name.toStdString();
            codes << e.code;
            names << e.name;
        }
    }
    // Every nationality code is exactly three characters long.
    for (const CodeEntry &e : Nationalities())
        EXPECT_EQ(e.code.size(), 3) << e.code.toStdString();
    // The check-in row's word for each kind fits its column (F104_10, 8 GBK bytes) and reads back.
    for (const DocumentKind &k : DocumentKinds()) {
        EXPECT_LE(lumvard::gbkLength(k.shortName), 8) << k.name.toStdString();
        EXPECT_EQ(DocumentCodeOfWord(k.shortName), k.code);
    }
    // A word that no document kind uses falls back to DocumentCode::Other.
    EXPECT_EQ(DocumentCodeOfWord(QStringLiteral("驾驶证")), DocumentCode::Other);
}

} // namespace
