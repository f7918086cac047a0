/*
 * Produces the icon from a single list of shapes, either as SVG text or as pixels. Shapes builds
 * the list afresh for each call, and IconSvg and IconImage walk it in the same order, telling the
 * three shape kinds apart with get_if. A new kind therefore needs a branch in both loops, or it is
 * silently left out of one result. Fill and Colour turn the same Paint into SVG attributes and
 * into a brush colour.
 */
#include "content/Icon.h"

#include <QPainter>
#include <QPolygonF>

#include <cstdio>
#include <variant>
#include <vector>

#include "content/Art.h"

namespace content {

namespace {

using namespace art;

// Side of the square the shapes are laid out on. IconSvg spells out 256 in its header, so the two
// must change together.
constexpr double kUnits = 256;

struct Paint {
    QColor colour;
    double opacity = 1;
};
// r is the corner radius; 0 gives square corners.
struct RoundRect {
    double x, y, w, h, r;
    Paint paint;
};
struct Circle {
    double cx, cy, r;
    Paint paint;
};
struct Polygon {
    std::vector<QPointF> points;
    Paint paint;
};
using Shape = std::variant<RoundRect, Circle, Polygon>;

// A page of a picture book on a dusk-navy tile, with a coral play badge.
std::vector<Shape> Shapes() {
    // List order is stacking order: later shapes cover earlier ones, so a shadow stands before the
    // shape that casts it.
    const QColor lines = kPaper.darker(125);
    return {
        RoundRect{16, 16, 224, 224, 48, {kNavy}},
        RoundRect{58, 50, 148, 168, 14, {kNavyDeep, 0.6}},  // the page's shadow
        RoundRect{50, 42, 148, 168, 14, {kCream}},
        RoundRect{64, 56, 120, 88, 0, {kTeal}},  // the picture on the page
        Circle{122, 92, 17, {kGold}},
        Polygon{{{64, 144}, {64, 126}, {94, 106}, {120, 124}, {150, 100}, {184, 126}, {184, 144}}, {kNavy}},
        RoundRect{64, 158, 104, 9, 4.5, {lines}},
        RoundRect{64, 176, 72, 9, 4.5, {lines}},
        Circle{184, 186, 38, {kNavyDeep, 0.45}},  // the badge's shadow
        Circle{180, 182, 38, {kCoral}},
        Polygon{{{168, 162}, {168, 202}, {202, 182}}, {kCream}},
    };
}

// The # and six digits plus the terminator fill the 8 bytes exactly. Alpha is left out because
// Fill writes opacity as its own attribute.
std::string Hex(const QColor& c) {
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", c.red(), c.green(), c.blue());
    return s;
}

std::string Num(double v) {
    char s[32];
    std::snprintf(s, sizeof s, "%g", v);
    return s;
}

std::string Fill(const Paint& p) {
    std::string out = " fill=\"" + Hex(p.colour) + "\"";
    if (p.opacity < 1) out += " fill-opacity=\"" + Num(p.opacity) + "\"";
    return out;
}

// Opacity replaces whatever alpha the colour had, matching what Fill expresses with fill-opacity.
QColor Colour(const Paint& p) {
    QColor c = p.colour;
    c.setAlphaF(static_cast<float>(p.opacity));
    return c;
}

}  // namespace

std::string IconSvg() {
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
    for (const Shape& shape : Shapes()) {
        if (const auto* r = std::get_if<RoundRect>(&shape)) {
            svg += "  <rect x=\"" + Num(r->x) + "\" y=\"" + Num(r->y) + "\" width=\"" + Num(r->w) + "\" height=\"" +
                   Num(r->h) + "\"";
            // SVG takes ry from rx when ry is absent, so one attribute rounds both directions.
            if (r->r > 0) svg += " rx=\"" + Num(r->r) + "\"";
            svg += Fill(r->paint) + "/>\n";
        } else if (const auto* c = std::get_if<Circle>(&shape)) {
            svg += "  <circle cx=\"" + Num(c->cx) + "\" cy=\"" + Num(c->cy) + "\" r=\"" + Num(c->r) + "\"" +
                   Fill(c->paint) + "/>\n";
        } else if (const auto* p = std::get_if<Polygon>(&shape)) {
            svg += "  <polygon points=\"";
            for (std::size_t i = 0; i < p->points.size(); ++i)
                svg += (i ? " " : "") + Num(p->points[i].x()) + "," + Num(p->points[i].y());
            svg += "\"" + Fill(p->paint) + "/>\n";
        }
    }
    return svg + "</svg>\n";
}

QImage IconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before painting; the area outside the
    // tile stays transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Size 64 scales by 0.25. kUnits is a double, so sizes below 256 do not divide down to 0.
    p.scale(size / kUnits, size / kUnits);
    for (const Shape& shape : Shapes()) {
        if (const auto* r = std::get_if<RoundRect>(&shape)) {
            p.setBrush(Colour(r->paint));
            p.drawRoundedRect(QRectF(r->x, r->y, r->w, r->h), r->r, r->r);
        } else if (const auto* c = std::get_if<Circle>(&shape)) {
            p.setBrush(Colour(c->paint));
            p.drawEllipse(QPointF(c->cx, c->cy), c->r, c->r);
        } else if (const auto* poly = std::get_if<Polygon>(&shape)) {
            p.setBrush(Colour(poly->paint));
            p.drawPolygon(QPolygonF(QList<QPointF>(poly->points.begin(), poly->points.end())));
        }
    }
    // Painting has to be finished before the pixels are read for the conversion.
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace content
