/*
 * Paints scenery, buildings, lights and text with QPainter, from flat shapes and gradients laid
 * back to front. The drawing functions work on the caller's active painter and leave their last
 * pen, brush or font set, so a caller must set its own before drawing further. Where a function
 * takes a seed it builds its own Rng from it, so pieces don't disturb one another's sequence, but
 * adding or moving a draw inside one changes everything it places afterwards. NewImage and Begin
 * prepare a 32-bit picture and its painter; Grain skips the painter and edits such pixels
 * directly.
 */
#include "content/Art.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace content::art {
namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Pixel sizes keep the text the same height whatever the screen's dpi. Without hinting, glyph
// outlines are not snapped to the pixel grid.
QFont Jp(int px, bool bold) {
    QFont f(QStringLiteral("IPAPGothic"));
    f.setPixelSize(px);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont Serif(int px, bool bold) {
    QFont f(QStringLiteral("P052"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

QFont Sans(int px, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// The fill is needed because a new QImage starts with undefined pixels. RGB32 has four bytes per
// pixel, the layout Grain relies on when it casts rows to QRgb.
QImage NewImage(int w, int h, const QColor& fill) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// The hints come after begin(), which resets the painter's state. The image must outlive the
// painting, and the caller ends the painter.
void Begin(QPainter& p, QImage& image) {
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// The middle colour sits just below half height: in a rectangle 420 high it is reached 231 down,
// leaving the lower 45% for the blend to the horizon.
void Sky(QPainter& p, const QRectF& r, const QColor& top, const QColor& mid, const QColor& horizon) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(0.55, mid);
    g.setColorAt(1, horizon);
    p.fillRect(r, g);
}

// Strength is the alpha at the centre, from 0 to 1, and replaces any alpha in the colour. It falls
// to 35% of that at 0.4 of the radius and to nothing at the rim: 0.55 gives 0.55, about 0.19, then
// 0.
void Glow(QPainter& p, QPointF c, double r, QColor colour, double strength) {
    QRadialGradient g(c, r);
    colour.setAlphaF(static_cast<float>(strength));
    g.setColorAt(0, colour);
    colour.setAlphaF(static_cast<float>(strength * 0.35));
    g.setColorAt(0.4, colour);
    // The outer stop keeps the same red, green and blue with zero alpha, so the rim fades out
    // without shifting towards another colour.
    colour.setAlpha(0);
    g.setColorAt(1, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

// The halo goes down first so that the disc covers its bright centre. The disc's own gradient is
// centred up and to the left, which puts the highlight there and leaves the lower right in the
// plain colour.
void Sun(QPainter& p, QPointF c, double r, const QColor& colour) {
    Glow(p, c, r * 4, colour, 0.55);
    p.setPen(Qt::NoPen);
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r * 1.3);
    g.setColorAt(0, colour.lighter(125));
    g.setColorAt(1, colour);
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

// The second circle, slightly smaller and shifted right and up, is cut from the first, leaving the
// lit edge at the lower left. The glow is centred on the whole disc, so it also shows inside the
// cut.
void Moon(QPainter& p, QPointF c, double r, const QColor& colour) {
    Glow(p, c, r * 3.5, colour, 0.35);
    QPainterPath disc, bite;
    disc.addEllipse(c, r, r);
    bite.addEllipse(c + QPointF(r * 0.45, -r * 0.25), r * 0.9, r * 0.9);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(disc.subtracted(bite));  // a crescent: the sky behind shows through
}

// Scatters stars that get denser and brighter towards the top. The rectangle needs a non-zero
// height because the fade divides by it.
void Stars(QPainter& p, const QRectF& r, int count, std::uint32_t seed, int alpha) {
    Rng rng{seed};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        // The power above 1 pulls heights towards the top: a draw of 0.5 lands at about 0.33 of
        // the height.
        const QPointF c(rng.Range(r.left(), r.right()), r.top() + r.height() * std::pow(rng.Unit(), 1.6));
        // About 8 stars in 100 come from the larger size range; only those can pass the 1.6 limit
        // below and get a cross of rays.
        const double size = rng.Unit() < 0.08 ? rng.Range(1.4, 2.2) : rng.Range(0.5, 1.1);
        // Fades to 30% of the given alpha at the bottom edge, so 220 at the top becomes about 66.
        const int a = static_cast<int>(alpha * (1.0 - (c.y() - r.top()) / r.height() * 0.7));
        p.setBrush(QColor(255, 248, 225, std::clamp(a, 0, 255)));
        p.drawEllipse(c, size, size);
        if (size > 1.6) {
            p.setPen(QPen(QColor(255, 248, 225, a / 3), 0.8));
            p.drawLine(c - QPointF(size * 3, 0), c + QPointF(size * 3, 0));
            p.drawLine(c - QPointF(0, size * 3), c + QPointF(0, size * 3));
            // Without this the next star's disc would be outlined with the ray pen.
            p.setPen(Qt::NoPen);
        }
    }
}

// Each cloud is a row of 4 to 6 overlapping ellipses joined by a low rounded bar. Only the centres
// are held inside the band, so clouds may reach past its edges.
void Clouds(QPainter& p, const QRectF& band, int count, std::uint32_t seed, QColor colour) {
    Rng rng{seed};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const double cx = rng.Range(band.left(), band.right());
        const double cy = rng.Range(band.top(), band.bottom());
        const double w = rng.Range(50, 110);
        QPainterPath cloud;
        cloud.setFillRule(Qt::WindingFill);  // overlapping puffs merge instead of cancelling
        const int puffs = 4 + static_cast<int>(rng.Next() % 3);
        for (int k = 0; k < puffs; ++k) {
            // Centres the puffs in equal slots: with a width of 100 and 4 puffs they lie at -37.5,
            // -12.5, 12.5 and 37.5 from the middle.
            const double px = cx - w / 2 + w * (k + 0.5) / puffs;
            // End puffs are scaled down and inner ones up, so the cloud swells in the middle.
            const double pr = w / puffs * rng.Range(0.75, 1.3) * (k == 0 || k == puffs - 1 ? 0.8 : 1.2);
            cloud.addEllipse(QPointF(px, cy - pr * 0.3), pr, pr * 0.8);
        }
        cloud.addRoundedRect(QRectF(cx - w / 2, cy - 4, w, 10), 5, 5);
        QColor shade = colour.darker(112);
        QLinearGradient g(0, cy - w / 4, 0, cy + 6);
        g.setColorAt(0, colour);
        g.setColorAt(1, shade);
        p.setBrush(g);
        p.drawPath(cloud.simplified());
    }
}

// Adds four sine waves, the faster ones weighing less, and closes the curve down to bottom. The
// waves use the absolute x, so one seed and wave give the same skyline wherever a call starts. A
// larger wave value packs the hills closer together.
QPainterPath Ridge(double x0, double x1, double baseY, double amp, double bottom, std::uint32_t seed, double wave) {
    Rng rng{seed};
    double phase[4], freq[4], weight[4];
    for (int k = 0; k < 4; ++k) {
        phase[k] = rng.Range(0, 2 * kPi);
        freq[k] = wave * (0.006 + 0.011 * k) * rng.Range(0.8, 1.25);
        weight[k] = 1.0 / (1 + k * 1.3);
    }
    QPainterPath path(QPointF(x0, bottom));
    // Samples every 2 pixels and runs past x1, so the closing edge falls outside the right side of
    // the picture: for 0 to 600 the last point is at 602.
    for (double x = x0; x <= x1 + 2; x += 2) {
        double y = 0;
        for (int k = 0; k < 4; ++k) y += weight[k] * std::sin(x * freq[k] + phase[k]);
        // The weights are 1, 0.43, 0.28 and 0.20, about 1.92 together, so dividing by 1.9 keeps
        // the ridge within roughly amp of baseY. The minus sign makes positive sums rise, as y
        // grows downwards.
        path.lineTo(x, baseY - amp * y / 1.9);
    }
    path.lineTo(x1 + 2, bottom);
    path.closeSubpath();
    return path;
}

// y0 and y1 are scene coordinates, not taken from the path, so several ridges can share one
// gradient. Beyond them the end colours continue.
void FillRidge(QPainter& p, const QPainterPath& path, const QColor& top, const QColor& bottom, double y0, double y1) {
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(path);
}

// Fills the water, then adds one glint per 900 square pixels: 460 by 100 gets 51. Strokes start
// inside the rectangle but can run up to 30 pixels past its right edge.
void Sea(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom, std::uint32_t seed, QColor shimmer) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
    Rng rng{seed};
    const int lines = static_cast<int>(r.width() * r.height() / 900);
    for (int i = 0; i < lines; ++i) {
        // t is the depth below the horizon, 0 at the top. The power crowds glints near the top,
        // where they are also shorter, thinner and more opaque, which suggests distance. The alpha
        // set here replaces the shimmer colour's own.
        const double t = std::pow(rng.Unit(), 1.4);
        const double y = r.top() + 2 + t * (r.height() - 4);
        const double len = 4 + 26 * t * rng.Unit();
        const double x = rng.Range(r.left(), r.right());
        shimmer.setAlpha(static_cast<int>(60 + 80 * (1 - t)));
        p.setPen(QPen(shimmer, 0.7 + t * 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, y), QPointF(x + len, y));
    }
}

// Lays 40 evenly spaced strokes that widen and fade towards the viewer. Draw it after Sea, whose
// fill would otherwise cover it.
void SunPath(QPainter& p, double cx, const QRectF& sea, const QColor& colour, std::uint32_t seed) {
    Rng rng{seed};
    for (int i = 0; i < 40; ++i) {
        const double t = i / 40.0;
        const double y = sea.top() + 2 + t * (sea.height() - 4);
        const double half = 6 + t * 40 * rng.Range(0.5, 1.0);
        QColor c = colour;
        c.setAlpha(static_cast<int>(200 * (1 - t * 0.8)));
        p.setPen(QPen(c, 1.2 + t * 1.5, Qt::SolidLine, Qt::RoundCap));
        // The sideways wobble grows with t, so the top stroke stays on cx while lower ones drift
        // up to almost 8 pixels.
        const double off = rng.Range(-8, 8) * t;
        p.drawLine(QPointF(cx - half + off, y), QPointF(cx + half * rng.Range(0.3, 1.0) + off, y));
    }
}

// x is the left wall and base the ground line; the roof rises a further 0.45 of the width above h.
void House(QPainter& p, double x, double base, double w, double h, const QColor& wall, const QColor& roof, bool lit) {
    p.setPen(Qt::NoPen);
    p.setBrush(wall);
    p.drawRect(QRectF(x, base - h, w, h));
    p.setBrush(wall.darker(118));
    p.drawRect(QRectF(x + w * 0.72, base - h, w * 0.28, h));
    QPainterPath r;
    // The roof overhangs each wall by 3 pixels and starts 1 pixel below the wall's top, so no gap
    // shows between them.
    r.moveTo(x - 3, base - h + 1);
    r.lineTo(x + w / 2, base - h - w * 0.45);
    r.lineTo(x + w + 3, base - h + 1);
    r.closeSubpath();
    p.setBrush(roof);
    p.drawPath(r);
    const QColor win = lit ? QColor(255, 214, 120) : wall.darker(160);
    p.setBrush(win);
    // The minimum keeps windows visible on tiny houses; at a width of 14 or less the second one is
    // dropped.
    const double ww = std::max(2.5, w * 0.16);
    p.drawRect(QRectF(x + w * 0.2, base - h * 0.72, ww, ww * 1.2));
    if (w > 14) p.drawRect(QRectF(x + w * 0.52, base - h * 0.72, ww, ww * 1.2));
    p.setBrush(wall.darker(170));
    p.drawRect(QRectF(x + w * 0.38, base - h * 0.38, w * 0.2, h * 0.38));
    if (lit) Glow(p, QPointF(x + w * 0.3, base - h * 0.65), w * 0.8, QColor(255, 200, 100), 0.25);
}

// h is the tower alone; with lamp room and cap the whole reaches 1.22 h, so 122 for an h of 100.
// The beam is drawn first so that the tower and lamp cover its starting point.
void Lighthouse(QPainter& p, double x, double base, double h, bool beam) {
    const double wb = h * 0.22, wt = h * 0.14;
    if (beam) {
        QLinearGradient g(x, 0, x + h * 2.2, 0);
        g.setColorAt(0, QColor(255, 240, 180, 150));
        g.setColorAt(1, QColor(255, 240, 180, 0));
        QPainterPath b;
        b.moveTo(x, base - h - 3);
        b.lineTo(x + h * 2.2, base - h - h * 0.35);
        b.lineTo(x + h * 2.2, base - h + h * 0.12);
        b.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(b);
        Glow(p, QPointF(x, base - h - 3), h * 0.35, QColor(255, 236, 170), 0.7);
    }
    QPainterPath tower;
    tower.moveTo(x - wb / 2, base);
    tower.lineTo(x - wt / 2, base - h);
    tower.lineTo(x + wt / 2, base - h);
    tower.lineTo(x + wb / 2, base);
    tower.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(244, 240, 232));
    p.drawPath(tower);
    p.save();
    // The bands and the shade are plain rectangles wider than the tower; the clip trims them to
    // its sloping sides. The restore below gives back the caller's clip.
    p.setClipPath(tower);
    p.setBrush(kCoral);
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(x - wb, base - h * (0.22 + i * 0.28), wb * 2, h * 0.12));
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRect(QRectF(x + wt * 0.1, base - h, wb, h));
    p.restore();
    p.setBrush(kInk);
    p.drawRect(QRectF(x - wt * 0.75, base - h - 2, wt * 1.5, 3));
    p.setBrush(QColor(255, 226, 140));
    p.drawRect(QRectF(x - wt * 0.4, base - h - h * 0.12, wt * 0.8, h * 0.1));
    QPainterPath cap;
    cap.moveTo(x - wt * 0.6, base - h - h * 0.12);
    cap.lineTo(x, base - h - h * 0.22);
    cap.lineTo(x + wt * 0.6, base - h - h * 0.12);
    cap.closeSubpath();
    p.setBrush(kCoral.darker(120));
    p.drawPath(cap);
}

// Everything scales with s around x and the waterline near y. The mast top is 28 s above y, and
// the faint ellipse below the hull is its reflection.
void Boat(QPainter& p, double x, double y, double s, const QColor& hull, const QColor& sail) {
    p.setPen(Qt::NoPen);
    QPainterPath h;
    h.moveTo(x - 16 * s, y - 4 * s);
    h.lineTo(x + 16 * s, y - 4 * s);
    h.lineTo(x + 11 * s, y + 2 * s);
    h.lineTo(x - 12 * s, y + 2 * s);
    h.closeSubpath();
    p.setBrush(hull);
    p.drawPath(h);
    p.setBrush(kInk);
    p.drawRect(QRectF(x - 0.6 * s, y - 28 * s, 1.3 * s, 24 * s));
    QPainterPath sl;
    sl.moveTo(x + 1 * s, y - 27 * s);
    sl.quadTo(x + 14 * s, y - 14 * s, x + 13 * s, y - 6 * s);
    sl.lineTo(x + 1 * s, y - 6 * s);
    sl.closeSubpath();
    p.setBrush(sail);
    p.drawPath(sl);
    QPainterPath sl2;
    sl2.moveTo(x - 1 * s, y - 22 * s);
    sl2.lineTo(x - 1 * s, y - 6 * s);
    sl2.lineTo(x - 10 * s, y - 6 * s);
    sl2.closeSubpath();
    p.setBrush(sail.darker(112));
    p.drawPath(sl2);
    QColor ref = hull;
    ref.setAlpha(70);
    p.setBrush(ref);
    p.drawEllipse(QPointF(x, y + 4 * s), 14 * s, 1.6 * s);
}

// Three triangles, each lower and wider than the last, overlap downwards. The trunk is drawn first
// and reaches 0.15 h, just behind the lowest tier, which ends at 0.12 h.
void Pine(QPainter& p, double x, double base, double h, const QColor& colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour.darker(150));
    p.drawRect(QRectF(x - h * 0.03, base - h * 0.15, h * 0.06, h * 0.15));
    for (int k = 0; k < 3; ++k) {
        const double top = base - h + k * h * 0.22;
        const double bottom = base - h * 0.12 - (2 - k) * h * 0.1;
        const double half = h * (0.16 + k * 0.07);
        QPainterPath t;
        t.moveTo(x, top);
        t.lineTo(x + half, bottom);
        t.lineTo(x - half, bottom);
        t.closeSubpath();
        p.setBrush(k % 2 ? colour : colour.lighter(108));
        p.drawPath(t);
    }
}

// The crown's centre at 0.68 h plus its radius of 0.32 h makes the tree exactly h high. The trunk
// runs up into the crown, which hides its end.
void RoundTree(QPainter& p, double x, double base, double h, const QColor& leaf, const QColor& trunk) {
    p.setPen(Qt::NoPen);
    p.setBrush(trunk);
    p.drawRect(QRectF(x - h * 0.05, base - h * 0.45, h * 0.1, h * 0.45));
    QRadialGradient g(QPointF(x - h * 0.12, base - h * 0.8), h * 0.5);
    g.setColorAt(0, leaf.lighter(125));
    g.setColorAt(1, leaf);
    p.setBrush(g);
    p.drawEllipse(QPointF(x, base - h * 0.68), h * 0.32, h * 0.32);
}

// angle is in degrees, clockwise; at 0 the first blade points straight down. The hub is at 0.78 h
// and blades are 0.55 h long, so an upright blade reaches 1.33 h.
void Windmill(QPainter& p, double x, double base, double h, double angle, const QColor& body) {
    QPainterPath t;
    t.moveTo(x - h * 0.18, base);
    t.lineTo(x - h * 0.1, base - h * 0.75);
    t.lineTo(x + h * 0.1, base - h * 0.75);
    t.lineTo(x + h * 0.18, base);
    t.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawPath(t);
    p.setBrush(kCoral.darker(110));
    QPainterPath roof;
    roof.moveTo(x - h * 0.14, base - h * 0.74);
    roof.quadTo(x, base - h * 0.98, x + h * 0.14, base - h * 0.74);
    roof.closeSubpath();
    p.drawPath(roof);
    p.setBrush(body.darker(170));
    p.drawRect(QRectF(x - h * 0.04, base - h * 0.2, h * 0.08, h * 0.2));
    const QPointF hub(x, base - h * 0.78);
    for (int k = 0; k < 4; ++k) {
        // Saving and restoring for each blade keeps the turns from adding up and returns to scene
        // coordinates for the hub.
        p.save();
        p.translate(hub);
        p.rotate(angle + k * 90);
        p.setBrush(QColor(120, 90, 70));
        p.drawRect(QRectF(-1, 0, 2, h * 0.55));
        p.setBrush(QColor(250, 245, 235, 235));
        p.drawRect(QRectF(2, h * 0.12, h * 0.1, h * 0.42));
        p.restore();
    }
    p.setBrush(kInk);
    p.drawEllipse(hub, 2.2, 2.2);
}

void Birds(QPainter& p, const QRectF& r, int count, std::uint32_t seed, const QColor& colour) {
    Rng rng{seed};
    p.setPen(QPen(colour, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The wings are open curves; with a brush set, drawPath would fill the area under them.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        const QPointF c(rng.Range(r.left(), r.right()), rng.Range(r.top(), r.bottom()));
        const double s = rng.Range(3, 6);
        QPainterPath b;
        b.moveTo(c + QPointF(-s, -s * 0.4));
        b.quadTo(c + QPointF(-s * 0.4, -s * 0.6), c);
        b.quadTo(c + QPointF(s * 0.4, -s * 0.6), c + QPointF(s, -s * 0.4));
        p.drawPath(b);
    }
}

// The dark caps overlap the body by half a pixel at top and bottom, so they stay attached to it.
void Lantern(QPainter& p, QPointF c, double r, const QColor& colour) {
    Glow(p, c, r * 3.2, colour, 0.45);
    p.setPen(Qt::NoPen);
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r * 1.4);
    g.setColorAt(0, colour.lighter(140));
    g.setColorAt(1, colour);
    p.setBrush(g);
    p.drawEllipse(c, r * 0.85, r);
    p.setBrush(kInk);
    p.drawRect(QRectF(c.x() - r * 0.45, c.y() - r - 1.5, r * 0.9, 2));
    p.drawRect(QRectF(c.x() - r * 0.45, c.y() + r - 0.5, r * 0.9, 2));
}

// Adds one offset to all three channels of a pixel, changing brightness and hardly the hue. The
// image must have 32 bits per pixel, and amount must not be negative.
void Grain(QImage& image, const QRect& r, int amount, std::uint32_t seed) {
    Rng rng{seed};
    // Clipping keeps the row access inside the image; a region wholly outside gives an empty area
    // and no loop runs.
    const QRect area = r.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            // Uses the top 8 bits because the low bits of such a generator repeat quickly. With
            // amount 6 the remainder is 0 to 12, so d runs from -6 to 6.
            const int d = static_cast<int>(rng.Next() >> 24) % (2 * amount + 1) - amount;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                           std::clamp(qBlue(c) + d, 0, 255));
        }
    }
}

void TextC(QPainter& p, const QRectF& r, const QString& s, const QFont& f, const QColor& c, int flags) {
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, flags, s);
}

// The shadow is the same text drawn first, 1 right and 1.5 down; it has no blur, so its softness
// comes from the shadow colour's alpha.
void TextShadow(QPainter& p, const QRectF& r, const QString& s, const QFont& f, const QColor& c, const QColor& shadow,
                int flags) {
    TextC(p, r.translated(1, 1.5), s, f, shadow, flags);
    TextC(p, r, s, f, c, flags);
}

}  // namespace content::art
