/*
 * Lays a banded report out into pages of placed items measured in millimetres, then draws those
 * pages on a printer, a PDF writer, an image or the print preview. layout() runs beforePrint,
 * collects the detail rows, and places the page header, title, each detail and the summary band in
 * turn; it starts a new page, with the page header again, when a band would cross the bottom
 * margin, and numberPages then adds the page footers. Text is measured on a fixed 1200-dpi image
 * with per-font cached metrics, so the layout does not depend on the screen. renderPage turns
 * millimetres into pixels from the painter's device resolution. A process-wide preview handler,
 * swapped in and out by ScopedPreviewCapture, can take the layout instead of the preview dialog.
 */
#include "platform/gui/BandedReport.h"
#include "platform/gui/SaveFolder.h"

#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/PrivateFile.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "platform/Query.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace lumvard::platform {

namespace {

// A4 in millimetres; paperSize() swaps the two for landscape (297 x 210).
constexpr double kPaperWidth = 210.0; // A4 portrait, mm
constexpr double kPaperHeight = 297.0;
// Resolution of the measuring image; textWidth and lineHeight convert its pixels to mm as px *
// 25.4 / 1200, so 1200 px is 25.4 mm.
constexpr double kMeasureDpi = 1200.0;

// A function-local static so preview(), setPreviewHandler and previewHandler share one handler; an
// empty function means no handler is installed.
PreviewHandler &handlerSlot() {
    static PreviewHandler handler;
    return handler;
}

// The enum order Title, Detail, Summary, PageHeader indexes the four slots of m_heights, whose
// defaults are 20, 20, 20 and 0 mm.
int bandIndex(ReportBand band) {
    return static_cast<int>(band);
}

// Case-insensitive match; on a hit it writes the installed spelling to *exact, which must not be
// null, and leaves it untouched otherwise.
bool hasFamily(const QStringList &installed, const QString &family, QString *exact) {
    for (const QString &f : installed)
        if (f.compare(family, Qt::CaseInsensitive) == 0) {
            *exact = f;
            return true;
        }
    return false;
}

// The installed face that draws Chinese: WenQuanYi when present (its shapes are the Simplified ones),
// else any family that declares Simplified Chinese.
QString chineseFamily() {
    // Computed once on first use and kept for the life of the process, so a face installed later
    // is not seen.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        QString exact;
        // Preferred faces are tried in this order and the first installed one wins.
        for (const char *preferred : {"WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "Noto Sans CJK SC",
                                      "Noto Serif CJK SC", "AR PL UKai CN", "AR PL UMing CN"})
            if (hasFamily(installed, QString::fromLatin1(preferred), &exact)) return exact;
        // With none of them installed, the first family the font database lists for Simplified
        // Chinese is used; an empty result makes resolveFont add no Chinese fallback.
        const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        return chinese.isEmpty() ? QString() : chinese.first();
    }();
    return family;
}

// The Windows faces the layouts name, by kind.
bool isChineseFaceName(const QString &family) {
    // Compared case-insensitively against the whole name.
    static const QStringList names = {
        QStringLiteral("楷体_GB2312"),    QStringLiteral("楷体"),         QStringLiteral("宋体"),
        QStringLiteral("新宋体"),         QStringLiteral("黑体"),         QStringLiteral("仿宋_GB2312"),
        QStringLiteral("仿宋"),           QStringLiteral("隶书"),         QStringLiteral("幼圆"),
        QStringLiteral("SimSun"),         QStringLiteral("NSimSun"),      QStringLiteral("SimHei"),
        QStringLiteral("KaiTi"),          QStringLiteral("KaiTi_GB2312"), QStringLiteral("FangSong"),
        QStringLiteral("Microsoft YaHei")};
    for (const QString &n : names)
        if (n.compare(family, Qt::CaseInsensitive) == 0) return true;
    // A name outside the list still counts as Chinese when it contains either of these two
    // characters.
    return family.contains(QChar(0x4F53)) /* 体 */ || family.contains(QChar(0x5B8B)) /* 宋 */;
}

// Keeps the named family when installed; otherwise it picks by kind from keywords in the name
// (monospace, serif, else sans), takes the first installed candidate, and falls back to the
// system's general font.
QString latinFamily(const QString &family) {
    const QStringList installed = QFontDatabase::families();
    QString exact;
    if (hasFamily(installed, family, &exact)) return exact;
    const QString lower = family.toLower();
    QStringList candidates;
    if (lower.contains(QLatin1String("courier")) || lower.contains(QLatin1String("mono")))
        candidates = {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")};
    else if (lower.contains(QLatin1String("times")) || lower.contains(QLatin1String("serif")) ||
             lower.contains(QLatin1String("georgia")))
        candidates = {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")};
    else
        candidates = {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                      QStringLiteral("DejaVu Sans")};
    for (const QString &c : candidates)
        if (hasFamily(installed, c, &exact)) return exact;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// Logical DPI divided by 25.4 mm per inch; a 600-dpi device gives about 23.6 px per mm.
double pxPerMm(const QPaintDevice *device) {
    return device->logicalDpiX() / 25.4;
}

// The measuring device: text boxes are laid out at a fixed fine resolution, independent of the screen.
const QImage &measureDevice() {
    // A 1 x 1 image serves only to carry the resolution: 1200 / 0.0254 is about 47 244 dots per
    // metre.
    static const QImage image = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = qRound(kMeasureDpi / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return image;
}

// Family, size, bold and underline together identify a font; family F at 9 pt, bold, not
// underlined gives "F|9b-".
QString fontKey(const ReportFont &font) {
    return font.family + u'|' + QString::number(font.pointSize) + (font.bold ? u'b' : u'-') +
           (font.underline ? u'u' : u'-');
}

// Metrics on the measuring device, one per font: finding the installed face is slow, a list of
// 20 000 rows asks for it for every cell.
const QFontMetricsF &metricsOf(const ReportFont &font) {
    // Never cleared: one entry per distinct font key for the life of the process. insert returns
    // an iterator to the new entry, so a miss and a hit both end at it.
    static QHash<QString, QFontMetricsF> cache;
    const QString key = fontKey(font);
    auto it = cache.constFind(key);
    if (it == cache.cend())
        it = cache.insert(key, QFontMetricsF(BandedReport::resolveFont(font), &measureDevice()));
    return it.value();
}

// Word wrap that may also break inside a word when needed; measuring (wrappedHeight) and drawing
// (renderPage) use the same flags so the measured height matches the drawn lines.
constexpr int kWrapFlags = Qt::TextWordWrap | Qt::TextWrapAnywhere;

} // namespace

double BandedReport::textWidth(const ReportFont &font, const QString &text) {
    return metricsOf(font).horizontalAdvance(text) * 25.4 / kMeasureDpi;
}

double BandedReport::lineHeight(const ReportFont &font) {
    return metricsOf(font).height() * 25.4 / kMeasureDpi;
}

// Text that fits on one line costs only a width measure; otherwise it is laid out in a box of
// boxWidth converted to measuring pixels and practically unbounded height. The result is never
// less than one line, so empty text still takes a line.
double BandedReport::wrappedHeight(const ReportFont &font, const QString &text, double boxWidth) {
    if (textWidth(font, text) <= boxWidth) return lineHeight(font); // one line: the quick measure
    const double pxPerMm = kMeasureDpi / 25.4;
    const QRectF box(0, 0, boxWidth * pxPerMm, 1e7);
    const double h = metricsOf(font).boundingRect(box, kWrapFlags, text).height() / pxPerMm;
    return qMax(h, lineHeight(font));
}

QSizeF BandedReport::paperSize() const {
    return m_landscape ? QSizeF(kPaperHeight, kPaperWidth) : QSizeF(kPaperWidth, kPaperHeight);
}

// The emptiness check at the match means an empty name finds nothing, even unnamed items.
const PlacedItem *LaidOutReport::byName(const QString &name) const {
    for (const LaidOutPage &p : pages)
        for (const PlacedItem &i : p.items)
            if (!name.isEmpty() && i.name == name) return &i;
    return nullptr;
}

// Rules and boxes are skipped, so their empty texts never answer a search for "".
const PlacedItem *LaidOutReport::byText(const QString &text) const {
    for (const LaidOutPage &p : pages)
        for (const PlacedItem &i : p.items)
            if (i.kind != ReportItem::Kind::Rule && i.kind != ReportItem::Kind::Box && i.text == text)
                return &i;
    return nullptr;
}

QStringList LaidOutReport::texts() const {
    QStringList out;
    for (const LaidOutPage &p : pages)
        for (const PlacedItem &i : p.items)
            if (i.kind != ReportItem::Kind::Rule && i.kind != ReportItem::Kind::Box) out << i.text;
    return out;
}

BandedReport::BandedReport(const QString &title)
    : m_title(title) {}

BandedReport::~BandedReport() = default;

// Stored in the order left, top, right, bottom; layout and numberPages read them by these indexes.
void BandedReport::setMargins(double left, double top, double right, double bottom) {
    m_margins[0] = left;
    m_margins[1] = top;
    m_margins[2] = right;
    m_margins[3] = bottom;
}

void BandedReport::setBandHeight(ReportBand band, double mm) {
    m_heights[bandIndex(band)] = mm;
}

double BandedReport::bandHeight(ReportBand band) const {
    return m_heights[bandIndex(band)];
}

// Items are owned through unique_ptr, so references returned to callers stay valid when the vector
// grows. A new item copies the current default font, so setDefaultFont affects only items added
// after it.
ReportItem &BandedReport::add(ReportItem::Kind kind, ReportBand band, double x, double y) {
    auto item = std::make_unique<ReportItem>();
    item->kind = kind;
    item->band = band;
    item->position = QPointF(x, y);
    item->font = m_defaultFont;
    m_items.push_back(std::move(item));
    return *m_items.back();
}

ReportItem &BandedReport::addLabel(ReportBand band, double x, double y, const QString &text) {
    ReportItem &i = add(ReportItem::Kind::Label, band, x, y);
    i.text = text;
    return i;
}

ReportItem &BandedReport::addField(ReportBand band, double x, double y, Query *dataset,
                                   const QString &field) {
    ReportItem &i = add(ReportItem::Kind::Field, band, x, y);
    i.dataset = dataset;
    i.field = field;
    return i;
}

ReportItem &BandedReport::addPrintDate(ReportBand band, double x, double y) {
    return add(ReportItem::Kind::PrintDate, band, x, y);
}

ReportItem &BandedReport::addPrintTime(ReportBand band, double x, double y) {
    return add(ReportItem::Kind::PrintTime, band, x, y);
}

ReportItem &BandedReport::addRule(ReportBand band, double x, double y, double lengthMm) {
    ReportItem &i = add(ReportItem::Kind::Rule, band, x, y);
    i.width = lengthMm;
    return i;
}

ReportItem &BandedReport::addBox(ReportBand band, double x, double y, double widthMm, double heightMm,
                                 const QColor &fill) {
    ReportItem &i = add(ReportItem::Kind::Box, band, x, y);
    i.width = widthMm;
    i.height = heightMm;
    i.color = fill;
    return i;
}

// The first item whose name is equal; with an empty name that is the first unnamed item.
ReportItem *BandedReport::item(const QString &name) {
    for (auto &i : m_items)
        if (i->name == name) return i.get();
    return nullptr;
}

// A field in the detail band takes its text from the DetailText callback when one is set and a
// real row is printed. Otherwise it reads its dataset: the report's own dataset at the detail row,
// any other at its current row. An inactive dataset, an unknown field or no current row leaves the
// text empty and the value null. The print date and time come from Now() at layout time.
QString BandedReport::textOf(const ReportItem &item, int detailRow) const {
    QVariant value;
    QString text;
    switch (item.kind) {
    case ReportItem::Kind::Label:
        text = item.text;
        break;
    case ReportItem::Kind::Field: {
        if (m_detailText && item.band == ReportBand::Detail && detailRow >= 0) {
            text = m_detailText(item, detailRow);
            break;
        }
        const Query *q = item.dataset;
        if (q && q->isActive()) {
            const int column = q->fieldIndex(item.field);
            const int row = (item.band == ReportBand::Detail && q == m_dataset && detailRow >= 0)
                                ? detailRow
                                : q->currentRow();
            if (column >= 0 && row >= 0) {
                value = q->value(row, column);
                text = q->displayText(row, column);
            }
        }
        break;
    }
    case ReportItem::Kind::PrintDate:
        text = formatDate(Now().date());
        break;
    case ReportItem::Kind::PrintTime:
        text = Now().time().toString(QStringLiteral("hh:mm:ss"));
        break;
    case ReportItem::Kind::Rule:
    case ReportItem::Kind::Box:
        // Rules and boxes return before the print hook, so onPrint never runs for them.
        return {};
    }
    // Only fields hand the hook a value; for labels and the print date and time it is null.
    return item.onPrint ? item.onPrint(value, text) : text;
}

LaidOutReport BandedReport::layout() {
    if (beforePrint) beforePrint(*this);

    LaidOutReport out;
    out.title = m_title;
    out.paperMm = paperSize();

    QList<int> detailRows; // -1: the one detail band of a report without dataset
    bool empty = false;
    // An explicit row count takes precedence over the dataset: setDetailRows(3, ...) gives rows 0,
    // 1 and 2.
    if (m_detailRows >= 0) {
        for (int r = 0; r < m_detailRows; ++r)
            detailRows << r;
        empty = m_detailRows == 0;
    } else if (m_dataset) {
        // An inactive dataset counts as empty.
        const int n = m_dataset->isActive() ? m_dataset->recordCount() : 0;
        for (int r = 0; r < n; ++r)
            detailRows << r;
        empty = n == 0;
    } else {
        // Neither a count nor a dataset: one detail pass with row -1, so fields read their
        // dataset's current row.
        detailRows << -1;
    }
    // An empty report that is not to print yields a layout without pages.
    if (empty && !m_printIfEmpty) return out;

    const double left = m_margins[0];
    const double top = m_margins[1];
    const double bottom = out.paperMm.height() - m_margins[3];

    // A band's items with their texts, placed at the band's top; its height grows to hold wrapped
    // text.
    auto bandItems = [&](ReportBand band, int detailRow, double *height) {
        QList<PlacedItem> items;
        double h = bandHeight(band);
        for (const auto &itemPtr : m_items) {
            const ReportItem &item = *itemPtr;
            if (item.band != band) continue;
            PlacedItem p;
            p.kind = item.kind;
            p.band = band;
            p.name = item.name;
            p.font = item.font;
            p.color = item.color;
            p.alignment = item.alignment;
            // Clip and Wrap need a box, so an item without width falls back to Overflow.
            p.fit = item.width > 0 ? item.fit : TextFit::Overflow;
            const QPointF origin(left + item.position.x(), item.position.y());
            if (item.kind == ReportItem::Kind::Rule) {
                p.rect = QRectF(origin, QSizeF(item.width, 0));
            } else if (item.kind == ReportItem::Kind::Box) {
                p.rect = QRectF(origin, QSizeF(item.width, item.height));
            } else {
                p.text = textOf(item, detailRow);
                // Without a set width the box is exactly as wide as the text.
                const double w = item.width > 0 ? item.width : textWidth(item.font, p.text);
                const double textHeight =
                    p.fit == TextFit::Wrap ? wrappedHeight(item.font, p.text, w) : lineHeight(item.font);
                p.rect = QRectF(origin, QSizeF(w, textHeight));
                if (p.fit == TextFit::Wrap) h = qMax(h, origin.y() + textHeight + 0.5);
            }
            items.append(p);
        }
        *height = h;
        return items;
    };
    double y = top;
    // Shifts a band's items down to the current y, appends them to the last page and moves y past
    // the band's height.
    auto put = [&](QList<PlacedItem> items, double h) {
        for (PlacedItem &p : items) {
            p.rect.translate(0, y);
            out.pages.last().items.append(p);
        }
        y += h;
    };
    // Each new page restarts at the top margin and repeats the page header when it has items or a
    // height.
    auto startPage = [&] {
        out.pages.append(LaidOutPage());
        y = top;
        double h = 0;
        const QList<PlacedItem> header = bandItems(ReportBand::PageHeader, -1, &h);
        if (!header.isEmpty() || h > 0) put(header, h);
    };
    // Where content starts below the page header; computed once, which runs the header's print
    // hooks one extra time.
    const double headerTop = [&] {
        double h = 0;
        bandItems(ReportBand::PageHeader, -1, &h);
        return top + h;
    }();
    auto placeBand = [&](ReportBand band, int detailRow) {
        double h = 0;
        const QList<PlacedItem> items = bandItems(band, detailRow, &h);
        // A page break needs both a band crossing the bottom margin and content already below the
        // header, so a band taller than a page is placed on its fresh page instead of breaking
        // forever; 1e-6 absorbs rounding.
        if (y + h > bottom + 1e-6 && y > headerTop + 1e-6) startPage();
        put(items, h);
    };

    startPage();
    placeBand(ReportBand::Title, -1);
    int done = 0;
    for (int r : detailRows) {
        placeBand(ReportBand::Detail, r);
        // onProgress runs after every 200th detail row.
        if (onProgress && ++done % 200 == 0) onProgress();
    }
    placeBand(ReportBand::Summary, -1);
    numberPages(out);
    return out;
}

// Each page gets a centred label 2 mm below the bottom margin line, spanning the width between the
// side margins in the default font. On page 2 of 5 the format receives arg(2) then arg(5).
void BandedReport::numberPages(LaidOutReport &report) const {
    if (m_pageNumbers.isEmpty()) return;
    const double left = m_margins[0];
    const double bottom = report.paperMm.height() - m_margins[3];
    const double h = lineHeight(m_defaultFont);
    const double width = report.paperMm.width() - left - m_margins[2];
    for (int p = 0; p < report.pages.size(); ++p) {
        PlacedItem number;
        number.kind = ReportItem::Kind::Label;
        number.band = ReportBand::Summary;
        number.name = QStringLiteral("PageNumber");
        number.text = m_pageNumbers.arg(p + 1).arg(report.pages.size());
        number.font = m_defaultFont;
        number.alignment = Qt::AlignHCenter;
        number.rect = QRectF(left, bottom + 2, width, h);
        report.pages[p].items.append(number);
    }
}

// A count of 0 or more replaces the dataset's rows in layout(); -1 returns to the dataset.
void BandedReport::setDetailRows(int rows, DetailText text) {
    m_detailRows = rows;
    m_detailText = std::move(text);
}

// A Chinese face name is kept only when installed; other names map through latinFamily. The
// Chinese face is appended last, so characters missing from the first family fall back to it. With
// neither found, the family list is empty and QFont uses its default.
QFont BandedReport::resolveFont(const ReportFont &font) {
    const QString cjk = chineseFamily();
    QStringList families;
    if (isChineseFaceName(font.family)) {
        QString exact;
        if (hasFamily(QFontDatabase::families(), font.family, &exact)) families << exact;
    } else {
        families << latinFamily(font.family);
    }
    if (!cjk.isEmpty() && !families.contains(cjk)) families << cjk;
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(font.pointSize);
    f.setBold(font.bold);
    f.setUnderline(font.underline);
    return f;
}

// An out-of-range page draws nothing. Every rect is scaled from mm by the device's pixels per mm;
// save and restore leave the caller's painter state as it was.
void BandedReport::renderPage(QPainter &painter, const LaidOutReport &report, int page) {
    if (page < 0 || page >= report.pages.size()) return;
    const double scale = pxPerMm(painter.device());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PlacedItem &item : report.pages[page].items) {
        const QRectF r(item.rect.x() * scale, item.rect.y() * scale, item.rect.width() * scale,
                       item.rect.height() * scale);
        const QColor ink = item.color.isValid() ? item.color : QColor(Qt::black);
        if (item.kind == ReportItem::Kind::Rule) {
            QPen pen(ink);
            // Rules are 0.25 mm thick and drawn corner to corner, so a zero-height rect gives a
            // horizontal line and a zero-width one a vertical line.
            pen.setWidthF(0.25 * scale);
            painter.setPen(pen);
            painter.drawLine(r.topLeft(), r.bottomRight());
            continue;
        }
        if (item.kind == ReportItem::Kind::Box) {
            // A box without a valid colour draws nothing.
            if (item.color.isValid()) painter.fillRect(r, item.color);
            continue;
        }
        painter.setPen(ink);
        // Resolved QFonts cached under the same key as the metrics, for the life of the process.
        static QHash<QString, QFont> fonts; // finding the installed face is slow
        const QString key = fontKey(item.font);
        auto font = fonts.constFind(key);
        if (font == fonts.cend()) font = fonts.insert(key, resolveFont(item.font));
        painter.setFont(font.value());
        // Text always hangs from the top of its box, with the item's own horizontal alignment.
        int flags = int(item.alignment | Qt::AlignTop);
        switch (item.fit) {
        case TextFit::Overflow:
            // Overflow draws one line that may spill outside its box.
            flags |= Qt::TextDontClip | Qt::TextSingleLine;
            break;
        case TextFit::Clip:
            flags |= Qt::TextSingleLine; // drawn inside its box only
            break;
        case TextFit::Wrap:
            flags |= kWrapFlags;
            break;
        }
        painter.drawText(r, flags, item.text);
    }
    painter.restore();
}

namespace {

// Failure to begin painting throws Error. Only paged devices get a new page between pages, so an
// image receives the first page only. progress runs after every tenth page.
void paintAll(QPaintDevice *device, const LaidOutReport &report, const std::function<void()> &progress = {}) {
    QPainter painter;
    if (!painter.begin(device)) throw Error(QStringLiteral("无法打开打印设备"));
    auto *paged = dynamic_cast<QPagedPaintDevice *>(device);
    for (int p = 0; p < report.pages.size(); ++p) {
        if (p > 0 && paged) paged->newPage();
        BandedReport::renderPage(painter, report, p);
        if (progress && p % 10 == 9) progress();
    }
    painter.end();
}

// Landscape exactly when the laid-out paper is wider than high.
QPageLayout::Orientation orientationOf(const LaidOutReport &report) {
    return report.paperMm.width() > report.paperMm.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void writePdf(const QString &path, const QString &title, const LaidOutReport &report);

// Full-page mode keeps the printer from adding its own margins: the layout's coordinates start at
// the paper corner.
void preparePrinter(QPrinter &printer, const QString &title, QPageLayout::Orientation orientation) {
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(orientation);
    printer.setFullPage(true); // the layout carries its own margins
    printer.setDocName(title);
}

} // namespace

void BandedReport::print(QPaintDevice *device) {
    paintAll(device, layout());
}

void BandedReport::exportPdf(const QString &path) {
    writePdf(path, m_title, layout());
}

namespace {

// CreatePrivateFile must succeed before the writer opens the path; on failure the FileError
// message carries the path and the reason. At 1200 dpi with zero margins, renderPage scales by
// 1200 / 25.4 px per mm.
void writePdf(const QString &path, const QString &title, const LaidOutReport &report) {
    // Made private before the writer opens it: a report may list guests.
    QString why;
    if (!CreatePrivateFile(path, &why))
        throw FileError(FileError::Kind::Create, QStringLiteral("无法写入文件 %1:\r\n%2").arg(path, why));
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Lumvard"));
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientationOf(report), QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
    paintAll(&writer, report);
}

} // namespace

// An A4 portrait page at 150 dpi is 210 * 150 / 25.4 = 1240 by 1754 px. The dots per metre (5906)
// make the image report 150 dpi to renderPage, and an out-of-range page leaves it plain white.
QImage BandedReport::renderImage(int page, double dpi) {
    const LaidOutReport report = layout();
    const double scale = dpi / 25.4;
    QImage image(qRound(report.paperMm.width() * scale), qRound(report.paperMm.height() * scale),
                 QImage::Format_RGB32);
    const int dpm = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(painter, report, page);
    painter.end();
    return image;
}

// Lays out once: a handler takes that layout and no window opens, while the dialog reuses it for
// every repaint and for Save as PDF.
void BandedReport::preview(QWidget *parent) {
    const LaidOutReport report = layout();
    if (const PreviewHandler handler = handlerSlot()) {
        handler(report);
        if (onPreviewReady) onPreviewReady();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, m_title, orientationOf(report));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(m_title.isEmpty() ? QStringLiteral("打印预览") : m_title);
    // The dialog can ask for paint more than once; each request redraws the same layout, and
    // onPreviewReady runs after each.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this, &report](QPrinter *p) {
        runGuarded([&] { paintAll(p, report, onProgress); });
        if (onPreviewReady) onPreviewReady();
    });
    // Saving a PDF straight from the preview, besides the printer dialog's own "print to file".
    if (auto *bar = dialog.findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *save = bar->addAction(QStringLiteral("保存为PDF"));
        save->setObjectName(QStringLiteral("SavePdf"));
        QObject::connect(save, &QAction::triggered, &dialog, [&] {
            runGuarded([&] {
                const QString path = QFileDialog::getSaveFileName(
                    &dialog, QStringLiteral("保存为PDF"),
                    SaveDialogStart(m_title.simplified() + QStringLiteral(".pdf")),
                    QStringLiteral("PDF (*.pdf)"));
                // An empty path means the save dialog was cancelled.
                if (path.isEmpty()) return;
                writePdf(path, m_title, report);
                // Reached only when writePdf did not throw, so only a written file's folder is
                // remembered.
                RememberSaveFolder(path);
            });
        });
    }
    dialog.exec();
}

void setPreviewHandler(PreviewHandler handler) {
    handlerSlot() = std::move(handler);
}

PreviewHandler previewHandler() {
    return handlerSlot();
}

// Keeps the previous handler and installs one that appends each layout to this object; the
// destructor restores the previous, so captures nest.
ScopedPreviewCapture::ScopedPreviewCapture()
    : m_previous(previewHandler()) {
    setPreviewHandler([this](const LaidOutReport &r) { m_reports.append(r); });
}

ScopedPreviewCapture::~ScopedPreviewCapture() {
    setPreviewHandler(m_previous);
}

} // namespace lumvard::platform
