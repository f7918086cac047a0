#pragma once
#include <cstdint>
#include <string>

namespace platform {
class TPicture;
}

namespace app {

struct TitleFolders;

// Puts the first frame of a GIF file into Picture as a bitmap, through FrmMain's BufGif. A
// missing file or data that is no loadable GIF passes without a box (ScreenLoadLine says so on
// standard error): Picture then gets the buffer's last good image, or an empty 0 x 0 bitmap. Anything else at the name
// that cannot be opened or read (no regular file, a dangling link, over the size cap) raises the toolkit's file error,
// naming the file, before Picture is touched.
void LoadGif(const std::string& FileName, platform::TPicture* Picture);

// The line LoadGif writes on standard error when a screen picture loads nothing yet raises no
// error box (the window goes on as it always has): the file missing (lastError geFileNotFound),
// or not a loadable GIF (any other failure; why, where known, in detail). Empty for geNone.
std::string ScreenLoadLine(const std::string& FileName, std::uint8_t lastError, const std::string& detail = {});

// Puts a JPEG file into Picture as a JPEG image, decoded now (its copy in Picture shares the
// pixels). A file that cannot be opened raises EFOpenError; one that cannot be read or decoded
// (no regular file, over the size cap, data libjpeg rejects at any point, a picture whose
// decoding would take more than kMaxJpegDecodeBytes) raises EReadError. Both name the file, and
// Picture keeps what it had.
void LoadJpeg(const std::string& FileName, platform::TPicture* Picture);

// The page file of page N: folders.DataDir + "HS" + N with at least three digits + ".JDT".
std::string PageFileName(const TitleFolders& folders, std::int32_t N);

// Data files are named as on the title's (case-insensitive) media: when the exact name is
// missing, the one of its folder that differs only in ASCII case serves.
std::string DataFile(const std::string& FileName);

}  // namespace app
