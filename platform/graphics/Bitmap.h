#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pixels.h"

namespace platform {

class TStream;
class TCanvas;
class PixelPool;

// A picture kind held by a TPicture: bitmap, JPEG image, ...
class TGraphic : public TPersistent {
public:
    const char* ClassName() const override { return "TGraphic"; }
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const = 0;
    // Reads / writes the graphic's own stream form (a BMP file for a bitmap).
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    // Reads the file whole (ReadWholeFile: a regular file within kMaxFileBytes), then its stream form.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    // Draws the graphic into rect of canvas (scaled when the sizes differ).
    virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
    // A new graphic of the same class holding the same image (shared where the class shares).
    virtual std::unique_ptr<TGraphic> Clone() const = 0;

    // Fired after the graphic's image or size changed through its own operations.
    TNotifyEvent OnChange;

protected:
    void Changed();
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// Largest pixel array a bitmap accepts (from a file or a size call); beyond it EOutOfResources.
inline constexpr std::size_t kMaxBitmapBytes = std::size_t{512} << 20;
// Largest width or height a bitmap accepts (keeps row buffers of the transfers bounded).
inline constexpr int kMaxBitmapDimension = 65535;

// A device-independent bitmap: 1, 4, 8, 16, 24 or 32 bits per pixel, optional colour table,
// rows padded to 4 bytes and stored bottom-up as in a BMP file (top-down when NewImage was
// asked for it). Assigning one bitmap to another shares the pixel storage until either side
// changes it. Device contexts draw on it as a PixelTarget.
class TBitmap : public TGraphic, public PixelTarget {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    const char* ClassName() const override { return "TBitmap"; }

    int Width() const override;
    int Height() const override;
    bool Empty() const override;
    void SetWidth(int width);
    void SetHeight(int height);
    // Keeps the pixel format; new pixels are 0. Oversized requests raise EOutOfResources.
    void SetSize(int width, int height);
    // Replaces the image with a new width x height one in model's pixel format and colour
    // table (the table is shared, not copied), allocated as one block. Zeroed: every pixel
    // byte is 0; Uninitialised: the caller must write every byte of Bits() (row padding too)
    // before anything reads it. TopDown stores the top row first, so that a producer of rows
    // in reading order (a decoder) fills the block front to back; the bitmap behaves the same
    // either way. Oversized requests raise EOutOfResources. A block of the same size that
    // this bitmap alone holds (from an earlier NewImage) is reused; otherwise a small block
    // comes from pool when one is given.
    enum class TNewPixels { Zeroed, Uninitialised };
    enum class TRowOrder { BottomUp, TopDown };
    void NewImage(int width, int height, const TBitmap& model, TNewPixels pixels, TRowOrder order = TRowOrder::BottomUp,
                  PixelPool* pool = nullptr);

    TPixelFormat PixelFormat() const;
    // Converts the pixels to the new format (colour table kept or built where needed).
    void SetPixelFormat(TPixelFormat format);
    int BitsPerPixel() const;
    // 1 bit per pixel with a black/white colour table.
    bool Monochrome() const;
    void SetMonochrome(bool mono);

    const std::vector<TRGBQuad>& ColorTable() const;
    void SetColorTable(std::vector<TRGBQuad> table);
    // The colour table as a palette handle, or nullptr when the bitmap has none.
    HPALETTE Palette() const;

    // Row y counted from the top; writable access unshares the storage first.
    std::uint8_t* ScanLine(int y);
    const std::uint8_t* ScanLine(int y) const;
    // Bytes per stored row (a multiple of 4).
    int RowStride() const;
    // Bytes from ScanLine(y) to ScanLine(y + 1); negative while rows are stored bottom-up.
    std::ptrdiff_t ScanLineStep() const;
    // The whole pixel array in stored row order: bottom row first as a BMP file holds it, top
    // row first for a bitmap made TopDown (see ScanLineStep).
    std::span<const std::uint8_t> Bits() const;
    // The same, writable; unshares the storage first.
    std::span<std::uint8_t> WritableBits();

    // The drawing surface; created on first use. Drawing through it notifies nobody.
    TCanvas* Canvas();
    // Drops the canvas and the change handler, as a new bitmap has neither; the image stays.
    void ResetState();

    // Reads a BMP file (ReadBmp in BmpFile.h); damaged or oversized data raises and leaves the
    // bitmap unchanged.
    void LoadFromStream(TStream& stream) override;
    // Writes a BMP file (WriteBmp in BmpFile.h).
    void SaveToStream(TStream& stream) override;
    void Draw(TCanvas& canvas, const TRect& rect) override;
    std::unique_ptr<TGraphic> Clone() const override;

    // Bitmap source: share its image. nullptr: become empty (0 x 0). Others: inherited rules.
    void Assign(const TPersistent* source) override;

    pixels::Surface ReadSurface() const override;
    pixels::Surface WriteSurface() override;

    struct Image;  // pixel storage, shared between assigned bitmaps (BitmapStorage.h)

private:
    void Unshare();
    std::shared_ptr<Image> image_;
    std::unique_ptr<TCanvas> canvas_;
};

// The drawing surface of a bitmap or a form: a device context plus conveniences.
class TCanvas {
public:
    explicit TCanvas(PixelTarget* target);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    HDC Handle() { return &dc_; }
    TColor BrushColor() const { return dc_.BrushColor; }
    void SetBrushColor(TColor color) { dc_.BrushColor = color; }
    void FillRect(const TRect& rect);  // solid brush, PATCOPY
    void Draw(int x, int y, TGraphic& graphic);
    void StretchDraw(const TRect& rect, TGraphic& graphic);
    // One pixel as a colour (test and tool convenience; not for drawing loops).
    TColor Pixel(int x, int y);
    void SetPixel(int x, int y, TColor color);

private:
    TDeviceContext dc_;
};

}  // namespace platform
