#pragma once
// The pixel storage behind TBitmap, for the graphics room's own files (Bitmap.cpp, BmpFile.cpp,
// PixelPool.cpp): what a bitmap's image is, and how NewImage carves blocks from a pool.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/System.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PixelPool.h"

namespace platform {

// The pool's side of TBitmap::NewImage: a block for one image, and its release.
struct PoolBlocks {
    // Images whose block would pass this get an allocation of their own.
    static constexpr std::size_t kMaxBlockBytes = 4096;
    // What an image's control block and the image itself may take of a pooled block.
    static constexpr std::size_t kPoolHeadRoom = 160;

    // The chunk the next image with bytes of pixels comes from, counted as its user (nullptr:
    // such an image gets an allocation of its own); then that image's block.
    static PixelPool::Chunk* Room(PixelPool& pool, std::size_t bytes);
    static std::uint8_t* Carve(PixelPool& pool, std::size_t bytes);
    // Drops count users of chunk; the last one frees it. A released block is marked unreadable again.
    static void Release(PixelPool::Chunk* chunk, std::size_t count, void* block = nullptr, std::size_t blockBytes = 0);
};

namespace bitmaps {

// A colour table and the palette handle's copy of it; shared by images that have the same one.
struct ColourTable {
    std::vector<TRGBQuad> table;
    TLogPalette palette;
};

inline const std::vector<TRGBQuad> kNoTable;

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

inline std::size_t StrideOf(std::int64_t width, int bpp) {
    return static_cast<std::size_t>((width * bpp + 31) / 32 * 4);
}

// Checks a size request against the caps; returns the pixel array's byte count.
inline std::size_t CheckedBytes(std::int64_t width, std::int64_t height, int bpp) {
    if (width < 0 || height < 0 || width > kMaxBitmapDimension || height > kMaxBitmapDimension)
        throw EOutOfResources(consts::SOutOfResources);
    const std::uint64_t bytes = std::uint64_t{StrideOf(width, bpp)} * static_cast<std::uint64_t>(height);
    if (bytes > kMaxBitmapBytes) throw EOutOfResources(consts::SOutOfResources);
    return static_cast<std::size_t>(bytes);
}

inline TPixelFormat FormatOfBpp(int bpp) {
    switch (bpp) {
        case 1: return pf1bit;
        case 4: return pf4bit;
        case 8: return pf8bit;
        case 16: return pf15bit;
        case 24: return pf24bit;
        default: return pf32bit;
    }
}

}  // namespace bitmaps

struct TBitmap::Image {
    int width = 0;
    int height = 0;
    TPixelFormat format = pfDevice;
    int bpp = 32;
    std::size_t stride = 0;
    std::shared_ptr<const bitmaps::ColourTable> colours;  // null: no table
    bitmaps::PixelBytes bits;
    bool topDown = false;  // rows stored top row first (NewImage on request), else as in a BMP file

    // Image row y, 0 at the top. This and Step are the one place that knows the row order;
    // everything else goes through ScanLine or a surface (and the BMP writer writes bottom-up).
    std::size_t RowOffset(int y) const { return std::size_t(topDown ? y : height - 1 - y) * stride; }
    std::ptrdiff_t Step() const {
        return topDown ? static_cast<std::ptrdiff_t>(stride) : -static_cast<std::ptrdiff_t>(stride);
    }

    const std::vector<TRGBQuad>& table() const { return colours ? colours->table : bitmaps::kNoTable; }
    void SetTable(std::vector<TRGBQuad> t) {
        if (t.empty()) {
            colours.reset();
            return;
        }
        auto c = std::make_shared<bitmaps::ColourTable>();
        c->table = std::move(t);
        c->palette.entries = c->table;
        colours = std::move(c);
    }
};

}  // namespace platform
