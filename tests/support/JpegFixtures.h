#pragma once
// Small JPEG files made with libjpeg's own compressor, and the damage done to them that real
// pages have shown: a header declaring a size far beyond the data, no quantisation table.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace jpegfixtures {

using Bytes = std::vector<std::uint8_t>;

enum class Colour { Grey, Rgb, Cmyk };

// How a picture is compressed; what is not said is libjpeg's default.
struct Options {
    int quality = 75;
    bool progressive = false;
    // With the Adobe marker, which says CMYK is stored inverted; unset: libjpeg's choice (only
    // CMYK gets one).
    std::optional<bool> adobeMarker = std::nullopt;
};

// Sample c (R, G, B; C, M, Y, K; or the grey) of pixel (x, y), top row 0.
using Sampler = std::function<std::uint8_t(int x, int y, int c)>;

// A w x h picture compressed by libjpeg's own compressor.
Bytes Encode(int w, int h, Colour colour, const Sampler& sample, const Options& options = {});

// A w x h picture of one flat colour; progressive: every coefficient of the whole picture is
// kept while decoding.
Bytes Flat(int w, int h, Colour colour, bool progressive);

// The frame header (SOF) now declares w x h; the scans still hold the small picture, so the
// file stays a few hundred bytes while decoding it would take what w x h takes.
Bytes DeclaringSize(Bytes jpeg, int w, int h);

// Every quantisation table (DQT) removed: the header reads, the decoding fails.
Bytes WithoutQuantTables(Bytes jpeg);

// A progressive file's second scan (its first AC scan) repeated until the file has `scans` scans
// in all: libjpeg warns of the bogus progression and decodes each repeat over the whole picture,
// so a small file can keep the decoder busy for a long time.
Bytes WithScans(Bytes progressive, int scans);

// The number of scans (SOS markers) in a file.
int ScanCount(const Bytes& jpeg);

}  // namespace jpegfixtures
