/*
 * Checks bitmap files, pixel storage, canvas drawing and pooled images. Most BMP input is built in
 * memory from a Bmp description, read through Load and judged by stored values or canvas colours;
 * Save gives the bytes back for comparing round trips. Tests of failing input load into a bitmap
 * that already holds a picture, to see that a throw leaves it as it was. The rest covers pixels
 * shared until one side changes, both row orders, change notices, and images that outlive the
 * PixelPool they came from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "GraphicsTestUtil.h"
#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpFile.h"
#include "platform/graphics/PixelPool.h"

using namespace platform;
using testutil::Make32;
using testutil::MakeMono;
using testutil::MonoRow;
using testutil::Row;
using testutil::Value;

namespace {

// Writes the low 16 bits, low byte first, and drops the rest. Put32 relies on that: 0x12345678
// goes out as 78 56 from the first call and 34 12 from the second.
void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(std::uint8_t(x));
    v.push_back(std::uint8_t(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    Put16(v, x);
    Put16(v, x >> 16);
}

// Fields of a BMP file to build; offBits 0 means "right after the table".
struct Bmp {
    // Selects the layout that Bytes writes: 12 gives the core header with 16-bit sizes, other
    // values the 40-byte fields, and above 40 also mask slots and zero padding up to this size.
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    // A negative height marks rows stored from the top down.
    std::int32_t height = 1;
    std::uint16_t bpp = 24;
    // 0 is plain pixels, 1 run-length coding at 8 bits, and 3 means that masks tell where each
    // channel lies.
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> masks;  // written after a 40-byte header, or inside a longer one
    // Raw bytes, blue first: three per entry after a 12-byte header, four after the others.
    // Nothing compares them with colorsUsed, so a test can make the two disagree.
    std::vector<std::uint8_t> table;
    std::vector<std::uint8_t> pixels;
    std::uint32_t offBits = 0;

    // Puts together file header, info header, masks, table, gap and pixels. The fields are written
    // as given and not checked, which lets tests describe broken files.
    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> info;
        Put32(info, headerSize);
        if (headerSize == 12) {
            Put16(info, std::uint32_t(width));
            Put16(info, std::uint32_t(height));
            Put16(info, 1);
            Put16(info, bpp);
        } else {
            Put32(info, std::uint32_t(width));
            Put32(info, std::uint32_t(height));
            Put16(info, 1);
            Put16(info, bpp);
            Put32(info, compression);
            Put32(info, 0);
            Put32(info, 0);
            Put32(info, 0);
            Put32(info, colorsUsed);
            Put32(info, 0);
            if (headerSize > 40) {
                // Four slots are written whatever masks holds, the missing ones as 0, which brings
                // the header to 56 bytes. With headerSize 108, the resize then adds 52 zero bytes.
                for (std::size_t i = 0; i < 4; ++i) Put32(info, i < masks.size() ? masks[i] : 0);
                info.resize(headerSize, 0);
            } else {
                // Here the masks follow the header instead of being part of it: headerSize still
                // says 40 while info grows to 52 bytes, and the pixel offset below counts all of
                // them.
                for (std::uint32_t m : masks) Put32(info, m);
            }
        }
        // The file header takes 14 bytes, so a 40-byte header without masks or table puts the
        // pixels at 54.
        const std::uint32_t off = offBits ? offBits : std::uint32_t(14 + info.size() + table.size());
        std::vector<std::uint8_t> out = {'B', 'M'};
        Put32(out, std::uint32_t(off + pixels.size()));
        Put32(out, 0);
        Put32(out, off);
        out.insert(out.end(), info.begin(), info.end());
        out.insert(out.end(), table.begin(), table.end());
        // Fills a gap up to the stated offset with zeros. The max keeps an offset that is too
        // small from cutting the table: with offBits 20, only the offset field is wrong and the
        // pixels still follow the table.
        out.resize(std::max<std::size_t>(out.size(), off), 0);
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

void Load(TBitmap& b, const std::vector<std::uint8_t>& bytes) {
    TBytesStream s(bytes);
    b.LoadFromStream(s);
}

std::vector<std::uint8_t> Save(TBitmap& b) {
    TMemoryStream s;
    b.SaveToStream(s);
    return s.Release();
}

// A bitmap of the given depth with every stored byte set from a simple pattern.
std::unique_ptr<TBitmap> Patterned(TPixelFormat format, int w, int h) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(format);
    b->SetSize(w, h);
    // Depths up to 8 bits get a full table, 2, 16 or 256 entries, so that any index the pattern
    // makes has a colour.
    if (b->BitsPerPixel() <= 8) {
        std::vector<TRGBQuad> t(std::size_t{1} << b->BitsPerPixel());
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = {std::uint8_t(i * 7), std::uint8_t(i * 3), std::uint8_t(255 - i), 0};
        b->SetColorTable(t);
    }
    // Rounds the row's bits up to whole bytes: 13 pixels at 1 bit take 2 bytes, at 4 bits 7. The
    // pattern thus also covers the unused bits of the last byte, but not the bytes that pad the
    // row to its stride.
    const int usedBytes = (w * b->BitsPerPixel() + 7) / 8;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < usedBytes; ++i) b->ScanLine(y)[i] = std::uint8_t(y * 31 + i * 17 + 5);
    return b;
}

}  // namespace

TEST(TBitmap, WritesA24BitFileOfTheDocumentedSize) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(74, 61);
    // 74 pixels of 3 bytes make 222, rounded up to a multiple of 4. The file is then 54 + 224 * 61
    // = 13718 bytes.
    EXPECT_EQ(b.RowStride(), 224);
    const auto bytes = Save(b);
    ASSERT_EQ(bytes.size(), 13718u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[10], 54);  // pixel data right after the two headers
    EXPECT_EQ(bytes[14], 40);  // info header size
    EXPECT_EQ(bytes[28], 24);  // bits per pixel at file offset 28
}

TEST(TBitmap, RoundTripsEveryDepthByteForByte) {
    const TPixelFormat formats[] = {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit};
    for (TPixelFormat f : formats) {
        SCOPED_TRACE(int(f));
        // A width of 13 leaves padding at each of these depths except 32 bits, so row rounding is
        // tested too: 24-bit rows, for one, hold 39 bytes in a stride of 40.
        auto b = Patterned(f, 13, 5);
        const auto first = Save(*b);
        TBitmap back;
        Load(back, first);
        // 15 and 16 bits both take two bytes per pixel, so the file has to record which of the two
        // layouts it holds.
        EXPECT_EQ(back.PixelFormat(), f);
        EXPECT_EQ(back.Width(), 13);
        EXPECT_EQ(back.Height(), 5);
        EXPECT_EQ(back.ColorTable(), b->ColorTable());
        for (int y = 0; y < 5; ++y) EXPECT_EQ(Row(back, y), Row(*b, y));
        EXPECT_EQ(Save(back), first);
    }
}

TEST(TBitmap, ReadsTopDownRows) {
    Bmp f;
    f.width = 1;
    f.height = -2;
    // Each row is one 3-byte pixel and one byte of padding to reach 4.
    f.pixels = {0x01, 0x02, 0x03, 0, /* top row */ 0x0A, 0x0B, 0x0C, 0 /* bottom row */};
    TBitmap b;
    Load(b, f.Bytes());
    ASSERT_EQ(b.Height(), 2);
    // The bytes 01 02 03 are blue, green and red, and the value has blue in its lowest byte.
    EXPECT_EQ(Value(b, 0, 0), 0x030201u);
    EXPECT_EQ(Value(b, 0, 1), 0x0C0B0Au);
}

TEST(TBitmap, ReadsCoreHeaderWithThreeByteTable) {
    Bmp f;
    f.headerSize = 12;
    f.width = 2;
    f.height = 1;
    f.bpp = 1;
    f.table = {0x00, 0x00, 0xFF, /* red */ 0xFF, 0x00, 0x00 /* blue */};
    // 0x40 is 01000000 in binary; the highest bit is the leftmost pixel, so the row reads 0, then
    // 1.
    f.pixels = {0x40, 0, 0, 0};  // pixels 0, 1
    TBitmap b;
    Load(b, f.Bytes());
    ASSERT_EQ(b.ColorTable().size(), 2u);
    EXPECT_EQ(b.ColorTable()[0], (TRGBQuad{0, 0, 0xFF, 0}));
    // One bit per pixel alone does not make a bitmap monochrome: this table holds red and blue.
    EXPECT_FALSE(b.Monochrome());
    EXPECT_EQ(b.Canvas()->Pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(b.Canvas()->Pixel(1, 0), RGB(0, 0, 255));
}

TEST(TBitmap, ReadsBitfields) {
    struct Case {
        const char* name;
        std::uint32_t header;
        std::uint16_t bpp;
        std::vector<std::uint32_t> masks;
        std::vector<std::uint8_t> pixel;
        TPixelFormat format;
        TColor want;
    };
    // Pixel bytes are stored low byte first. In the first case 1F F8 is 0xF81F: all five red bits
    // and all five blue bits are set and green is 0. In the RGBA case 00 30 20 10 is 0x10203000,
    // and the masks pick 10, 20 and 30 from the top down.
    const Case cases[] = {
        {"565", 40, 16, {0xF800, 0x07E0, 0x001F}, {0x1F, 0xF8, 0, 0}, pf16bit, RGB(255, 0, 255)},
        {"555", 40, 16, {0x7C00, 0x03E0, 0x001F}, {0xE0, 0x03, 0, 0}, pf15bit, RGB(0, 255, 0)},
        {"444 in a v4 header", 108, 16, {0x0F00, 0x00F0, 0x000F}, {0x0F, 0x0F, 0, 0}, pf32bit, RGB(255, 0, 255)},
        {"RGBA order",
         40,
         32,
         {0xFF000000, 0x00FF0000, 0x0000FF00},
         {0x00, 0x30, 0x20, 0x10},
         pf32bit,
         RGB(0x10, 0x20, 0x30)},
        {"BGRX in a 56-byte header",
         56,
         32,
         {0xFF0000, 0xFF00, 0xFF},
         {0x30, 0x20, 0x10, 0},
         pf32bit,
         RGB(0x10, 0x20, 0x30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bmp f;
        f.headerSize = c.header;
        f.bpp = c.bpp;
        f.compression = 3;
        f.masks = c.masks;
        f.pixels = c.pixel;
        TBitmap b;
        Load(b, f.Bytes());
        // The 5-6-5 and 5-5-5 layouts keep their 16-bit storage. The 4-4-4 one is widened to 32
        // bits, where a full channel of 15 has to come out as 255.
        EXPECT_EQ(b.PixelFormat(), c.format);
        EXPECT_EQ(b.Canvas()->Pixel(0, 0), c.want);
    }
}

TEST(TBitmap, HonoursColoursUsedAndPixelOffset) {
    Bmp f;
    f.bpp = 8;
    f.width = 2;
    f.colorsUsed = 2;
    f.table = {1, 2, 3, 0, 4, 5, 6, 0};
    // The table ends at 62 and the pixels begin at 68. A reader that went straight on from the
    // table would take gap zeros for pixels, and the first value would be 0 instead of 1.
    f.offBits = 14 + 40 + 8 + 6;  // six bytes of gap before the pixels
    f.pixels = {1, 0, 0, 0};
    TBitmap b;
    Load(b, f.Bytes());
    EXPECT_EQ(b.ColorTable().size(), 2u);
    EXPECT_EQ(Value(b, 0, 0), 1u);
    EXPECT_EQ(b.Canvas()->Pixel(0, 0), RGB(6, 5, 4));
}

TEST(TBitmap, ShortPixelArrayLoadsWithMissingPixelsZero) {
    // An 8-bit 4 x 2 frame: the bottom row is present, the top row is cut off.
    Bmp f;
    f.bpp = 8;
    f.width = 4;
    f.height = 2;
    f.colorsUsed = 3;
    f.table = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0};
    // Five of the eight bytes. Rows are stored bottom first, so 1 2 1 2 fill row 1, the last 2
    // starts row 0, and the three pixels after it read as 0.
    f.pixels = {1, 2, 1, 2, 2};
    TBitmap b;
    Load(b, f.Bytes());
    EXPECT_EQ(Row(b, 1), (std::vector<std::uint32_t>{1, 2, 1, 2}));
    EXPECT_EQ(Row(b, 0), (std::vector<std::uint32_t>{2, 0, 0, 0}));
    // Up to kMaxMissingPixelBytes may be missing; a file missing more is no picture.
    Bmp bound;
    bound.bpp = 32;
    bound.width = 512;
    // A row takes 512 * 4 = 2048 bytes, and the height is as many rows as fit in the limit. With
    // no pixel bytes at all, the whole picture is missing and still has to load.
    bound.height = static_cast<std::int32_t>(kMaxMissingPixelBytes / (512 * 4));
    bound.pixels = {};
    Load(b, bound.Bytes());
    EXPECT_EQ(b.Height(), bound.height);
    EXPECT_EQ(Value(b, 511, 0), 0u);
    bound.height += 1;
    // One more row is declared and 2047 of its 2048 bytes are there, so exactly one byte more is
    // missing than in the load that succeeded.
    bound.pixels = std::vector<std::uint8_t>(512 * 4 - 1, 7);  // a row less one byte present
    EXPECT_THROW(Load(b, bound.Bytes()), EReadError);
    EXPECT_EQ(b.Height(), bound.height - 1) << "the bitmap is left alone";
}

TEST(TBitmap, HostileFilesFailCleanlyAndLeaveTheBitmapAlone) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* kind;
    };
    // Starts from a valid 2 x 2 file with 8 bits and two colours and applies one change, so that
    // each case built with it fails for that change and not for something else.
    auto with = [](auto change) {
        Bmp f;
        f.bpp = 8;
        f.width = 2;
        f.height = 2;
        f.colorsUsed = 2;
        f.table = {0, 0, 0, 0, 255, 255, 255, 0};
        f.pixels = {0, 1, 0, 0, 1, 0, 0, 0};
        change(f);
        return f.Bytes();
    };
    // The third field names the exception expected: "read" for data that ends too early, "invalid"
    // for a header that breaks the format, "resources" for a size beyond the limits. INT32_MIN is
    // a case of its own because its positive counterpart does not fit in 32 bits.
    std::vector<Case> cases = {
        {"empty", {}, "read"},
        {"not BM", {'M', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0}, "invalid"},
        {"file header only", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}, "read"},
        {"unknown header size", with([](Bmp& f) { f.headerSize = 64; }), "invalid"},
        {"header cut short",
         [&] {
             // The headers end at byte 54, so 30 bytes stop inside the info header.
             auto b = with([](Bmp&) {});
             b.resize(30);
             return b;
         }(),
         "read"},
        {"colour table past the end",
         [&] {
             // 200 entries need 800 bytes, but only the 8 of the table and the 8 of the pixels
             // follow the headers.
             auto b = with([](Bmp& f) { f.colorsUsed = 200; });
             return b;
         }(),
         "read"},
        {"colour table cut short",
         [&] {
             // Without pixels the table is the end of the file; taking off 3 bytes leaves 5 of its
             // 8.
             auto b = with([](Bmp& f) { f.pixels.clear(); });
             b.resize(b.size() - 3);
             return b;
         }(),
         "read"},
        {"huge colours used", with([](Bmp& f) { f.colorsUsed = 0xFFFFFFFF; }), "read"},
        {"bad depth", with([](Bmp& f) { f.bpp = 7; }), "invalid"},
        {"RLE", with([](Bmp& f) { f.compression = 1; }), "invalid"},
        {"bitfields at 8 bits", with([](Bmp& f) { f.compression = 3; }), "invalid"},
        {"negative width", with([](Bmp& f) { f.width = -2; }), "invalid"},
        {"most negative height", with([](Bmp& f) { f.height = INT32_MIN; }), "resources"},
        {"huge width", with([](Bmp& f) { f.width = 0x7FFFFFFF; }), "resources"},
        {"pixels over the cap", with([](Bmp& f) {
             // 60000 * 60000 * 4 is 14,400,000,000 bytes, more than a 32-bit count can hold.
             f.width = 60000;
             f.height = 60000;
             f.bpp = 32;
         }),
         "resources"},
        {"offset inside the table", with([](Bmp& f) { f.offBits = 20; }), "invalid"},
        // 8 bytes of pixels for 300 MB: zero-filling it would cost what the header claims.
        {"pixels declared far past the file", with([](Bmp& f) {
             f.width = 8192;
             f.height = 12288;
             f.bpp = 24;
             f.colorsUsed = 0;
             f.table.clear();
         }),
         "read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A known pixel that must still be there after the failed load.
        auto b = Make32(1, 1, {0x123456});
        bool threw = false;
        // Each handler compares kind with its own word, so the wrong sort of exception fails the
        // case. The flag catches a load that ends without throwing.
        try {
            Load(*b, c.bytes);
        } catch (const EInvalidGraphic& e) {
            threw = true;
            EXPECT_STREQ(c.kind, "invalid") << e.what();
            EXPECT_EQ(e.Message(), consts::SInvalidBitmap);
        } catch (const EReadError&) {
            threw = true;
            EXPECT_STREQ(c.kind, "read");
        } catch (const EOutOfResources&) {
            threw = true;
            EXPECT_STREQ(c.kind, "resources");
        }
        EXPECT_TRUE(threw);
        EXPECT_EQ(b->Width(), 1);
        EXPECT_EQ(b->PixelFormat(), pf32bit);
        EXPECT_EQ(Value(*b, 0, 0), 0x123456u);
    }
}

TEST(TBitmap, CrashersFoundByFuzzingFailCleanly) {
    const std::filesystem::path dir = std::filesystem::path(ORV_TEST_DATA) / "bmp" / "crashers";
    // The test is skipped, not failed, where the sample folder is absent.
    if (!std::filesystem::exists(dir)) GTEST_SKIP();
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().string());
        TBitmap b;
        try {
            // No result is checked: loading or throwing an Exception both pass. What fails here is
            // a crash or something thrown of another type.
            b.LoadFromFile(entry.path().string());
        } catch (const Exception&) {}
    }
}

TEST(TBitmap, AssignSharesUntilOneSideChanges) {
    auto a = Make32(2, 1, {1, 2});
    TBitmap b;
    b.Assign(a.get());
    // Equal data pointers show that Assign copied no pixels.
    EXPECT_EQ(b.Bits().data(), a->Bits().data());
    // The first write through the canvas gives b its own pixels; a must keep both its block and
    // its values.
    b.Canvas()->SetPixel(0, 0, RGB(0, 0, 0xFF));
    EXPECT_NE(b.Bits().data(), a->Bits().data());
    EXPECT_EQ(Value(*a, 0, 0), 1u);
    EXPECT_EQ(Value(b, 0, 0), 0xFFu);

    // Drawing into the shared source through a transfer also leaves the copy alone.
    TBitmap c;
    c.Assign(a.get());
    auto src = Make32(1, 1, {9});
    TDeviceContext s(src.get());
    // This time the source of the copy is written, and through BitBlt instead of SetPixel. That
    // path also has to separate the shared pixels first, or c would show the 9.
    ASSERT_TRUE(BitBlt(a->Canvas()->Handle(), 1, 0, 1, 1, &s, 0, 0, SRCCOPY));
    EXPECT_EQ(Value(*a, 1, 0), 9u);
    EXPECT_EQ(Value(c, 1, 0), 2u);

    c.Assign(nullptr);
    EXPECT_TRUE(c.Empty());
}

TEST(TBitmap, ChangeNotificationForOwnOperationsOnly) {
    TBitmap b;
    int changes = 0;
    b.OnChange = TNotifyEvent([&](TObject* sender) {
        EXPECT_EQ(sender, &b);
        ++changes;
    });
    b.SetSize(3, 2);
    EXPECT_EQ(changes, 1);
    // Setting the size that the bitmap already has gives no notice.
    b.SetSize(3, 2);
    EXPECT_EQ(changes, 1);
    b.Canvas()->FillRect(Rect(0, 0, 3, 2));
    b.Canvas()->SetPixel(0, 0, clBlack);
    // Drawing on the canvas gives none either, so code that watches OnChange does not hear of
    // pixels drawn.
    EXPECT_EQ(changes, 1);
    b.SetPixelFormat(pf8bit);
    EXPECT_EQ(changes, 2);
}

TEST(TBitmap, SetSizeKeepsTheTopLeftPixels) {
    auto b = Make32(2, 2, {1, 2, 3, 4});
    b->SetSize(3, 1);
    // The added column is zero, and the second row with 3 and 4 is cut off.
    EXPECT_EQ(Row(*b, 0), (std::vector<std::uint32_t>{1, 2, 0}));
    EXPECT_THROW(b->SetSize(kMaxBitmapDimension + 1, 1), EOutOfResources);
    EXPECT_THROW(b->SetSize(60000, 60000), EOutOfResources);
    // Both refused sizes leave the bitmap at the 3 x 1 it had.
    EXPECT_EQ(b->Width(), 3);
}

// A bitmap made top-down shows, copies, converts, resizes and saves the same picture as one
// stored bottom-up; only the order of its bytes differs.
TEST(TBitmap, TopDownRowsBehaveAsBottomUpOnes) {
    TBitmap model;
    model.SetPixelFormat(pf8bit);
    std::vector<TRGBQuad> table(256);
    for (int i = 0; i < 256; ++i)
        table[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2), 0};
    model.SetColorTable(table);
    auto fill = [&](TBitmap& b, TBitmap::TRowOrder order) {
        b.NewImage(5, 3, model, TBitmap::TNewPixels::Uninitialised, order);
        // Five pixels take a stride of 8. The block is uninitialised, so the three padding bytes
        // are zeroed here as well; otherwise chance contents could upset the byte comparison of
        // the saved files. Pixel values are 10 * y + x, for example 24 at the right end of the
        // last row.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 8; ++x) b.ScanLine(y)[x] = std::uint8_t(x < 5 ? 10 * y + x : 0);
    };
    TBitmap up, down;
    fill(up, TBitmap::TRowOrder::BottomUp);
    fill(down, TBitmap::TRowOrder::TopDown);
    // The step is the signed distance in bytes from one row to the row below it. It is negative
    // here because row 0 lies last in memory.
    EXPECT_EQ(up.ScanLineStep(), -8);
    EXPECT_EQ(down.ScanLineStep(), 8);
    // Top-down, the block begins with row 0, so its start and the first scan line are the same
    // address.
    EXPECT_EQ(down.Bits().data(), down.ScanLine(0));
    EXPECT_EQ(down.WritableBits().data(), down.ScanLine(0));

    auto same = [](TBitmap& a, TBitmap& b) {
        ASSERT_EQ(a.Width(), b.Width());
        ASSERT_EQ(a.Height(), b.Height());
        for (int y = 0; y < a.Height(); ++y) EXPECT_EQ(Row(a, y), Row(b, y)) << "row " << y;
    };
    same(up, down);
    // Saved as a bottom-up BMP file byte for byte.
    TMemoryStream su, sd;
    up.SaveToStream(su);
    down.SaveToStream(sd);
    // The sizes must match before memcmp reads that many bytes from both streams.
    ASSERT_EQ(su.Size(), sd.Size());
    EXPECT_EQ(std::memcmp(su.Memory(), sd.Memory(), std::size_t(su.Size())), 0);
    // Drawn into another bitmap.
    auto drawnUp = Make32(5, 3, std::vector<std::uint32_t>(15, 0)),
         drawnDown = Make32(5, 3, std::vector<std::uint32_t>(15, 0));
    up.Draw(*drawnUp->Canvas(), Rect(0, 0, 5, 3));
    down.Draw(*drawnDown->Canvas(), Rect(0, 0, 5, 3));
    same(*drawnUp, *drawnDown);
    // Converted to other depths.
    for (TPixelFormat f : {pf32bit, pf24bit}) {
        // Working on assigned copies keeps up and down in their first format for the next round
        // and for the resize below.
        TBitmap a, b;
        a.Assign(&up);
        b.Assign(&down);
        a.SetPixelFormat(f);
        b.SetPixelFormat(f);
        same(a, b);
    }
    // Resized: the kept part stays where it was.
    TBitmap grownUp, grownDown;
    grownUp.Assign(&up);
    grownDown.Assign(&down);
    // Growing from 3 to 4 rows shifts where bottom-up rows lie in memory but not top-down ones, so
    // each order has to find its kept rows by its own rule.
    grownUp.SetSize(7, 4);
    grownDown.SetSize(7, 4);
    same(grownUp, grownDown);
    // A reused block takes the order asked for now.
    down.NewImage(5, 3, model, TBitmap::TNewPixels::Zeroed, TBitmap::TRowOrder::BottomUp);
    EXPECT_EQ(down.ScanLineStep(), -8);
}

TEST(TBitmap, NewImageTakesFormatAndTableFromTheModel) {
    TBitmap model;
    model.SetPixelFormat(pf8bit);
    model.SetColorTable({{1, 2, 3, 0}, {4, 5, 6, 0}});
    TBitmap b;
    b.SetSize(2, 2);
    b.NewImage(5, 3, model, TBitmap::TNewPixels::Zeroed);
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(b.Height(), 3);
    EXPECT_EQ(b.PixelFormat(), pf8bit);
    // Five bytes round up to 8, and three such rows make the 24 bytes checked below.
    EXPECT_EQ(b.RowStride(), 8);
    ASSERT_EQ(b.Bits().size(), 24u);
    for (std::uint8_t v : b.Bits()) EXPECT_EQ(v, 0);
    ASSERT_EQ(b.ColorTable().size(), 2u);
    // Table entries are blue, green, red, so the second of {4, 5, 6} is green.
    EXPECT_EQ(b.ColorTable()[1].rgbGreen, 5);
    ASSERT_NE(b.Palette(), nullptr);
    EXPECT_EQ(b.Palette()->entries.size(), 2u);

    // Pixels written by the caller; a copy made by a change on an assigned bitmap keeps them.
    TBitmap u;
    u.NewImage(3, 2, model, TBitmap::TNewPixels::Uninitialised);
    // Without an order given the rows are bottom-up, so row 1 has the lowest address, and two
    // strides from there cover the whole 2-row image.
    std::memset(u.ScanLine(1), 7, static_cast<std::size_t>(u.RowStride()) * 2);
    TBitmap c;
    c.Assign(&u);
    // Asking a shared bitmap for a scan line to write gives it its own pixels first, so the 1 does
    // not reach u. The rest of the image must come along, as the 7 in row 1 shows.
    c.ScanLine(0)[0] = 1;
    EXPECT_EQ(u.ScanLine(0)[0], 7);
    EXPECT_EQ(c.ScanLine(0)[0], 1);
    EXPECT_EQ(c.ScanLine(1)[2], 7);

    // A later change of the model's table leaves the images made from it alone.
    model.SetColorTable({{9, 9, 9, 0}});
    EXPECT_EQ(b.ColorTable().size(), 2u);
    EXPECT_THROW(b.NewImage(kMaxBitmapDimension + 1, 1, model, TBitmap::TNewPixels::Zeroed), EOutOfResources);
    // The refused size leaves the 5 x 3 image in place.
    EXPECT_EQ(b.Width(), 5);
}

// Images carved from one pool are as separate as images with blocks of their own: each keeps
// its pixels whatever is made, shared, changed or released around it, and they outlive the pool.
TEST(PixelPool, ImagesStaySeparateAndOutliveThePool) {
    TBitmap model;
    model.SetPixelFormat(pf8bit);
    // WritableBits separates a shared image before it is written, whereas holds reads through Bits
    // on a const bitmap and leaves the sharing as it is.
    auto fill = [](TBitmap& b, std::uint8_t v) { std::ranges::fill(b.WritableBits(), v); };
    auto holds = [](const TBitmap& b, std::uint8_t v) {
        return std::ranges::all_of(b.Bits(), [v](std::uint8_t x) { return x == v; });
    };
    std::vector<std::unique_ptr<TBitmap>> made;
    std::vector<std::pair<int, int>> sizes;
    {
        PixelPool pool;
        for (int i = 0; i < 120; ++i) {
            // From 1 x 1 to past the largest pooled block, so that chunks fill and new ones start.
            const int w = 1 + (i * 7) % 70, h = 1 + (i * 5) % 60;
            auto b = std::make_unique<TBitmap>();
            b->NewImage(w, h, model, TBitmap::TNewPixels::Uninitialised, TBitmap::TRowOrder::TopDown, &pool);
            ASSERT_EQ(b->Width(), w);
            // The width rounded up to 4, times the height: image 3 is 22 x 16 and takes 24 * 16 =
            // 384 bytes.
            ASSERT_EQ(b->Bits().size(), static_cast<std::size_t>((w + 3) / 4 * 4 * h));
            // Each image is filled with its own number, at most 119, so bytes overwritten by a
            // neighbour show up as a wrong value.
            fill(*b, static_cast<std::uint8_t>(i));
            made.push_back(std::move(b));
            sizes.emplace_back(w, h);
            // Retired midway: the images made before this and the ones made after it have to pass
            // the same checks.
            if (i == 60) pool.Retire();
        }
    }
    // A copy shares its image beyond the bitmap it came from.
    TBitmap copy;
    copy.Assign(made[9].get());
    // Index 9 is a multiple of 3, so its bitmap goes here and copy alone keeps that image alive.
    // Images 4 and 5, used below, are not released.
    for (std::size_t i = 0; i < made.size(); i += 3) made[i].reset();
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (!made[i]) continue;
        EXPECT_TRUE(holds(*made[i], static_cast<std::uint8_t>(i))) << "image " << i;
    }
    EXPECT_TRUE(holds(copy, 9));
    // A change on a shared image copies it; the other side keeps its pixels.
    TBitmap other;
    other.Assign(made[4].get());
    fill(other, 200);
    EXPECT_TRUE(holds(*made[4], 4));
    // The same size again reuses the block in place, as for a block of its own.
    const std::uint8_t* block = made[5]->Bits().data();
    made[5]->NewImage(sizes[5].first, sizes[5].second, model, TBitmap::TNewPixels::Zeroed);
    // The block stays the same even though the pool it came from is already gone.
    EXPECT_EQ(made[5]->Bits().data(), block);
    EXPECT_TRUE(holds(*made[5], 0));
    made.clear();
    EXPECT_TRUE(holds(copy, 9));
}

TEST(TBitmap, MonochromeAndPixelFormatConversions) {
    auto b = Make32(3, 1, {0xFFFFFF, 0x000000, 0x808080});
    b->SetMonochrome(true);
    EXPECT_TRUE(b->Monochrome());
    EXPECT_EQ(b->BitsPerPixel(), 1);
    EXPECT_EQ(MonoRow(*b, 0), "100");  // white (the background colour) becomes 1
    b->SetMonochrome(false);
    EXPECT_EQ(b->BitsPerPixel(), 32);
    // Going back to 32 bits gives only white and black; the grey of the third pixel was lost in
    // the step to one bit.
    EXPECT_EQ(Row(*b, 0), (std::vector<std::uint32_t>{0xFFFFFF, 0, 0}));

    TBitmap p;
    p.SetPixelFormat(pf8bit);
    p.SetColorTable({{0, 0, 0, 0}, {0x30, 0x20, 0x10, 0}});
    p.SetSize(2, 1);
    p.ScanLine(0)[1] = 1;
    p.SetPixelFormat(pf24bit);
    EXPECT_EQ(p.Canvas()->Pixel(1, 0), RGB(0x10, 0x20, 0x30));
    p.SetPixelFormat(pf16bit);
    // Blue 0x30 is 48, which becomes 6 of 31. Widened again, 6 gives 48 plus its top bits 1, so 49
    // or 0x31. Red and green happen to come back unchanged.
    EXPECT_EQ(p.Canvas()->Pixel(1, 0), RGB(0x10, 0x20, 0x31));  // 5-6-5 rounding, bits repeated
    p.SetPixelFormat(pf8bit);
    // Coming from 16 bits there is no table to keep, so the change to 8 bits has to supply a full
    // one.
    EXPECT_EQ(p.ColorTable().size(), 256u);
    EXPECT_EQ(p.Palette()->entries.size(), 256u);
}

TEST(TCanvas, FillRectDrawAndPixels) {
    TBitmap b;
    b.SetSize(4, 3);
    EXPECT_EQ(b.PixelFormat(), pfDevice);
    EXPECT_EQ(b.BitsPerPixel(), 32);
    TCanvas& c = *b.Canvas();
    c.SetBrushColor(RGB(1, 2, 3));
    // The right and bottom edges are not part of a rectangle: this one covers columns and rows 1
    // and 2, which makes (2, 2) its last pixel.
    c.FillRect(Rect(1, 1, 3, 3));
    EXPECT_EQ(c.Pixel(0, 0), clBlack);
    EXPECT_EQ(c.Pixel(1, 1), RGB(1, 2, 3));
    EXPECT_EQ(c.Pixel(2, 2), RGB(1, 2, 3));
    // Column 4 lies outside a width of 4; reading there gives this value instead of a colour.
    EXPECT_EQ(c.Pixel(4, 0), 0xFFFFFFFFu);

    auto small = Make32(1, 1, {0x00FF00});
    c.Draw(3, 0, *small);
    EXPECT_EQ(c.Pixel(3, 0), RGB(0, 255, 0));
    // The single source pixel has to fill the whole target, so the corner farthest from the
    // earlier Draw is green too.
    c.StretchDraw(Rect(0, 0, 4, 3), *small);
    EXPECT_EQ(c.Pixel(0, 2), RGB(0, 255, 0));
}

TEST(TGraphic, MissingFileNamesTheFile) {
    TBitmap b;
    const std::string name = "/nonexistent/dir/NoSuchPicture.bmp";
    try {
        b.LoadFromFile(name);
        // Reached only if the load returns, so that a missing exception does not pass unseen.
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find(name), std::string::npos) << e.Message();
    }
}

TEST(TGraphic, SavesAndLoadsFiles) {
    auto b = Patterned(pf8bit, 5, 3);
    const auto path = std::filesystem::temp_directory_path() / "orv_bitmap_test.bmp";
    b->SaveToFile(path.string());
    TBitmap back;
    back.LoadFromFile(path.string());
    // Both bitmaps are in memory by now, so the file can go before the comparison, and a mismatch
    // leaves nothing behind.
    std::filesystem::remove(path);
    EXPECT_EQ(Save(back), Save(*b));
}
