#include "platform/graphics/PixelPool.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "platform/graphics/BitmapStorage.h"

namespace platform {

namespace {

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

void PoolBlocks::Release(PixelPool::Chunk* chunk, std::size_t count, void* block, std::size_t blockBytes) {
    if (block) Poison(block, blockBytes);
    if (chunk->users.fetch_sub(count, std::memory_order_acq_rel) == count) {
        Unpoison(chunk, chunk->bytes);
        chunk->~Chunk();
        ::operator delete (static_cast<void*>(chunk), std::align_val_t{16});
    }
}

PixelPool::Chunk* PoolBlocks::Room(PixelPool& pool, std::size_t bytes) {
    const std::size_t need = (kPoolHeadRoom + bytes + 15) & ~std::size_t{15};
    if (bytes > kMaxBlockBytes) return nullptr;
    if (!pool.chunk_ || pool.used_ + need > pool.size_) {
        pool.Retire();
        const std::size_t size = pool.nextSize_ ? pool.nextSize_ : kFirstChunkBytes;
        void* at = ::operator new (size, std::align_val_t{16});
        pool.chunk_ = new (at) PixelPool::Chunk{{kPoolShare}, size};
        Poison(static_cast<std::uint8_t*>(at) + kChunkHeader, size - kChunkHeader);
        pool.used_ = kChunkHeader;
        pool.size_ = size;
        pool.users_ = 0;
        pool.nextSize_ = std::min(size * 2, kLastChunkBytes);
    }
    ++pool.users_;
    return pool.chunk_;
}

std::uint8_t* PoolBlocks::Carve(PixelPool& pool, std::size_t bytes) {
    std::uint8_t* p = reinterpret_cast<std::uint8_t*>(pool.chunk_) + pool.used_;
    pool.used_ += (bytes + 15) & ~std::size_t{15};
    assert(pool.used_ <= pool.size_);
    Unpoison(p, bytes);
    return p;
}

PixelPool::~PixelPool() { Retire(); }

void PixelPool::Retire() {
    if (!chunk_) return;
    PoolBlocks::Release(chunk_, kPoolShare - users_);
    chunk_ = nullptr;
}

}  // namespace platform
