/*
 * Lays out the settlement bill as a banded report: a heading, a detail band built from a fixed
 * table of labelled values, one line per bill entry, a closing rule and the net line, then a
 * thank-you and the signatures. Values that name a dataset are fields read at print time from the
 * settlement row or the check-in row. The others are texts fixed from the Bill when the report is
 * built. Everything below the list is placed from listEnd, so it moves down by 6.5 for each bill
 * line.
 */
#include "frontdesk/JZReport.h"

#include "foundation/TextFormats.h"
#include "platform/Query.h"
#include "sales/ReceiptParts.h"

namespace lumvard::frontdesk {

using platform::ReportBand;
using platform::ReportFont;
using platform::ReportItem;
using sales::AddReceiptHeading;
using sales::AddReceiptSignatures;
using sales::FrontDeskReceiptFrame;
using sales::ReceiptFrame;
using sales::ReceiptMoney;
using sales::SetUpReceipt;

namespace {
// Formats a day count with two decimals and the day sign, for example 1.5 gives "  1.50", trimmed
// to "1.50天". The second parameter is unused; it is only there to fit the printedBy signature.
QString days(const QVariant &value, const QString &) {
    return QString::asprintf("%6.2f", value.toDouble()).trimmed() + QStringLiteral("天");
}
} // namespace

TJZRep::TJZRep(platform::Query &settlement, platform::Query &checkIn, const Bill &bill)
    : BandedReport(QStringLiteral("结帐凭证")) {
    const ReceiptFrame frame = FrontDeskReceiptFrame(12, 19);
    constexpr double kLineHeight = 6.5;
    constexpr double kListTop = 32;
    // Each bill line takes 6.5 below the top at 32, so three lines end at 32 + 19.5 = 51.5.
    const double listEnd = kListTop + kLineHeight * bill.lines.size();
    // The figure passed as listEnd + 10.5 follows the length of the list, so the setup grows with
    // the number of bill lines.
    SetUpReceipt(*this, 20.0, listEnd + 10.5, 30.0,
                 ReportFont{QStringLiteral("Arial"), ReportFont::pixelsToPoints(12), false, false},
                 &settlement);
    AddReceiptHeading(*this, frame, QStringLiteral("结帐凭证"), &settlement, QStringLiteral("F105_01"));

    addRule(ReportBand::Detail, 0, 0.5, 190);
    enum Format { Plain, Money, Days };
    // A value of the settlement or check-in row, or (dataset nullptr) a text of the bill's sums.
    struct Item {
        double x;
        int line;
        const char *label;
        platform::Query *dataset;
        const char *field; // the field, or the name of the bill's text
        Format format;
        QString text = {};
    };
    // Vertical positions of the four rows of labelled values; the bill list starts below them at
    // 32.
    static const double lines[] = {3, 10.5, 18, 25.5};
    // Items with a nullptr dataset carry their text already formatted from the bill, so the Format
    // entry does not affect how they print.
    const Item items[] = {
        {0, 0, "房间号:", &settlement, "F105_02", Plain},
        {40, 0, "房间类别:", &settlement, "F105_03", Plain},
        {85, 0, "入住时间:", &checkIn, "F104_15", Plain},
        {140, 0, "结帐时间:", nullptr, "JZSJ", Plain, formatDateTime(bill.settledAt)},
        {0, 1, "住宿天数:", &settlement, "F105_06", Days},
        {45, 1, "房价:", &settlement, "F105_05", Money},
        {90, 1, "住宿金额:", &settlement, "F105_07", Money},
        {145, 1, "结帐金额:", nullptr, "JZJE", Money, formatMoney(bill.due)},
        {0, 2, "客人姓名:", &checkIn, "F104_09", Plain},
        {45, 2, "已收押金:", nullptr, "YSYJ", Money, formatMoney(bill.paidIn)},
        {95, 2, "应退押金:", nullptr, "YTYJ", Money, formatMoney(bill.paidBack)},
        {145, 2, "客人补付:", nullptr, "BFJE", Money, formatMoney(bill.collected)},
        {145, 3, "操作员:", &settlement, "F105_08", Plain},
    };
    for (const Item &i : items) {
        const QString label = QString::fromUtf8(i.label);
        // The value starts right after its label, at 3.2 per character plus 1; for example "入住时间:"
        // has 5 characters, so at x 85 its value sits at 85 + 16 + 1 = 102.
        const double x = i.x + label.size() * 3.2 + 1;
        addLabel(ReportBand::Detail, i.x, lines[i.line], label);
        const QString name = QString::fromLatin1(i.field);
        // A bill sum is a plain label with fixed text, but it gets the same name, so every printed
        // item can be looked up by its field or text name.
        if (!i.dataset) {
            addLabel(ReportBand::Detail, x, lines[i.line], i.text).named(name);
            continue;
        }
        // Fields are read when printing; Money and Days fields get their own printer, and Plain
        // fields print as the dataset gives them.
        ReportItem &item = addField(ReportBand::Detail, x, lines[i.line], i.dataset, name).named(name);
        if (i.format == Money) item.printedBy(ReceiptMoney);
        if (i.format == Days) item.printedBy(days);
    }
    // The charges and payments, one a line: its text, and its amount right-aligned.
    for (int i = 0; i < bill.lines.size(); ++i) {
        // Line i sits at 32 + 6.5·i, and its names count from 1, so the first line is BillText1
        // and BillLine1.
        const double y = kListTop + kLineHeight * i;
        addLabel(ReportBand::Detail, 10, y, bill.lines[i].text)
            .named(QStringLiteral("BillText%1").arg(i + 1));
        // Amounts are right-aligned from x 100, so their decimals line up in one column.
        addLabel(ReportBand::Detail, 100, y, formatMoney(bill.lines[i].amount))
            .named(QStringLiteral("BillLine%1").arg(i + 1))
            .aligned(Qt::AlignRight, 40);
    }
    // The closing rule lies at listEnd, and the net line sits 2 below it.
    addRule(ReportBand::Detail, 0, listEnd, 190);
    // The net: what was paid in, less what went back, plus what was collected, is what was settled.
    addLabel(ReportBand::Detail, 10, listEnd + 2,
             QStringLiteral("已收 %1 - 退还 %2 + 补付 %3 = 结帐金额 %4")
                 .arg(formatMoney(bill.paidIn), formatMoney(bill.paidBack), formatMoney(bill.collected),
                      formatMoney(bill.due)))
        .named(QStringLiteral("NetLine"));

    // The summary band ends the bill with the thank-you line, followed by the signature lines.
    addLabel(ReportBand::Summary, 0, 2, QStringLiteral("感谢您的光临，欢迎下次惠顾!"));
    AddReceiptSignatures(*this, frame);
}

} // namespace lumvard::frontdesk
