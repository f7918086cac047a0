/*
 * Makes JPEG files in memory with libjpeg and edits their bytes into special cases. Encode
 * compresses the samples a callback supplies, and Flat is its one-colour shorthand. DeclaringSize
 * and WithoutQuantTables find their segments with EachHeaderSegment, while WithScans and ScanCount
 * rely on Scans, which goes on through the entropy-coded data. The editing functions work on their
 * own copy and throw when the file lacks what they need.
 */
#include "support/JpegFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace jpegfixtures {

namespace {

// Calls f(offset, marker, segment length) for each marker segment before the first scan.
template <class F>
void EachHeaderSegment(const Bytes& b, F f) {
    std::size_t i = 2;  // after SOI
    while (i + 4 <= b.size() && b[i] == 0xFF) {
        const int marker = b[i + 1];
        const std::size_t length = std::size_t{b[i + 2]} << 8 | b[i + 3];
        // f returns false to stop early. The walk also ends after reporting SOS (0xDA), because
        // compressed data follows that segment.
        if (!f(i, marker, length) || marker == 0xDA) return;
        // The stored length counts its own two bytes but not the two of the marker.
        i += 2 + length;
    }
}

// Start and end (the next marker) of each scan: its SOS segment and the entropy-coded data after
// it, where 0xFF is followed by a stuffed 0 or a restart marker.
std::vector<std::pair<std::size_t, std::size_t>> Scans(const Bytes& b) {
    std::vector<std::pair<std::size_t, std::size_t>> scans;
    std::size_t i = 2;
    while (i + 4 <= b.size() && b[i] == 0xFF && b[i + 1] != 0xD9) {
        const std::size_t length = std::size_t{b[i + 2]} << 8 | b[i + 3];
        std::size_t end = i + 2 + length;
        // FF 00 and FF D0 to FF D7 belong to the data and are passed over; another marker, such as
        // FF C4, ends the scan. Tables between scans therefore fall in no scan's range.
        if (b[i + 1] == 0xDA) {
            while (end + 1 < b.size() && !(b[end] == 0xFF && b[end + 1] != 0 && (b[end + 1] & 0xF8) != 0xD0)) ++end;
            scans.emplace_back(i, end);
        }
        i = end;
    }
    return scans;
}

}  // namespace

Bytes Encode(int w, int h, Colour colour, const Sampler& sample, const Options& options) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The standard handler exits the process on a fatal error, which is why the calls below have
    // no error checks.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // Starting from null and 0 makes libjpeg allocate the buffer itself. The final pointer and
    // size are set by jpeg_finish_compress, and the buffer is left for the caller to free.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = colour == Colour::Grey ? 1 : colour == Colour::Rgb ? 3 : 4;
    cinfo.in_color_space = colour == Colour::Grey ? JCS_GRAYSCALE : colour == Colour::Rgb ? JCS_RGB : JCS_CMYK;
    // The defaults depend on in_color_space, so that is set first. They would overwrite quality,
    // progression and marker choices, so those come after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive) jpeg_simple_progression(&cinfo);
    if (options.adobeMarker) cinfo.write_Adobe_marker = *options.adobeMarker ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    const int n = cinfo.input_components;
    std::vector<JSAMPLE> row(std::size_t(w) * std::size_t(n));
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c) row[std::size_t(x) * std::size_t(n) + std::size_t(c)] = sample(x, y, c);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes bytes(out, out + size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

Bytes Flat(int w, int h, Colour colour, bool progressive) {
    return Encode(w, h, colour, [](int, int, int) { return std::uint8_t{90}; }, {.progressive = progressive});
}

// Only the frame header changes; the compressed data still describes the original size.
Bytes DeclaringSize(Bytes jpeg, int w, int h) {
    bool patched = false;
    EachHeaderSegment(jpeg, [&](std::size_t at, int marker, std::size_t) {
        if (marker < 0xC0 || marker > 0xC2) return true;
        // SOF: length (2), precision (1), height (2), width (2), big-endian.
        jpeg[at + 5] = std::uint8_t(h >> 8);
        jpeg[at + 6] = std::uint8_t(h);
        jpeg[at + 7] = std::uint8_t(w >> 8);
        jpeg[at + 8] = std::uint8_t(w);
        patched = true;
        return false;
    });
    if (!patched) throw std::runtime_error("no frame header");
    return jpeg;
}

Bytes WithoutQuantTables(Bytes jpeg) {
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    EachHeaderSegment(jpeg, [&](std::size_t at, int marker, std::size_t length) {
        if (marker == 0xDB) cuts.emplace_back(at, 2 + length);
        return true;
    });
    if (cuts.empty()) throw std::runtime_error("no quantisation table");
    // Cutting from the back keeps the earlier offsets valid.
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it)
        jpeg.erase(jpeg.begin() + std::ptrdiff_t(it->first), jpeg.begin() + std::ptrdiff_t(it->first + it->second));
    return jpeg;
}

Bytes WithScans(Bytes progressive, int scans) {
    const auto found = Scans(progressive);
    if (found.size() < 2 || scans < int(found.size())) throw std::runtime_error("no room for the scans asked for");
    // The range starts at the scan's SOS, so tables before it are not repeated. Copies go straight
    // after the scan, while those tables still apply. From 3 scans to 5, two copies are added and
    // the third scan follows them.
    const Bytes repeat(progressive.begin() + std::ptrdiff_t(found[1].first),
                       progressive.begin() + std::ptrdiff_t(found[1].second));
    Bytes out(progressive.begin(), progressive.begin() + std::ptrdiff_t(found[1].second));
    for (int i = int(found.size()); i < scans; ++i) out.insert(out.end(), repeat.begin(), repeat.end());
    out.insert(out.end(), progressive.begin() + std::ptrdiff_t(found[1].second), progressive.end());
    return out;
}

int ScanCount(const Bytes& jpeg) { return int(Scans(jpeg).size()); }

}  // namespace jpegfixtures
