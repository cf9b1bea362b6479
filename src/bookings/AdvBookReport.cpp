/*
 * Lays out the party's confirmation as a banded report over the rows of the given query. The
 * frame, heading and signatures come from the sales receipt helpers. A title band holds the column
 * captions over a rule, and the detail band has one line per row. A closing note sits in the
 * summary band. The text of each detail cell comes from the callback given to setDetailRows, which
 * formats by field.
 */
#include "bookings/AdvBookReport.h"

#include "data/calendar/RoomNights.h"
#include "foundation/TextFormats.h"
#include "platform/Query.h"
#include "sales/ReceiptParts.h"

namespace lumvard::bookings {

using platform::ReportBand;
using platform::ReportFont;

TAdvBookRep::TAdvBookRep(platform::Query &bookings)
    : BandedReport(QStringLiteral("客房预订确认单")) {
    const ReportFont body{QStringLiteral("宋体"), 10, false, false};
    sales::ReceiptFrame frame = sales::FrontDeskReceiptFrame(12, 19);
    frame.nameFont = ReportFont{QStringLiteral("楷体_GB2312"), 16, true, false};
    frame.titleFont = ReportFont{QStringLiteral("楷体_GB2312"), 14, true, true};
    sales::SetUpReceipt(*this, 24, 9, 30, body, &bookings);
    sales::AddReceiptHeading(*this, frame, QStringLiteral("客房预订确认单"), &bookings,
                             QStringLiteral("F109_01"));

    // Column titles under the heading, one line per booking below them.
    struct Column {
        double x;
        const char *title;
        const char *field;
    };
    // NIGHTS is not a YDDK column; the detail callback computes it from the two dates.
    const Column columns[] = {
        {0, "预订单号", "F109_01"},   {22, "房间号", "F109_02"},   {40, "客人姓名", "F109_04"},
        {66, "抵店日期", "F109_03"},  {90, "离店日期", "F109_10"}, {114, "间夜", "NIGHTS"},
        {128, "每晚房价", "F109_16"}, {154, "定金", "F109_09"},
    };
    addRule(ReportBand::Title, 0, 23.5, 186);
    for (const Column &c : columns) {
        addLabel(ReportBand::Title, c.x, 19, QString::fromUtf8(c.title));
        // Each field item is named after its field, which is the name the detail callback switches
        // on.
        addField(ReportBand::Detail, c.x, 2, &bookings, QString::fromLatin1(c.field))
            .named(QString::fromLatin1(c.field));
    }
    // A line per booking, each cell from its own row (the nights from the row's dates).
    setDetailRows(bookings.recordCount(), [&bookings](const platform::ReportItem &item, int row) {
        auto value = [&](const char *field) {
            return bookings.value(row, bookings.fieldIndex(QLatin1String(field)));
        };
        // Example: an arrival on the 10th and a departure on the 13th print as 3.
        if (item.field == QLatin1String("NIGHTS"))
            return QString::number(DayFromStorage(value("F109_03")).daysTo(DayFromStorage(value("F109_10"))));
        const QVariant v = bookings.value(row, bookings.fieldIndex(item.field));
        if (item.field == QLatin1String("F109_03") || item.field == QLatin1String("F109_10"))
            return formatDate(DayFromStorage(v));
        if (item.field == QLatin1String("F109_16") || item.field == QLatin1String("F109_09"))
            return formatMoney(v.toDouble());
        // Any other field prints as stored text, trimmed.
        return v.toString().trimmed();
    });
    addLabel(ReportBand::Summary, 0, 3, QStringLiteral("请于抵店日14:00后办理入住,离店日12:00前退房。"));
    sales::AddReceiptSignatures(*this, frame);
}

} // namespace lumvard::bookings
