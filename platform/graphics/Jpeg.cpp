#include "platform/graphics/Jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pixels.h"

namespace platform {

struct TJPEGImage::Data {
    std::vector<std::uint8_t> bytes;
    int width = 0;
    int height = 0;
};

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: jump back to the
// call that started the work, which turns the message into EJPEG outside libjpeg's frames.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings (corrupt data, premature end) are not shown; the image decodes as far as it can.
void OnMessage(j_common_ptr) {}

void InitErrors(jpeg_decompress_struct& cinfo, ErrorManager& err) {
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.output_message = OnMessage;
    err.message[0] = '\0';
}

// Called all through the decoding (at least once per scan while the scans are read): a scan past
// kMaxJpegScans ends it as an error does.
void OnProgress(j_common_ptr cinfo) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number <= kMaxJpegScans) return;
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, consts::SJpegTooManyScans, kMaxJpegScans);
    std::longjmp(err->jump, 1);
}

std::uint64_t RoundUp(std::uint64_t n, std::uint64_t to) { return (n + to - 1) / to * to; }

// What decoding the picture takes, from its header: the pixels at 4 bytes each, and libjpeg's
// working memory. A progressive or multi-scan file keeps every coefficient of the picture (64
// of 2 bytes per 8 x 8 block of each component, blocks rounded up to whole sampling units);
// every file needs a few block rows of each component for its row buffers.
std::uint64_t DecodeBytes(jpeg_decompress_struct& cinfo) {
    std::uint64_t bytes = std::uint64_t{cinfo.image_width} * cinfo.image_height * 4;
    const bool wholeImage = jpeg_has_multiple_scans(&cinfo);
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        const std::uint64_t across = RoundUp(c.width_in_blocks, static_cast<std::uint64_t>(c.h_samp_factor));
        const std::uint64_t down = RoundUp(c.height_in_blocks, static_cast<std::uint64_t>(c.v_samp_factor));
        constexpr std::uint64_t kBlockBytes = DCTSIZE2 * sizeof(JCOEF);
        if (wholeImage) bytes += across * down * kBlockBytes;
        bytes += across * static_cast<std::uint64_t>(c.v_samp_factor) * 4 * kBlockBytes;
    }
    return bytes;
}

// Only trivially destructible objects live in the frames between setjmp and longjmp.
bool ReadHeader(const std::uint8_t* data, std::size_t size, int* width, int* height, std::uint64_t* decodeBytes,
                char* message) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    InitErrors(cinfo, err);
    jpeg_create_decompress(&cinfo);
    if (setjmp(err.jump)) {
        std::memcpy(message, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    *width = static_cast<int>(cinfo.image_width);
    *height = static_cast<int>(cinfo.image_height);
    *decodeBytes = DecodeBytes(cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Decodes into rows (top first) of 32-bit blue-green-red-pad pixels (the surface's own layout, so
// drawing a page is a plain copy); cmykRow holds width * 4 bytes.
bool DecodePixels(const std::uint8_t* data, std::size_t size, std::uint8_t* const* rows, int height,
                  std::uint8_t* cmykRow, long workBytes, char* message) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    InitErrors(cinfo, err);
    jpeg_create_decompress(&cinfo);
    // libjpeg's own bound: whole-image buffers past it fail ("Backing store not supported").
    cinfo.mem->max_memory_to_use = workBytes;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = OnProgress;
    cinfo.progress = &progress;
    if (setjmp(err.jump)) {
        std::memcpy(message, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    const bool inverted = cinfo.saw_Adobe_marker;
    const int width = static_cast<int>(cinfo.output_width);
    while (cinfo.output_scanline < cinfo.output_height && static_cast<int>(cinfo.output_scanline) < height) {
        std::uint8_t* row = rows[cinfo.output_scanline];
        JSAMPROW target = cmyk ? cmykRow : row;
        if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) break;
        if (cmyk) {
            for (int x = 0; x < width; ++x) {
                int c = cmykRow[4 * x], m = cmykRow[4 * x + 1], y = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    y = 255 - y;
                    k = 255 - k;
                }
                row[4 * x] = static_cast<std::uint8_t>(y * k / 255);
                row[4 * x + 1] = static_cast<std::uint8_t>(m * k / 255);
                row[4 * x + 2] = static_cast<std::uint8_t>(c * k / 255);
                row[4 * x + 3] = 0;
            }
        }
    }
    // Rows the stream never reached are black, also when drawn straight into a target.
    for (int y = static_cast<int>(cinfo.output_scanline); y < height; ++y)
        std::memset(rows[y], 0, 4 * static_cast<std::size_t>(width));
    // The rest of a damaged stream is of no interest once the rows are out.
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Decodes the picture into a 32-bit target with its top-left pixel at (left, top), which the
// caller has checked the picture fits from. libjpeg errors raise EJPEG.
void DecodeOnto(const TJPEGImage::Data& data, const pixels::Surface& target, std::size_t left, int top) {
    std::vector<std::uint8_t*> rows(static_cast<std::size_t>(data.height));
    for (int y = 0; y < data.height; ++y) rows[static_cast<std::size_t>(y)] = target.Row(top + y) + 4 * left;
    std::vector<std::uint8_t> cmykRow(static_cast<std::size_t>(data.width) * 4);
    const std::uint64_t pixels = std::uint64_t(data.width) * std::uint64_t(data.height) * 4;
    const long workBytes =
        static_cast<long>(kMaxJpegDecodeBytes - std::min<std::uint64_t>(pixels, kMaxJpegDecodeBytes));
    char message[JMSG_LENGTH_MAX];
    if (!DecodePixels(data.bytes.data(), data.bytes.size(), rows.data(), data.height, cmykRow.data(), workBytes,
                      message))
        throw EJPEG(message);
}

}  // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

int TJPEGImage::Width() const { return data_ ? data_->width : 0; }
int TJPEGImage::Height() const { return data_ ? data_->height : 0; }
bool TJPEGImage::Empty() const { return !data_ || data_->bytes.empty(); }

void TJPEGImage::LoadFromStream(TStream& stream) {
    const std::int64_t left = stream.Size() - stream.Position();
    if (left < 0 || static_cast<std::uint64_t>(left) > kMaxBitmapBytes) throw EOutOfResources(consts::SFileTooLarge);
    auto data = std::make_shared<Data>();
    data->bytes.resize(static_cast<std::size_t>(left));
    stream.ReadBuffer(data->bytes.data(), data->bytes.size());
    char message[JMSG_LENGTH_MAX];
    std::uint64_t decodeBytes = 0;
    if (!ReadHeader(data->bytes.data(), data->bytes.size(), &data->width, &data->height, &decodeBytes, message))
        throw EJPEG(message);
    if (decodeBytes > kMaxJpegDecodeBytes) throw EOutOfResources(consts::SImageTooLarge);
    data_ = std::move(data);
    decoded_.reset();
    Changed();
}

void TJPEGImage::SaveToStream(TStream& stream) {
    if (data_) stream.WriteBuffer(data_->bytes.data(), data_->bytes.size());
}

const TBitmap& TJPEGImage::Decode() const {
    if (decoded_) return *decoded_;
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    if (!Empty()) {
        // Decoding writes every row, the ones the stream never reaches too: no zeroing first.
        bitmap->NewImage(data_->width, data_->height, *bitmap, TBitmap::TNewPixels::Uninitialised);
        DecodeOnto(*data_, bitmap->WriteSurface(), 0, 0);
    }
    decoded_ = std::move(bitmap);
    return *decoded_;
}

const TBitmap& TJPEGImage::Bitmap() { return Decode(); }

void TJPEGImage::Draw(TCanvas& canvas, const TRect& rect) {
    if (Empty()) return;
    if (!decoded_ && DecodeInto(canvas.Handle(), rect)) return;
    Decode();
    decoded_->Draw(canvas, rect);
}

bool TJPEGImage::DecodeInto(HDC dc, const TRect& rect) const {
    if (!dc || !dc->Target() || dc->Target()->ReadSurface().format.bpp != 32) return false;
    if (rect.Width() != data_->width || rect.Height() != data_->height) return false;
    const pixels::Surface target = dc->Target()->WriteSurface();
    TRect limit{0, 0, target.width, target.height};
    if (dc->HasClip) limit = IntersectRect(limit, dc->Clip);
    const std::int64_t left = std::int64_t{rect.Left} + dc->Origin.X, top = std::int64_t{rect.Top} + dc->Origin.Y;
    if (left < limit.Left || top < limit.Top || left + data_->width > limit.Right || top + data_->height > limit.Bottom)
        return false;
    DecodeOnto(*data_, target, static_cast<std::size_t>(left), static_cast<int>(top));
    return true;
}

namespace {

// A copy of decoded pixels that shares them (bitmaps share image data until one side changes).
std::unique_ptr<TBitmap> Share(const std::unique_ptr<TBitmap>& decoded) {
    if (!decoded) return nullptr;
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(decoded.get());
    return copy;
}

}  // namespace

std::unique_ptr<TGraphic> TJPEGImage::Clone() const {
    auto copy = std::make_unique<TJPEGImage>();
    copy->data_ = data_;
    copy->decoded_ = Share(decoded_);
    return copy;
}

void TJPEGImage::Assign(const TPersistent* source) {
    if (!source) {
        data_.reset();
        decoded_.reset();
        Changed();
        return;
    }
    if (auto* jpeg = dynamic_cast<const TJPEGImage*>(source)) {
        if (jpeg != this) {
            data_ = jpeg->data_;
            decoded_ = Share(jpeg->decoded_);
            Changed();
        }
        return;
    }
    TGraphic::Assign(source);
}

void TJPEGImage::AssignTo(TPersistent* dest) const {
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
        bitmap->Assign(&Decode());
        return;
    }
    TGraphic::AssignTo(dest);
}

}  // namespace platform
