#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdint>

// Drawing kit of the sample title: one palette, one pair of typefaces, and the
// scenery pieces every picture is built from. Everything is seeded, nothing random.
namespace content::art {

// Art direction: a travel picture book at dusk, navy chrome, cream paper, coral and gold.
inline const QColor kNavy{29, 42, 68};
inline const QColor kNavyDeep{18, 26, 46};
inline const QColor kPlate{22, 32, 56};  // flat plate under the buttons (kept exact in GIFs)
inline const QColor kCream{247, 239, 223};
inline const QColor kPaper{236, 224, 199};  // flat strip under the show's buttons
inline const QColor kInk{43, 42, 51};
inline const QColor kCoral{233, 121, 93};
inline const QColor kGold{242, 181, 68};
inline const QColor kTeal{47, 127, 138};

struct Rng {
    std::uint32_t state;
    std::uint32_t Next() { return state = state * 1664525u + 1013904223u; }
    double Unit() { return static_cast<double>(Next() >> 8) / 16777216.0; }
    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
};

QFont Jp(int px, bool bold = false);     // IPA gothic, proportional
QFont Serif(int px, bool bold = false);  // book serif for Latin titles
QFont Sans(int px, bool bold = false);   // small Latin labels

QImage NewImage(int w, int h, const QColor& fill);
void Begin(QPainter& p, QImage& image);  // antialiased painter

void Sky(QPainter& p, const QRectF& r, const QColor& top, const QColor& mid, const QColor& horizon);
void Glow(QPainter& p, QPointF c, double r, QColor colour, double strength);
void Sun(QPainter& p, QPointF c, double r, const QColor& colour);
void Moon(QPainter& p, QPointF c, double r, const QColor& colour);
void Stars(QPainter& p, const QRectF& r, int count, std::uint32_t seed, int alpha = 220);
void Clouds(QPainter& p, const QRectF& band, int count, std::uint32_t seed, QColor colour);
// A ridge line from x0 to x1 around baseY, filled down to bottom.
QPainterPath Ridge(double x0, double x1, double baseY, double amp, double bottom, std::uint32_t seed,
                   double wave = 1.0);
void FillRidge(QPainter& p, const QPainterPath& path, const QColor& top, const QColor& bottom, double y0, double y1);
void Sea(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom, std::uint32_t seed, QColor shimmer);
void SunPath(QPainter& p, double cx, const QRectF& sea, const QColor& colour, std::uint32_t seed);
void House(QPainter& p, double x, double base, double w, double h, const QColor& wall, const QColor& roof, bool lit);
void Lighthouse(QPainter& p, double x, double base, double h, bool beam);
void Boat(QPainter& p, double x, double y, double s, const QColor& hull, const QColor& sail);
void Pine(QPainter& p, double x, double base, double h, const QColor& colour);
void RoundTree(QPainter& p, double x, double base, double h, const QColor& leaf, const QColor& trunk);
void Windmill(QPainter& p, double x, double base, double h, double angle, const QColor& body);
void Birds(QPainter& p, const QRectF& r, int count, std::uint32_t seed, const QColor& colour);
void Lantern(QPainter& p, QPointF c, double r, const QColor& colour);
// Subtle deterministic grain on a region, for paper and skies.
void Grain(QImage& image, const QRect& r, int amount, std::uint32_t seed);

// Text helpers: one line centred in r, optionally with a soft shadow.
void TextC(QPainter& p, const QRectF& r, const QString& s, const QFont& f, const QColor& c,
           int flags = Qt::AlignCenter);
void TextShadow(QPainter& p, const QRectF& r, const QString& s, const QFont& f, const QColor& c, const QColor& shadow,
                int flags = Qt::AlignCenter);

// The show's page N (1..12), 460 x 345, with its caption band and page number.
QImage Page(int n, int count);
// The journey's cover illustration, w x h (used on the top picture and the line-up card).
void CoverScene(QPainter& p, const QRectF& r, std::uint32_t seed);
// The island at dawn, behind the opening title.
void OpeningScene(QPainter& p, const QRectF& r);

}  // namespace content::art
