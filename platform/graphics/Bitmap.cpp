#include "platform/graphics/Bitmap.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/Stream.h"
#include "platform/core/System.h"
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

void TGraphic::Changed() {
    if (OnChange) OnChange(this);
}

// ---- TBitmap ----

namespace {

// A colour table and the palette handle's copy of it; shared by images that have the same one.
struct ColourTable {
    std::vector<TRGBQuad> table;
    TLogPalette palette;
};

const std::vector<TRGBQuad> kNoTable;

// Pixel bytes: owned, or living in the image's own allocation (see TBitmap::NewImage).
class PixelBytes {
public:
    PixelBytes() = default;
    PixelBytes(const PixelBytes& other) { *this = other; }
    PixelBytes& operator=(const PixelBytes& other) {
        if (this != &other) {
            Own(other.size_);
            if (size_) std::memcpy(data_, other.data_, size_);
        }
        return *this;
    }
    PixelBytes& operator=(std::vector<std::uint8_t>&& v) {
        Own(v.size());
        if (size_) std::memcpy(data_, v.data(), size_);
        return *this;
    }
    void assign(std::size_t n, std::uint8_t value) {
        Own(n);
        if (n) std::memset(data_, value, n);
    }
    // Storage the owner of this object provides; not freed here.
    void Place(std::uint8_t* at, std::size_t n) {
        own_.reset();
        data_ = at;
        size_ = n;
    }
    bool Placed() const { return data_ && !own_; }
    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::uint8_t* begin() { return data_; }
    std::uint8_t* end() { return data_ + size_; }
    operator std::span<const std::uint8_t>() const { return {data_, size_}; }

private:
    void Own(std::size_t n) {
        own_ = n ? std::make_unique_for_overwrite<std::uint8_t[]>(n) : nullptr;
        data_ = own_.get();
        // Every caller writes the whole block at once.
        sys::PrefaultForWriting(data_, n);
        size_ = n;
    }
    std::unique_ptr<std::uint8_t[]> own_;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// What an image's control block and the image itself may take of a pooled block.
constexpr std::size_t kPoolHeadRoom = 160;
// Chunk sizes: the first, then doubling up to the last. Small, as a retired chunk's unused end
// stays allocated as long as its images.
constexpr std::size_t kFirstChunkBytes = 8192;
constexpr std::size_t kLastChunkBytes = 16384;
// The pool's own share of its current chunk's count, so that carving one needs no atomic.
constexpr std::size_t kPoolShare = std::size_t{1} << 40;
constexpr std::size_t kChunkHeader = 16;

// Pooled blocks not handed out are marked unreadable for the address checker, as a freed
// allocation of their own would be.
void Poison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#if defined(__SANITIZE_ADDRESS__)
    __asan_poison_memory_region(p, n);
#endif
}
void Unpoison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#if defined(__SANITIZE_ADDRESS__)
    __asan_unpoison_memory_region(p, n);
#endif
}

}  // namespace

struct PixelPool::Chunk {
    std::atomic<std::size_t> users;
    std::size_t bytes;
};
static_assert(sizeof(PixelPool::Chunk) <= kChunkHeader);

namespace {

// Drops count users of chunk; the last one frees it. A released block is marked unreadable again.
void ReleaseChunk(PixelPool::Chunk* chunk, std::size_t count, void* block = nullptr, std::size_t blockBytes = 0) {
    if (block) Poison(block, blockBytes);
    if (chunk->users.fetch_sub(count, std::memory_order_acq_rel) == count) {
        Unpoison(chunk, chunk->bytes);
        chunk->~Chunk();
        ::operator delete (static_cast<void*>(chunk), std::align_val_t{16});
    }
}

// Allocates an image's control block, the image and extra bytes after them as one block;
// *extra receives the address of the extra bytes (16-byte aligned). With a chunk (from
// PixelPool::Room) the block is carved from it and its release counts the chunk down.
template <class T>
struct TrailingAllocator {
    using value_type = T;
    std::size_t extraBytes;
    std::uint8_t** extra;
    PixelPool* pool = nullptr;
    PixelPool::Chunk* chunk = nullptr;
    TrailingAllocator(std::size_t bytes, std::uint8_t** at, PixelPool* p, PixelPool::Chunk* c)
        : extraBytes(bytes), extra(at), pool(p), chunk(c) {}
    template <class U>
    TrailingAllocator(const TrailingAllocator<U>& o)
        : extraBytes(o.extraBytes), extra(o.extra), pool(o.pool), chunk(o.chunk) {}
    static std::size_t Head(std::size_t n) { return (n * sizeof(T) + 15) & ~std::size_t{15}; }
    T* allocate(std::size_t n) {
        std::uint8_t* p;
        if (chunk) {
            static_assert(sizeof(T) + 15 <= kPoolHeadRoom);
            p = pool->Carve(Head(n) + extraBytes);
        } else {
            p = static_cast<std::uint8_t*>(::operator new (Head(n) + extraBytes, std::align_val_t{16}));
        }
        *extra = p + Head(n);
        return reinterpret_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) {
        if (chunk)
            ReleaseChunk(chunk, 1, p, Head(n) + extraBytes);
        else
            ::operator delete (p, std::align_val_t{16});
    }
    template <class U>
    bool operator==(const TrailingAllocator<U>& o) const {
        return extra == o.extra && chunk == o.chunk;
    }
};

}  // namespace

PixelPool::~PixelPool() { Retire(); }

void PixelPool::Retire() {
    if (!chunk_) return;
    ReleaseChunk(chunk_, kPoolShare - users_);
    chunk_ = nullptr;
}

PixelPool::Chunk* PixelPool::Room(std::size_t bytes) {
    const std::size_t need = (kPoolHeadRoom + bytes + 15) & ~std::size_t{15};
    if (bytes > kMaxBlockBytes) return nullptr;
    if (!chunk_ || used_ + need > size_) {
        Retire();
        const std::size_t size = nextSize_ ? nextSize_ : kFirstChunkBytes;
        void* at = ::operator new (size, std::align_val_t{16});
        chunk_ = new (at) Chunk{{kPoolShare}, size};
        Poison(static_cast<std::uint8_t*>(at) + kChunkHeader, size - kChunkHeader);
        used_ = kChunkHeader;
        size_ = size;
        users_ = 0;
        nextSize_ = std::min(size * 2, kLastChunkBytes);
    }
    ++users_;
    return chunk_;
}

std::uint8_t* PixelPool::Carve(std::size_t bytes) {
    std::uint8_t* p = reinterpret_cast<std::uint8_t*>(chunk_) + used_;
    used_ += (bytes + 15) & ~std::size_t{15};
    assert(used_ <= size_);
    Unpoison(p, bytes);
    return p;
}

struct TBitmap::Image {
    int width = 0;
    int height = 0;
    TPixelFormat format = pfDevice;
    int bpp = 32;
    std::size_t stride = 0;
    std::shared_ptr<const ColourTable> colours;  // null: no table
    PixelBytes bits;
    bool topDown = false;  // rows stored top row first (NewImage on request), else as in a BMP file

    // Image row y, 0 at the top. This and Step are the one place that knows the row order;
    // everything else goes through ScanLine or a surface (and SaveToStream writes bottom-up).
    std::size_t RowOffset(int y) const { return std::size_t(topDown ? y : height - 1 - y) * stride; }
    std::ptrdiff_t Step() const {
        return topDown ? static_cast<std::ptrdiff_t>(stride) : -static_cast<std::ptrdiff_t>(stride);
    }

    const std::vector<TRGBQuad>& table() const { return colours ? colours->table : kNoTable; }
    void SetTable(std::vector<TRGBQuad> t) {
        if (t.empty()) {
            colours.reset();
            return;
        }
        auto c = std::make_shared<ColourTable>();
        c->table = std::move(t);
        c->palette.entries = c->table;
        colours = std::move(c);
    }
};

namespace {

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

TPixelFormat FormatOfBpp(int bpp) {
    switch (bpp) {
        case 1: return pf1bit;
        case 4: return pf4bit;
        case 8: return pf8bit;
        case 16: return pf15bit;
        case 24: return pf24bit;
        default: return pf32bit;
    }
}

std::size_t StrideOf(std::int64_t width, int bpp) { return static_cast<std::size_t>((width * bpp + 31) / 32 * 4); }

// Checks a size request against the caps; returns the pixel array's byte count.
std::size_t CheckedBytes(std::int64_t width, std::int64_t height, int bpp) {
    if (width < 0 || height < 0 || width > kMaxBitmapDimension || height > kMaxBitmapDimension)
        throw EOutOfResources(consts::SOutOfResources);
    const std::uint64_t bytes = std::uint64_t{StrideOf(width, bpp)} * static_cast<std::uint64_t>(height);
    if (bytes > kMaxBitmapBytes) throw EOutOfResources(consts::SOutOfResources);
    return static_cast<std::size_t>(bytes);
}

TRGBQuad Quad(int r, int g, int b) {
    return {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r), 0};
}

std::vector<TRGBQuad> BlackWhiteTable() { return {Quad(0, 0, 0), Quad(255, 255, 255)}; }

std::vector<TRGBQuad> Vga16Table() {
    return {Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
            Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(128, 128, 128),
            Quad(192, 192, 192), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
            Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255)};
}

// A 6 x 6 x 6 colour cube and 40 greys.
std::vector<TRGBQuad> Colour256Table() {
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

bool IsBlackWhite(const std::vector<TRGBQuad>& t) {
    return t.size() == 2 && t[0].rgbRed == 0 && t[0].rgbGreen == 0 && t[0].rgbBlue == 0 && t[1].rgbRed == 255 &&
           t[1].rgbGreen == 255 && t[1].rgbBlue == 255;
}

}  // namespace

namespace {
// Every new bitmap starts out on this one, which it does not count as an owner (use_count 0):
// a count is an atomic operation once the process has a thread, paid for every bitmap made and
// destroyed. Any change unshares or replaces it. Never destroyed: bitmaps may outlive statics.
TBitmap::Image* EmptyImage() {
    static TBitmap::Image* const empty = new TBitmap::Image;
    return empty;
}
}  // namespace

TBitmap::TBitmap() : image_(std::shared_ptr<Image>(), EmptyImage()) {}
TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return image_->width; }
int TBitmap::Height() const { return image_->height; }
bool TBitmap::Empty() const { return image_->width == 0 || image_->height == 0; }

void TBitmap::SetWidth(int width) { SetSize(width, image_->height); }
void TBitmap::SetHeight(int height) { SetSize(image_->width, height); }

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
    PixelPool::Chunk* chunk = pool ? pool->Room(bytes) : nullptr;
    auto img = std::allocate_shared<Image>(TrailingAllocator<Image>(bytes, &at, pool, chunk));
    img->width = width;
    img->height = height;
    img->format = like.format;
    img->bpp = like.bpp;
    img->stride = StrideOf(width, like.bpp);
    img->colours = like.colours;
    img->topDown = order == TRowOrder::TopDown;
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
    if (image_->bpp <= 8 && table.size() > (std::size_t{1} << image_->bpp)) table.resize(std::size_t{1} << image_->bpp);
    Unshare();
    image_->SetTable(std::move(table));
    Changed();
}

HPALETTE TBitmap::Palette() const { return image_->colours ? &image_->colours->palette : nullptr; }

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

TCanvas* TBitmap::Canvas() {
    if (!canvas_) canvas_ = std::make_unique<TCanvas>(this);
    return canvas_.get();
}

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
    if (colourMerge) SetStretchBltMode(dest, mode);
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
    auto copy = std::make_unique<TBitmap>();
    copy->image_ = image_;
    return copy;
}

void TBitmap::Assign(const TPersistent* source) {
    if (!source) {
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

// ---- BMP file ----

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

[[noreturn]] void InvalidBitmap() { throw EInvalidGraphic(consts::SInvalidBitmap); }

// One channel of a BI_BITFIELDS mask: where it sits and how wide it is.
struct Channel {
    int shift = 0;
    int bits = 0;
    explicit Channel(std::uint32_t mask) {
        if (!mask) return;
        while (!(mask & 1u)) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1u) {
            mask >>= 1;
            ++bits;
        }
    }
    std::uint32_t Extract(std::uint32_t v) const {
        if (!bits) return 0;
        const std::uint32_t c = v >> shift & ((bits >= 32) ? 0xFFFFFFFFu : (1u << bits) - 1u);
        if (bits >= 8) return c >> (bits - 8);
        const std::uint32_t max = (1u << bits) - 1u;
        return (c * 255 + max / 2) / max;
    }
};

}  // namespace

void TBitmap::LoadFromStream(TStream& stream) {
    const std::int64_t start = stream.Position();
    const std::int64_t available = stream.Size() - start;

    std::uint8_t fileHeader[14];
    stream.ReadBuffer(fileHeader, sizeof fileHeader);
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') InvalidBitmap();
    const std::uint32_t offBits = U32(fileHeader + 10);

    std::uint8_t info[124] = {};
    stream.ReadBuffer(info, 4);
    const std::uint32_t headerSize = U32(info);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        InvalidBitmap();
    stream.ReadBuffer(info + 4, headerSize - 4);

    const bool core = headerSize == 12;
    std::int64_t width, height;
    int bpp;
    std::uint32_t compression = kBiRgb, colorsUsed = 0;
    if (core) {
        width = U16(info + 4);
        height = U16(info + 6);
        bpp = U16(info + 10);
    } else {
        width = static_cast<std::int32_t>(U32(info + 4));
        height = static_cast<std::int32_t>(U32(info + 8));
        bpp = U16(info + 14);
        compression = U32(info + 16);
        colorsUsed = U32(info + 32);
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width < 0) InvalidBitmap();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) InvalidBitmap();
    if (compression != kBiRgb && !(compression == kBiBitfields && (bpp == 16 || bpp == 32))) InvalidBitmap();

    std::int64_t headerEnd = 14 + std::int64_t{headerSize};
    std::uint32_t masks[3] = {0, 0, 0};
    if (compression == kBiBitfields) {
        if (headerSize == 40) {
            std::uint8_t m[12];
            stream.ReadBuffer(m, sizeof m);
            headerEnd += 12;
            for (int i = 0; i < 3; ++i) masks[i] = U32(m + 4 * i);
        } else {
            for (int i = 0; i < 3; ++i) masks[i] = U32(info + 40 + 4 * i);
        }
    }

    // Colour table: colours-used entries (all 2^bpp when 0); entries past 2^bpp are skipped.
    const int entrySize = core ? 3 : 4;
    std::uint64_t declared = colorsUsed;
    if (bpp <= 8 && declared == 0) declared = std::uint64_t{1} << bpp;
    const std::uint64_t tableBytes = declared * static_cast<std::uint64_t>(entrySize);
    if (tableBytes > static_cast<std::uint64_t>(std::max<std::int64_t>(available - headerEnd, 0)))
        throw EReadError(consts::SReadError);
    std::vector<TRGBQuad> table;
    if (bpp <= 8) {
        const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(declared, 1u << bpp));
        std::vector<std::uint8_t> raw(keep * static_cast<std::size_t>(entrySize));
        stream.ReadBuffer(raw.data(), raw.size());
        table.resize(keep);
        for (std::size_t i = 0; i < keep; ++i) {
            const std::uint8_t* q = raw.data() + i * static_cast<std::size_t>(entrySize);
            table[i] = {q[0], q[1], q[2], 0};
        }
    }
    const std::int64_t tableEnd = headerEnd + static_cast<std::int64_t>(tableBytes);
    std::int64_t pixelsAt = tableEnd;
    if (offBits != 0) {
        if (offBits < tableEnd) InvalidBitmap();
        pixelsAt = offBits;
    }

    const std::size_t bytes = CheckedBytes(width, height, bpp);
    // Missing pixels are zero, but only so many: a few bytes declaring millions of pixels are no
    // picture, and zeroing them would cost what the header claims.
    const std::uint64_t present = static_cast<std::uint64_t>(std::max<std::int64_t>(available - pixelsAt, 0));
    if (bytes > present && bytes - present > kMaxMissingPixelBytes) throw EReadError(consts::SReadError);
    const std::size_t stride = StrideOf(width, bpp);
    auto img = std::make_shared<Image>();
    img->width = static_cast<int>(width);
    img->height = static_cast<int>(height);
    img->bpp = bpp;
    img->stride = stride;
    img->format = FormatOfBpp(bpp);
    img->SetTable(std::move(table));
    img->bits.assign(bytes, 0);
    // A pixel array cut short keeps the missing pixels at 0.
    if (bytes && pixelsAt < available) {
        stream.SetPosition(start + pixelsAt);
        std::size_t got = 0;
        while (got < bytes) {
            const std::size_t n = stream.Read(img->bits.data() + got, bytes - got);
            if (!n) break;
            got += n;
        }
    }
    if (topDown) {
        for (std::size_t a = 0, b = std::size_t(height) - 1; a < b; ++a, --b)
            std::swap_ranges(img->bits.begin() + std::ptrdiff_t(a * stride),
                             img->bits.begin() + std::ptrdiff_t((a + 1) * stride),
                             img->bits.begin() + std::ptrdiff_t(b * stride));
    }

    if (compression == kBiBitfields) {
        const bool rgb555 = bpp == 16 && masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F;
        const bool rgb565 = bpp == 16 && masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F;
        const bool bgrx = bpp == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
        if (rgb565) {
            img->format = pf16bit;
        } else if (!rgb555 && !bgrx) {
            // Other layouts become plain 32-bit pixels.
            const Channel r(masks[0]), g(masks[1]), b(masks[2]);
            const std::size_t outStride = StrideOf(width, 32);
            std::vector<std::uint8_t> out(CheckedBytes(width, height, 32));
            std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
            for (std::int64_t y = 0; y < height; ++y) {
                pixels::ReadRow(img->bits.data() + std::size_t(y) * stride, 0, img->width, bpp, row.data());
                for (auto& v : row) v = b.Extract(v) | g.Extract(v) << 8 | r.Extract(v) << 16;
                pixels::WriteRow(out.data() + std::size_t(y) * outStride, 0, img->width, 32, row.data());
            }
            img->bits = std::move(out);
            img->bpp = 32;
            img->stride = outStride;
            img->format = pf32bit;
        }
    }
    image_ = std::move(img);
    Changed();
}

void TBitmap::SaveToStream(TStream& stream) {
    const Image& img = *image_;
    std::vector<TRGBQuad> table;
    if (img.bpp <= 8) {
        table = img.table();
        // A palette format always writes a table: an empty colours-used field would mean 2^bpp.
        if (table.empty()) table.push_back({});
    }
    const bool bitfields = img.bpp == 16 && img.format == pf16bit;
    const std::uint32_t headerBytes = 14 + 40 + (bitfields ? 12u : 0u) + static_cast<std::uint32_t>(table.size()) * 4;
    const auto imageBytes = static_cast<std::uint32_t>(img.bits.size());
    std::vector<std::uint8_t> head(headerBytes, 0);
    std::uint8_t* p = head.data();
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, headerBytes + imageBytes);
    Put32(p + 10, headerBytes);
    p += 14;
    Put32(p, 40);
    Put32(p + 4, static_cast<std::uint32_t>(img.width));
    Put32(p + 8, static_cast<std::uint32_t>(img.height));
    Put16(p + 12, 1);
    Put16(p + 14, static_cast<std::uint32_t>(img.bpp));
    Put32(p + 16, bitfields ? kBiBitfields : kBiRgb);
    Put32(p + 20, imageBytes);
    Put32(p + 32, static_cast<std::uint32_t>(table.size()));
    p += 40;
    if (bitfields) {
        Put32(p, 0xF800);
        Put32(p + 4, 0x07E0);
        Put32(p + 8, 0x001F);
        p += 12;
    }
    for (const TRGBQuad& q : table) {
        p[0] = q.rgbBlue;
        p[1] = q.rgbGreen;
        p[2] = q.rgbRed;
        p[3] = 0;
        p += 4;
    }
    stream.WriteBuffer(head.data(), head.size());
    if (!img.topDown) {
        stream.WriteBuffer(img.bits.data(), img.bits.size());
        return;
    }
    for (int y = img.height - 1; y >= 0; --y) stream.WriteBuffer(img.bits.data() + img.RowOffset(y), img.stride);
}

// ---- TCanvas ----

TCanvas::TCanvas(PixelTarget* target) : dc_(target) {}
TCanvas::~TCanvas() = default;

void TCanvas::FillRect(const TRect& rect) { PatBlt(&dc_, rect.Left, rect.Top, rect.Width(), rect.Height(), PATCOPY); }

void TCanvas::Draw(int x, int y, TGraphic& graphic) {
    graphic.Draw(*this, Bounds(x, y, graphic.Width(), graphic.Height()));
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic& graphic) { graphic.Draw(*this, rect); }

namespace {

// Target coordinates of a logical point, or false when it lies outside the target or the clip.
bool TargetPoint(const TDeviceContext& dc, int x, int y, int& tx, int& ty) {
    if (!dc.Target()) return false;
    const pixels::Surface target = dc.Target()->ReadSurface();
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
    return pixels::ToColor(pixels::ValueToBgr(target.format, v));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    int tx, ty;
    if (!TargetPoint(dc_, x, y, tx, ty)) return;
    const pixels::Surface target = dc_.Target()->WriteSurface();
    pixels::ColorMatcher match(target.format);
    const std::uint32_t v = match(pixels::FromColor(color));
    pixels::WriteRow(target.Row(ty), tx, 1, target.format.bpp, &v);
}

}  // namespace platform
