/*
 * Checks MakeThumbnail on GIFs built in memory: the bytes go in with a size limit, and the QImage
 * that comes back is judged by its size and a few pixels. A null image is the answer to input that
 * gives no picture. AsBytes turns the test support's bytes into the QByteArray the function takes.
 */
#include <gtest/gtest.h>

#include "LauncherFixtures.h"
#include "launcher/Thumbnail.h"

using namespace launcher;
using namespace launchertest;

namespace {
QByteArray AsBytes(const testsupport::Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}
}  // namespace

TEST(Thumbnail, ShowsTheOpeningPictureSmallWithItsColoursAndAspect) {
    const QImage t =
        MakeThumbnail(AsBytes(TwoColourOpening(QColor(0x12, 0xC4, 0x5A), QColor(0xC4, 0x12, 0x9A))), QSize(200, 200));
    ASSERT_FALSE(t.isNull());
    // The box is a limit: 600 to 200 is a third, and a third of 420 gives 140 rows, so the seam
    // falls at row 70.
    EXPECT_EQ(t.size(), QSize(200, 140)) << "600 x 420 kept at its aspect";
    // Away from the seam the colours are exact; the top half is on top.
    EXPECT_EQ(t.pixel(100, 10), qRgb(0x12, 0xC4, 0x5A));
    EXPECT_EQ(t.pixel(5, 60), qRgb(0x12, 0xC4, 0x5A));
    EXPECT_EQ(t.pixel(100, 130), qRgb(0xC4, 0x12, 0x9A));
    EXPECT_EQ(t.pixel(195, 80), qRgb(0xC4, 0x12, 0x9A));
}

// The player shows the first image's bitmap as it is, so the thumbnail does: a frame placed
// off the screen's corner, or with a transparent index, shows what its palette says.
TEST(Thumbnail, IsTheFirstImageAsThePlayerShowsIt) {
    testsupport::FrameSpec frame;
    frame.left = 10;
    frame.top = 5;
    frame.width = frame.height = 4;
    // Read in rows of four, the indices make 2 x 2 blocks: 0 and 1 on top, 1 and 0 below. Index 1,
    // the blue one, is also the transparent one.
    frame.pixels = {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0};
    const testsupport::Bytes gif = testsupport::GifBuilder()
                                       .Header()
                                       .Screen(40, 40, 1, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF})
                                       .Control({0, 0, true, 1})
                                       .Image(frame)
                                       .Trailer()
                                       .Data();
    const QImage t = MakeThumbnail(AsBytes(gif), QSize(4, 4));
    // The 4 x 4 frame decides the size, not the 40 x 40 screen, so nothing is scaled and each
    // pixel can be compared exactly.
    ASSERT_EQ(t.size(), QSize(4, 4));
    EXPECT_EQ(t.pixel(0, 0), qRgb(0xFF, 0xFF, 0x00));
    EXPECT_EQ(t.pixel(3, 0), qRgb(0x00, 0x00, 0xFF)) << "the transparent index keeps its colour";
    EXPECT_EQ(t.pixel(0, 3), qRgb(0x00, 0x00, 0xFF));
}

TEST(Thumbnail, NoneForWhatIsNoPicture) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const testsupport::Bytes opening = TwoColourOpening(Qt::red, Qt::blue);
    testsupport::FrameSpec dot;
    dot.pixels = {0};
    const testsupport::Bytes huge =
        testsupport::GifBuilder().Header().Screen(8192, 4096, 1, {0, 0, 0, 9, 9, 9}).Image(dot).Trailer().Data();
    // Thirteen bytes hold the GIF signature (6) and the screen descriptor (7), so the cut falls
    // before palette and image.
    const Case cases[] = {
        {"nothing", QByteArray()},
        {"a JPEG page", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10)},
        {"a GIF cut after its header", AsBytes(opening).left(13)},
        {"a screen too large for a thumbnail", AsBytes(huge)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(MakeThumbnail(c.bytes, QSize(200, 140)).isNull());
    }
}
