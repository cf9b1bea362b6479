#include "platform/gui/GridPrint.h"

#include "platform/gui/DataGrid.h"
#include "platform/gui/GridModel.h"

#include <QHash>
#include <QHeaderView>

namespace lumvard::platform {

namespace {

constexpr double kMargin = 12.7;     // mm, every side
constexpr double kPad = 1.5;         // mm each side of a cell's text
constexpr double kMaxNatural = 70.0; // mm: a longer text wraps rather than widen its column further
const QString kGroupField = QStringLiteral("\x1fgroup");

struct PrintColumn {
    int column;
    QString field;
    QString title;
    QString footer;
    double x = 0;
    double width = 0; // natural first, then as printed
    Qt::Alignment alignment;
};

// Widths that fit `room`: columns narrower than an even share keep their width, the others share
// what is left evenly (their text wraps inside).
void fitWidths(QList<PrintColumn> &columns, double room) {
    QList<int> open;
    for (int i = 0; i < columns.size(); ++i)
        open << i;
    double left = room;
    bool changed = true;
    while (changed && !open.isEmpty()) {
        changed = false;
        const double share = left / double(open.size());
        for (int k = 0; k < open.size(); ++k)
            if (columns[open[k]].width <= share) {
                left -= columns[open[k]].width;
                open.removeAt(k);
                changed = true;
                break;
            }
    }
    for (int i : open)
        columns[i].width = left / double(open.size());
}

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
    report->setBandHeight(ReportBand::Title, 0); // the titles are in the page header
    ReportFont head = body;
    head.bold = true;
    GridModel *lines = grid->gridModel();

    // Columns as the operator sees them, each as wide as its widest text (title, cells, footer).
    QList<PrintColumn> columns;
    for (int column : grid->visibleColumns()) {
        PrintColumn c;
        c.column = column;
        const int field = grid->queryModel()->fieldOfColumn(column);
        c.field = field >= 0 ? grid->query()->fieldName(field) : QString();
        c.title = column < grid->columns().size()
                      ? grid->columns()[column].title
                      : grid->model()->headerData(column, Qt::Horizontal).toString();
        c.footer = grid->footerTextUnder(column);
        c.alignment = grid->alignmentOf(column);
        double widest = qMax(BandedReport::textWidth(head, c.title), BandedReport::textWidth(head, c.footer));
        QHash<QString, bool> measured;
        if (lines && !c.field.isEmpty())
            for (int record : lines->records()) {
                const QString text = grid->recordText(record, c.field);
                if (measured.contains(text)) continue;
                measured.insert(text, true);
                widest = qMax(widest, BandedReport::textWidth(body, text));
            }
        // A little to spare: a printer or a PDF viewer may draw the text a hair wider than measured,
        // and a text that just fits would then break over two lines.
        c.width = qMin(kMaxNatural, widest * 1.03 + 0.5) + 2 * kPad;
        columns << c;
    }
    double natural = 0;
    for (const PrintColumn &c : columns)
        natural += c.width;
    // Portrait when the list fits across it, else landscape; narrower still, the widest columns wrap.
    const double portrait = report->paperSize().width() - 2 * kMargin;
    report->setLandscape(natural > portrait);
    const double printable = report->paperSize().width() - 2 * kMargin;
    if (natural > printable) fitWidths(columns, printable);
    double x = 0;
    for (PrintColumn &c : columns) {
        c.x = x;
        x += c.width;
    }
    const double tableWidth = x;

    // Page header, on every page: the title lines, the column titles (wrapped in their columns) and
    // a rule.
    ReportFont first = body;
    first.pointSize = 14;
    first.bold = true;
    ReportFont second = body;
    second.pointSize = 12;
    second.bold = true;
    double y = 0;
    for (int i = 0; i < titleLines.size(); ++i) {
        report->addLabel(ReportBand::PageHeader, 0, y, titleLines[i])
            .named(QStringLiteral("Title%1").arg(i + 1))
            .withFont(i == 0 ? first : second)
            .aligned(Qt::AlignHCenter, printable)
            .fitting(TextFit::Clip);
        y += i == 0 ? 8 : 7;
    }
    y += 2;
    double headHeight = BandedReport::lineHeight(head);
    for (const PrintColumn &c : columns) {
        report->addLabel(ReportBand::PageHeader, c.x + kPad, y, c.title)
            .named(QStringLiteral("Head_") + c.field)
            .withFont(head)
            .aligned(c.alignment ? c.alignment : Qt::AlignLeft, c.width - 2 * kPad)
            .fitting(TextFit::Wrap);
        headHeight = qMax(headHeight, BandedReport::wrappedHeight(head, c.title, c.width - 2 * kPad));
    }
    y += headHeight + 1;
    report->addRule(ReportBand::PageHeader, 0, y, tableWidth);
    report->setBandHeight(ReportBand::PageHeader, y + 1);

    // Detail: one band per grid line, each cell wrapped in its column; a group row prints its text
    // from the left edge, bold, inside the table's width.
    ReportFont groupFont = body;
    groupFont.bold = true;
    report->addField(ReportBand::Detail, 0, 0.5, nullptr, kGroupField)
        .named(QStringLiteral("Group"))
        .withFont(groupFont)
        .aligned(Qt::AlignLeft, tableWidth)
        .fitting(TextFit::Clip);
    for (const PrintColumn &c : columns)
        report->addField(ReportBand::Detail, c.x + kPad, 0.5, nullptr, c.field)
            .named(QStringLiteral("Cell_") + c.field)
            .aligned(c.alignment ? c.alignment : Qt::AlignLeft, c.width - 2 * kPad)
            .fitting(TextFit::Wrap);
    report->setBandHeight(ReportBand::Detail, BandedReport::lineHeight(body) + 1);
    report->setDetailRows(lines ? lines->rowCount() : 0, [grid, lines](const ReportItem &item, int row) {
        if (lines->isGroupLine(row)) {
            if (item.field != kGroupField) return QString();
            return QString(lines->groupLevel(row) * 4, u' ') + lines->groupText(row);
        }
        if (item.field == kGroupField) return QString();
        return grid->recordText(lines->recordOfLine(row), item.field);
    });

    // Summary: each footer sum under its own column, wrapped inside it.
    report->addRule(ReportBand::Summary, 0, 0.5, tableWidth);
    for (const PrintColumn &c : columns) {
        if (c.footer.isEmpty()) continue;
        report->addLabel(ReportBand::Summary, c.x + kPad, 1.5, c.footer)
            .named(QStringLiteral("Footer_") + c.field)
            .withFont(head)
            .aligned(c.alignment ? c.alignment : Qt::AlignLeft, c.width - 2 * kPad)
            .fitting(TextFit::Wrap);
    }
    report->setBandHeight(ReportBand::Summary, BandedReport::lineHeight(head) + 3);
    return report;
}

} // namespace lumvard::platform
