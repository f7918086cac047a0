// image-compress / image-decompress: the "CompressedData" value of an image panel, for title
// authors who want to check or prepare embedded button pictures.
#include <cstdio>

#include "controls/ImgPnlCompress.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Bitmap.h"
#include "tools/Tool.h"

namespace {

using namespace platform;

int Compress(const std::vector<std::string>& args) {
    const char* usage = "image-compress IN.bmp OUT.bin";
    if (args.size() != 2) return tools::UsageError(usage);
    TBitmap bitmap;
    bitmap.LoadFromFile(args[0]);
    TMemoryStream zlib;
    controls::CompressImage(bitmap, zlib);
    TMemoryStream out;
    // The size goes in front as four bytes, which is what Decompress reads back first.
    out.WriteInt32(static_cast<std::int32_t>(zlib.Size()));
    // The count of 0 stands for the whole compressed stream, not for no bytes.
    out.CopyFrom(zlib, 0);
    out.SaveToFile(args[1]);
    return 0;
}

int Decompress(const std::vector<std::string>& args) {
    const char* usage = "image-decompress IN.bin OUT.bmp";
    if (args.size() != 2) return tools::UsageError(usage);
    TMemoryStream in;
    in.LoadFromFile(args[0]);
    const std::int32_t n = in.ReadInt32();
    // The size field itself takes 4 bytes, so a 100-byte file can hold at most 96 bytes of data.
    // Bytes beyond n are accepted and ignored.
    if (n <= 0 || n > in.Size() - 4) {
        std::fprintf(stderr, "orvantis-tool image-decompress: %s holds no picture (N = %d)\n", args[0].c_str(), n);
        return 1;
    }
    TMemoryStream zlib;
    // Reading the size left in at offset 4, so the copy starts with the first compressed byte.
    zlib.CopyFrom(in, n);
    // Copying leaves the position behind the last byte written, so the stream is rewound before it
    // is decompressed.
    zlib.SetPosition(0);
    TBitmap bitmap;
    controls::DecompressImage(bitmap, zlib);
    bitmap.SaveToFile(args[1]);
    return 0;
}

// Adds both commands to the tool's table before main looks them up.
const bool registered =
    tools::RegisterCommand({"image-compress", "image-compress IN.bmp OUT.bin",
                            "pack a BMP picture the way an image panel stores it in the layout (size, then zlib data)",
                            Compress}) &&
    tools::RegisterCommand({"image-decompress", "image-decompress IN.bin OUT.bmp",
                            "unpack a picture packed as image-compress packs it into a BMP file", Decompress});

}  // namespace
