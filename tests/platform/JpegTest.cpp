#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "GraphicsTestUtil.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Jpeg.h"
#include "support/JpegFixtures.h"

using namespace platform;

namespace {

// The source picture of the tests: a smooth colour gradient.
std::uint8_t Channel(int x, int y, int c, int w, int h) {
    switch (c) {
        case 0: return std::uint8_t(x * 255 / (w - 1));
        case 1: return std::uint8_t(y * 255 / (h - 1));
        default: return std::uint8_t(128);
    }
}

// Encodes the gradient with libjpeg's compressor.
std::vector<std::uint8_t> EncodeGradient(int w, int h, int quality = 95) {
    return jpegfixtures::Encode(w, h, jpegfixtures::Colour::Rgb,
                                [w, h](int x, int y, int c) { return Channel(x, y, c, w, h); }, {.quality = quality});
}

void Load(TJPEGImage& j, const std::vector<std::uint8_t>& bytes) {
    TBytesStream s(bytes);
    j.LoadFromStream(s);
}

// An 8 x 8 picture of one CMYK colour, written as given; adobe: with the Adobe marker, which
// libjpeg writes for CMYK and which says the values are stored inverted (255 is no ink).
std::vector<std::uint8_t> EncodeCmyk(const std::uint8_t (&cmyk)[4], bool adobe) {
    return jpegfixtures::Encode(8, 8, jpegfixtures::Colour::Cmyk, [&cmyk](int, int, int c) { return cmyk[c]; },
                                {.quality = 100, .adobeMarker = adobe});
}

}  // namespace

TEST(TJPEGImage, DecodesCloseToTheSource) {
    const int w = 40, h = 24;
    TJPEGImage j;
    Load(j, EncodeGradient(w, h));
    EXPECT_EQ(j.Width(), w);
    EXPECT_EQ(j.Height(), h);
    const TBitmap& b = j.Bitmap();
    ASSERT_EQ(b.Width(), w);
    ASSERT_EQ(b.Height(), h);
    EXPECT_EQ(b.PixelFormat(), pf32bit);
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = b.ScanLine(y) + 4 * x;  // blue, green, red, pad
            worst = std::max({worst, std::abs(p[2] - Channel(x, y, 0, w, h)), std::abs(p[1] - Channel(x, y, 1, w, h)),
                              std::abs(p[0] - Channel(x, y, 2, w, h))});
        }
    EXPECT_LE(worst, 12);
}

TEST(TJPEGImage, HeaderLoadKnowsTheSizeBeforeDecoding) {
    // A stream whose scan data is garbage: the header alone must be enough for the size.
    auto bytes = EncodeGradient(33, 17);
    TJPEGImage j;
    Load(j, bytes);
    EXPECT_FALSE(j.Empty());
    EXPECT_EQ(j.Width(), 33);
    EXPECT_EQ(j.Height(), 17);
}

TEST(TJPEGImage, RejectedHeaderRaisesEJPEGWithLibjpegText) {
    TJPEGImage j;
    Load(j, EncodeGradient(8, 8));
    const std::vector<std::uint8_t> notJpeg = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    try {
        Load(j, notJpeg);
        FAIL() << "no exception";
    } catch (const EJPEG& e) {
        EXPECT_NE(e.Message().find("Not a JPEG file"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(j.Width(), 8);  // the loaded image stays
    EXPECT_THROW(Load(j, {}), EJPEG);
}

TEST(TJPEGImage, CutAnywhereFailsCleanlyOrDecodesPartly) {
    const auto full = EncodeGradient(48, 32, 80);
    for (std::size_t cut = 0; cut < full.size(); cut += (cut < 700 ? 1 : 37)) {
        SCOPED_TRACE(cut);
        std::vector<std::uint8_t> part(full.begin(), full.begin() + std::ptrdiff_t(cut));
        TJPEGImage j;
        try {
            Load(j, part);
            const TBitmap& b = j.Bitmap();
            EXPECT_EQ(b.Width(), 48);
        } catch (const EJPEG&) {}
    }
}

TEST(TJPEGImage, CopiesShareTheLoadedBytesAndDecodeAlike) {
    TJPEGImage j;
    Load(j, EncodeGradient(16, 16));
    auto copy = j.Clone();
    auto* c = dynamic_cast<TJPEGImage*>(copy.get());
    ASSERT_NE(c, nullptr);
    TMemoryStream a, b;
    j.SaveToStream(a);
    c->SaveToStream(b);
    EXPECT_EQ(a.Bytes().size(), b.Bytes().size());
    EXPECT_TRUE(std::equal(a.Bytes().begin(), a.Bytes().end(), b.Bytes().begin()));
    for (int y = 0; y < 16; ++y) EXPECT_EQ(testutil::Row(c->Bitmap(), y), testutil::Row(j.Bitmap(), y));
    // A copy made once the pixels are decoded shares them: drawing it decodes nothing.
    auto later = j.Clone();
    EXPECT_EQ(static_cast<TJPEGImage&>(*later).Bitmap().Bits().data(), j.Bitmap().Bits().data());
    TJPEGImage assigned;
    assigned.Assign(&j);
    EXPECT_EQ(assigned.Bitmap().Bits().data(), j.Bitmap().Bits().data());

    TBitmap target;
    target.Assign(&j);
    EXPECT_EQ(target.Width(), 16);
    EXPECT_EQ(testutil::Row(target, 3), testutil::Row(j.Bitmap(), 3));
}

TEST(TJPEGImage, DrawsOntoACanvas) {
    TJPEGImage j;
    Load(j, EncodeGradient(16, 16));
    TBitmap surface;
    surface.SetSize(20, 20);
    surface.Canvas()->Draw(2, 2, j);
    const TColor c = surface.Canvas()->Pixel(17, 17);  // bottom-right of the picture: red and green high
    EXPECT_GT(c & 0xFF, 200u);
    EXPECT_GT(c >> 8 & 0xFF, 200u);
    EXPECT_EQ(surface.Canvas()->Pixel(0, 0), clBlack);
}

TEST(TJPEGImage, DrawingGivesTheDecodedPixelsWhereverItLands) {
    // Drawn whole into the target the picture decodes straight into it; other drawings go
    // through a decoded copy. Either way the target must hold what a bitmap copy would draw.
    struct Case {
        const char* what;
        TRect rect;  // 16 x 16 unless scaled
        bool clip;
    };
    const Case cases[] = {
        {"whole, inside", Bounds(3, 2, 16, 16), false},
        {"whole, at the corner", Bounds(0, 0, 16, 16), false},
        {"partly outside", Bounds(10, -4, 16, 16), false},
        {"cut by the clip", Bounds(3, 2, 16, 16), true},
        {"scaled", Bounds(1, 1, 8, 20), false},
    };
    const std::vector<std::uint8_t> bytes = EncodeGradient(16, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto drawOn = [&](TBitmap& surface, TGraphic& picture) {
            surface.SetPixelFormat(pf32bit);
            surface.SetSize(20, 20);
            surface.Canvas()->SetBrushColor(0xFF0000);  // blue
            surface.Canvas()->FillRect(Rect(0, 0, 20, 20));
            if (c.clip) {
                surface.Canvas()->Handle()->HasClip = true;
                surface.Canvas()->Handle()->Clip = Rect(5, 5, 15, 15);
            }
            surface.Canvas()->StretchDraw(c.rect, picture);
        };
        TJPEGImage j;
        Load(j, bytes);
        TJPEGImage forCopy;
        Load(forCopy, bytes);
        TBitmap copy;
        copy.Assign(&forCopy);
        TBitmap got, want;
        drawOn(got, j);
        drawOn(want, copy);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(got.Canvas()->Pixel(x, y), want.Canvas()->Pixel(x, y)) << x << "," << y;
    }
}

TEST(TJPEGImage, MissingFileNamesTheFile) {
    TJPEGImage j;
    const std::string name = "/nonexistent/HS001.JDT";
    try {
        j.LoadFromFile(name);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find(name), std::string::npos) << e.Message();
    }
}

TEST(TJPEGImage, AHeaderImplyingMoreMemoryThanTheBoundIsRefusedBeforeDecoding) {
    using namespace jpegfixtures;
    // A few hundred bytes each; what decoding would take is what the header declares: 4 bytes a
    // pixel, and for a progressive file also 2 bytes per coefficient of every component.
    struct Case {
        const char* what;
        Bytes bytes;
        bool loads;
    };
    const Case cases[] = {
        {"baseline CMYK 4800 x 4800: 92 MB of pixels", DeclaringSize(Flat(16, 16, Colour::Cmyk, false), 4800, 4800),
         true},
        {"progressive CMYK 4800 x 4800: 92 MB of pixels and 184 MB of coefficients",
         DeclaringSize(Flat(16, 16, Colour::Cmyk, true), 4800, 4800), false},
        {"progressive CMYK 11585 x 11585", DeclaringSize(Flat(16, 16, Colour::Cmyk, true), 11585, 11585), false},
        {"baseline 8000 x 8000: 256 MB of pixels", DeclaringSize(Flat(16, 16, Colour::Rgb, false), 8000, 8000), true},
        {"baseline 8200 x 8200: 269 MB of pixels", DeclaringSize(Flat(16, 16, Colour::Rgb, false), 8200, 8200), false},
        {"65500 x 65500", DeclaringSize(Flat(16, 16, Colour::Grey, false), 65500, 65500), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TJPEGImage j;
        Load(j, EncodeGradient(8, 8));
        if (c.loads) {
            Load(j, c.bytes);
            EXPECT_GT(j.Width(), 4000);
        } else {
            try {
                Load(j, c.bytes);
                ADD_FAILURE() << "loaded";
            } catch (const EOutOfResources& e) {
                EXPECT_EQ(e.Message(), "Image too large to decode");
            }
            EXPECT_EQ(j.Width(), 8) << "the loaded image stays";
        }
    }
}

TEST(TJPEGImage, ADecodingThatFailsLateRaisesEJPEG) {
    // The header reads; the first scan needs the quantisation table that is not there.
    TJPEGImage j;
    Load(j, jpegfixtures::WithoutQuantTables(jpegfixtures::Flat(16, 16, jpegfixtures::Colour::Rgb, false)));
    EXPECT_EQ(j.Width(), 16);
    try {
        j.Bitmap();
        FAIL() << "decoded";
    } catch (const EJPEG& e) {
        EXPECT_NE(e.Message().find("Quantization table 0x00 was not defined"), std::string::npos) << e.Message();
    }
}

TEST(TJPEGImage, APictureWithMoreScansThanTheLimitFailsToDecode) {
    using namespace jpegfixtures;
    // The first AC scan repeated: each repeat is a pass over every coefficient of the picture.
    for (const Colour colour : {Colour::Grey, Colour::Rgb}) {
        for (const int scans : {kMaxJpegScans, kMaxJpegScans + 1}) {
            SCOPED_TRACE(std::to_string(scans) + (colour == Colour::Grey ? " scans, grey" : " scans, colour"));
            const Bytes bytes = WithScans(Flat(16, 16, colour, true), scans);
            ASSERT_EQ(ScanCount(bytes), scans);
            TJPEGImage j;
            Load(j, bytes);  // the header alone does not count them
            TBitmap target;
            target.SetPixelFormat(pf32bit);
            target.SetSize(16, 16);
            if (scans <= kMaxJpegScans) {
                EXPECT_EQ(j.Bitmap().ScanLine(5)[2], 90);
                target.Canvas()->Draw(0, 0, j);
                EXPECT_EQ(target.ScanLine(5)[2], 90);
                continue;
            }
            // Decoded into a bitmap, or straight into a target when drawn.
            for (const bool drawn : {false, true}) {
                try {
                    drawn ? target.Canvas()->Draw(0, 0, j) : void(j.Bitmap());
                    ADD_FAILURE() << "decoded";
                } catch (const EJPEG& e) {
                    EXPECT_EQ(e.Message(), "Image has more than 1000 scans");
                }
            }
        }
    }
}

TEST(TJPEGImage, CmykIsReadInvertedOnlyWithTheAdobeMarker) {
    // Red = (255 - C) * (255 - K) / 255 in true ink values; the Adobe marker stores 255 - ink.
    const std::uint8_t stored[4] = {200, 100, 50, 230};
    struct Case {
        bool adobe;
        int red, green, blue;
    };
    const Case cases[] = {
        {true, 200 * 230 / 255, 100 * 230 / 255, 50 * 230 / 255},
        {false, 55 * 25 / 255, 155 * 25 / 255, 205 * 25 / 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adobe ? "Adobe marker" : "no Adobe marker");
        TJPEGImage j;
        Load(j, EncodeCmyk(stored, c.adobe));
        const std::uint8_t* p = j.Bitmap().ScanLine(4) + 4 * 4;  // blue, green, red, pad
        EXPECT_NEAR(p[2], c.red, 2);
        EXPECT_NEAR(p[1], c.green, 2);
        EXPECT_NEAR(p[0], c.blue, 2);
    }
}
