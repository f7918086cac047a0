#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/System.h"

namespace {

// Making pages present must never change what a block holds, whatever its edges.
TEST(PrefaultForWriting, KeepsTheBytesOfAnyRange) {
    struct Case {
        std::size_t offset, size;
    };
    const Case cases[] = {{0, 0}, {3, 100}, {0, 64 << 10}, {1, (64 << 10) + 4095}, {4093, 1 << 20}, {0, 3 << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", size " << c.size);
        std::vector<std::uint8_t> block(c.offset + c.size + 16);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 131 + 7);
        const std::vector<std::uint8_t> before = block;
        platform::sys::PrefaultForWriting(block.data() + c.offset, c.size);
        EXPECT_EQ(block, before);
    }
    platform::sys::PrefaultForWriting(nullptr, 0);
}

// A fresh block made present reads as what was written into it afterwards.
TEST(PrefaultForWriting, FreshBlockTakesWritesAsUsual) {
    const std::size_t size = std::size_t{2} << 20;
    auto block = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    platform::sys::PrefaultForWriting(block.get(), size);
    for (std::size_t i = 0; i < size; i += 4096) block[i] = static_cast<std::uint8_t>(i >> 12);
    for (std::size_t i = 0; i < size; i += 4096) ASSERT_EQ(block[i], static_cast<std::uint8_t>(i >> 12));
}

}  // namespace
