#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Bitmap.h"

namespace platform {

// Most memory decoding one JPEG picture may take: its pixels at 4 bytes each plus libjpeg's
// working memory (for a progressive or multi-scan file every coefficient of the picture). A
// 600 x 420 title's pages take about 1 MB; a header that implies more than this raises
// EOutOfResources ("Image too large to decode") at load, before anything is decoded, and
// libjpeg's own memory manager is held to what the pixels leave.
inline constexpr std::uint64_t kMaxJpegDecodeBytes = std::uint64_t{256} << 20;
// Most scans a picture may have. Each scan of a progressive file passes over every coefficient
// of its components, so a small file that repeats one scan thousands of times would keep the
// decoder (and the window) busy for many seconds; a real page has about ten. Decoding a picture
// with more raises EJPEG when the scan after the last allowed one starts, as libjpeg-turbo's own
// tools refuse such files.
inline constexpr int kMaxJpegScans = 1000;

// A JPEG picture decoded by libjpeg-turbo. Loading reads the whole stream and the header
// (Width and Height known, the decoding's memory checked against kMaxJpegDecodeBytes); the
// pixels are decoded when drawn (or on the first Bitmap() call, which keeps them) as 24-bit
// colour held 32 bits per pixel (blue, green, red, pad: the surface layout). Copies share the
// loaded bytes and the pixels decoded so far. libjpeg errors raise EJPEG with libjpeg's text, and
// so does a picture with more than kMaxJpegScans scans.
class TJPEGImage : public TGraphic {
public:
    TJPEGImage();
    ~TJPEGImage() override;
    const char* ClassName() const override { return "TJPEGImage"; }

    int Width() const override;
    int Height() const override;
    bool Empty() const override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Draw(TCanvas& canvas, const TRect& rect) override;
    std::unique_ptr<TGraphic> Clone() const override;
    void Assign(const TPersistent* source) override;

    // The decoded pixels (decodes now if not yet done).
    const TBitmap& Bitmap();

    struct Data;

protected:
    // A TBitmap destination receives the decoded pixels.
    void AssignTo(TPersistent* dest) const override;

private:
    const TBitmap& Decode() const;
    // A picture drawn whole and unscaled inside a 32-bit target decodes straight into it and
    // keeps no decoded copy: a page is drawn once per turn, and its copy would cost as much
    // memory as the page. False when the drawing doesn't qualify.
    bool DecodeInto(HDC dc, const TRect& rect) const;
    std::shared_ptr<Data> data_;
    // Decoded on demand, also from const access (AssignTo); copies made after share it.
    mutable std::unique_ptr<TBitmap> decoded_;
};

}  // namespace platform
