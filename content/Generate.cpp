// Draws the bundled sample title: screens, line-up strip, pages, button faces,
// INI and click sound. Usage: orv_gen_content <run dir> <button dir>
// With --icons, draws the program's icon instead: orv_gen_content --icons <icon dir>
#include <QGuiApplication>
#include <QLinearGradient>

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "content/Art.h"
#include "content/Files.h"
#include "content/Icon.h"

using namespace content;
using namespace content::art;
namespace fs = std::filesystem;

namespace {

// Sets how many page files are written and the count passed to Page. The INI text and the captions
// spell out 12 themselves, so they must change together with it.
constexpr int kMaxPage = 12;

// Where the player puts each button (left, top, width, height in the parent).
const QRect kQuit(516, 351, 71, 57);
// Like the Quit button, placed in the 600 x 420 window picture.
const QRect kBack(513, 281, 74, 61);
// This and the next are relative to the 460 x 345 stage picture, where both fall on the paper
// strip that starts at y 287.
const QRect kView(4, 295, 163, 22);
const QRect kComment(273, 295, 184, 22);
// Also the size of one look in the strip: LineUpStrip is 208 wide and three times 157 high.
const QRect kLineUp(168, 63, 208, 157);
const QRect kStage(34, 63, 460, 345);
// In window coordinates, inside the stage; CommentCard cuts its backdrop from here.
const QRect kCommentBox(161, 133, 206, 214);

// Rest is the raised button, saved as its own BMP. Pressed is sunken and painted into the parent
// pictures. Lit is sunken too, but gold with dark ink.
enum class Face { Rest, Pressed, Lit };

// The strings are UTF-8 and not owned; the looks below point them at literals, which live as long
// as the program.
struct ButtonLook {
    QColor plate;  // flat colour around the face (equal in the parent picture)
    QColor face;
    QColor ink;
    const char* jp;
    const char* en;
    bool stacked;      // Japanese above English (tall buttons) or side by side
    const char* icon;  // a glyph before the label, or empty
};

// The plate follows the button's surroundings: Quit and Back lie on the dock's kPlate, View and
// Comment on the kPaper strip. A different plate would show as a rectangle around the rounded
// corners.
const ButtonLook kQuitLook{kPlate, kCoral, kCream, "終了", "QUIT", true, ""};
const ButtonLook kBackLook{kPlate, kCream, kInk, "もどる", "BACK", true, "◂"};
const ButtonLook kViewLook{kPaper, kNavy, kCream, "ページを見る", "VIEW PAGES", false, "▸"};
const ButtonLook kCommentLook{kPaper, kTeal, kCream, "コメント", "COMMENT", false, "✎"};

// One routine draws every look of a button, so the rest face (a BMP) and the pressed
// face (inside the parent picture) share their outline pixel for pixel.
void DrawButton(QPainter& p, const QRect& at, const ButtonLook& look, Face face) {
    const QRectF r(at);
    p.save();
    // Keeps every stroke inside the button's rectangle, so nothing spills into the parent picture
    // that the separate BMP could not cover.
    p.setClipRect(r);
    p.fillRect(r, look.plate);
    // Pressed and Lit share the sunken geometry and differ only in colour.
    const bool down = face != Face::Rest;
    // Tall buttons such as Quit, 57 high, sink 3 pixels and have 9 pixel corners; the 22 pixel
    // bars use 2 and 6.
    const double depth = r.height() > 30 ? 3 : 2;
    const double radius = r.height() > 30 ? 9 : 6;
    // Leaves room for the depth at the bottom. In a button 57 high the resting face spans 1.5 to
    // 52.5 with its edge reaching 55.5; pressed, the face spans 4.5 to 55.5, so both end on the
    // same line.
    const QRectF top = r.adjusted(1.5, 1.5, -1.5, -1.5 - depth);
    const QRectF body = down ? top.translated(0, depth) : top;
    p.setPen(Qt::NoPen);
    if (!down) {
        // The raised edge under the face.
        p.setBrush(look.face.darker(165));
        p.drawRoundedRect(top.translated(0, depth), radius, radius);
    }
    QColor faceColour = look.face;
    if (face == Face::Pressed) faceColour = look.face.darker(118);
    if (face == Face::Lit) faceColour = kGold;
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    // The light comes from above: a raised face is brightest at the top, a sunken one darkest
    // there.
    g.setColorAt(0, down ? faceColour.darker(112) : faceColour.lighter(118));
    g.setColorAt(1, down ? faceColour : faceColour.darker(106));
    p.setBrush(g);
    p.setPen(QPen(look.face.darker(150), 1));
    p.drawRoundedRect(body, radius, radius);
    if (down) {
        // Inset shadow along the top edge.
        p.setPen(QPen(QColor(0, 0, 0, 70), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(body.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1, radius - 1);
    } else {
        // A thin highlight stops one radius short of each side, so it stays off the rounded
        // corners.
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        p.drawLine(body.topLeft() + QPointF(radius, 1.5), body.topRight() + QPointF(-radius, 1.5));
    }
    const QColor ink = face == Face::Lit ? kInk : look.ink;
    const QString jp = QString::fromUtf8(look.jp), en = QString::fromUtf8(look.en);
    if (look.stacked) {
        const QString icon = QString::fromUtf8(look.icon);
        const QString label = icon.isEmpty() ? jp : icon + QStringLiteral(" ") + jp;
        // The Japanese line takes the upper half and the English the lower third. The two boxes
        // overlap a little, but the text is centred in each.
        TextC(p, QRectF(body.left(), body.top() + body.height() * 0.12, body.width(), body.height() * 0.5), label,
              Jp(16, true), ink);
        TextC(p, QRectF(body.left(), body.top() + body.height() * 0.58, body.width(), body.height() * 0.3), en,
              Sans(9, true), face == Face::Lit ? kInk : ink.darker(108));
    } else {
        const QFont jf = Jp(12, true), ef = Sans(8, true);
        const QString icon = QString::fromUtf8(look.icon);
        // Widths are measured with the same fonts as used for drawing below; changing one without
        // the other would shift the label off centre.
        const double wIcon = QFontMetricsF(Sans(10)).horizontalAdvance(icon) + 4;
        const double wJp = QFontMetricsF(jf).horizontalAdvance(jp);
        const double wEn = QFontMetricsF(ef).horizontalAdvance(en);
        // Icon, Japanese, a gap of 6 and English are treated as one run and centred together; x
        // then moves along it piece by piece.
        double x = body.center().x() - (wIcon + wJp + 6 + wEn) / 2;
        // Only the top and height of this rectangle are used.
        const QRectF line(0, body.top(), 0, body.height());
        TextC(p, QRectF(x, line.top(), wIcon, line.height()), icon, Sans(10), kGold, Qt::AlignLeft | Qt::AlignVCenter);
        x += wIcon;
        // The 2 extra pixels leave room for rounding in the measured width. The text is
        // left-aligned, so they don't move it.
        TextC(p, QRectF(x, line.top(), wJp + 2, line.height()), jp, jf, ink, Qt::AlignLeft | Qt::AlignVCenter);
        x += wJp + 6;
        TextC(p, QRectF(x, line.top() + 1, wEn + 2, line.height()), en, ef, ink.darker(115),
              Qt::AlignLeft | Qt::AlignVCenter);
    }
    p.restore();
}

// Draws one button alone, moved to the origin but at its real size. The offsets are whole pixels,
// so edges are smoothed just as they are in the parent picture.
QImage ButtonImage(const QRect& at, const ButtonLook& look, Face face) {
    QImage image = NewImage(at.width(), at.height(), look.plate);
    QPainter p;
    Begin(p, image);
    DrawButton(p, QRect(QPoint(0, 0), at.size()), look, face);
    // The painter has to let go of the image before it is returned.
    p.end();
    return image;
}

// Navy chrome shared by the line-up and the show: gradient, faint chart lines, header.
void Chrome(QPainter& p, const char* jp, const char* en) {
    // Covers the whole window, so it has to come before everything else here.
    Sky(p, QRectF(0, 0, 600, 420), kNavyDeep, kNavy, QColor(40, 56, 88));
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    for (int x = 0; x < 600; x += 30) p.drawLine(x, 0, x, 420);
    for (int y = 0; y < 420; y += 30) p.drawLine(0, y, 600, y);
    // The fixed seed puts the same faint stars behind the line-up and the show, so they stay put
    // when the screen changes.
    Stars(p, QRectF(0, 0, 600, 420), 70, 301, 90);
    // Header: title on the left, screen name on the right, a gold rule under both.
    TextC(
        p, QRectF(34, 14, 300, 34), QStringLiteral("ORVANTIS"),
        [] {
            // Letter spacing is a property of the font, so the title needs its own adjusted copy.
            QFont f = Serif(26, true);
            f.setLetterSpacing(QFont::AbsoluteSpacing, 5);
            return f;
        }(),
        kCream, Qt::AlignLeft | Qt::AlignVCenter);
    TextC(p, QRectF(300, 14, 287, 22), QString::fromUtf8(jp), Jp(16, true), kGold, Qt::AlignRight | Qt::AlignVCenter);
    TextC(p, QRectF(300, 34, 287, 14), QString::fromUtf8(en), Sans(9), kCream.darker(115),
          Qt::AlignRight | Qt::AlignVCenter);
    // The rule ends at 587, the same right edge as the two text boxes above and the Quit button.
    QLinearGradient rule(34, 0, 587, 0);
    rule.setColorAt(0, kGold);
    rule.setColorAt(1, QColor(242, 181, 68, 40));
    p.fillRect(QRectF(34, 52, 553, 1.5), rule);
}

// The rounded dock whose flat inside carries the buttons.
void Dock(QPainter& p, const QRectF& r) {
    p.setPen(QPen(QColor(242, 181, 68, 160), 1));
    // A flat fill, no gradient, so the plate around a button's corners blends in with the dock.
    p.setBrush(kPlate);
    p.drawRoundedRect(r, 10, 10);
}

// Draws two rings and eight darts: even ones reach just past the outer ring, odd ones about half
// as far. The first, pointing up, is coral like a north mark.
void Compass(QPainter& p, QPointF c, double r, const QColor& colour) {
    p.save();
    p.translate(c);
    p.setPen(QPen(colour, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), r, r);
    p.drawEllipse(QPointF(0, 0), r * 0.8, r * 0.8);
    for (int k = 0; k < 8; ++k) {
        const double len = k % 2 ? r * 0.55 : r * 1.05;
        QPainterPath petal;
        petal.moveTo(0, -len);
        petal.lineTo(r * 0.12, 0);
        petal.lineTo(0, len * 0.05);
        petal.lineTo(-r * 0.12, 0);
        petal.closeSubpath();
        p.setBrush(k == 0 ? kCoral : colour);
        p.setPen(Qt::NoPen);
        p.drawPath(petal);
        // The turns add up on purpose, 45 degrees per dart; the restore below undoes them together
        // with the move to c.
        p.rotate(45);
    }
    p.restore();
}

QImage Opening() {
    QImage image = NewImage(600, 420, kNavyDeep);
    QPainter p;
    Begin(p, image);
    OpeningScene(p, QRectF(0, 0, 600, 420));
    QFont title = Serif(64, true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 12);
    Glow(p, QPointF(300, 120), 230, QColor(255, 220, 180), 0.12);
    // The box is 12 wider than the window because letter spacing also follows the last letter.
    // Centring in 612 cancels that trailing gap, so the visible word is centred on x 300.
    TextShadow(p, QRectF(0, 70, 612, 90), QStringLiteral("ORVANTIS"), title, kCream, QColor(10, 10, 30, 160));
    p.fillRect(QRectF(190, 162, 220, 1.5), kGold);
    TextShadow(p, QRectF(0, 170, 600, 30), QString::fromUtf8("オルヴァンティス島めぐりの絵本"), Jp(20, true), kGold,
               QColor(10, 10, 30, 160));
    TextC(p, QRectF(0, 200, 600, 20), QStringLiteral("An Island Picture Book"), Serif(14), kCream.darker(108));
    QColor hint = kCream;
    hint.setAlpha(230);
    TextShadow(p, QRectF(0, 384, 600, 22), QString::fromUtf8("クリックしてはじめる  ·  CLICK TO START"), Jp(13, true),
               hint, QColor(10, 10, 30, 200));
    p.end();
    return image;
}

QImage LineUpBackground() {
    QImage image = NewImage(600, 420, kNavy);
    QPainter p;
    Begin(p, image);
    Chrome(p, "ラインナップ", "LINE-UP");
    // A mat with a shadow around the card slot; the slot itself is flat plate, like the card's edge.
    p.setPen(Qt::NoPen);
    // The shadow reaches further right and down than the cream mat drawn over it, so it shows on
    // those two sides only.
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRoundedRect(QRectF(kLineUp).adjusted(-8, -4, 12, 14), 10, 10);
    p.setBrush(kCream);
    p.drawRoundedRect(QRectF(kLineUp).adjusted(-9, -9, 9, 9), 8, 8);
    p.fillRect(kLineUp, kPlate);
    TextC(p, QRectF(34, 236, 476, 26), QString::fromUtf8("島めぐりの旅  ·  全12ページ"), Jp(18, true), kCream);
    TextC(p, QRectF(34, 262, 476, 18), QStringLiteral("A Journey Round Orvantis Island  ·  12 pages"), Serif(13),
          kGold);
    TextC(p, QRectF(34, 292, 476, 20), QString::fromUtf8("カードをクリックして、旅をはじめましょう。"), Jp(13),
          kCream.darker(105));
    TextC(p, QRectF(34, 312, 476, 16), QStringLiteral("Click the card to begin the journey."), Sans(10),
          kCream.darker(130));
    Compass(p, QPointF(80, 160), 34, QColor(242, 181, 68, 150));
    Compass(p, QPointF(462, 140), 20, QColor(247, 239, 223, 90));
    Dock(p, QRectF(506, 342, 90, 74));
    // The sunken face belongs to the picture itself; the raised one is saved separately by Run, at
    // the same size.
    DrawButton(p, kQuit, kQuitLook, Face::Pressed);
    p.end();
    return image;
}

// One look of the line-up card: 0 at rest, 1 pressed, 2 pointer over it.
void LineUpCard(QPainter& p, const QRect& band, int look) {
    // Clears the band to the colour that LineUpBackground leaves in the card slot, so the card's
    // margin merges with it.
    p.fillRect(band, kPlate);
    const bool pressed = look == 1, hover = look == 2;
    // The wider bottom margin leaves room for the shadow. A band of 208 x 157 gives a card of 200
    // x 147.
    QRectF card = QRectF(band).adjusted(4, 4, -4, -6);
    // Moving the card right and down and leaving out its shadow makes it look pushed in.
    if (pressed) card.translate(1, 2);
    p.setPen(Qt::NoPen);
    if (!pressed) {
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawRoundedRect(card.translated(2, 3), 8, 8);
    }
    if (hover) {
        // Builds a halo from the outside in: the ring 4 pixels out has alpha 30, the innermost 90,
        // and the overlaps strengthen it towards the card. Four pixels is also the side margin, so
        // the halo just fits.
        for (int k = 4; k >= 1; --k) {
            p.setBrush(QColor(242, 181, 68, 30 + (4 - k) * 20));
            p.drawRoundedRect(card.adjusted(-k, -k, k, k), 8 + k, 8 + k);
        }
    }
    p.setBrush(hover ? kGold : kCream);
    p.drawRoundedRect(card, 8, 8);
    // Leaves 40 pixels below the picture for the two caption lines.
    const QRectF pic = card.adjusted(6, 6, -6, -40);
    QPainterPath clip;
    clip.addRoundedRect(pic, 5, 5);
    p.save();
    p.setClipPath(clip);
    // The same seed for each look keeps the scenery unchanged between them; only the tints below
    // and the pressed offset differ.
    CoverScene(p, pic, 77);
    if (pressed) p.fillRect(pic, QColor(10, 10, 30, 90));
    if (hover) p.fillRect(pic, QColor(255, 240, 200, 30));
    // Ends the rounded clip before the captions, which lie outside the picture.
    p.restore();
    const QColor ink = kInk;
    TextC(p, QRectF(card.left() + 8, pic.bottom() + 3, card.width() - 16, 20), QString::fromUtf8("島めぐりの旅"),
          Jp(15, true), ink, Qt::AlignLeft | Qt::AlignVCenter);
    TextC(p, QRectF(card.left() + 8, pic.bottom() + 21, card.width() - 16, 14),
          QStringLiteral("ISLAND JOURNEY  ·  12 PAGES"), Sans(8, true), pressed ? kTeal.darker(130) : kTeal,
          Qt::AlignLeft | Qt::AlignVCenter);
    if (hover) {
        // An "open" ribbon on the picture's corner.
        const QRectF tag(pic.right() - 86, pic.top() + 8, 86, 20);
        p.setBrush(kCoral);
        p.drawRect(tag);
        TextC(p, tag, QString::fromUtf8("▸ ひらく OPEN"), Jp(11, true), kCream);
    }
    if (pressed) {
        p.setPen(QPen(QColor(0, 0, 0, 90), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(card.adjusted(1, 1, -1, -1), 7, 7);
    }
}

// Stacks the looks from top to bottom, so look n starts at y = n * 157: 0, 157 and 314.
QImage LineUpStrip() {
    QImage image = NewImage(208, 471, kPlate);
    QPainter p;
    Begin(p, image);
    for (int look = 0; look < 3; ++look) {
        p.save();
        // Shadows and halos must not leak into the neighbouring look, which is a separate frame of
        // the strip.
        p.setClipRect(QRect(0, look * 157, 208, 157));
        LineUpCard(p, QRect(0, look * 157, 208, 157), look);
        p.restore();
    }
    p.end();
    return image;
}

// The stage is filled with a plain chart instead of a page, and CommentCard later cuts its
// backdrop from it.
QImage ShowBackground() {
    QImage image = NewImage(600, 420, kNavy);
    QPainter p;
    Begin(p, image);
    Chrome(p, "島めぐりの旅", "A JOURNEY ROUND ORVANTIS ISLAND");
    // The stage: a cream mat; inside, a faded chart of the island seen behind the comment.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRect(QRectF(kStage).adjusted(-4, 0, 8, 9));
    p.setBrush(kCream);
    p.drawRect(QRectF(kStage).adjusted(-6, -6, 6, 6));
    const QRectF stage(kStage);
    p.fillRect(stage, QColor(226, 214, 188));
    p.save();
    // Chart lines and compass stay within the stage and off the mat.
    p.setClipRect(stage);
    p.setPen(QPen(QColor(120, 100, 80, 40), 1));
    // 23 divides both 460 and 345, so the chart has 20 by 15 whole squares.
    for (int x = kStage.left(); x < kStage.right(); x += 23) p.drawLine(x, kStage.top(), x, kStage.bottom());
    for (int y = kStage.top(); y < kStage.bottom(); y += 23) p.drawLine(kStage.left(), y, kStage.right(), y);
    // Window coordinates, not relative to the stage; the last curve returns to the starting point
    // and closes the coast.
    QPainterPath island(QPointF(120, 300));
    island.cubicTo(90, 200, 200, 110, 300, 140);
    island.cubicTo(420, 120, 470, 250, 400, 320);
    island.cubicTo(330, 390, 160, 380, 120, 300);
    p.setPen(QPen(QColor(150, 120, 90, 110), 2, Qt::DashLine));
    p.setBrush(QColor(190, 200, 160, 90));
    p.drawPath(island);
    Compass(p, QPointF(440, 340), 26, QColor(140, 110, 80, 140));
    p.restore();
    TextC(p, QRectF(505, 70, 90, 16), QStringLiteral("ORVANTIS"), Serif(11, true), kGold);
    Compass(p, QPointF(550, 140), 30, QColor(242, 181, 68, 130));
    TextC(p, QRectF(505, 186, 90, 16), QString::fromUtf8("島めぐり"), Jp(12), kCream.darker(110));
    TextC(p, QRectF(505, 202, 90, 14), QStringLiteral("picture book"), Serif(10), kCream.darker(135));
    // Taller than the line-up's dock because it holds Back as well as Quit.
    Dock(p, QRectF(506, 273, 90, 143));
    // PBack always covers its spot; this is what lies beneath if it ever does not.
    DrawButton(p, kBack, kBackLook, Face::Pressed);
    DrawButton(p, kQuit, kQuitLook, Face::Pressed);
    p.end();
    return image;
}

QImage ShowTop() {
    QImage image = NewImage(460, 345, kPaper);
    QPainter p;
    Begin(p, image);
    // The scene ends at 287, where the 58 pixel paper strip begins; together they make 345.
    CoverScene(p, QRectF(0, 0, 460, 287), 91);
    // Darkens the sky behind the two titles and fades out by y 110, so pale text stays readable.
    QLinearGradient veil(0, 0, 0, 110);
    veil.setColorAt(0, QColor(20, 24, 60, 150));
    veil.setColorAt(1, QColor(20, 24, 60, 0));
    p.fillRect(QRectF(0, 0, 460, 110), veil);
    TextShadow(p, QRectF(0, 22, 460, 36), QString::fromUtf8("オルヴァンティス島めぐり"), Jp(28, true), kCream,
               QColor(0, 0, 30, 150));
    TextShadow(p, QRectF(0, 60, 460, 22), QStringLiteral("A Journey Round Orvantis Island"), Serif(16), kGold,
               QColor(0, 0, 30, 150));
    p.fillRect(QRectF(0, 287, 460, 58), kPaper);
    p.fillRect(QRectF(0, 287, 460, 2), kGold);
    // The page count fills the gap between the two buttons: View ends at 167 and Comment starts at
    // 273, which leaves 106.
    TextC(p, QRectF(167, 293, 106, 14), QString::fromUtf8("全12ページ"), Jp(11, true), kInk);
    TextC(p, QRectF(167, 307, 106, 12), QStringLiteral("12 PAGES"), Sans(8), kInk.lighter(160));
    TextC(p, QRectF(4, 322, 452, 20),
          QString::fromUtf8("港の朝から、また会う日まで。 ·  From a harbour dawn to a last farewell."), Jp(10),
          kInk.lighter(140));
    // Drawn after the strip, which would otherwise paint over them.
    DrawButton(p, kView, kViewLook, Face::Pressed);
    DrawButton(p, kComment, kCommentLook, Face::Pressed);
    p.end();
    return image;
}

// Expects the full window picture from ShowBackground, as it copies a region given in window
// coordinates. The copy is separate, so painting on it leaves the original alone.
QImage CommentCard(const QImage& show) {
    // Behind the card: the stage exactly where the comment sits, so the card floats on the chart.
    QImage image = show.copy(kCommentBox);
    QPainter p;
    Begin(p, image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(QRectF(8, 10, 194, 200), 6, 6);
    p.setBrush(kCream);
    p.drawRoundedRect(QRectF(4, 6, 194, 200), 6, 6);
    p.setBrush(QColor(242, 181, 68, 170));
    p.save();
    // Moving the origin to the middle of the tape first makes it tilt about its own centre.
    p.translate(103, 8);
    p.rotate(-4);
    p.drawRect(QRectF(-26, -7, 52, 14));
    p.restore();
    TextC(p, QRectF(14, 20, 176, 22), QString::fromUtf8("作者より"), Jp(16, true), kCoral,
          Qt::AlignLeft | Qt::AlignVCenter);
    TextC(p, QRectF(14, 40, 176, 14), QStringLiteral("FROM THE AUTHOR"), Sans(8, true), kTeal,
          Qt::AlignLeft | Qt::AlignVCenter);
    p.fillRect(QRectF(14, 57, 176, 1), kGold);
    const char* lines[] = {"小さな島を、朝から夜まで", "ゆっくり歩いた旅の記録です。", "港の光、丘の風車、",
                           "夏祭りのちょうちん。",     "ページをめくるたびに",         "潮の香りがしますように。"};
    // Six lines of 19 pixels from y 62 end at 176, just above the closing line at 180. The count
    // is written by hand and must match the array.
    for (int i = 0; i < 6; ++i)
        TextC(p, QRectF(14, 62 + i * 19, 180, 19), QString::fromUtf8(lines[i]), Jp(12), kInk,
              Qt::AlignLeft | Qt::AlignVCenter);
    TextC(p, QRectF(14, 180, 176, 18), QStringLiteral("— a small island, slowly"), Serif(11), kInk.lighter(170),
          Qt::AlignRight | Qt::AlignVCenter);
    p.end();
    return image;
}

// A short wooden "tock": a decaying pair of tones over a brief noise burst, 70 ms.
std::vector<std::int16_t> ClickSound(int rate) {
    // Whole samples only: at 22050 Hz this gives 1543.
    const int n = rate * 70 / 1000;
    std::vector<std::int16_t> out(static_cast<std::size_t>(n));
    // The fixed seed makes the noise, and so the sound file, repeat from run to run.
    Rng rng{0xC11C};
    double lowpass = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The tones fall to about 41% after 10 ms.
        const double env = std::exp(-t * 90.0);
        // Ramps up over the first 12 samples, so the sound starts from zero without a jump.
        const double attack = std::min(1.0, i / 12.0);
        // A simple low-pass filter: each step moves 35% of the way to a new random value between
        // -1 and 1, which takes the hiss out of the noise.
        lowpass += 0.35 * ((rng.Unit() * 2 - 1) - lowpass);
        const double tone =
            0.55 * std::sin(2 * 3.14159265358979 * 1650 * t) + 0.3 * std::sin(2 * 3.14159265358979 * 2730 * t);
        // Fades more than four times as fast as the tones, so the noise colours just the first few
        // milliseconds.
        const double noise = lowpass * std::exp(-t * 400.0);
        // Brings the last 39 samples down in a straight line to 1/40, so the end does not click.
        const double tail = i > n - 40 ? (n - i) / 40.0 : 1.0;
        const double v = (tone * env + 0.6 * noise) * attack * tail;
        // Tones and noise can add up to more than 1, hence the clamp. Scaling to 24000 instead of
        // 32767 leaves some headroom.
        out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 24000));
    }
    return out;
}

// Writes the whole title. The folders come first because the writers don't create them. An error
// part way through leaves the files already written in place.
void Run(const fs::path& runDir, const fs::path& buttonDir) {
    const fs::path data = runDir / "Data";
    fs::create_directories(data);
    fs::create_directories(runDir / "System");
    fs::create_directories(runDir / "Windows");
    fs::create_directories(buttonDir);
    auto rgb = [](const QColor& c) {
        return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                   static_cast<std::uint8_t>(c.blue())};
    };
    // Plates stay exact so a button's edge matches its 24-bit rest face.
    const std::vector<Rgb> plates{rgb(kPlate), rgb(kPaper), rgb(kCream)};

    // No colours are fixed for the opening, as it has no buttons to match; the palette is free for
    // the scene. The .GDT files hold GIF data and the .JDT files JPEG.
    WriteGif(data / "Shell00.GDT", Opening(), {});
    WriteGif(data / "Shell01.GDT", LineUpBackground(), plates);
    WriteGif(data / "LineUp.GDT", LineUpStrip(), plates);
    // Kept in full colour because CommentCard cuts from it; WriteGif reduces its own copy.
    const QImage show = ShowBackground();
    WriteGif(data / "Shell02.GDT", show, plates);
    WriteGif(data / "HS000.GDT", ShowTop(), plates);
    WriteGif(data / "HSCmnt.GDT", CommentCard(show), plates);
    // Pages count from 1, giving HS001.JDT to HS012.JDT; HS000 is the top picture above.
    for (int n = 1; n <= kMaxPage; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "HS%03d.JDT", n);
        WriteJpeg(data / name, Page(n, kMaxPage), 85);
    }

    // The only Lit face; the other four files show the button at rest. Sizes come from the same
    // rectangles the parent pictures use.
    WriteBytes(buttonDir / "PBack.bmp", EncodeBmp24(ButtonImage(kBack, kBackLook, Face::Lit)));
    WriteBytes(buttonDir / "BBack.bmp", EncodeBmp24(ButtonImage(kBack, kBackLook, Face::Rest)));
    WriteBytes(buttonDir / "BHSView.bmp", EncodeBmp24(ButtonImage(kView, kViewLook, Face::Rest)));
    WriteBytes(buttonDir / "BHSComment.bmp", EncodeBmp24(ButtonImage(kComment, kCommentLook, Face::Rest)));
    WriteBytes(buttonDir / "BQuitLineUp.bmp", EncodeBmp24(ButtonImage(kQuit, kQuitLook, Face::Rest)));

    // Written as raw bytes, so the CRLF line ends come out the same on every platform. MaxPage has
    // to agree with kMaxPage.
    const std::string ini = "[VimoShow]\r\nMaxPage=12\r\n";
    WriteBytes(runDir / "Orvantis.ini", std::vector<std::uint8_t>(ini.begin(), ini.end()));
    // Both calls need the same rate: one sets the number of samples, the other how fast they are
    // played.
    WriteBytes(runDir / "System" / "CLICKWAV.DAT", EncodeWav16(ClickSound(22050), 22050));
}

// orvantis.svg, and orvantis-N.png for each fixed size the desktop asks for.
void WriteIcons(const fs::path& dir) {
    fs::create_directories(dir);
    const std::string svg = IconSvg();
    WriteBytes(dir / "orvantis.svg", std::vector<std::uint8_t>(svg.begin(), svg.end()));
    // Each size is rendered by its own IconImage call, not scaled down from a larger file.
    for (int size : {48, 64, 128, 256}) {
        const fs::path png = dir / ("orvantis-" + std::to_string(size) + ".png");
        // The format is named outright, and save reports failure by its result, so it is turned
        // into an exception like the other writers' errors.
        if (!IconImage(size).save(QString::fromStdString(png.string()), "PNG"))
            throw std::runtime_error("cannot write " + png.string());
    }
}

}  // namespace

// Both modes take exactly two arguments, so one count check serves for both. Returns 2 for wrong
// usage, 1 when generating fails and 0 on success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <run dir> <button dir> | --icons <icon dir>\n", argv[0]);
        return 2;
    }
    // Qt needs the application object before fonts can be used, so it has to exist before anything
    // is drawn.
    QGuiApplication app(argc, argv);
    try {
        if (std::string(argv[1]) == "--icons")
            WriteIcons(argv[2]);
        else
            Run(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orv_gen_content: %s\n", e.what());
        return 1;
    }
    return 0;
}
