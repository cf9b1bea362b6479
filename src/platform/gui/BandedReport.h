#pragma once
// Banded reports: the receipts, bills and printed lists of the system. A report has a page (A4,
// portrait or landscape, margins in millimetres) and four bands — page header (at the top of every
// page), title (once, at the top of the first page), detail (once per row of the report's dataset, or
// once when it has none) and summary (once, after the last detail). Items sit
// in a band at a position in millimetres from the band's left and top edge: labels, data fields read
// from a dataset (with an optional print hook that formats the value), the print date and time, and
// horizontal rules and filled boxes. A text item may overflow its box (receipts), be clipped to it, or
// wrap inside it (printed lists: the band grows to hold the lines).
//
// Printing first lays the report out (every item's text and place on every page), then one renderer
// draws that layout on any paint device: the printer behind the modal print preview, a PDF file or an
// image. Tests install a preview handler that receives the layout instead of the preview window. A
// report whose pages are not bands (a chart cut into pages both ways) lays its pages out itself by
// overriding layout(), and is previewed, printed and saved as every other.
#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QImage;
class QPaintDevice;
class QPainter;
class QWidget;

namespace lumvard::platform {

class Query;

enum class ReportBand { Title, Detail, Summary, PageHeader };

// What a text does with a box narrower than itself.
enum class TextFit { Overflow, Clip, Wrap };

// A font as the layouts name it; mapped onto an installed font when drawn (see resolveFont).
struct ReportFont {
    QString family = QStringLiteral("Arial");
    double pointSize = 9;
    bool bold = false;
    bool underline = false;

    // Layouts measured in screen pixels (96 per inch): 12 px is 9 pt.
    static double pixelsToPoints(double px) { return px * 72.0 / 96.0; }
};

class ReportItem {
public:
    enum class Kind { Label, Field, PrintDate, PrintTime, Rule, Box };

    // Formats the printed text. `value` is the field's value (null for other items); `text` is the
    // text as it would print. Returns the text to print.
    using PrintHook = std::function<QString(const QVariant &value, const QString &text)>;

    Kind kind = Kind::Label;
    ReportBand band = ReportBand::Detail;
    QString name;      // the design's object name ("DW"), for hooks and tests
    QPointF position;  // mm from the band's left and top edge
    double width = 0;  // mm; rules: their length; text: the box the alignment works in (0: the text's own)
    double height = 0; // mm; boxes only
    QColor color;      // the ink of a text or rule (unset: black), the fill of a box
    Qt::Alignment alignment = Qt::AlignLeft;
    TextFit fit = TextFit::Overflow; // Clip and Wrap need a box width
    ReportFont font;
    QString text; // labels
    // Fields: the dataset and the field name. In the detail band the report's own dataset is read at
    // the row being printed; any other dataset at its current row.
    Query *dataset = nullptr;
    QString field;
    PrintHook onPrint;

    // Fluent setters for layouts.
    ReportItem &named(const QString &n) {
        name = n;
        return *this;
    }
    ReportItem &withFont(const ReportFont &f) {
        font = f;
        return *this;
    }
    ReportItem &aligned(Qt::Alignment a, double boxWidth) {
        alignment = a;
        width = boxWidth;
        return *this;
    }
    ReportItem &fitting(TextFit how) {
        fit = how;
        return *this;
    }
    ReportItem &printedBy(PrintHook hook) {
        onPrint = std::move(hook);
        return *this;
    }
    ReportItem &coloured(const QColor &c) {
        color = c;
        return *this;
    }
};

// One item placed on a page: what the renderer draws and what tests inspect.
struct PlacedItem {
    ReportItem::Kind kind = ReportItem::Kind::Label;
    ReportBand band = ReportBand::Detail;
    QString name;
    QString text; // empty for rules and boxes
    // mm from the paper's top-left corner. A rule is a line along it: across (height 0) or down (width
    // 0); wrapped text: every line.
    QRectF rect;
    ReportFont font; // as the layout names it
    QColor color;    // as ReportItem::color
    Qt::Alignment alignment = Qt::AlignLeft;
    TextFit fit = TextFit::Overflow;
};

struct LaidOutPage {
    QList<PlacedItem> items;
};

struct LaidOutReport {
    QString title;
    QSizeF paperMm; // wider than high when landscape
    QList<LaidOutPage> pages;

    // The first placed item with this name or exact text (nullptr when none), over all pages.
    const PlacedItem *byName(const QString &name) const;
    const PlacedItem *byText(const QString &text) const;
    // Every text in page order, for messages of failed tests and searches.
    QStringList texts() const;
};

class BandedReport {
public:
    explicit BandedReport(const QString &title = {});
    virtual ~BandedReport();
    BandedReport(const BandedReport &) = delete;
    BandedReport &operator=(const BandedReport &) = delete;

    const QString &title() const { return m_title; }

    // Page: A4, portrait unless set landscape; margins in mm (default 10 on every side).
    void setMargins(double left, double top, double right, double bottom);
    void setLandscape(bool on) { m_landscape = on; }
    bool isLandscape() const { return m_landscape; }
    QSizeF paperSize() const; // mm, as oriented
    void setBandHeight(ReportBand band, double mm);
    double bandHeight(ReportBand band) const;
    void setDefaultFont(const ReportFont &font) { m_defaultFont = font; }
    const ReportFont &defaultFont() const { return m_defaultFont; }

    // The dataset whose rows the detail band repeats; none: the detail band prints once.
    void setDataset(Query *dataset) { m_dataset = dataset; }
    Query *dataset() const { return m_dataset; }
    // With an empty dataset: print title and summary (true, the default) or nothing at all.
    void setPrintIfEmpty(bool on) { m_printIfEmpty = on; }

    // A detail band over rows that are not a dataset's (a grid's lines in the grid's order): the number
    // of rows, and the text of a detail field item on a row (the item's `field` says what it prints).
    // Takes the place of the dataset.
    using DetailText = std::function<QString(const ReportItem &item, int row)>;
    void setDetailRows(int rows, DetailText text);
    // Numbers every page at its foot, centred: %1 is the page, %2 the number of pages ("第%1页 共%2页").
    void setPageNumbers(const QString &format) { m_pageNumbers = format; }

    // Items; the returned reference stays valid for the report's lifetime.
    ReportItem &addLabel(ReportBand band, double x, double y, const QString &text);
    ReportItem &addField(ReportBand band, double x, double y, Query *dataset, const QString &field);
    ReportItem &addPrintDate(ReportBand band, double x, double y);
    ReportItem &addPrintTime(ReportBand band, double x, double y);
    ReportItem &addRule(ReportBand band, double x, double y, double lengthMm);
    ReportItem &addBox(ReportBand band, double x, double y, double widthMm, double heightMm,
                       const QColor &fill);
    ReportItem *item(const QString &name);

    // Runs before each layout, like a report's before-print event (e.g. to set a label's text).
    std::function<void(BandedReport &)> beforePrint;
    // Runs now and then while a long report is laid out and drawn (every few hundred rows, every
    // few pages), so the caller can keep its windows painted.
    std::function<void()> onProgress;
    // Runs once the preview holds every page (or the preview handler has taken the layout).
    std::function<void()> onPreviewReady;

    // The width of a text in a layout's font, and the height of its lines wrapped in a box, in mm.
    static double textWidth(const ReportFont &font, const QString &text);
    static double lineHeight(const ReportFont &font);
    static double wrappedHeight(const ReportFont &font, const QString &text, double boxWidth);

    // The report laid out: runs beforePrint and every print hook; reads datasets without moving them.
    virtual LaidOutReport layout();

    // Drawing. Each lays the report out once and draws every page.
    void print(QPaintDevice *device);    // a QPrinter, QPdfWriter or any paged device; new pages between
    void exportPdf(const QString &path); // raises lumvard::Error when the file cannot be written
    QImage renderImage(int page = 0, double dpi = 150);

    // The modal print preview (the operator prints from it, or saves a PDF); through the preview
    // handler when one is installed.
    void preview(QWidget *parent = nullptr);

    // Draws one laid-out page; the painter's device gives the resolution. Origin: the paper corner.
    static void renderPage(QPainter &painter, const LaidOutReport &report, int page);
    // The installed font for a layout's font: the named family when it is installed, else a face of
    // the same kind; Chinese text always falls back to an installed Chinese face.
    static QFont resolveFont(const ReportFont &font);

protected:
    // The page numbers (setPageNumbers) at the foot of every page of a finished layout.
    void numberPages(LaidOutReport &report) const;

private:
    ReportItem &add(ReportItem::Kind kind, ReportBand band, double x, double y);
    QString textOf(const ReportItem &item, int detailRow) const;
    QString m_title;
    double m_margins[4] = {10, 10, 10, 10};
    double m_heights[4] = {20, 20, 20, 0};
    bool m_landscape = false;
    ReportFont m_defaultFont;
    Query *m_dataset = nullptr;
    bool m_printIfEmpty = true;
    int m_detailRows = -1; // -1: the dataset's rows
    DetailText m_detailText;
    QString m_pageNumbers;
    std::vector<std::unique_ptr<ReportItem>> m_items;
};

// The seam for tests: while a handler is installed, preview() hands it the laid-out report instead of
// opening the preview window.
using PreviewHandler = std::function<void(const LaidOutReport &)>;
void setPreviewHandler(PreviewHandler handler);
PreviewHandler previewHandler();

class ScopedPreviewCapture {
public:
    ScopedPreviewCapture();
    ~ScopedPreviewCapture();
    ScopedPreviewCapture(const ScopedPreviewCapture &) = delete;
    ScopedPreviewCapture &operator=(const ScopedPreviewCapture &) = delete;
    const QList<LaidOutReport> &reports() const { return m_reports; }
    int count() const { return int(m_reports.size()); }
    const LaidOutReport &last() const { return m_reports.last(); }

private:
    PreviewHandler m_previous;
    QList<LaidOutReport> m_reports;
};

} // namespace lumvard::platform
