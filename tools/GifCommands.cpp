/*
 * Inspects a GIF without showing it: one command prints the reader's findings as JSON, the other
 * two save a stored frame as a BMP file. Each command checks its arguments, fills a GifFile
 * through ReadGifFile and works on the decoded image, whose frames are numbered from 1. Failures
 * they detect themselves are returned as a status, while exceptions from reading or saving pass up
 * to main. The commands enter the tool's table during static initialisation.
 */
#include <cstdio>
#include <string>

#include "gif/reader/GifReader.h"
#include "platform/graphics/Bitmap.h"
#include "tools/GifFile.h"
#include "tools/Tool.h"

namespace tools {

namespace {

const char* Bool(bool b) { return b ? "true" : "false"; }

// Accepts text only when the whole of it is a number: "3x" stops after one of two characters and
// is refused, though out is then already 3. Empty or overflowing text makes stoi throw, which also
// gives false. Signs pass, so the caller must check the range.
bool ParseFrame(const std::string& text, int& out) {
    try {
        std::size_t used = 0;
        out = std::stoi(text, &used);
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

// A file that does not load is a result here, not a failure: the JSON then says "loaded":false
// with the error number, and the status is still 0.
int GifInfo(const std::vector<std::string>& args) {
    if (args.size() != 1) return UsageError("gif-info FILE");
    GifFile gif;
    ReadGifFile(args[0], gif);
    const gif::DecodedImage& g = gif.image;
    std::string out =
        "{\"loaded\":" + std::string(Bool(gif.Loaded())) + ",\"lastError\":" + std::to_string(gif.lastError) +
        ",\"version\":\"" + (g.version == gif::gvGIF89a ? "GIF89a" : "GIF87a") +
        "\",\"screenWidth\":" + std::to_string(g.screenWidth) + ",\"screenHeight\":" + std::to_string(g.screenHeight) +
        ",\"frameCount\":" + std::to_string(g.frameCount) + ",\"loopCount\":" + std::to_string(g.loopCount) +
        ",\"anyTransparent\":" + Bool(g.anyTransparent) + ",\"colorBits\":" + std::to_string(g.colorBits) +
        ",\"frames\":[";
    for (int i = 1; i <= g.frameCount; ++i) {
        const gif::TGIFFrame& f = *g.Frame(i);
        if (i > 1) out += ",";
        out += "{\"left\":" + std::to_string(f.Left) + ",\"top\":" + std::to_string(f.Top) +
               ",\"width\":" + std::to_string(f.Width) + ",\"height\":" + std::to_string(f.Height) +
               ",\"delay\":" + std::to_string(f.Delay) + ",\"disposal\":" + std::to_string(f.Disposal) +
               ",\"interlaced\":" + Bool(f.Interlaced) + ",\"transparent\":" + Bool(f.Transparent) +
               ",\"transparentIndex\":" + std::to_string(f.TransparentIndex) + ",\"ownPalette\":" + Bool(f.OwnPalette) +
               ",\"colorBits\":" + std::to_string(f.ColorBits) + "}";
    }
    out += "]}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}

int GifFrame(const std::vector<std::string>& args) {
    const char* usage = "gif-frame FILE N OUT.bmp [MASK.bmp]";
    int n = 0;
    // The count is tested first, so args[1] exists by the time ParseFrame reads it.
    if (args.size() < 3 || args.size() > 4 || !ParseFrame(args[1], n)) return UsageError(usage);
    GifFile gif;
    ReadGifFile(args[0], gif);
    if (!gif.Loaded()) {
        std::fprintf(stderr, "orvantis-tool gif-frame: %s does not load (LastError %d)\n", args[0].c_str(),
                     gif.lastError);
        return 1;
    }
    // This keeps the dereference of Frame(n) below within the stored frames. A GIF that loads
    // without an image is refused for any n, with the range printed as 1..0.
    if (n < 1 || n > gif.image.frameCount) {
        std::fprintf(stderr, "orvantis-tool gif-frame: frame %d is outside 1..%d\n", n, gif.image.frameCount);
        return 1;
    }
    const gif::TGIFFrame& f = *gif.image.Frame(n);
    f.Bitmap->SaveToFile(args[2]);
    // A frame without a mask writes no mask file, and the command still succeeds.
    if (args.size() == 4 && f.Mask) f.Mask->SaveToFile(args[3]);
    return 0;
}

int GifStill(const std::vector<std::string>& args) {
    if (args.size() != 2) return UsageError("gif-still FILE OUT.bmp");
    GifFile gif;
    ReadGifFile(args[0], gif);
    // The player's still picture: frame 1 as stored.
    const gif::TGIFFrame* first = gif.image.Frame(1);
    // A GIF can load and yet hold no image, so a clean load alone does not prove that there is a
    // first frame.
    if (!gif.Loaded() || !first) {
        std::fprintf(stderr, "orvantis-tool gif-still: %s has no still picture (LastError %d)\n", args[0].c_str(),
                     gif.lastError);
        return 1;
    }
    first->Bitmap->SaveToFile(args[1]);
    return 0;
}

// RegisterCommand returns true, so the && chain goes on to register all three commands while this
// constant is initialised.
const bool kRegistered =
    RegisterCommand({"gif-info", "gif-info FILE",
                     "print what the player's GIF reader finds in a .GDT screen: size, frames, loop count (JSON)",
                     GifInfo}) &&
    RegisterCommand({"gif-frame", "gif-frame FILE N OUT.bmp [MASK.bmp]",
                     "write frame N of a GIF as a BMP file, and its transparency mask", GifFrame}) &&
    RegisterCommand({"gif-still", "gif-still FILE OUT.bmp",
                     "write the picture the player shows for a GIF (its first frame as stored) as a BMP file",
                     GifStill});

}  // namespace

}  // namespace tools
