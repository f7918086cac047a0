#pragma once
#include <cstddef>

namespace platform {

// Carves the blocks of many small images out of a few larger chunks: an image TBitmap::NewImage
// makes with a pool costs no allocation of its own, and its release only counts down its
// chunk's users. A chunk is freed once the pool has moved past it and the last of its images is
// gone, so a pool may be dropped while its images live on. One thread at a time per pool; images
// made from it may be released on any thread.
class PixelPool {
public:
    PixelPool() = default;
    ~PixelPool();
    PixelPool(const PixelPool&) = delete;
    PixelPool& operator=(const PixelPool&) = delete;

    // Lets go of the current chunk: the next image starts a new one.
    void Retire();

    struct Chunk;  // a chunk's header, in PixelPool.cpp

private:
    friend struct PoolBlocks;  // how NewImage carves (BitmapStorage.h)
    Chunk* chunk_ = nullptr;
    std::size_t used_ = 0, size_ = 0, users_ = 0;
    std::size_t nextSize_ = 0;  // 0: the first chunk's size
};

}  // namespace platform
