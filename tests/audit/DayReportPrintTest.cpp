// The printed "营业日报": each figure on the line of its name, the totals of its sections, and a day of
// many corrections carried over pages with the house, the title and the day on each.
#include "audit/DayReportPrint.h"

#include "data/AppContext.h"
#include "data/audit/BusinessDay.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace lumvard;

namespace {

// The expected lines follow from these figures. 6 sold of 8 available is 75.00%. 108000 cents over
// 6 sold is 180.00 and over 8 available is 135.00. Room plus other revenue, 108000 + 23000, is the
// 1,310.00 total.
DayReport closedDay() {
    DayReport r;
    r.day = QDate(2026, 12, 14);
    r.state = BusinessDayState::Closed;
    r.closedAt = QDateTime(QDate(2026, 12, 15), QTime(0, 20));
    r.closedBy = QStringLiteral("1001");
    r.available = 8;
    r.closedNights = 1;
    r.sold = 6;
    r.dayUses = 1;
    r.roomRevenueCents = 108000;
    r.otherRevenueCents = 23000;
    r.revenueByItem = {{QStringLiteral("住宿费"), 108000},
                       {QStringLiteral("洗衣"), 3000},
                       {QStringLiteral("定金没收"), 20000}};
    // The methods net to 50050 - 2000 = 48050 cents, the 480.50 of the second 合计 line; 微信 alone
    // shows as -20.00.
    r.paymentsByMethod = {{QStringLiteral("现金"), 50050}, {QStringLiteral("微信"), -2000}};
    r.paymentsCents = 48050;
    r.depositsHeldCents = 120000;
    r.arrivals = 3;
    r.departures = 2;
    r.noShows = 1;
    r.keptForTomorrow = 1;
    r.extensions = 2;
    // Operator 1002 resolves through name() to 李四, so the reason prints as "多收了  李四". The -30000
    // cents is the -300.00 on the line headed by time and text.
    r.corrections = {{QDateTime(r.day, QTime(14, 3, 9)), QStringLiteral("冲正 00000123"),
                      QStringLiteral("多收了"), -30000, QStringLiteral("1002")}};
    // The second step, kEraseRegistrationsStep, is expected under the label 删除过期登记 with the value
    // 0.
    r.nightlySteps = {{QStringLiteral("客房置脏"), 5}, {kEraseRegistrationsStep, 0}};
    r.choices = {QStringLiteral("预订00000012 王五 0201: 保留到明天")};
    return r;
}

// Maps operator code to name for the report: 1001 gives 张三, and every other code gives 李四.
QString name(const QString &code) {
    return code == QLatin1String("1001") ? QStringLiteral("张三") : QStringLiteral("李四");
}

// The value printed on the line of `label` (the first line carrying it), in the value column.
QString valueOf(const platform::LaidOutReport &r, const QString &label, int skip = 0) {
    for (const platform::LaidOutPage &p : r.pages)
        for (const platform::PlacedItem &i : p.items) {
            // skip-- runs only after the text matches, so each earlier line with the label uses up
            // one skip. With skip 1, 合计 passes the revenue total and reads the payments total.
            if (i.text != label || skip-- > 0) continue;
            for (const platform::PlacedItem &v : p.items)
                if (&v != &i && qAbs(v.rect.top() - i.rect.top()) < 0.01 && v.alignment & Qt::AlignRight)
                    return v.text;
            return QStringLiteral("<no value>");
        }
    // The two distinct sentinels show in a failure whether the label was missing or only its
    // value.
    return QStringLiteral("<no line>");
}

class DayReportPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetAppContext();
        // OrgName is the house printed in the header; TearDown resets the context again for the
        // next test.
        AppContext().OrgName = QStringLiteral("一号宾馆");
    }
    void TearDown() override { resetAppContext(); }
};

TEST_F(DayReportPrintTest, EachFigureIsPrintedOnTheLineOfItsName) {
    audit::TYYRBRep print(closedDay(), name);
    const platform::LaidOutReport r = print.layout();
    ASSERT_EQ(r.pages.size(), 1);
    EXPECT_EQ(r.byName(QStringLiteral("DAY"))->text,
              QStringLiteral("营业日: 2026-12-14  已夜审  夜审: 2026-12-15 00:20:00 张三"));
    const struct {
        const char *label;
        int skip; // the lines of that label before it
        const char *value;
    } lines[] = {
        {"可售房", 0, "8间夜"},    {"已售", 0, "6间夜"},        {"日用房", 0, "1间"},
        {"出租率", 0, "75.00%"},   {"客房收入", 0, "1,080.00"}, {"平均房价", 0, "180.00"},
        {"每房收益", 0, "135.00"}, {"定金没收", 0, "200.00"},   {"合计", 0, "1,310.00"},
        {"微信", 0, "-20.00"},     {"合计", 1, "480.50"},       {"在押定金及押金", 0, "1,200.00"},
        {"未到", 0, "1个"},        {"续住", 0, "2间"},          {"14:03:09 冲正 00000123", 0, "-300.00"},
        {"客房置脏", 0, "5"},      {"删除过期登记", 0, "0"},
    };
    for (const auto &l : lines)
        EXPECT_EQ(valueOf(r, QString::fromUtf8(l.label), l.skip), QString::fromUtf8(l.value)) << l.label;
    // On failure, all printed texts joined by | are shown.
    EXPECT_NE(r.byText(QStringLiteral("多收了  李四")), nullptr) << r.texts().join(u'|').toStdString();
    EXPECT_NE(r.byText(QStringLiteral("预订00000012 王五 0201: 保留到明天")), nullptr);
}

TEST_F(DayReportPrintTest, ADayOfManyCorrectionsRunsOverPagesEachWithItsHeader) {
    DayReport r = closedDay();
    // Adds 80 more corrections, a minute apart from 09:00, numbered 00000200 to 00000279.
    for (int i = 0; i < 80; ++i)
        r.corrections << CorrectionLine{QDateTime(r.day, QTime(9, 0).addSecs(i * 60)),
                                        QStringLiteral("更正 %1").arg(200 + i, 8, 10, QLatin1Char('0')),
                                        QStringLiteral("付款方式"), 1000, QStringLiteral("1001")};
    audit::TYYRBRep print(r, name);
    const platform::LaidOutReport laid = print.layout();
    ASSERT_GE(laid.pages.size(), 2);
    QSet<QString> printed;
    for (int p = 0; p < laid.pages.size(); ++p) {
        SCOPED_TRACE(p);
        int headers = 0;
        for (const platform::PlacedItem &i : laid.pages[p].items) {
            // Each page repeats the title label and the DAY line, so each page has exactly two
            // header items.
            if (i.name == QLatin1String("QRLabel1") || i.name == QLatin1String("DAY")) ++headers;
            if (i.text.contains(QStringLiteral(" 更正 "))) printed << i.text;
            // The 0.01 allows for floating-point rounding of the laid-out rectangles.
            if (i.band == platform::ReportBand::Detail) { // inside the bottom margin of 15 mm
                EXPECT_LE(i.rect.bottom(), laid.paperMm.height() - 15 + 0.01) << i.text.toStdString();
            }
        }
        EXPECT_EQ(headers, 2);
        // Each page carries its own footer, "第n页 共m页", where m is the final page count.
        EXPECT_NE(std::find_if(laid.pages[p].items.cbegin(), laid.pages[p].items.cend(),
                               [&](const platform::PlacedItem &i) {
                                   return i.text ==
                                          QStringLiteral("第%1页 共%2页").arg(p + 1).arg(laid.pages.size());
                               }),
                  laid.pages[p].items.cend());
    }
    // The original 冲正 line lacks " 更正 ", so the set holds only the added corrections. 80 distinct
    // texts means none was dropped at a page break.
    EXPECT_EQ(printed.size(), 80); // every correction once
}

} // namespace
