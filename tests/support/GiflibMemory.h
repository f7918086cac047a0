#pragma once
#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// giflib reading from bytes in memory: DGifOpen(&reader, ReadGiflibMemory, &err).
struct GiflibMemoryReader {
    const std::vector<std::uint8_t>* data;
    std::size_t pos = 0;
};

inline int ReadGiflibMemory(GifFileType* gif, GifByteType* buf, int n) {
    auto* r = static_cast<GiflibMemoryReader*>(gif->UserData);
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), r->data->size() - r->pos);
    std::memcpy(buf, r->data->data() + r->pos, take);
    r->pos += take;
    return static_cast<int>(take);
}
