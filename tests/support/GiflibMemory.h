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

// A file decoded whole by giflib (DGifOpen, then DGifSlurp), the independent reader the tests
// trust; gif is nullptr where giflib refuses the file. data must outlive it.
struct GiflibDecoded {
    GifFileType* gif = nullptr;
    GiflibMemoryReader reader;
    explicit GiflibDecoded(const std::vector<std::uint8_t>& data) : reader{&data} {
        int err = 0;
        gif = DGifOpen(&reader, ReadGiflibMemory, &err);
        if (gif && DGifSlurp(gif) != GIF_OK) {
            DGifCloseFile(gif, &err);
            gif = nullptr;
        }
    }
    ~GiflibDecoded() {
        int err = 0;
        if (gif) DGifCloseFile(gif, &err);
    }
    GiflibDecoded(const GiflibDecoded&) = delete;
    GiflibDecoded& operator=(const GiflibDecoded&) = delete;
};
