/*
 * Turns a graphic into one zlib stream and back. Packing saves the graphic to memory, picks a
 * delta distance d, filters the whole saved form in place, headers included, and deflates d
 * followed by the filtered bytes. Unpacking inflates d first, collects the rest in memory, undoes
 * the filter and only then lets the graphic load it. Because d travels in the stream, the reader
 * needs no knowledge of the pixel format. Both filter directions must keep the same stride and
 * byte arithmetic.
 */
#include "controls/ImgPnlCompress.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

#include "platform/core/ScopeExit.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Bitmap.h"

namespace controls {

using platform::TMemoryStream;
using platform::TStream;

// The first d bytes stay as they are. With d = 3, 10 20 30 13 24 35 becomes 10 20 30 3 4 5.
// Differences wrap modulo 256, so 5 - 250 is stored as 11.
void DeltaEncode(unsigned char* bytes, std::size_t size, unsigned d) {
    // Zero d must leave here, since i >= 0 holds for every unsigned i and the loop would not end.
    // Testing size first keeps size - 1 from wrapping.
    if (d == 0 || size == 0 || size - 1 < d) return;
    // Downwards, so every subtraction uses a byte that is not yet filtered.
    for (std::size_t i = size - 1; i >= d; --i) bytes[i] = static_cast<unsigned char>(bytes[i] - bytes[i - d]);
}

void DeltaDecode(unsigned char* bytes, std::size_t size, unsigned d) {
    if (d == 0 || size == 0 || size - 1 < d) return;
    // Running sum with stride d; each addition uses a byte already restored.
    for (std::size_t i = d; i < size; ++i) bytes[i] = static_cast<unsigned char>(bytes[i] + bytes[i - d]);
}

namespace {

// d from the BMP info header's bits-per-pixel field (file offset 28): bpp / 8, 0 -> 1, > 4 -> 0.
unsigned DeltaFor(TMemoryStream& bmp) {
    std::uint8_t headers[54];
    bmp.SetPosition(0);
    bmp.ReadBuffer(headers, sizeof headers);
    const unsigned bpp = headers[28] | headers[29] << 8;
    // 24 bits give 3, so each byte is paired with the same channel of the previous pixel; 4 bits
    // give 0, raised to 1.
    unsigned d = bpp / 8;
    if (d == 0) d = 1;
    if (d > 4) d = 0;
    return d;
}

void Deflate(const std::uint8_t d, const TMemoryStream& data, TStream& dest) {
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) throw platform::EOutOfMemory("deflateInit failed");
    std::uint8_t out[16384];
    auto pump = [&](const std::uint8_t* in, std::size_t n, int flush) {
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = static_cast<uInt>(n);
        int rc;
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            rc = deflate(&z, flush);
            // Z_BUF_ERROR is let through: it only means an extra call found nothing left to do,
            // after output that exactly filled the buffer.
            if (rc == Z_STREAM_ERROR) {
                deflateEnd(&z);
                throw platform::EWriteError("deflate failed");
            }
            try {
                dest.WriteBuffer(out, sizeof out - z.avail_out);
            } catch (...) {
                deflateEnd(&z);
                throw;
            }
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    };
    pump(&d, 1, Z_NO_FLUSH);
    // Takes the whole buffer through Memory(), so the stream position left by DeltaFor does not
    // matter.
    pump(data.Memory(), static_cast<std::size_t>(data.Bytes().size()), Z_FINISH);
    deflateEnd(&z);
}

}  // namespace

void CompressImage(platform::TGraphic& graphic, TStream& dest) {
    TMemoryStream m;
    graphic.SaveToStream(m);
    unsigned d = 0;
    if (dynamic_cast<platform::TBitmap*>(&graphic)) d = DeltaFor(m);
    const std::size_t size = m.Bytes().size();
    DeltaEncode(m.Memory(), size, d);
    Deflate(static_cast<std::uint8_t>(d), m, dest);
}

void DecompressImage(platform::TGraphic& graphic, TStream& source) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw platform::EOutOfMemory("inflateInit failed");
    platform::ScopeExit release([&z] { inflateEnd(&z); });

    std::uint8_t in[4096];
    bool ended = false;
    // Inflates into out[0..n); returns the bytes produced (0 once the stream has ended).
    auto read = [&](std::uint8_t* out, std::size_t n) -> std::size_t {
        z.next_out = out;
        z.avail_out = static_cast<uInt>(n);
        while (z.avail_out > 0 && !ended) {
            if (z.avail_in == 0) {
                const std::size_t got = source.Read(in, sizeof in);
                if (got == 0) throw EZDecompressionError("compressed picture data ends early");
                z.next_in = in;
                z.avail_in = static_cast<uInt>(got);
            }
            // Z_BUF_ERROR means no progress was possible yet; the loop then fetches more input.
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                ended = true;
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                throw EZDecompressionError(z.msg ? z.msg : "damaged compressed picture data");
            }
        }
        return n - z.avail_out;
    };

    std::uint8_t d;
    if (read(&d, 1) != 1) throw platform::EReadError("compressed picture is empty");
    TMemoryStream m;
    std::uint8_t chunk[4096];
    for (;;) {
        const std::size_t got = read(chunk, sizeof chunk);
        if (got == 0) break;
        // Checked before the write, so the buffer never grows past the limit.
        if (static_cast<std::size_t>(m.Size()) + got > kMaxInflatedPictureBytes)
            throw EZDecompressionError("compressed picture inflates beyond the size limit");
        m.WriteBuffer(chunk, got);
    }
    // Leave the source just after the stream, for callers reading what follows.
    if (z.avail_in > 0) source.Seek(-static_cast<std::int64_t>(z.avail_in), platform::SeekOrigin::Current);
    DeltaDecode(m.Memory(), m.Bytes().size(), d);
    m.SetPosition(0);
    graphic.LoadFromStream(m);
}

}  // namespace controls
