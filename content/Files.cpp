/*
 * Turns pictures and sound samples into file bytes and writes them to disk. Pictures pass through
 * ToRgb as tightly packed RGB on their way to the GIF and JPEG writers, while the BMP and WAV
 * encoders build their headers field by field with the little-endian helpers and only return
 * bytes. WriteBytes does the writing for everything but JPEG, where libjpeg writes to the open
 * file itself.
 */
#include "content/Files.h"

#include <QImage>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <jpeglib.h>

namespace content {
namespace {

// Low byte first, as BMP and WAV require: 0x1234 becomes 34 12. Bits above the lower 16 are
// dropped.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// The array reference accepts only literals of exactly four characters, so a tag of the wrong
// length does not compile. The closing zero is not written.
void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

// Copies row by row because QImage pads its rows to 4 bytes: at a width of 71 a row holds 213
// useful bytes out of 216.
std::vector<std::uint8_t> ToRgb(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(rgb.width()) * static_cast<std::size_t>(rgb.height()) * 3);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* line = rgb.constScanLine(y);
        out.insert(out.end(), line, line + rgb.width() * 3);
    }
    return out;
}

// The reverse of ToRgb. The buffer must hold at least width * height * 3 bytes, as its size is not
// checked.
QImage FromRgb(const std::vector<std::uint8_t>& rgb, int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        std::copy_n(rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3,
                    static_cast<std::size_t>(width) * 3, image.scanLine(y));
    return image.convertToFormat(QImage::Format_RGB32);
}

// Replaces an existing file but does not create folders. A failed open also leaves the stream in
// error, so the one check covers it.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The result is expanded from the palette indices, not read back from the file.
QImage WriteGif(const std::filesystem::path& path, const QImage& image, const std::vector<Rgb>& fixedColours) {
    QuantizeOptions options;
    options.fixedColours = fixedColours;
    const IndexedImage q = Quantize(ToRgb(image), image.width(), image.height(), options);
    WriteBytes(path, EncodeIndexed(q));
    return FromRgb(Expand(q), q.width, q.height);
}

std::vector<std::uint8_t> EncodeBmp24(const QImage& image) {
    const std::uint32_t w = static_cast<std::uint32_t>(image.width());
    const std::uint32_t h = static_cast<std::uint32_t>(image.height());
    // Adding 3 and clearing the low two bits rounds up to a multiple of 4: a width of 71 gives
    // 213, then 216.
    const std::uint32_t stride = (w * 3 + 3) & ~3u;  // rows padded to 4 bytes
    const std::uint32_t pixelBytes = stride * h;
    std::vector<std::uint8_t> out;
    out.reserve(54 + pixelBytes);
    out.insert(out.end(), {'B', 'M'});
    // Size of the whole file: 71 by 57 pixels make 216 * 57 + 54 = 12366.
    PutU32(out, 54 + pixelBytes);
    PutU32(out, 0);
    PutU32(out, 54);  // pixels follow the headers directly
    PutU32(out, 40);  // BITMAPINFOHEADER
    PutU32(out, w);
    PutU32(out, h);  // positive: rows bottom-up
    // One colour plane, then 24 bits per pixel.
    PutU16(out, 1);
    PutU16(out, 24);
    PutU32(out, 0);  // BI_RGB
    PutU32(out, pixelBytes);
    PutU32(out, 2835);  // 72 dpi
    PutU32(out, 2835);
    PutU32(out, 0);
    PutU32(out, 0);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Starts from the last row, as the positive height above promises, and stores each pixel as
    // blue, green, red.
    for (int y = static_cast<int>(h) - 1; y >= 0; --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (std::uint32_t x = 0; x < w; ++x)
            out.insert(out.end(),
                       {static_cast<std::uint8_t>(qBlue(line[x])), static_cast<std::uint8_t>(qGreen(line[x])),
                        static_cast<std::uint8_t>(qRed(line[x]))});
        for (std::uint32_t pad = w * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

void WriteJpeg(const std::filesystem::path& path, const QImage& image, int quality) {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path.string());
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    // The error handler must be in place before the compressor is created, since creation can
    // already report errors through it.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(image.width());
    cinfo.image_height = static_cast<JDIMENSION>(image.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so it is set before; the quality comes after
    // because the defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);  // baseline tables
    jpeg_start_compress(&cinfo, TRUE);
    const std::vector<std::uint8_t> rgb = ToRgb(image);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and picks the row.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + static_cast<std::size_t>(cinfo.next_scanline) *
                                                             static_cast<std::size_t>(image.width()) * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Finishing writes the last data to the file, so it has to come before fclose.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> EncodeWav16(const std::vector<std::int16_t>& samples, int sampleRate) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes: 1543 samples
    // give 3086 data bytes and 3122 here.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, 1);  // mono
    PutU32(out, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second: 22050 samples of 2 bytes are 44100.
    PutU32(out, static_cast<std::uint32_t>(sampleRate) * 2);
    PutU16(out, 2);  // block align
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    // The cast keeps the two's-complement bits, so -1 is written as FF FF.
    for (std::int16_t s : samples) PutU16(out, static_cast<std::uint16_t>(s));
    return out;
}

}  // namespace content
