/*
 * Reads the generated files back and checks sizes, formats and how the pictures fit together.
 * Small readers turn GIF screens and BMP buttons into pictures with the same At(x, y), so the two
 * kinds can be compared pixel by pixel; JPEG, wave and ini files are checked from their raw bytes.
 * Nothing is written here, so the build must have filled the run and button folders first.
 */
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Checks the sample title the build generated into the run folder.
namespace {

namespace fs = std::filesystem;

const fs::path kRun = ORV_RUN_DIR;
const fs::path kButtons = fs::path(ORV_BINARY_DIR) / "content" / "buttons";

// A file that cannot be opened gives an empty vector and no error, so callers must check the size
// before they index.
std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reads low byte first: 58 02 00 00 in hexadecimal is 600. The top byte is made unsigned before
// its shift to keep it out of an int's sign bit. The caller makes sure that four bytes are there.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

struct Rgb8 {
    int r, g, b;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// First frame of a GIF as colours, through giflib.
struct GifPicture {
    int width = 0, height = 0;
    std::vector<Rgb8> pixels;
    Rgb8 At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Colours are looked up in the global table only, so a file without one counts as a failure.
// Pixels are appended, so the caller must pass a fresh GifPicture.
bool LoadGif(const fs::path& path, GifPicture& out) {
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    if (!gif) return false;
    const bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1 && gif->SColorMap;
    if (ok) {
        const SavedImage& f = gif->SavedImages[0];
        out.width = f.ImageDesc.Width;
        out.height = f.ImageDesc.Height;
        for (int i = 0; i < out.width * out.height; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[f.RasterBits[i]];
            out.pixels.push_back({c.Red, c.Green, c.Blue});
        }
    }
    // Closing frees the raster and the colour table, so it comes after the copy, and it runs
    // whether or not decoding worked.
    DGifCloseFile(gif, &err);
    return ok;
}

// A 24-bit bottom-up BMP as colours, rows top-down.
struct BmpPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
    Rgb8 At(int x, int y) const {
        // Rows are padded to a multiple of four bytes: width 74 needs 222 bytes, and (222 + 3)
        // with the low two bits cleared is 224.
        const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
        // The last stored row is the top one, so with height 61, y = 0 reads stored row 60.
        const std::size_t at = 54 + static_cast<std::size_t>(height - 1 - y) * stride + static_cast<std::size_t>(x) * 3;
        // BMP stores blue first, so the bytes are taken in reverse.
        return {bytes[at + 2], bytes[at + 1], bytes[at]};
    }
};

BmpPicture LoadBmp(const fs::path& path) {
    BmpPicture b;
    b.bytes = ReadAll(path);
    // A file shorter than its headers leaves width and height at 0, and loops over the picture
    // then do nothing.
    if (b.bytes.size() >= 54) {
        b.width = static_cast<int>(U32(b.bytes, 18));
        b.height = static_cast<int>(U32(b.bytes, 22));
    }
    return b;
}

}  // namespace

TEST(SampleTitle, ScreensHaveTheirLayoutSizes) {
    struct Case {
        const char* file;
        int w, h;
    };
    const Case kCases[] = {{"Shell00.GDT", 600, 420}, {"Shell01.GDT", 600, 420}, {"LineUp.GDT", 208, 471},
                           {"Shell02.GDT", 600, 420}, {"HS000.GDT", 460, 345},   {"HSCmnt.GDT", 206, 214}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        GifPicture pic;
        ASSERT_TRUE(LoadGif(kRun / "Data" / c.file, pic));
        EXPECT_EQ(pic.width, c.w);
        EXPECT_EQ(pic.height, c.h);
    }
}

TEST(SampleTitle, PagesAreBaselineJpegsOfTheStageSize) {
    for (int n = 1; n <= 12; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "HS%03d.JDT", n);
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> b = ReadAll(kRun / "Data" / name);
        ASSERT_GT(b.size(), 1000u);
        ASSERT_EQ(b[0], 0xFF);
        ASSERT_EQ(b[1], 0xD8);
        // Walk the markers to the frame header: SOF0 (baseline) with 460 x 345.
        std::size_t at = 2;
        bool found = false;
        // The limit covers the size fields, which are read up to at + 8.
        while (at + 9 < b.size() && b[at] == 0xFF) {
            const int marker = b[at + 1];
            const std::size_t len = static_cast<std::size_t>(b[at + 2] << 8 | b[at + 3]);
            // C4, C8 and CC lie inside the range but are not frame headers, so the walk steps over
            // them.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                EXPECT_EQ(marker, 0xC0);
                EXPECT_EQ(b[at + 5] << 8 | b[at + 6], 345);
                EXPECT_EQ(b[at + 7] << 8 | b[at + 8], 460);
                found = true;
                break;
            }
            // The length counts its own two bytes but not the marker's two: a segment of length 16
            // moves on by 18.
            at += 2 + len;
        }
        EXPECT_TRUE(found);
    }
}

TEST(SampleTitle, ButtonBitmapsAre24BitBottomUpOfTheirPanelSize) {
    struct Case {
        const char* file;
        int w, h;
    };
    const Case kCases[] = {{"PBack.bmp", 74, 61},
                           {"BBack.bmp", 74, 61},
                           {"BHSView.bmp", 163, 22},
                           {"BHSComment.bmp", 184, 22},
                           {"BQuitLineUp.bmp", 71, 57}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        const BmpPicture b = LoadBmp(kButtons / c.file);
        ASSERT_GE(b.bytes.size(), 54u);
        EXPECT_EQ(b.bytes[0], 'B');
        EXPECT_EQ(b.bytes[1], 'M');
        EXPECT_EQ(U32(b.bytes, 10), 54u);  // no colour table
        EXPECT_EQ(b.bytes[28], 24);
        EXPECT_EQ(b.width, c.w);
        EXPECT_EQ(b.height, c.h);  // positive height: bottom-up
        const std::size_t stride = (static_cast<std::size_t>(c.w) * 3 + 3) & ~std::size_t{3};
        EXPECT_EQ(b.bytes.size(), 54 + stride * static_cast<std::size_t>(c.h));
    }
    // Rows of 224 bytes times 61, plus the 54 header bytes, make 13718.
    EXPECT_EQ(fs::file_size(kButtons / "BBack.bmp"), 13718u);
}

TEST(SampleTitle, RestFacesMeetThePressedFacesAtTheirEdges) {
    // The outermost ring of each rest face is plate; the parent shows the same plate there,
    // so hiding the button changes nothing at its border.
    struct Case {
        const char* button;
        const char* parent;
        int left, top;
    };
    // At() does not check its bounds, so position plus size must stay inside the parent:
    // BHSComment ends at 273 + 184 = 457 of 460 columns.
    const Case kCases[] = {{"BQuitLineUp.bmp", "Shell01.GDT", 516, 351},
                           {"BQuitLineUp.bmp", "Shell02.GDT", 516, 351},
                           {"BHSView.bmp", "HS000.GDT", 4, 295},
                           {"BHSComment.bmp", "HS000.GDT", 273, 295}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.button) + " on " + c.parent);
        const BmpPicture b = LoadBmp(kButtons / c.button);
        GifPicture parent;
        ASSERT_TRUE(LoadGif(kRun / "Data" / c.parent, parent));
        int differing = 0, inside = 0;
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) {
                const bool edge = x == 0 || y == 0 || x == b.width - 1 || y == b.height - 1;
                if (edge) {
                    EXPECT_EQ(b.At(x, y), parent.At(c.left + x, c.top + y)) << x << "," << y;
                } else {
                    ++inside;
                    if (!(b.At(x, y) == parent.At(c.left + x, c.top + y))) ++differing;
                }
            }
        // And the pressed face really looks different inside.
        EXPECT_GT(differing, inside / 3);
    }
}

TEST(SampleTitle, LineUpStripHasThreeDistinctLooks) {
    GifPicture strip;
    ASSERT_TRUE(LoadGif(kRun / "Data" / "LineUp.GDT", strip));
    // The strip's 471 rows are three bands of 157, so band 2 starts at row 314. Returns how many
    // of the 32656 positions differ between two bands; a quarter, 8164, is the bar.
    auto differ = [&](int bandA, int bandB) {
        int n = 0;
        for (int y = 0; y < 157; ++y)
            for (int x = 0; x < 208; ++x) n += !(strip.At(x, bandA * 157 + y) == strip.At(x, bandB * 157 + y));
        return n;
    };
    EXPECT_GT(differ(0, 1), 208 * 157 / 4);
    EXPECT_GT(differ(0, 2), 208 * 157 / 4);
    EXPECT_GT(differ(1, 2), 208 * 157 / 4);
}

TEST(SampleTitle, IniGivesTwelvePagesAndClickIsAShortPcmWave) {
    // Binary mode keeps the carriage returns that the comparison expects.
    std::ifstream ini(kRun / "Orvantis.ini", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(ini)), {});
    EXPECT_EQ(text, "[VimoShow]\r\nMaxPage=12\r\n");

    const std::vector<std::uint8_t> wav = ReadAll(kRun / "System" / "CLICKWAV.DAT");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out the 8 bytes of the tag and the size field itself.
    EXPECT_EQ(U32(wav, 4), wav.size() - 8);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(wav[20], 1);   // PCM
    EXPECT_EQ(wav[22], 1);   // mono
    EXPECT_EQ(wav[34], 16);  // bits per sample
    // Data bytes over 2 bytes a sample over the sample rate give seconds: at 8000 samples a
    // second, 1120 bytes are 560 samples, or 70 ms.
    const double ms = U32(wav, 40) / 2.0 / U32(wav, 24) * 1000.0;
    EXPECT_GE(ms, 60.0);
    EXPECT_LE(ms, 80.0);
    EXPECT_TRUE(fs::is_directory(kRun / "Windows"));
}
