#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "content/Quantizer.h"

class QImage;

// Writers for the sample title's files. Each throws std::runtime_error when the file
// cannot be written. Output depends only on the pixels: no dates, no names, no seeds.
namespace content {

// R, G, B bytes of a picture, rows top-down.
std::vector<std::uint8_t> ToRgb(const QImage& image);
QImage FromRgb(const std::vector<std::uint8_t>& rgb, int width, int height);

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Quantizes to 256 colours (Floyd-Steinberg, fixed colours kept exact), writes the GIF
// and returns the picture as it will be seen after decoding.
QImage WriteGif(const std::filesystem::path& path, const QImage& image, const std::vector<Rgb>& fixedColours);

// 24-bit bottom-up BMP: 54-byte header, no colour table, rows padded to 4 bytes.
std::vector<std::uint8_t> EncodeBmp24(const QImage& image);

// Baseline JPEG through libjpeg, 4:2:0, at the given quality.
void WriteJpeg(const std::filesystem::path& path, const QImage& image, int quality);

// 16-bit PCM mono RIFF WAVE.
std::vector<std::uint8_t> EncodeWav16(const std::vector<std::int16_t>& samples, int sampleRate);

}  // namespace content
