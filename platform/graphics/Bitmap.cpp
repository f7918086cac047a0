/*
 * Implements bitmaps whose pixel storage is shared until it is changed, the file helpers of
 * graphics, and the canvas that draws on a bitmap or another pixel target. A bitmap points to an
 * Image; an operation that changes it either builds a new Image and swaps it in at the end, or
 * calls Unshare and then writes in place. Resizing, converting, loading and assigning report
 * through Changed, while writes through scan lines, surfaces or the canvas do not. Device contexts
 * reach the pixels through ReadSurface and WriteSurface, and the latter unshares first.
 */
#include "platform/graphics/Bitmap.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "platform/core/Stream.h"
#include "platform/core/System.h"
#include "platform/graphics/BitmapStorage.h"
#include "platform/graphics/BmpFile.h"
#include "platform/graphics/Pixels.h"

namespace platform {

// ---- TGraphic ----

void TGraphic::LoadFromFile(const std::string& fileName) {
    // Read whole first: only a regular file within the size cap is read at all.
    const std::vector<std::uint8_t> bytes = ReadWholeFile(fileName);
    TBytesStream stream(bytes);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& fileName) {
    TFileStream stream(fileName, FileMode::Create);
    SaveToStream(stream);
}

// Called once the new image is in place, so a handler that asks for the size or the pixels sees
// the new state.
void TGraphic::Changed() {
    if (OnChange) OnChange(this);
}

// ---- TBitmap ----

using bitmaps::CheckedBytes;
using bitmaps::FormatOfBpp;
using bitmaps::StrideOf;

namespace {

// Allocates an image's control block, the image and extra bytes after them as one block;
// *extra receives the address of the extra bytes (16-byte aligned). With a chunk (from the
// pool's Room) the block is carved from it and its release counts the chunk down.
template <class T>
struct TrailingAllocator {
    using value_type = T;
    std::size_t extraBytes;
    // Points at a local variable of NewImage, so only allocate may write through it. The allocator
    // copy kept for the release outlives that local, and deallocate never follows the pointer.
    std::uint8_t** extra;
    PixelPool* pool = nullptr;
    PixelPool::Chunk* chunk = nullptr;
    TrailingAllocator(std::size_t bytes, std::uint8_t** at, PixelPool* p, PixelPool::Chunk* c)
        : extraBytes(bytes), extra(at), pool(p), chunk(c) {}
    // allocate_shared rebinds the allocator to its own control block type, so sizeof(T) in Head
    // then covers the reference counts and the image together.
    template <class U>
    TrailingAllocator(const TrailingAllocator<U>& o)
        : extraBytes(o.extraBytes), extra(o.extra), pool(o.pool), chunk(o.chunk) {}
    // Rounds the head up to a multiple of 16 so that the pixels after it are aligned: 120 bytes
    // become 128.
    static std::size_t Head(std::size_t n) { return (n * sizeof(T) + 15) & ~std::size_t{15}; }
    T* allocate(std::size_t n) {
        std::uint8_t* p;
        if (chunk) {
            // Room is asked with the pixel bytes alone, so the head must fit the allowance the
            // pool makes for it. At the limit, a T of 145 bytes rounds up to exactly 160.
            static_assert(sizeof(T) + 15 <= PoolBlocks::kPoolHeadRoom);
            p = PoolBlocks::Carve(*pool, Head(n) + extraBytes);
        } else {
            p = static_cast<std::uint8_t*>(::operator new (Head(n) + extraBytes, std::align_val_t{16}));
        }
        *extra = p + Head(n);
        return reinterpret_cast<T*>(p);
    }
    // The size is computed again from n and extraBytes, so it must use the same formula as
    // allocate. The pixels go with the head, as they have no release of their own.
    void deallocate(T* p, std::size_t n) {
        if (chunk)
            PoolBlocks::Release(chunk, 1, p, Head(n) + extraBytes);
        else
            ::operator delete (p, std::align_val_t{16});
    }
    template <class U>
    bool operator==(const TrailingAllocator<U>& o) const {
        return extra == o.extra && chunk == o.chunk;
    }
};

// 15-bit pixels occupy 16 bits. The default covers pfDevice and pf32bit; pfCustom is turned away
// by SetPixelFormat before it gets here.
int BppOf(TPixelFormat format) {
    switch (format) {
        case pf1bit: return 1;
        case pf4bit: return 4;
        case pf8bit: return 8;
        case pf15bit:
        case pf16bit: return 16;
        case pf24bit: return 24;
        default: return 32;
    }
}

// Takes red, green, blue, but the structure stores blue first, hence the reversed order.
TRGBQuad Quad(int r, int g, int b) {
    return {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r), 0};
}

std::vector<TRGBQuad> BlackWhiteTable() { return {Quad(0, 0, 0), Quad(255, 255, 255)}; }

// In the index, 1 adds red, 2 green and 4 blue, and entries 9 to 15 are the bright forms: 3 is
// dark yellow (128, 128, 0) and 11 is bright yellow (255, 255, 0). Entries 7 and 8 are the two
// greys.
std::vector<TRGBQuad> Vga16Table() {
    return {Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
            Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(128, 128, 128),
            Quad(192, 192, 192), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
            Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255)};
}

// A 6 x 6 x 6 colour cube and 40 greys.
std::vector<TRGBQuad> Colour256Table() {
    // The cube fills 216 entries at index r * 36 + g * 6 + b, so (255, 0, 51) is at 5 * 36 + 1 =
    // 181. The greys run from 6 to 248, since the cube already holds black and white.
    std::vector<TRGBQuad> t;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) t.push_back(Quad(r * 51, g * 51, b * 51));
    for (int i = 0; i < 40; ++i) {
        const int v = (i + 1) * 255 / 41;
        t.push_back(Quad(v, v, v));
    }
    return t;
}

// The order counts: a table with white first does not make a bitmap monochrome.
bool IsBlackWhite(const std::vector<TRGBQuad>& t) {
    return t.size() == 2 && t[0].rgbRed == 0 && t[0].rgbGreen == 0 && t[0].rgbBlue == 0 && t[1].rgbRed == 255 &&
           t[1].rgbGreen == 255 && t[1].rgbBlue == 255;
}

// Every new bitmap starts out on this one, which it does not count as an owner (use_count 0):
// a count is an atomic operation once the process has a thread, paid for every bitmap made and
// destroyed. Any change unshares or replaces it. Never destroyed: bitmaps may outlive statics.
TBitmap::Image* EmptyImage() {
    static TBitmap::Image* const empty = new TBitmap::Image;
    return empty;
}

}  // namespace

// The aliasing constructor with an empty owner stores the pointer without a count, so use_count is
// 0 and Unshare copies the image before the first write.
TBitmap::TBitmap() : image_(std::shared_ptr<Image>(), EmptyImage()) {}
TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return image_->width; }
int TBitmap::Height() const { return image_->height; }
bool TBitmap::Empty() const { return image_->width == 0 || image_->height == 0; }

void TBitmap::SetWidth(int width) { SetSize(width, image_->height); }
void TBitmap::SetHeight(int height) { SetSize(image_->width, height); }

// Builds the resized image beside the old one and swaps it in last, so a refused size or a failed
// allocation leaves the bitmap as it was. Negative sizes count as 0, and an unchanged size
// notifies nobody. The result is stored bottom-up even if the old image was top-down; RowOffset on
// each side makes the row copy right.
void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == image_->width && height == image_->height) return;
    const Image& old = *image_;
    const std::size_t bytes = CheckedBytes(width, height, old.bpp);
    auto img = std::make_shared<Image>();
    img->width = width;
    img->height = height;
    img->format = old.format;
    img->bpp = old.bpp;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, and (240 + 31) / 32 * 4 gives
    // 32 bytes.
    img->stride = StrideOf(width, old.bpp);
    img->colours = old.colours;
    img->bits.assign(bytes, 0);
    // Keep the overlapping top-left part.
    const int keepRows = std::min(height, old.height);
    const std::size_t keepBytes = std::min(img->stride, (std::size_t(std::min(width, old.width)) * old.bpp + 7) / 8);
    for (int y = 0; y < keepRows && keepBytes; ++y) {
        const std::uint8_t* from = old.bits.data() + old.RowOffset(y);
        std::uint8_t* to = img->bits.data() + img->RowOffset(y);
        std::memcpy(to, from, keepBytes);
        // A partial last byte may carry pixels beyond the new width: clear them.
        const int usedBits = static_cast<int>((std::size_t(width) * old.bpp) % 8);
        // Narrowing a 1-bit image from 20 to 10 pixels keeps 2 bytes, of which the last has 2 used
        // bits; 0xFF00 >> 2 leaves the mask 0xC0, as the leftmost pixel is in the highest bit.
        if (width < old.width && usedBits) to[keepBytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> usedBits);
    }
    image_ = std::move(img);
    Changed();
}

void TBitmap::NewImage(int width, int height, const TBitmap& model, TNewPixels pixels, TRowOrder order,
                       PixelPool* pool) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    const Image& like = *model.image_;
    const std::size_t bytes = CheckedBytes(width, height, like.bpp);
    // Reuse needs sole ownership, or other bitmaps would see their pixels change. Only the byte
    // count has to match, not the shape: 100 x 50 and 50 x 100 at 32 bits both take 20000 bytes.
    // With Uninitialised the old pixels are still in the block.
    if (image_.use_count() == 1 && image_->bits.Placed() && image_->bits.size() == bytes && bytes) {
        // This bitmap's own block of the same size is reused: no new pages to fault in.
        Image& img = *image_;
        img.width = width;
        img.height = height;
        img.format = like.format;
        img.bpp = like.bpp;
        img.stride = StrideOf(width, like.bpp);
        img.colours = like.colours;
        img.topDown = order == TRowOrder::TopDown;
        if (pixels == TNewPixels::Zeroed) std::memset(img.bits.data(), 0, bytes);
        Changed();
        return;
    }
    std::uint8_t* at = nullptr;
    // Room comes before the allocation because the allocator must know whether it carves from a
    // chunk. Without a chunk it takes an aligned block from operator new.
    PixelPool::Chunk* chunk = pool ? PoolBlocks::Room(*pool, bytes) : nullptr;
    // The allocator sets at during this call, so at must not be used earlier.
    auto img = std::allocate_shared<Image>(TrailingAllocator<Image>(bytes, &at, pool, chunk));
    img->width = width;
    img->height = height;
    img->format = like.format;
    img->bpp = like.bpp;
    img->stride = StrideOf(width, like.bpp);
    img->colours = like.colours;
    img->topDown = order == TRowOrder::TopDown;
    // The image only borrows these bytes. A later copy of the Image, as in Unshare, gets storage
    // of its own through PixelBytes.
    img->bits.Place(at, bytes);
    if (pixels == TNewPixels::Zeroed && bytes) {
        sys::PrefaultForWriting(at, bytes);
        std::memset(at, 0, bytes);
    }
    image_ = std::move(img);
    Changed();
}

TPixelFormat TBitmap::PixelFormat() const { return image_->format; }
int TBitmap::BitsPerPixel() const { return image_->bpp; }
bool TBitmap::Monochrome() const { return image_->bpp == 1 && IsBlackWhite(image_->table()); }

void TBitmap::SetMonochrome(bool mono) {
    if (mono == Monochrome()) return;
    if (mono) {
        // Already 1 bit deep but with other colours: only the table changes and the bits stay, so
        // pixels with index 1 turn white whatever they showed before. Other depths are converted
        // by SetPixelFormat.
        if (image_->bpp == 1) {
            Unshare();
            image_->SetTable(BlackWhiteTable());
            Changed();
        } else {
            SetPixelFormat(pf1bit);
        }
    } else {
        SetPixelFormat(pfDevice);
    }
}

// Converts into a new image and swaps it in at the end. Asking for pfCustom or for the current
// format does nothing.
void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == pfCustom || format == image_->format) return;
    const Image& old = *image_;
    const int bpp = BppOf(format);
    auto img = std::make_shared<Image>();
    img->width = old.width;
    img->height = old.height;
    img->format = format;
    img->bpp = bpp;
    img->stride = StrideOf(old.width, bpp);
    img->bits.assign(CheckedBytes(old.width, old.height, bpp), 0);
    if (bpp == 1) {
        img->SetTable(BlackWhiteTable());
    } else if (bpp <= 8) {
        const std::size_t limit = std::size_t{1} << bpp;
        // An old table that fits is shared rather than replaced: an 8-bit image with 16 colours
        // keeps them at 4 bits, while one with 17 gets the VGA table.
        if (!old.table().empty() && old.table().size() <= limit)
            img->colours = old.colours;
        else
            img->SetTable(bpp == 4 ? Vga16Table() : Colour256Table());
    }
    if (!Empty()) {
        // Same-depth formats that differ only in name share the bytes; the rest go through a transfer.
        if (bpp == old.bpp && !(bpp == 16 && (format == pf16bit) != (old.format == pf16bit))) {
            img->bits = old.bits;
            img->topDown = old.topDown;
        } else {
            TBitmap from;
            from.image_ = image_;
            TBitmap to;
            to.image_ = std::move(img);  // sole owner, so drawing does not unshare it
            TDeviceContext src(&from), dst(&to);
            BitBlt(&dst, 0, 0, old.width, old.height, &src, 0, 0, SRCCOPY);
            img = std::move(to.image_);
        }
    }
    image_ = std::move(img);
    Changed();
}

const std::vector<TRGBQuad>& TBitmap::ColorTable() const { return image_->table(); }

void TBitmap::SetColorTable(std::vector<TRGBQuad> table) {
    // Entries that no pixel index can reach are cut off: at 4 bits a table of 20 keeps its first
    // 16. The depth test also keeps the shift small.
    if (image_->bpp <= 8 && table.size() > (std::size_t{1} << image_->bpp)) table.resize(std::size_t{1} << image_->bpp);
    Unshare();
    image_->SetTable(std::move(table));
    Changed();
}

// The handle points into the shared table and owns nothing, so it is valid only while some image
// still holds that table.
HPALETTE TBitmap::Palette() const { return image_->colours ? &image_->colours->palette : nullptr; }

// Get the pointer again after the bitmap has been resized, converted or assigned, as these replace
// the storage. After the image has been shared, an old pointer would write into the other bitmap's
// pixels too.
std::uint8_t* TBitmap::ScanLine(int y) {
    assert(y >= 0 && y < image_->height);
    Unshare();
    return image_->bits.data() + image_->RowOffset(y);
}

const std::uint8_t* TBitmap::ScanLine(int y) const {
    assert(y >= 0 && y < image_->height);
    return image_->bits.data() + image_->RowOffset(y);
}

int TBitmap::RowStride() const { return static_cast<int>(image_->stride); }

std::ptrdiff_t TBitmap::ScanLineStep() const { return image_->Step(); }

std::span<const std::uint8_t> TBitmap::Bits() const { return image_->bits; }

std::span<std::uint8_t> TBitmap::WritableBits() {
    Unshare();
    return {image_->bits.data(), image_->bits.size()};
}

void TBitmap::ResetState() {
    canvas_.reset();
    OnChange = TNotifyEvent();
}

// The canvas refers to this bitmap rather than to its image, so it goes on working when the image
// is replaced.
TCanvas* TBitmap::Canvas() {
    if (!canvas_) canvas_ = std::make_unique<TCanvas>(this);
    return canvas_.get();
}

// The copy has its own pixels but still shares the colour table, which is replaced as a whole and
// not edited in place.
void TBitmap::Unshare() {
    // Shared, or the uncounted empty image.
    if (image_.use_count() != 1) image_ = std::make_shared<Image>(*image_);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
    if (Empty()) return;
    HDC dest = canvas.Handle();
    HDC src = Canvas()->Handle();
    if (rect.Width() == Width() && rect.Height() == Height()) {
        BitBlt(dest, rect.Left, rect.Top, Width(), Height(), src, 0, 0, SRCCOPY);
        return;
    }
    // A colour picture is scaled by nearest pixel; merging by AND/OR only suits masks.
    const int mode = GetStretchBltMode(dest);
    const bool colourMerge = !Monochrome() && (mode == BLACKONWHITE || mode == WHITEONBLACK);
    if (colourMerge) SetStretchBltMode(dest, COLORONCOLOR);
    StretchBlt(dest, rect.Left, rect.Top, rect.Width(), rect.Height(), src, 0, 0, Width(), Height(), SRCCOPY);
    // Puts the caller's stretch mode back, since the device context belongs to the target canvas.
    if (colourMerge) SetStretchBltMode(dest, mode);
}

// The image is shared, so the cost does not depend on its size. The change handler and the canvas
// are not carried over.
std::unique_ptr<TGraphic> TBitmap::Clone() const {
    auto copy = std::make_unique<TBitmap>();
    copy->image_ = image_;
    return copy;
}

void TBitmap::Assign(const TPersistent* source) {
    if (!source) {
        // A fresh image is used because the shared empty one would lose the pixel format, and with
        // it the table of an indexed bitmap.
        auto img = std::make_shared<Image>();
        img->format = image_->format;
        img->bpp = image_->bpp;
        if (img->bpp <= 8) img->colours = image_->colours;
        image_ = std::move(img);
        Changed();
        return;
    }
    if (auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        if (bitmap != this) {
            image_ = bitmap->image_;
            Changed();
        }
        return;
    }
    TGraphic::Assign(source);
}

pixels::Surface TBitmap::ReadSurface() const {
    const Image& img = *image_;
    pixels::Surface s;
    s.step = img.Step();
    // top is the address of the top row and step leads downwards. With 3 bottom-up rows of 8
    // bytes, top is at offset 16 and step is -8. Height 0 has no row, and RowOffset(0) would wrap
    // below zero. The const_cast is there because reading and writing use the same Surface type;
    // whoever wants to write must go through WriteSurface.
    s.top = const_cast<std::uint8_t*>(img.bits.data()) + (img.height > 0 ? img.RowOffset(0) : std::size_t{0});
    s.width = img.width;
    s.height = img.height;
    s.format.bpp = img.bpp;
    s.format.rgb565 = img.format == pf16bit;
    s.format.table = img.table().data();
    s.format.tableSize = static_cast<int>(img.table().size());
    s.format.monochrome = Monochrome();
    return s;
}

pixels::Surface TBitmap::WriteSurface() {
    Unshare();
    return ReadSurface();
}

void TBitmap::LoadFromStream(TStream& stream) {
    // ReadBmp finishes before image_ is assigned, so an exception from it leaves the old image in
    // place.
    image_ = ReadBmp(stream);
    Changed();
}

void TBitmap::SaveToStream(TStream& stream) { WriteBmp(*image_, stream); }

// ---- TCanvas ----

TCanvas::TCanvas(PixelTarget* target) : dc_(target) {}
TCanvas::~TCanvas() = default;

void TCanvas::FillRect(const TRect& rect) { PatBlt(&dc_, rect.Left, rect.Top, rect.Width(), rect.Height(), PATCOPY); }

void TCanvas::Draw(int x, int y, TGraphic& graphic) {
    // The rectangle has the graphic's own size, which lets a bitmap take its unscaled path.
    graphic.Draw(*this, Bounds(x, y, graphic.Width(), graphic.Height()));
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic& graphic) { graphic.Draw(*this, rect); }

namespace {

// Target coordinates of a logical point, or false when it lies outside the target or the clip.
bool TargetPoint(const TDeviceContext& dc, int x, int y, int& tx, int& ty) {
    if (!dc.Target()) return false;
    const pixels::Surface target = dc.Target()->ReadSurface();
    // The sum is made in 64 bits because a coordinate plus the origin could overflow an int. The
    // clip is compared after the origin is added, so it is in target coordinates, with its right
    // and bottom edges outside.
    const std::int64_t px = std::int64_t{x} + dc.Origin.X, py = std::int64_t{y} + dc.Origin.Y;
    if (px < 0 || py < 0 || px >= target.width || py >= target.height) return false;
    if (dc.HasClip && (px < dc.Clip.Left || py < dc.Clip.Top || px >= dc.Clip.Right || py >= dc.Clip.Bottom))
        return false;
    tx = static_cast<int>(px);
    ty = static_cast<int>(py);
    return true;
}

}  // namespace

TColor TCanvas::Pixel(int x, int y) {
    int tx, ty;
    if (!TargetPoint(dc_, x, y, tx, ty)) return 0xFFFFFFFF;  // CLR_INVALID
    const pixels::Surface target = dc_.Target()->ReadSurface();
    std::uint32_t v;
    pixels::ReadRow(target.Row(ty), tx, 1, target.format.bpp, &v);
    // The value read is in the target's own format, perhaps a table index, so it is turned into a
    // colour through that format.
    return pixels::ToColor(pixels::ValueToBgr(target.format, v));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    int tx, ty;
    if (!TargetPoint(dc_, x, y, tx, ty)) return;
    // The writable surface is taken after the bounds test, so a point outside does not cause a
    // shared image to be copied.
    const pixels::Surface target = dc_.Target()->WriteSurface();
    pixels::ColorMatcher match(target.format);
    const std::uint32_t v = match(pixels::FromColor(color));
    pixels::WriteRow(target.Row(ty), tx, 1, target.format.bpp, &v);
}

}  // namespace platform
