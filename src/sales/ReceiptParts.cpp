/*
 * Builds the frame that every receipt shares on a banded report. SetUpReceipt sets the margins,
 * the band heights, the default font and the dataset. AddReceiptHeading fills the title band with
 * the organisation name, the title and the receipt number. AddReceiptSignatures fills the summary
 * band with the signature row and the print date and time. FrontDeskReceiptFrame supplies the
 * fonts and summary heights of the front-desk receipts. ReceiptMoney and ReceiptDocumentNo are
 * print hooks applied as items print. The deposit receipt calls these in order: set-up, heading,
 * its own detail, then signatures.
 */
#include "sales/ReceiptParts.h"

#include "data/registration/DocumentMask.h"

#include "data/AppContext.h"
#include "foundation/TextFormats.h"

namespace lumvard::sales {

using platform::ReportBand;
using platform::ReportFont;
using platform::ReportItem;

// Only the two fonts and the two summary heights vary; every other position keeps the ReceiptFrame
// defaults. Sizes are given in screen pixels and converted to points.
ReceiptFrame FrontDeskReceiptFrame(double signY, double timeY) {
    const QString kai = QStringLiteral("楷体_GB2312");
    ReceiptFrame f;
    f.nameFont = ReportFont{kai, ReportFont::pixelsToPoints(21), true, false};
    f.titleFont = ReportFont{kai, ReportFont::pixelsToPoints(19), true, true};
    f.signY = signY;
    f.timeY = timeY;
    return f;
}

void SetUpReceipt(platform::BandedReport &r, double titleMm, double detailMm, double summaryMm,
                  const ReportFont &font, platform::Query *dataset) {
    r.setMargins(10, 10, 10, 10);
    r.setBandHeight(ReportBand::Title, titleMm);
    r.setBandHeight(ReportBand::Detail, detailMm);
    r.setBandHeight(ReportBand::Summary, summaryMm);
    r.setDefaultFont(font);
    r.setDataset(dataset);
    r.setPrintIfEmpty(true);
}

void AddReceiptHeading(platform::BandedReport &r, const ReceiptFrame &f, const QString &title,
                       platform::Query *dataset, const QString &numberField) {
    // Read when printing: the organisation name of this start-up, never the design text. Each item is
    // finished before the next is added (adding may move the items).
    auto centred = [&f](ReportItem &item) {
        // With a width of 0 or less the item stays left-aligned at its own x.
        if (f.centredWidth > 0) item.aligned(Qt::AlignHCenter, f.centredWidth);
    };
    centred(r.addLabel(ReportBand::Title, f.nameX, f.nameY, QStringLiteral("XX酒店/宾馆"))
                .named(QStringLiteral("DW"))
                .withFont(f.nameFont)
                .printedBy([](const QVariant &, const QString &) { return AppContext().OrgName; }));
    centred(r.addLabel(ReportBand::Title, f.titleX, f.titleY, title)
                .named(QStringLiteral("QRLabel1"))
                .withFont(f.titleFont));
    r.addLabel(ReportBand::Title, f.numberLabelX, f.numberY, QStringLiteral("发票编号:"));
    // The field item takes the name of its dataset field, so the deposit receipt's number item is
    // named "F104_01".
    r.addField(ReportBand::Title, f.numberFieldX, f.numberY, dataset, numberField).named(numberField);
}

QString ReceiptMoney(const QVariant &value, const QString &) {
    // A null or non-numeric value converts to 0 and prints as zero money.
    return formatMoney(value.toDouble());
}

ReportItem &AddReceiptSignatures(platform::BandedReport &r, const ReceiptFrame &f) {
    r.addLabel(ReportBand::Summary, f.guestX, f.signY, QStringLiteral("贵客签名:"));
    r.addLabel(ReportBand::Summary, f.cashierX, f.signY, QStringLiteral("收银员签名:"));
    r.addLabel(ReportBand::Summary, f.dateLabelX, f.signY, QStringLiteral("日期:"));
    r.addPrintDate(ReportBand::Summary, f.dateX, f.signY).named(QStringLiteral("PrintDate"));
    r.addLabel(ReportBand::Summary, f.dateLabelX, f.timeY, QStringLiteral("时间:"));
    // The print-time item is returned so the caller can adjust it further.
    return r.addPrintTime(ReportBand::Summary, f.timeX, f.timeY).named(QStringLiteral("PrintTime"));
}

platform::ReportItem::PrintHook ReceiptDocumentNo(platform::Connection &conn) {
    // The right is read once, here, and the hook captures the boolean by value. A report built
    // earlier keeps the answer it got at build time.
    const bool mayView = registration::MayViewDocumentNumbers(conn);
    return [mayView](const QVariant &, const QString &text) {
        return registration::ShownDocumentNo(text, mayView);
    };
}

} // namespace lumvard::sales
