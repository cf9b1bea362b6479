/*
 * Lays out the printed handover slip as a banded report. The title holds the organisation and
 * handover number. The detail band holds the operator, shift start and handover time, one label
 * per line of the payment-sums text, then the cash due, counted and difference between two rules.
 * The summary holds two signature captions and the print date.
 */
#include "ledger/JBReport.h"

#include "data/AppContext.h"
#include "foundation/TextFormats.h"
#include "sales/ReceiptParts.h"

namespace lumvard::ledger {

using platform::ReportBand;

TJBRep::TJBRep(const Handover &h, const QString &operatorName, const PaymentSums &sums)
    : BandedReport(QStringLiteral("交班凭证")) {
    // Each line of the sums text gets its own label, and the line count also sets the detail
    // band's height.
    const QStringList lines = PaymentSumsText(sums).split(QLatin1Char('\n'));
    constexpr double kLine = 7.5;
    // The detail band is 7.5 high per line, for 4 + n lines. For example, 3 sums lines give 7.5 ×
    // 7 = 52.5.
    sales::SetUpReceipt(
        *this, 20.0, kLine * (4 + lines.size()), 30.0,
        platform::ReportFont{QStringLiteral("Arial"), platform::ReportFont::pixelsToPoints(12), false, false},
        nullptr);
    addLabel(ReportBand::Title, 0, 1, AppContext().OrgName).named(QStringLiteral("DW"));
    addLabel(ReportBand::Title, 0, 9, QStringLiteral("交班凭证")).named(QStringLiteral("QRLabel1"));
    addLabel(ReportBand::Title, 145, 15, QStringLiteral("交班编号:") + h.number)
        .named(QStringLiteral("JBBH"));
    addRule(ReportBand::Detail, 0, 0.5, 190);
    addLabel(ReportBand::Detail, 0, 3, QStringLiteral("操作员: %1").arg(operatorName))
        .named(QStringLiteral("CZY"));
    addLabel(ReportBand::Detail, 60, 3, QStringLiteral("本班起始: %1").arg(formatDateTime(h.since)))
        .named(QStringLiteral("BBQS"));
    addLabel(ReportBand::Detail, 125, 3, QStringLiteral("交班时间: %1").arg(formatDateTime(h.at)))
        .named(QStringLiteral("JBSJ"));
    for (int i = 0; i < lines.size(); ++i)
        addLabel(ReportBand::Detail, 0, 3 + kLine * (i + 1), lines[i])
            .named(QStringLiteral("Sums%1").arg(i + 1));
    // The cash row sits one line below the last sums line. With 3 lines the sums are at 10.5, 18
    // and 25.5, the cash row is at 33 and the closing rule is at 40.5.
    const double y = 3 + kLine * (lines.size() + 1);
    addLabel(ReportBand::Detail, 0, y, QStringLiteral("应交现金: ") + formatMoney(h.cashDue))
        .named(QStringLiteral("YJXJ"));
    addLabel(ReportBand::Detail, 65, y, QStringLiteral("实点现金: ") + formatMoney(h.counted))
        .named(QStringLiteral("SDXJ"));
    addLabel(ReportBand::Detail, 130, y, QStringLiteral("差额: ") + formatMoney(h.difference))
        .named(QStringLiteral("CE"));
    addRule(ReportBand::Detail, 0, y + kLine, 190);
    addLabel(ReportBand::Summary, 0, 12, QStringLiteral("交班人签名:"));
    addLabel(ReportBand::Summary, 80, 12, QStringLiteral("接班人签名:"));
    addPrintDate(ReportBand::Summary, 150, 12);
}

} // namespace lumvard::ledger
