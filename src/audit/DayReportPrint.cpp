/*
 * Turns a DayReport into flat printable lines and lays them out as a banded report. DayReportLines
 * walks the report's figures section by section and emits DayReportLine rows: a heading row,
 * preceded by a blank row except for the first section, and then name/value/note rows. TYYRBRep
 * builds those lines once into m_lines in its constructor. It then defines a page header, a detail
 * band whose four fields are named heading, name, value and note, and a summary band.
 * setDetailRows feeds one detail row per line, picking the text by field name. When the
 * operatorName callback is set, it turns operator codes into the printed names in both places.
 */
#include "audit/DayReportPrint.h"

#include "data/AppContext.h"
#include "data/audit/BusinessDay.h"
#include "foundation/TextFormats.h"

namespace lumvard::audit {

using platform::ReportBand;
using platform::ReportFont;
using platform::TextFit;

namespace {

// The cents are divided by 100 as a double before the pattern is applied; for example, 123456
// cents becomes 1234.56.
QString money(qint64 cents) {
    return formatPattern(QStringLiteral(",0.00"), double(cents) / 100.0);
}

// For amounts already in currency units, such as the averages the report computes.
QString moneyOf(double amount) {
    return formatPattern(QStringLiteral(",0.00"), amount);
}

// The unit text is appended directly, with no space between it and the number.
QString count(int n, const char *unit) {
    return QString::number(n) + QString::fromUtf8(unit);
}

// The columns of a line, in mm from the left margin.
constexpr double kName = 6, kNameWidth = 70;
// The name column spans 6–76 mm, the value column 76–116 mm and the note column 120–190 mm, which
// leaves a 4 mm gap before the notes.
constexpr double kValue = 76, kValueWidth = 40;
constexpr double kNote = 120, kNoteWidth = 70;

} // namespace

QList<DayReportLine> DayReportLines(const DayReport &r,
                                    const std::function<QString(const QString &)> &operatorName) {
    QList<DayReportLine> out;
    auto heading = [&](const char *text) {
        // Because the blank row is added only when lines already exist, the first heading opens
        // the list.
        if (!out.isEmpty()) out << DayReportLine{}; // a blank line between sections
        out << DayReportLine{QString::fromUtf8(text), {}, {}, {}};
    };
    auto line = [&](const QString &name, const QString &value, const QString &note = {}) {
        out << DayReportLine{{}, name, value, note};
    };
    auto named = [&](const char *name, const QString &value, const QString &note = {}) {
        line(QString::fromUtf8(name), value, note);
    };

    heading("客房");
    named("可售房", count(r.available, "间夜"));
    named("维修", count(r.closedNights, "间夜"));
    named("已售", count(r.sold, "间夜"));
    // Day uses are counted in rooms rather than room nights, and the note states they are left out
    // of sold.
    named("日用房", count(r.dayUses, "间"), QStringLiteral("当天入住当天退房,不计已售"));
    // The occupancy ratio is multiplied by 100; for example, 0.8523 prints as 85.23%.
    named("出租率", formatPattern(QStringLiteral("0.00"), r.occupancy() * 100.0) + QLatin1Char('%'));
    named("客房收入", money(r.roomRevenueCents));
    named("平均房价", moneyOf(r.adr()), QStringLiteral("客房收入 ÷ 已售"));
    named("每房收益", moneyOf(r.revpar()), QStringLiteral("客房收入 ÷ 可售房"));

    heading("营业收入");
    for (const AmountLine &a : r.revenueByItem)
        line(a.name, money(a.cents));
    // This total is room plus other revenue taken from the report, not a sum of the item lines
    // above it.
    named("合计", money(r.roomRevenueCents + r.otherRevenueCents));

    heading("收款");
    for (const AmountLine &a : r.paymentsByMethod)
        line(a.name, money(a.cents));
    // Likewise, this total is the report's paymentsCents and not a sum of the method lines.
    named("合计", money(r.paymentsCents));
    named("在押定金及押金", money(r.depositsHeldCents), QStringLiteral("未结预订、预定和在住客人"));

    heading("客人");
    named("入住", count(r.arrivals, "间"));
    named("退房", count(r.departures, "间"));
    named("未到", count(r.noShows, "个"));
    named("保留到明天", count(r.keptForTomorrow, "个"));
    named("续住", count(r.extensions, "间"));

    heading("更正");
    // A single "无" row keeps the section from printing with only its heading.
    if (r.corrections.isEmpty()) named("无", {});
    for (const CorrectionLine &c : r.corrections) {
        // Without a callback, the raw operator code is printed.
        const QString who = operatorName ? operatorName(c.operatorCode) : c.operatorCode;
        // The time prefixes the description. A zero amount leaves the value blank. The note is the
        // detail, two spaces and the operator, or the operator alone when there is no detail.
        line(c.at.toString(QStringLiteral("hh:mm:ss ")) + c.what, c.cents != 0 ? money(c.cents) : QString(),
             c.detail.isEmpty() ? who : c.detail + QStringLiteral("  ") + who);
    }

    // What the close did besides its decisions (rooms made dirty, registrations erased), by step.
    heading("夜审处理");
    for (const NightlyStepCount &s : r.nightlySteps)
        line(s.name, QString::number(s.count));
    // "无" appears only when there are neither steps nor choices; steps are always listed before
    // choices.
    if (r.choices.isEmpty() && r.nightlySteps.isEmpty()) named("无", {});
    for (const QString &c : r.choices)
        line(c, {});
    return out;
}

TYYRBRep::TYYRBRep(const DayReport &r, const std::function<QString(const QString &)> &operatorName)
    : BandedReport(QStringLiteral("营业日报"))
    , m_lines(DayReportLines(r, operatorName)) {
    const ReportFont body{QStringLiteral("宋体"), 10, false, false};
    const ReportFont bold{QStringLiteral("宋体"), 10, true, false};
    const ReportFont title{QStringLiteral("宋体"), 16, true, false};
    setDefaultFont(body);
    setMargins(15, 12, 15, 15);
    setPageNumbers(QStringLiteral("第%1页 共%2页"));
    // The title band is given no height because the title is placed in the page header, which
    // repeats on every page.
    setBandHeight(ReportBand::Title, 0);

    // The page header on every page: the house, the title, the day and who closed it.
    const double width = paperSize().width() - 30;
    addLabel(ReportBand::PageHeader, 0, 0, AppContext().OrgName)
        .named(QStringLiteral("DW"))
        .withFont(bold)
        .aligned(Qt::AlignHCenter, width);
    addLabel(ReportBand::PageHeader, 0, 6, QStringLiteral("营业日报"))
        .named(QStringLiteral("QRLabel1"))
        .withFont(title)
        .aligned(Qt::AlignHCenter, width);
    // A closed day adds when and by whom it was closed; any other state is marked as being as of
    // printing time.
    QString state = QStringLiteral("营业日: %1  %2").arg(formatDate(r.day), r.state);
    if (r.state == BusinessDayState::Closed) {
        const QString who = operatorName ? operatorName(r.closedBy) : r.closedBy;
        state += QStringLiteral("  夜审: %1 %2").arg(formatDateTime(r.closedAt), who);
    } else {
        state += QStringLiteral("(截至打印时)");
    }
    addLabel(ReportBand::PageHeader, 0, 16, state).named(QStringLiteral("DAY"));
    addRule(ReportBand::PageHeader, 0, 22, width);
    setBandHeight(ReportBand::PageHeader, 24);

    // A line of the report per detail row.
    const double line = lineHeight(body) + 1.2;
    // Headings print at the margin in bold, while names start 6 mm in, so sections stand out.
    addField(ReportBand::Detail, 0, 0.5, nullptr, QStringLiteral("heading")).withFont(bold);
    addField(ReportBand::Detail, kName, 0.5, nullptr, QStringLiteral("name"))
        .aligned(Qt::AlignLeft, kNameWidth)
        .fitting(TextFit::Wrap);
    addField(ReportBand::Detail, kValue, 0.5, nullptr, QStringLiteral("value"))
        .aligned(Qt::AlignRight, kValueWidth)
        .fitting(TextFit::Clip);
    addField(ReportBand::Detail, kNote, 0.5, nullptr, QStringLiteral("note"))
        .aligned(Qt::AlignLeft, kNoteWidth)
        .fitting(TextFit::Wrap);
    setBandHeight(ReportBand::Detail, line);
    // The row count is fixed from m_lines here. Any field other than heading, name or value gets
    // the note text.
    setDetailRows(int(m_lines.size()), [this](const platform::ReportItem &item, int row) {
        const DayReportLine &l = m_lines[row];
        if (item.field == QLatin1String("heading")) return l.heading;
        if (item.field == QLatin1String("name")) return l.name;
        if (item.field == QLatin1String("value")) return l.value;
        return l.note;
    });

    // The rule is followed by two signature labels at 0 and 70 mm and the print date at 140 mm.
    addRule(ReportBand::Summary, 0, 2, width);
    addLabel(ReportBand::Summary, 0, 8, QStringLiteral("夜审人签名:"));
    addLabel(ReportBand::Summary, 70, 8, QStringLiteral("审核人签名:"));
    addPrintDate(ReportBand::Summary, 140, 8).named(QStringLiteral("PrintDate"));
    setBandHeight(ReportBand::Summary, 16);
}

} // namespace lumvard::audit
