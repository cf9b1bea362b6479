// Draws the program's icon — a guest house under a red roof on a teal tile — into the freedesktop
// icon theme layout: OUTDIR/hicolor/<n>x<n>/apps/lumvard.png for the usual sizes and
// OUTDIR/hicolor/scalable/apps/lumvard.svg. Both come from the one list of shapes below, laid out on
// a 64-unit square, so the bitmaps and the vector form never disagree.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextStream>
#include <vector>

namespace {

// One filled figure in the 64-unit layout. For both rectangle kinds only the first and last points
// are read, as opposite corners; a polygon uses every point as a vertex. radius is read only for
// RoundedRect and stays 0 otherwise.
struct Shape {
    enum Kind { RoundedRect, Rect, Polygon } kind;
    QColor colour;
    std::vector<QPointF> points; // RoundedRect/Rect: top-left, bottom-right
    double radius = 0;
};

// Shapes come out in drawing order, and each later shape covers the earlier ones: tile, wall,
// roof, windows, door. The roof's base at y 31 overlaps the wall's top at y 29, and the door (y
// 44–53) covers the lowest 2 units of the middle lower window (y 41–46).
std::vector<Shape> shapes() {
    std::vector<Shape> s;
    s.push_back({Shape::RoundedRect, QColor(0x1f, 0x7a, 0x7a), {{2, 2}, {62, 62}}, 11});
    s.push_back({Shape::Rect, QColor(0xf4, 0xe9, 0xc8), {{15, 29}, {49, 53}}});
    s.push_back({Shape::Polygon, QColor(0xc0, 0x39, 0x2b), {{9, 31}, {32, 12}, {55, 31}}});
    const QColor lit(0xf7, 0xc9, 0x48);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            // Two rows of three 6×5 windows: x is 19, 28.5 and 38, and y is 33 and 41. The
            // rightmost window ends at 44, inside the wall's 15–49.
            const double x = 19 + col * 9.5, y = 33 + row * 8;
            s.push_back({Shape::Rect, lit, {{x, y}, {x + 6, y + 5}}});
        }
    s.push_back({Shape::Rect, QColor(0x8e, 0x5a, 0x2b), {{29, 44}, {35, 53}}});
    return s;
}

// Scaling once lets every shape keep its 64-unit coordinates. For example, at size 16 the factor
// is 0.25, so the tile's far corner 62 lands at 15.5 px and the radius 11 becomes 2.75 px. With no
// pen, only fills are drawn, so nothing spills past a shape's edge.
void paint(QPainter &p, int size) {
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    for (const Shape &shape : shapes()) {
        p.setBrush(shape.colour);
        // The box is built for every kind but is used only by the two rectangle cases.
        const QRectF box(shape.points.front(), shape.points.back());
        switch (shape.kind) {
        case Shape::RoundedRect:
            p.drawRoundedRect(box, shape.radius, shape.radius);
            break;
        case Shape::Rect:
            p.drawRect(box);
            break;
        case Shape::Polygon:
            p.drawPolygon(QPolygonF(QList<QPointF>(shape.points.begin(), shape.points.end())));
            break;
        }
    }
}

// The viewBox maps the same 64 units the bitmaps use, so the vector form scales exactly like
// paint().
QString svg() {
    QString out;
    QTextStream t(&out);
    t << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n";
    for (const Shape &shape : shapes()) {
        // name() gives #rrggbb, so any alpha in a colour would not reach the SVG.
        const QString fill = shape.colour.name();
        const QPointF a = shape.points.front(), b = shape.points.back();
        switch (shape.kind) {
        case Shape::RoundedRect:
        case Shape::Rect:
            // Both rectangle kinds share one element; a plain Rect writes rx="0" from its default
            // radius. For example, the wall is written with width 49−15=34 and height 53−29=24.
            t << "  <rect x=\"" << a.x() << "\" y=\"" << a.y() << "\" width=\"" << b.x() - a.x()
              << "\" height=\"" << b.y() - a.y() << "\" rx=\"" << shape.radius << "\" fill=\"" << fill
              << "\"/>\n";
            break;
        case Shape::Polygon: {
            t << "  <polygon points=\"";
            for (const QPointF &pt : shape.points)
                t << pt.x() << ',' << pt.y() << ' ';
            t << "\" fill=\"" << fill << "\"/>\n";
            break;
        }
        }
    }
    t << "</svg>\n";
    return out;
}

} // namespace

int main(int argc, char **argv) {
    // This is set before the QGuiApplication is constructed, so rendering needs no display. It
    // overrides any platform already set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Exit code 2 means wrong usage; 1 means a file could not be written.
    if (argc != 2) {
        QTextStream(stderr) << "usage: lumvard-icon OUTDIR" << Qt::endl;
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        // The result of mkpath is not checked here; a directory that could not be made shows up as
        // a failed save.
        out.mkpath(dir);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // The image starts transparent, so the area outside the rounded tile's corners stays
        // see-through in the PNG.
        image.fill(Qt::transparent);
        QPainter p(&image);
        paint(p, size);
        // The painter is ended before saving, so the image holds every shape when it is written.
        p.end();
        if (!image.save(out.filePath(dir + QStringLiteral("/lumvard.png")))) return 1;
    }
    out.mkpath(QStringLiteral("hicolor/scalable/apps"));
    QFile file(out.filePath(QStringLiteral("hicolor/scalable/apps/lumvard.svg")));
    // Truncate means a rerun replaces an older, longer SVG instead of leaving its tail behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    file.write(svg().toUtf8());
    // Success is judged by the file's recorded error after the write.
    return file.error() == QFile::NoError ? 0 : 1;
}
