#include "app/Loaders.h"

#include <memory>
#include <new>

#include "app/Main.h"
#include "app/Startup.h"
#include "gif/GIFImage.h"
#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/Picture.h"
#include "platform/services/ErrorLine.h"
#include "platform/services/Folders.h"

namespace app {

using namespace platform;

std::string DataFile(const std::string& FileName) { return ResolveCaseInsensitive(FileName); }

void LoadGif(const std::string& FileName, TPicture* Picture) {
    gif::TGIFImage* buffer = FrmMain->BufGif;
    const std::string path = DataFile(FileName);
    // The component takes a name with no file behind it (a folder, a dangling link) for a missing
    // file; here that is a title file that cannot be read, and the error box names it.
    CheckPresentFileReadable(path);
    // A missing or broken file leaves the buffer's last image (or none), as it always has: no
    // box, but a line on standard error, so a black screen can be traced to its file.
    if (!buffer->LoadFromFile(path)) WriteErrorLine(ScreenLoadLine(path, buffer->LastError()));
    // Assigning none empties the bitmap; otherwise the target shares the still image's pixels.
    Picture->Bitmap()->Assign(buffer->GetStillBitmap());
}

std::string ScreenLoadLine(const std::string& FileName, std::uint8_t lastError, const std::string& detail) {
    if (lastError == gif::geNone) return {};
    const std::string file = "screen picture \"" + FileName + "\"";
    if (lastError == gif::geFileNotFound)
        return file + " is missing: the screen shows the picture loaded before it, if any";
    std::string why = detail;
    if (why.empty() && lastError == gif::geEmptyStream) why = "an empty file";
    return file + " is not a GIF picture" + (why.empty() ? "" : " (" + why + ")") + ": the screen is left empty";
}

void LoadJpeg(const std::string& FileName, TPicture* Picture) {
    const std::string path = DataFile(FileName);
    auto jpeg = std::make_unique<TJPEGImage>();  // released on every path
    // Decoded here, not on the first drawing: a page that fails, fails before the picture or the
    // screen flow has changed, as one that cannot be opened does, and the message names it.
    try {
        jpeg->LoadFromFile(path);
        jpeg->Bitmap();
    } catch (const EFileStreamError&) {
        throw;  // cannot be opened: the message names the file already
    } catch (const EReadError&) {
        throw;  // no regular file, over the size cap, a failed read: named already
    } catch (const Exception& e) {
        throw EReadError(Format(consts::SFReadErrorEx, path.c_str(), e.Message().c_str()));
    } catch (const std::bad_alloc&) {
        throw EReadError(Format(consts::SFReadErrorEx, path.c_str(), consts::SOutOfResources));
    }
    // The picture's copy shares the decoded pixels: drawing the page is a plain copy.
    Picture->Assign(jpeg.get());
}

std::string PageFileName(const TitleFolders& folders, std::int32_t N) {
    return Format("%sHS%.3d%s", folders.DataDir.c_str(), N, ".JDT");
}

}  // namespace app
