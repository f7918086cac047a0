#include "launcher/Thumbnail.h"

#include <cstring>
#include <exception>
#include <span>

#include "gif/reader/GifReader.h"
#include "platform/graphics/Bitmap.h"

namespace launcher {

QImage MakeThumbnail(const QByteArray& gif, QSize size) {
    gif::GifReader reader;
    gif::ReadLimits limits;
    limits.framePixels = limits.screenPixels = limits.totalFramePixels = kMaxThumbnailSourcePixels;
    reader.SetLimits(limits);
    gif::DecodedImage image;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(gif.constData()),
                                              static_cast<std::size_t>(gif.size()));
    gif::ReadOptions options;
    options.firstImageOnly = true;
    if (reader.Read(bytes, image, options) != gif::ReadStatus::Ok) return {};
    const gif::TGIFFrame* frame = image.Frame(1);
    if (!frame || !frame->Bitmap) return {};

    try {
        // The player shows the first image's bitmap as it is: its own size, its palette's colours
        // (a transparent index too), whatever its place on the logical screen.
        platform::TBitmap rgb;
        rgb.Assign(frame->Bitmap.get());
        rgb.SetPixelFormat(platform::pf32bit);
        QImage picture(rgb.Width(), rgb.Height(), QImage::Format_RGB32);
        if (picture.isNull()) return {};
        // 32-bit rows hold blue, green, red, unused: a Format_RGB32 pixel in memory order.
        for (int y = 0; y < rgb.Height(); ++y)
            std::memcpy(picture.scanLine(y), rgb.ScanLine(y), static_cast<std::size_t>(rgb.Width()) * 4);
        return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } catch (const std::exception&) {
        return {};  // out of memory for the conversion: no thumbnail
    }
}

}  // namespace launcher
