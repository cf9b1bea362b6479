#include "platform/gui/GridPrint.h"

#include "platform/gui/DataGrid.h"
#include "platform/gui/GridModel.h"

#include <QHeaderView>

namespace lumvard::platform {

namespace {

constexpr double kMargin = 12.7;                   // mm, every side
constexpr double kPrintable = 210.0 - 2 * kMargin; // A4 portrait
constexpr double kLine = 5.0;                      // mm per printed row
constexpr double kPxToMm = 25.4 / 96.0;
const QString kGroupField = QStringLiteral("\x1fgroup");

struct PrintColumn {
    int column;
    QString field;
    QString title;
    double x;
    double width;
    Qt::Alignment alignment;
};

} // namespace

std::unique_ptr<BandedReport> GridReport(DataGrid *grid, const QStringList &titleLines) {
    auto report =
        std::make_unique<BandedReport>(titleLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    report->setMargins(kMargin, kMargin, kMargin, kMargin);
    ReportFont body;
    body.family = QStringLiteral("宋体");
    body.pointSize = 9;
    report->setDefaultFont(body);
    report->setPageNumbers(QStringLiteral("第%1页 共%2页"));

    // Columns as the operator sees them.
    QList<PrintColumn> columns;
    double total = 0;
    for (int column : grid->visibleColumns()) {
        PrintColumn c;
        c.column = column;
        const int field = grid->queryModel()->fieldOfColumn(column);
        c.field = field >= 0 ? grid->query()->fieldName(field) : QString();
        c.title = grid->model()->headerData(column, Qt::Horizontal).toString();
        if (column < grid->columns().size()) c.title = grid->columns()[column].title;
        c.width = qMax(8.0, grid->columnWidth(column) * kPxToMm);
        c.alignment = grid->alignmentOf(column);
        total += c.width;
        columns << c;
    }
    const double scale = total > kPrintable ? kPrintable / total : 1.0;
    double x = 0;
    for (PrintColumn &c : columns) {
        c.width *= scale;
        c.x = x;
        x += c.width;
    }
    const double tableWidth = x;

    // Title band: the title lines, the column titles and a rule.
    ReportFont first = body;
    first.pointSize = 14;
    first.bold = true;
    ReportFont second = body;
    second.pointSize = 12;
    second.bold = true;
    double y = 0;
    for (int i = 0; i < titleLines.size(); ++i) {
        report->addLabel(ReportBand::Title, 0, y, titleLines[i])
            .named(QStringLiteral("Title%1").arg(i + 1))
            .withFont(i == 0 ? first : second)
            .aligned(Qt::AlignHCenter, kPrintable);
        y += i == 0 ? 8 : 7;
    }
    y += 2;
    ReportFont head = body;
    head.bold = true;
    for (const PrintColumn &c : columns)
        report->addLabel(ReportBand::Title, c.x + 0.5, y, c.title)
            .named(QStringLiteral("Head_") + c.field)
            .withFont(head)
            .aligned(c.alignment ? c.alignment : Qt::AlignLeft, c.width - 1);
    y += kLine;
    report->addRule(ReportBand::Title, 0, y - 0.5, tableWidth);
    report->setBandHeight(ReportBand::Title, y + 1);

    // Detail: one band per grid line; a group row prints its text from the left edge, bold.
    GridModel *lines = grid->gridModel();
    ReportFont groupFont = body;
    groupFont.bold = true;
    report->addField(ReportBand::Detail, 0, 0, nullptr, kGroupField)
        .named(QStringLiteral("Group"))
        .withFont(groupFont);
    for (const PrintColumn &c : columns)
        report->addField(ReportBand::Detail, c.x + 0.5, 0, nullptr, c.field)
            .named(QStringLiteral("Cell_") + c.field)
            .aligned(c.alignment ? c.alignment : Qt::AlignLeft, c.width - 1);
    report->setBandHeight(ReportBand::Detail, kLine);
    report->setDetailRows(lines ? lines->rowCount() : 0, [grid, lines](const ReportItem &item, int row) {
        if (lines->isGroupLine(row)) {
            if (item.field != kGroupField) return QString();
            return QString(lines->groupLevel(row) * 4, u' ') + lines->groupText(row);
        }
        if (item.field == kGroupField) return QString();
        return grid->recordText(lines->recordOfLine(row), item.field);
    });

    // Summary: the footer under its columns.
    report->addRule(ReportBand::Summary, 0, 0.5, tableWidth);
    for (const PrintColumn &c : columns) {
        const QString text = grid->footerTextUnder(c.column);
        if (text.isEmpty()) continue;
        report->addLabel(ReportBand::Summary, c.x + 0.5, 1.5, text)
            .named(QStringLiteral("Footer_") + c.field)
            .withFont(head)
            .aligned(c.alignment ? c.alignment : Qt::AlignLeft, c.width - 1);
    }
    report->setBandHeight(ReportBand::Summary, kLine + 2);
    return report;
}

} // namespace lumvard::platform
