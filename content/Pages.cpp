/*
 * Paints the picture-book pages, a cover picture and an opening picture from code, with fixed or
 * passed-in seeds for the scattered details. Page picks a scene and its titles by the same index,
 * paints the scene under a clip, then adds the caption band and finally grain. Scenes work back to
 * front, so the order of calls decides what hides what. They change the painter's pen and brush
 * without restoring them, so code after a scene sets what it needs. CoverScene and OpeningScene
 * instead take their proportions from the rectangle they are given.
 */
#include "content/Art.h"

#include <QLinearGradient>

#include <cmath>

namespace content::art {
namespace {

// Scenes use fixed coordinates on this 460 x 300 picture, so changing these sizes does not rescale
// them. The caption band gets the remaining 345 - 300 = 45 rows.
constexpr int kW = 460, kH = 345, kScene = 300;  // page size; the scene sits above the caption band

// Both titles are UTF-8 bytes, which Page decodes with QString::fromUtf8.
struct PageText {
    const char* jp;
    const char* en;
};

// The journey, one stop per page.
constexpr PageText kPages[12] = {
    {"港の朝", "Harbour at Dawn"},          {"白い灯台", "The White Lighthouse"},
    {"坂道の町", "The Hillside Town"},      {"風車の丘", "Windmill Hill"},
    {"しずかな湖", "The Quiet Lake"},       {"森の小道", "The Forest Path"},
    {"峠の茶屋", "Teahouse on the Pass"},   {"夏祭りの夜", "Summer Festival"},
    {"星降る浜", "Beach of Falling Stars"}, {"雪の峰", "The Snowy Peak"},
    {"夕焼けの海", "Sunset Sea"},           {"また会う日まで", "Until We Meet Again"},
};

const QRectF kSky(0, 0, kW, kScene);

void Harbour(QPainter& p) {
    Sky(p, kSky, QColor(92, 120, 170), QColor(240, 176, 150), QColor(255, 214, 160));
    Sun(p, QPointF(300, 196), 20, QColor(255, 200, 120));
    Clouds(p, QRectF(20, 40, 420, 60), 4, 11, QColor(255, 226, 214));
    FillRidge(p, Ridge(0, kW, 170, 26, 210, 5), QColor(150, 140, 170), QColor(170, 150, 170), 140, 210);
    Sea(p, QRectF(0, 200, kW, 100), QColor(236, 170, 140), QColor(60, 100, 140), 7, QColor(255, 230, 200));
    // The x of 300 repeats the sun's x, so the reflection lies below the sun; move both together.
    SunPath(p, 300, QRectF(0, 200, kW, 100), QColor(255, 220, 160), 9);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(96, 72, 70));
    // The quay deck covers y 228 to 238. Its posts begin at 236, overlapping the deck by 2 so that
    // no gap shows, and the last one ends at x = 6 + 7 * 21 + 4 = 157, inside the deck's 170.
    p.drawRect(QRectF(0, 228, 170, 10));
    for (int i = 0; i < 8; ++i) p.drawRect(QRectF(6 + i * 21, 236, 4, 30));
    // Four colours serve five houses, so the fifth repeats the first. The houses use y 228, the
    // top of the deck, and the last starts at x = 4 + 4 * 33 = 136.
    const QColor walls[] = {QColor(240, 226, 200), QColor(233, 180, 150), QColor(200, 214, 220), QColor(246, 210, 160)};
    for (int i = 0; i < 5; ++i)
        House(p, 4 + i * 33, 228, 26, 26 + (i % 3) * 8, walls[i % 4], i % 2 ? kCoral : QColor(70, 96, 130), i == 2);
    Boat(p, 250, 250, 1.3, QColor(70, 60, 70), kCream);
    Boat(p, 380, 232, 0.8, kCoral.darker(130), QColor(250, 236, 220));
    Birds(p, QRectF(220, 60, 150, 60), 5, 13, QColor(80, 70, 90));
}

void LighthousePage(QPainter& p) {
    Sky(p, kSky, QColor(70, 140, 200), QColor(140, 200, 230), QColor(215, 236, 240));
    Clouds(p, QRectF(0, 30, 460, 100), 5, 21, QColor(255, 255, 255));
    Sea(p, QRectF(0, 190, kW, 110), QColor(110, 180, 200), QColor(30, 90, 130), 23, QColor(230, 250, 255));
    // The cliff is painted after the sea and runs down to y 300, so it hides the water behind it.
    // The rock that follows overlaps its left edge to give it a steeper face.
    QPainterPath cliff(QPointF(170, 300));
    cliff.lineTo(190, 210);
    cliff.quadTo(230, 150, 300, 160);
    cliff.quadTo(400, 150, 460, 170);
    cliff.lineTo(460, 300);
    cliff.closeSubpath();
    FillRidge(p, cliff, QColor(120, 170, 90), QColor(80, 110, 70), 150, 300);
    QPainterPath rock(QPointF(175, 300));
    rock.lineTo(195, 220);
    rock.lineTo(240, 214);
    rock.lineTo(230, 300);
    rock.closeSubpath();
    FillRidge(p, rock, QColor(150, 130, 110), QColor(100, 86, 80), 210, 300);
    Lighthouse(p, 330, 165, 110, false);
    House(p, 370, 168, 34, 22, kCream, kCoral, false);
    Birds(p, QRectF(60, 60, 200, 80), 7, 25, QColor(60, 70, 90));
    Boat(p, 90, 250, 1.0, QColor(40, 60, 90), kCream);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
    // drawArc counts in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse. The
    // five arcs move 8 right and 14 up per step, following the cliff's left edge.
    for (int i = 0; i < 5; ++i) p.drawArc(QRectF(150 + i * 8, 280 - i * 14, 40, 12), 0, 180 * 16);
}

void HillsideTown(QPainter& p) {
    Sky(p, kSky, QColor(120, 170, 220), QColor(190, 220, 235), QColor(245, 230, 210));
    Sun(p, QPointF(380, 60), 18, QColor(255, 230, 160));
    Clouds(p, QRectF(20, 30, 300, 60), 3, 31, QColor(255, 252, 245));
    QPainterPath hill(QPointF(0, 300));
    hill.lineTo(0, 170);
    hill.quadTo(200, 60, 460, 150);
    hill.lineTo(460, 300);
    hill.closeSubpath();
    FillRidge(p, hill, QColor(150, 190, 110), QColor(90, 140, 90), 80, 300);
    const QColor walls[] = {QColor(250, 240, 220), QColor(240, 196, 160), QColor(210, 225, 235), QColor(250, 220, 170),
                            QColor(236, 200, 200)};
    // Started from the same constant on each call. The number of draws matters as well: a skipped
    // house below uses one, a painted house three, so changing the skip test also shifts the
    // houses after it.
    Rng rng{33};
    for (int row = 0; row < 5; ++row) {
        // Rows lie at y 130, 168, 206, 244 and 282 and are painted from the top down, so nearer
        // houses overlap those behind. Odd rows move 22 to the right, nearly half the spacing of
        // 48, to avoid straight columns.
        const double base = 130 + row * 38;
        for (int i = 0; i < 9; ++i) {
            const double x = 20 + i * 48 + (row % 2) * 22 + rng.Range(-6, 6);
            // Two straight lines stand in for the curved hilltop: 170 at x = 0, 80 at x = 230 and
            // 150 at x = 460, with the same end heights as the path above.
            const double hillY = 170 - (x < 230 ? (x / 230.0) * 90 : 90 - (x - 230) / 230.0 * 70);
            // Keeps houses out of the sky. At x = 115 hillY is 125, so the limit is 143: the row
            // at 130 is skipped there and the row at 168 is painted.
            if (base < hillY + 18) continue;
            House(p, x, base, 28 + rng.Range(0, 10), 22 + rng.Range(0, 10), walls[(i + row) % 5],
                  (i + row) % 3 ? kCoral : QColor(80, 110, 150), false);
        }
    }
    p.setPen(QPen(QColor(230, 210, 180), 6, Qt::SolidLine, Qt::RoundCap));
    // drawPath also fills with the current brush, which would turn the open road curve into a
    // solid patch.
    p.setBrush(Qt::NoBrush);
    QPainterPath road(QPointF(120, 300));
    road.cubicTo(200, 250, 150, 200, 230, 120);
    p.drawPath(road);
    RoundTree(p, 40, 300, 70, QColor(80, 140, 80), QColor(110, 80, 60));
    RoundTree(p, 430, 300, 60, QColor(90, 150, 90), QColor(110, 80, 60));
}

void WindmillHill(QPainter& p) {
    Sky(p, kSky, QColor(90, 160, 220), QColor(170, 215, 240), QColor(235, 245, 240));
    Clouds(p, QRectF(0, 20, 460, 110), 6, 41, QColor(255, 255, 255));
    // The far ridge comes first and the near one covers its foot; the windmills follow so that
    // they stand in front of both.
    FillRidge(p, Ridge(0, kW, 190, 30, 300, 43), QColor(140, 190, 120), QColor(110, 160, 100), 160, 300);
    FillRidge(p, Ridge(0, kW, 235, 24, 300, 47, 0.7), QColor(170, 205, 110), QColor(120, 170, 80), 210, 300);
    Windmill(p, 140, 205, 110, 20, QColor(245, 238, 225));
    Windmill(p, 330, 190, 70, 55, QColor(236, 226, 210));
    Rng rng{49};
    // One dot in three is red, starting with the first: 27 red and 53 yellow of the 80.
    for (int i = 0; i < 80; ++i) {
        const QPointF c(rng.Range(0, kW), rng.Range(250, 298));
        p.setPen(Qt::NoPen);
        p.setBrush(i % 3 ? QColor(250, 210, 80) : QColor(240, 120, 110));
        p.drawEllipse(c, 2.2, 2.2);
    }
    Birds(p, QRectF(250, 60, 150, 50), 4, 51, QColor(70, 80, 100));
}

void QuietLake(QPainter& p) {
    Sky(p, kSky, QColor(150, 180, 220), QColor(220, 210, 230), QColor(250, 220, 200));
    FillRidge(p, Ridge(0, kW, 120, 50, 170, 61), QColor(140, 140, 180), QColor(160, 160, 190), 70, 170);
    FillRidge(p, Ridge(0, kW, 150, 20, 170, 63, 1.8), QColor(60, 100, 90), QColor(50, 86, 80), 130, 170);
    // The pines share y 172, the shoreline, so their reflection meets them there. The remainder
    // varies the size without random numbers: 40, 47, 54, 61, then 43.
    for (int i = 0; i < 14; ++i) Pine(p, 10 + i * 34 + (i % 3) * 5, 172, 40 + (i * 7) % 25, QColor(40, 80, 70));
    // The lake mirrors the far shore: the upper half drawn again, flipped and tinted.
    QImage* device = static_cast<QImage*>(p.device());
    // copy makes a separate image, so painting onto the same device below does not disturb the
    // source. Rows 20..171 are flipped, putting row 171 at y 172 and row 44 at y 299; the rest
    // falls under Page's clip. The cast needs a painter opened directly on a QImage, and the
    // copied area is in image pixels, so it matches the painter's coordinates only without a
    // transform.
    const QImage upper = device->copy(0, 20, kW, 152).mirrored(false, true);
    p.drawImage(QPointF(0, 172), upper);
    // Alpha rises from 110 at the shore to 210 at the near edge, so the reflection fades towards
    // the viewer. The boat and birds are painted later and are therefore not mirrored.
    QLinearGradient tint(0, 172, 0, 300);
    tint.setColorAt(0, QColor(90, 130, 170, 110));
    tint.setColorAt(1, QColor(40, 70, 110, 210));
    p.fillRect(QRectF(0, 172, kW, 128), tint);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    Rng rng{65};
    for (int i = 0; i < 60; ++i) {
        const double y = rng.Range(176, 298), x = rng.Range(0, kW);
        p.drawLine(QPointF(x, y), QPointF(x + rng.Range(8, 40), y));
    }
    Boat(p, 280, 230, 0.9, QColor(120, 80, 60), kCream);
    Birds(p, QRectF(100, 40, 120, 40), 3, 67, QColor(90, 80, 110));
}

void ForestPath(QPainter& p) {
    Sky(p, kSky, QColor(160, 200, 150), QColor(200, 225, 170), QColor(235, 240, 200));
    for (int layer = 0; layer < 3; ++layer) {
        // Layers go from far to near: the colour drops from (60, 110, 70) to (30, 70, 40) while
        // the trees move 40 lower and gain 40 in size per layer.
        const QColor c = QColor(60 + layer * -15, 110 - layer * 20, 70 - layer * 15);
        // A separate seed per layer (71, 72, 73) means that changing the tree count in one layer
        // leaves the others in place.
        Rng rng{static_cast<std::uint32_t>(71 + layer)};
        for (int i = 0; i < 12; ++i)
            Pine(p, rng.Range(-20, 480), 210 + layer * 40, 120 + layer * 40 + rng.Range(0, 50), c);
    }
    // The closed outline is 8 wide at y 200 and 120 wide at y 300, which makes the path recede
    // into the trees.
    QPainterPath path(QPointF(180, 300));
    path.cubicTo(200, 260, 260, 240, 230, 200);
    path.lineTo(238, 200);
    path.cubicTo(280, 240, 260, 270, 300, 300);
    path.closeSubpath();
    FillRidge(p, path, QColor(220, 200, 150), QColor(190, 160, 110), 200, 300);
    // Shafts of light through the trees.
    for (int i = 0; i < 4; ++i) {
        QLinearGradient g(0, 0, 0, 300);
        g.setColorAt(0, QColor(255, 250, 210, 90));
        g.setColorAt(1, QColor(255, 250, 210, 0));
        QPainterPath ray;
        // A ray is 30 wide at the top and 40 at the bottom, and the rays step by 70 above but 75
        // below, so they fan out. The gradient takes them from alpha 90 to nothing at y 300.
        ray.moveTo(120 + i * 70, 0);
        ray.lineTo(150 + i * 70, 0);
        ray.lineTo(210 + i * 75, 300);
        ray.lineTo(170 + i * 75, 300);
        ray.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(ray);
    }
    Rng rng{79};
    for (int i = 0; i < 30; ++i) {
        // No pen is set here: the dots have no outline because the ray loop left Qt::NoPen on the
        // painter.
        p.setBrush(i % 2 ? QColor(250, 250, 250) : QColor(250, 200, 90));
        p.drawEllipse(QPointF(rng.Range(0, kW), rng.Range(270, 298)), 2, 2);
    }
}

void Teahouse(QPainter& p) {
    Sky(p, kSky, QColor(110, 150, 200), QColor(200, 210, 225), QColor(240, 230, 215));
    QPainterPath mountain(QPointF(40, 300));
    mountain.lineTo(250, 50);
    mountain.lineTo(470, 300);
    mountain.closeSubpath();
    FillRidge(p, mountain, QColor(130, 140, 170), QColor(170, 180, 190), 50, 300);
    // The snow cap shares the mountain's peak, and its outer points lie just inside the slopes: at
    // y 98 the right slope is at about x 292 and the cap reaches 290.
    QPainterPath snow(QPointF(250, 50));
    snow.lineTo(290, 98);
    snow.lineTo(270, 92);
    snow.lineTo(255, 104);
    snow.lineTo(236, 90);
    snow.lineTo(216, 92);
    snow.closeSubpath();
    p.setBrush(QColor(250, 250, 255));
    p.drawPath(snow);
    Clouds(p, QRectF(0, 150, 460, 40), 4, 81, QColor(255, 255, 255));
    FillRidge(p, Ridge(0, kW, 235, 30, 300, 83), QColor(110, 150, 100), QColor(80, 120, 80), 200, 300);
    House(p, 70, 262, 90, 40, QColor(180, 140, 100), QColor(80, 70, 60), true);
    p.setBrush(kCoral);
    // The bench seat covers y 250 to 255. Its legs start at 255, the umbrella pole ends at 252
    // within the seat, and the small green box ends at 243 + 7 = 250, so moving the seat means
    // moving these too.
    p.drawRect(QRectF(170, 250, 70, 5));
    p.setBrush(QColor(120, 80, 60));
    p.drawRect(QRectF(172, 255, 4, 16));
    p.drawRect(QRectF(234, 255, 4, 16));
    p.setBrush(kCoral);
    p.drawRect(QRectF(196, 200, 3, 52));
    QPainterPath umbrella;
    umbrella.moveTo(160, 210);
    // A quadratic curve rises half way to its control point, so the canopy tops out at y 193, not
    // 176, and covers the pole's upper end at 200.
    umbrella.quadTo(198, 176, 236, 210);
    umbrella.closeSubpath();
    p.drawPath(umbrella);
    p.setBrush(QColor(40, 110, 70));
    p.drawRect(QRectF(184, 243, 14, 7));
    Pine(p, 400, 270, 70, QColor(50, 90, 70));
    Pine(p, 430, 275, 50, QColor(50, 90, 70));
}

void Festival(QPainter& p) {
    Sky(p, kSky, QColor(20, 24, 60), QColor(50, 40, 90), QColor(110, 60, 100));
    Stars(p, QRectF(0, 0, kW, 150), 90, 91);
    for (int i = 0; i < 3; ++i) {
        const QPointF c(110 + i * 120, 60 + (i % 2) * 25);
        const QColor colours[] = {kGold, kCoral, QColor(160, 210, 255)};
        p.setPen(QPen(colours[i], 1.4, Qt::SolidLine, Qt::RoundCap));
        for (int k = 0; k < 24; ++k) {
            // 24 spokes of pi / 12, 15 degrees apart, make the full circle. They run from radius 6
            // to 30, leaving the centre of the burst open.
            const double a = k * 3.14159265 / 12;
            p.drawLine(c + QPointF(std::cos(a) * 6, std::sin(a) * 6), c + QPointF(std::cos(a) * 30, std::sin(a) * 30));
        }
    }
    FillRidge(p, Ridge(0, kW, 210, 20, 300, 93), QColor(40, 30, 60), QColor(30, 24, 50), 190, 300);
    for (int i = 0; i < 6; ++i) House(p, 10 + i * 78, 268, 56, 40, QColor(70, 50, 70), QColor(40, 30, 50), true);
    // The ground starts at 266, just above the 268 used for the houses, and is painted after them
    // so that no gap shows below.
    p.fillRect(QRectF(0, 266, kW, 34), QColor(60, 40, 60));
    const QColor colours[] = {kCoral, kGold, QColor(250, 120, 140)};
    for (int row = 0; row < 2; ++row) {
        p.setPen(QPen(kInk, 1));
        // Set again for both strings, because an active brush would fill the area under the curve
        // and Lantern is called in between.
        p.setBrush(Qt::NoBrush);
        QPainterPath string(QPointF(0, 150 + row * 40));
        string.quadTo(230, 200 + row * 40, 460, 150 + row * 40);
        p.drawPath(string);
        for (int i = 1; i < 12; ++i) {
            // Runs from 1/12 to 11/12, so no lantern hangs on the ends of the string. The colour
            // index adds the row, so the two strings differ at the same position.
            const double t = i / 12.0;
            const QPointF at = string.pointAtPercent(t);
            Lantern(p, at + QPointF(0, 9), 7, colours[(i + row) % 3]);
        }
    }
}

void StarBeach(QPainter& p) {
    Sky(p, kSky, QColor(10, 14, 40), QColor(30, 40, 90), QColor(70, 80, 130));
    // The milky way as a soft band of glows and dense stars.
    for (int i = 0; i < 14; ++i) Glow(p, QPointF(40 + i * 30, 200 - i * 12), 40, QColor(180, 170, 230), 0.12);
    Stars(p, QRectF(0, 0, kW, 220), 260, 101);
    p.setPen(QPen(QColor(255, 250, 230, 200), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(300, 40), QPointF(350, 70));
    p.drawLine(QPointF(120, 90), QPointF(150, 108));
    Moon(p, QPointF(390, 60), 14, QColor(250, 240, 210));
    Sea(p, QRectF(0, 210, kW, 50), QColor(40, 50, 100), QColor(20, 30, 70), 103, QColor(200, 210, 255));
    QPainterPath sand(QPointF(0, 300));
    sand.lineTo(0, 255);
    sand.quadTo(230, 240, 460, 262);
    sand.lineTo(460, 300);
    sand.closeSubpath();
    FillRidge(p, sand, QColor(90, 90, 120), QColor(60, 60, 90), 240, 300);
    QPainterPath tent(QPointF(300, 278));
    tent.lineTo(340, 236);
    tent.lineTo(380, 278);
    tent.closeSubpath();
    p.setBrush(kCoral.darker(130));
    p.drawPath(tent);
    // The lit doorway is centred under the tent's tip at x 340 and ends on its base at y 278. The
    // glow comes last so that its light spills over tent and sand.
    p.setBrush(QColor(255, 210, 120));
    p.drawRect(QRectF(334, 258, 12, 20));
    Glow(p, QPointF(340, 270), 30, QColor(255, 200, 110), 0.4);
}

void SnowyPeak(QPainter& p) {
    Sky(p, kSky, QColor(60, 110, 180), QColor(150, 190, 230), QColor(230, 240, 250));
    // Three ridges from far to near, each covering the foot of the one before; the pines stand on
    // the last.
    FillRidge(p, Ridge(0, kW, 120, 110, 300, 111, 1.3), QColor(235, 240, 250), QColor(170, 185, 210), 40, 220);
    FillRidge(p, Ridge(0, kW, 190, 50, 300, 113, 1.6), QColor(120, 140, 170), QColor(100, 120, 150), 150, 300);
    FillRidge(p, Ridge(0, kW, 250, 18, 300, 115), QColor(245, 248, 252), QColor(210, 220, 235), 230, 300);
    for (int i = 0; i < 9; ++i) Pine(p, 20 + i * 52, 268 + (i % 2) * 6, 45, QColor(50, 90, 90));
    Rng rng{117};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 120; ++i) {
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QPointF(rng.Range(0, kW), rng.Range(0, 300)), 1.3, 1.3);
    }
    // Painted after the snowflakes, so none fall in front of the house.
    House(p, 360, 262, 40, 26, QColor(150, 100, 80), QColor(240, 240, 250), true);
}

void SunsetSea(QPainter& p) {
    Sky(p, kSky, QColor(70, 50, 110), QColor(230, 110, 100), QColor(255, 190, 110));
    Clouds(p, QRectF(0, 40, 460, 70), 5, 121, QColor(250, 160, 140));
    Sun(p, QPointF(230, 186), 34, QColor(255, 190, 90));
    // Painted after the sun, whose centre is at y 186, so the sea hides the part below the horizon
    // at 190. SunPath repeats the sun's x of 230.
    Sea(p, QRectF(0, 190, kW, 110), QColor(220, 120, 100), QColor(60, 40, 90), 123, QColor(255, 210, 150));
    SunPath(p, 230, QRectF(0, 190, kW, 110), QColor(255, 210, 130), 125);
    // Painted after the sea, with its base at 192, two units below the horizon, so that the islet
    // sits in the water.
    QPainterPath islet(QPointF(30, 192));
    islet.quadTo(70, 168, 110, 192);
    islet.closeSubpath();
    p.setBrush(QColor(70, 40, 70));
    p.drawPath(islet);
    Boat(p, 340, 240, 1.1, QColor(40, 30, 50), QColor(60, 40, 60));
    Birds(p, QRectF(260, 80, 160, 60), 6, 127, QColor(60, 30, 60));
}

void Farewell(QPainter& p) {
    Sky(p, kSky, QColor(40, 70, 130), QColor(160, 150, 190), QColor(250, 200, 170));
    Stars(p, QRectF(0, 0, kW, 80), 30, 131, 150);
    Moon(p, QPointF(90, 60), 12, QColor(250, 240, 215));
    QPainterPath island(QPointF(200, 190));
    island.quadTo(260, 130, 330, 150);
    island.quadTo(390, 140, 440, 190);
    island.closeSubpath();
    FillRidge(p, island, QColor(90, 90, 130), QColor(110, 100, 140), 130, 190);
    Lighthouse(p, 410, 176, 40, true);
    // The island's base is at 190, so the sea starting at 188 covers its flat lower edge.
    Sea(p, QRectF(0, 188, kW, 112), QColor(200, 170, 190), QColor(40, 60, 110), 133, QColor(255, 240, 230));
    // The ferry home, with a wake back to the island.
    p.setPen(QPen(QColor(255, 255, 255, 120), 2));
    // Both wake lines start at x 150, inside the hull's outline, so the hull painted next hides
    // their ends.
    p.drawLine(QPointF(150, 262), QPointF(300, 200));
    p.drawLine(QPointF(150, 268), QPointF(330, 202));
    p.setPen(Qt::NoPen);
    QPainterPath hull(QPointF(40, 252));
    hull.lineTo(170, 252);
    hull.lineTo(155, 272);
    hull.lineTo(52, 272);
    hull.closeSubpath();
    p.setBrush(QColor(245, 240, 235));
    p.drawPath(hull);
    p.setBrush(kCoral);
    p.drawRect(QRectF(46, 258, 118, 4));
    p.setBrush(QColor(230, 226, 220));
    // The cabin ends at y 252 where the hull begins, and the funnel at 232 where the cabin begins.
    // The five windows span x 75 to 134, inside the cabin's 70 to 140.
    p.drawRect(QRectF(70, 232, 70, 20));
    p.setBrush(kNavy);
    for (int i = 0; i < 5; ++i) p.drawRect(QRectF(75 + i * 13, 238, 7, 6));
    p.setBrush(kCoral.darker(110));
    p.drawRect(QRectF(110, 216, 12, 16));
    Birds(p, QRectF(200, 70, 150, 50), 5, 137, QColor(60, 60, 90));
}

// Matched with kPages by position: reorder or extend both together, along with the 12 used in
// Page.
void (*const kScenes[12])(QPainter&) = {Harbour,  LighthousePage, HillsideTown, WindmillHill, QuietLake, ForestPath,
                                        Teahouse, Festival,       StarBeach,    SnowyPeak,    SunsetSea, Farewell};

}  // namespace

// n counts from 1. Pages past the twelfth start over with the first scene and title (n = 13 uses
// index 0), while the printed number and the grain still follow n.
QImage Page(int n, int count) {
    QImage image = NewImage(kW, kH, kCream);
    QPainter p;
    Begin(p, image);
    // Scenes paint beyond the picture, such as the lake's reflection reaching down to y 323, so
    // the clip keeps them out of the caption band. It is lifted before the caption is drawn.
    p.setClipRect(QRectF(0, 0, kW, kScene));
    kScenes[(n - 1) % 12](p);
    p.setClipping(false);
    // Caption band: a strip of book paper under the picture.
    p.fillRect(QRectF(0, kScene, kW, kH - kScene), kCream);
    p.fillRect(QRectF(0, kScene, kW, 2), kGold);
    const PageText& t = kPages[(n - 1) % 12];
    TextC(p, QRectF(14, kScene + 4, 300, 24), QString::fromUtf8(t.jp), Jp(18, true), kInk,
          Qt::AlignLeft | Qt::AlignVCenter);
    TextC(p, QRectF(15, kScene + 25, 300, 16), QString::fromUtf8(t.en), Serif(12), kInk.lighter(170),
          Qt::AlignLeft | Qt::AlignVCenter);
    // The last page shows the closing words in place of the hint to click on. The text is
    // right-aligned to x 390, clear of the disc that begins at 406.
    const QString hint = n < count ? QString::fromUtf8("クリックで次へ ▸") : QString::fromUtf8("おわり  THE END");
    TextC(p, QRectF(250, kScene + 25, 140, 16), hint, Jp(10), kTeal, Qt::AlignRight | Qt::AlignVCenter);
    // Page number in a coral disc.
    p.setPen(Qt::NoPen);
    p.setBrush(kCoral);
    // Centre 424 and radius 18 span x 406 to 442, the same 36 units as the two text boxes below,
    // which centres both numbers on the disc.
    p.drawEllipse(QPointF(424, kScene + 22), 18, 18);
    TextC(p, QRectF(406, kScene + 5, 36, 24), QString::number(n), Serif(17, true), kCream);
    TextC(p, QRectF(406, kScene + 24, 36, 12), QStringLiteral("/ %1").arg(count), Sans(8), kCream);
    // Painting must end before Grain works on the image itself. The grain covers the picture and
    // leaves the caption plain, and 1000 + n gives each page its own seed.
    p.end();
    Grain(image, QRect(0, 0, kW, kScene), 2, 1000u + static_cast<std::uint32_t>(n));
    return image;
}

// Paints a small seascape inside r, with sizes taken from its width and height. It uses the four
// seeds from seed to seed + 3, so passing 10 uses 10 to 13; nearby seeds share values between
// elements.
void CoverScene(QPainter& p, const QRectF& r, std::uint32_t seed) {
    p.save();
    // The clip is set in the caller's coordinates, before the origin moves to the corner of r;
    // after the translation it would land in the wrong place. restore undoes clip, origin, pen and
    // brush together.
    p.setClipRect(r);
    p.translate(r.topLeft());
    const double w = r.width(), h = r.height();
    Sky(p, QRectF(0, 0, w, h), QColor(40, 50, 100), QColor(200, 110, 120), QColor(255, 190, 130));
    // The star count follows the width: 300 gives 60.
    Stars(p, QRectF(0, 0, w, h * 0.35), static_cast<int>(w / 5), seed, 160);
    Sun(p, QPointF(w * 0.32, h * 0.64), h * 0.08, QColor(255, 200, 110));
    // The horizon. The sun's centre at 0.64 h lies just above it, so the sea painted later covers
    // the lower part; at h = 200 that is 128 against 132.
    const double sea = h * 0.66;
    QPainterPath island(QPointF(w * 0.42, sea + 2));
    island.quadTo(w * 0.55, sea - h * 0.22, w * 0.7, sea - h * 0.16);
    island.quadTo(w * 0.85, sea - h * 0.24, w * 1.02, sea + 2);
    island.closeSubpath();
    FillRidge(p, island, QColor(70, 60, 100), QColor(100, 70, 110), sea - h * 0.25, sea);
    Lighthouse(p, w * 0.66, sea - h * 0.15, h * 0.2, true);
    Sea(p, QRectF(0, sea, w, h - sea), QColor(230, 140, 120), QColor(40, 50, 100), seed + 1, QColor(255, 215, 170));
    SunPath(p, w * 0.32, QRectF(0, sea, w, h - sea), QColor(255, 210, 140), seed + 2);
    // The boat scales with the height: 1 at h = 180, 0.5 at h = 90.
    Boat(p, w * 0.18, sea + h * 0.17, h / 180.0, QColor(50, 40, 70), kCream);
    Birds(p, QRectF(w * 0.4, h * 0.2, w * 0.3, h * 0.15), 4, seed + 3, QColor(60, 40, 80));
    p.restore();
}

// Mixes fractions of the rectangle with fixed offsets such as sea - 70, so positions follow the
// size while the island, lighthouse and boat keep their height. It does not save the painter, so
// pen and brush may be changed afterwards.
void OpeningScene(QPainter& p, const QRectF& r) {
    const double w = r.width(), h = r.height();
    Sky(p, r, QColor(14, 20, 48), QColor(60, 60, 120), QColor(240, 150, 120));
    Stars(p, QRectF(0, 0, w, h * 0.55), 220, 7, 230);
    // Centred just below the horizon at 0.76 h; the sea is painted later, so the glow remains
    // visible above the water.
    Glow(p, QPointF(w * 0.5, h * 0.78), w * 0.55, QColor(255, 170, 110), 0.45);
    const double sea = h * 0.76;
    FillRidge(p, Ridge(0, w, sea - 14, 18, sea + 2, 201, 0.8), QColor(70, 60, 110), QColor(90, 70, 115), sea - 40, sea);
    QPainterPath island(QPointF(w * 0.56, sea + 2));
    island.quadTo(w * 0.68, sea - 70, w * 0.78, sea - 56);
    island.quadTo(w * 0.9, sea - 80, w * 1.02, sea + 2);
    island.closeSubpath();
    FillRidge(p, island, QColor(40, 36, 72), QColor(56, 44, 84), sea - 80, sea);
    Lighthouse(p, w * 0.76, sea - 54, 52, true);
    // The houses step 16 right and 6 down, following the island's slope, and the last argument
    // alternates from one house to the next.
    for (int i = 0; i < 4; ++i)
        House(p, w * 0.83 + i * 16, sea - 30 + i * 6, 12, 10, QColor(70, 60, 100), QColor(50, 40, 80), i % 2 == 0);
    Sea(p, QRectF(0, sea, w, h - sea), QColor(200, 120, 120), QColor(20, 26, 60), 203, QColor(255, 200, 170));
    SunPath(p, w * 0.5, QRectF(0, sea, w, h - sea), QColor(255, 200, 150), 205);
    Boat(p, w * 0.22, sea + 50, 1.4, QColor(30, 26, 50), QColor(240, 226, 210));
    Birds(p, QRectF(w * 0.1, h * 0.35, w * 0.3, h * 0.12), 5, 207, QColor(40, 30, 70));
}

}  // namespace content::art
